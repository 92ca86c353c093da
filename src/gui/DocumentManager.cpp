/*
 * Owns the open setup documents and decides the order of their refreshes. entries_ holds each
 * document with its cached links and its announced flag. order_ keeps the opening order that every
 * walk over the documents uses. marked_ collects the documents waiting for refreshMarked. The
 * signals wired in create keep the links current through relink. An edit reaches other documents
 * by marking them and then calling one refreshMarked, which runs each pending document after the
 * pending ones it reads. take is the one path that removes a document, and it clears every pointer
 * the remaining entries hold to it.
 */
#include "gui/DocumentManager.h"

#include <QUndoCommand>
#include <algorithm>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/startup/Session.h"
#include "gui/SetupDocument.h"

namespace zentyr {

// A document uses another when that other is its lock target, one of its commanders or one of its
// projected-effect sources. dependants, close and the refresh order all rest on this test.
bool DocumentManager::Links::uses(const SetupDocument* other) const {
    return lockTarget == other || std::find(commanders.begin(), commanders.end(), other) != commanders.end() ||
           std::find(projectedSources.begin(), projectedSources.end(), other) != projectedSources.end();
}

DocumentManager::DocumentManager(Session& session, QObject* parent) : QObject(parent), session_(session) {}

DocumentManager::~DocumentManager() {
    // Documents still open at the end let go of their setups without telling anyone.
    order_.clear();
    // Destroys every owned document. order_ was emptied first, so no list still holds their raw
    // pointers while they go.
    entries_.clear();
}

DocumentManager::Entry* DocumentManager::entryOf(const SetupDocument* document) {
    // A linear search by pointer. It gives null for a document that was already taken or that this
    // manager never created.
    for (Entry& e : entries_)
        if (e.document.get() == document) return &e;
    return nullptr;
}

const DocumentManager::Entry* DocumentManager::entryOf(const SetupDocument* document) const {
    for (const Entry& e : entries_)
        if (e.document.get() == document) return &e;
    return nullptr;
}

SetupDocument* DocumentManager::create(const TEngineData& data) {
    auto owned = std::make_unique<SetupDocument>(session_, data, this);
    SetupDocument* document = owned.get();
    // A new entry starts with empty links and unannounced. opened() later sets the flag, once a
    // window shows the setup.
    entries_.push_back({std::move(owned), {}, false});
    order_.push_back(document);
    // Each connection captures the raw document pointer. After take has removed the entry, relink
    // finds no entry and returns without doing anything.
    connect(document, &SetupDocument::linksChanged, this, [this, document] { relink(document); });
    connect(document, &SetupDocument::refreshed, this, [this, document](bool engine, bool) {
        // The links are rebuilt on every refresh, so the next refreshMarked orders documents by
        // the commanders, sources and lock target the new figures came from. documentRefreshed
        // goes out only when the engine ran and a context exists.
        relink(document);
        if (engine && document->context()) Q_EMIT documentRefreshed(document, *document->context());
    });
    connect(document, &SetupDocument::nameChanged, this, [this, document] {
        if (document->setup()) Q_EMIT setupListChanged(document->setup()->ship);
        Q_EMIT documentRenamed(document);
    });
    connect(document, &SetupDocument::setupSwitched, this, [this, document] {
        const Entry* e = entryOf(document);
        // Until the document is announced, switching setups emits neither the list signal nor the
        // rename signal.
        if (!e || !e->announced || !document->setup()) return;
        Q_EMIT setupListChanged(document->setup()->ship);
        Q_EMIT documentRenamed(document);
    });
    connect(document, &SetupDocument::modified, this, [this, document] { Q_EMIT documentModified(document); });
    return document;
}

void DocumentManager::opened(SetupDocument* document) {
    Entry* e = entryOf(document);
    // Only the first call for a document that has a setup announces it. Later calls, and documents
    // without a setup, change nothing.
    if (!e || e->announced || !document->setup()) return;
    e->announced = true;
    // The links are read before documentAdded, so listeners that ask for dependants already see
    // this document's references.
    relink(document);
    Q_EMIT documentAdded(document);
    Q_EMIT setupListChanged(document->setup()->ship);
}

std::unique_ptr<SetupDocument> DocumentManager::take(SetupDocument* document) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [document](const Entry& e) {
        return e.document.get() == document;
    });
    // An unknown document gives null, which discard checks for.
    if (it == entries_.end()) return nullptr;
    std::unique_ptr<SetupDocument> owned = std::move(it->document);
    owned->manager_ = nullptr;
    entries_.erase(it);
    // Removed from the opening order and from any pending mark, so no later refreshMarked visits
    // it.
    order_.erase(std::remove(order_.begin(), order_.end(), document), order_.end());
    marked_.erase(std::remove_if(marked_.begin(), marked_.end(), [document](const Marked& m) {
                      return m.document == document;
                  }),
                  marked_.end());
    // Each remaining entry drops the document from its cached links, and a document whose own lock
    // target it was has that pointer cleared as well.
    for (Entry& e : entries_) {
        auto drop = [document](std::vector<const SetupDocument*>& list) {
            list.erase(std::remove(list.begin(), list.end(), document), list.end());
        };
        drop(e.links.commanders);
        drop(e.links.projectedSources);
        if (e.links.lockTarget == document) e.links.lockTarget = nullptr;
        if (e.document->lockTarget() == document) e.document->lockTarget_ = nullptr;
    }
    return owned;
}

void DocumentManager::close(SetupDocument* document) {
    const Entry* e = entryOf(document);
    if (!e) return;
    // Dependants are collected before take, because take erases the links that identify them.
    const std::vector<SetupDocument*> affected = dependants(document);
    const TShip* ship = document->setup() ? document->setup()->ship : nullptr;
    // Only announced documents send documentAboutToClose, and they send it while they are still
    // listed.
    if (e->announced) Q_EMIT documentAboutToClose(document);
    // The window may still ask for the setup, so the document is taken out but not destroyed at
    // once. It is released to deleteLater with the manager as parent.
    std::unique_ptr<SetupDocument> owned = take(document);
    // The context's end drops every reference the others hold to it.
    owned->close();
    // Its window may still ask it for its (empty) setup until the window goes.
    SetupDocument* closed = owned.release();
    closed->setParent(this);
    closed->deleteLater();
    // What used it runs again, and what reads those in turn after them; the
    // users' secondary lists drop what the closed one gave them.
    for (SetupDocument* d : affected) d->markDependants();
    // A single pass refreshes everything that markDependants marked, in dependency order.
    // Afterwards, each direct user that still has a setup refreshes once more, without the engine
    // and with the second argument true.
    refreshMarked(nullptr);
    for (SetupDocument* d : affected)
        if (d->setup()) d->refresh(false, true);
    // The ship was read before take and close, because the document's setup may be gone by this
    // point.
    if (ship) Q_EMIT setupListChanged(ship);
}

void DocumentManager::discard(SetupDocument* document) {
    // Sends no signal and refreshes no dependant. The document is closed here and destroyed when
    // owned goes out of scope.
    std::unique_ptr<SetupDocument> owned = take(document);
    if (owned) owned->close();
}

SetupDocument* DocumentManager::documentOf(const TCalcContext* context) const {
    // A null context never matches, so commanders and projected effects without a context produce
    // no link.
    if (!context) return nullptr;
    for (SetupDocument* d : order_)
        if (d->context() == context) return d;
    return nullptr;
}

// ---------------------------------------------------------------- links

std::vector<SetupDocument*> DocumentManager::dependants(const SetupDocument* document) const {
    std::vector<SetupDocument*> out;
    // Walks order_, so dependants come out in opening order. The document itself is never its own
    // dependant.
    for (SetupDocument* d : order_)
        if (d != document)
            if (const Entry* e = entryOf(d); e && e->links.uses(document)) out.push_back(d);
    return out;
}

void DocumentManager::relink(SetupDocument* document) {
    Entry* e = entryOf(document);
    if (!e) return;
    // The links are built from scratch. A document without a context ends up with empty lists and
    // no lock target.
    Links links;
    if (const TCalcContext* c = document->context()) {
        for (int level = 0; level < kCommanderLevels; ++level)
            if (SetupDocument* commander = documentOf(c->commander(level).context)) links.commanders.push_back(commander);
        for (const TProjectedEffect& p : c->projectedEffects())
            if (SetupDocument* source = documentOf(p.source);
                source && std::find(links.projectedSources.begin(), links.projectedSources.end(), source) ==
                              links.projectedSources.end())
                links.projectedSources.push_back(source);
        links.lockTarget = document->lockTarget();
    }
    e->links = std::move(links);
}

// ---------------------------------------------------------------- refreshing

void DocumentManager::mark(SetupDocument* document, bool engine) {
    for (Marked& m : marked_)
        if (m.document == document) {
            // Duplicate marks merge, and the engine flag is ORed. Marking B first with false and
            // then with true runs the engine for B once.
            m.engine = m.engine || engine;
            return;
        }
    marked_.push_back({document, engine});
}

bool DocumentManager::marked(const SetupDocument* document) const {
    return std::any_of(marked_.begin(), marked_.end(), [document](const Marked& m) { return m.document == document; });
}

void DocumentManager::refreshMarked(SetupDocument* changed) {
    // marked_ is emptied before any refresh. Marks made during these refreshes therefore wait for
    // the next refreshMarked and do not join this pass.
    const std::vector<Marked> list = std::exchange(marked_, {});
    // A copy of order_, so changes to the list during the refreshes do not disturb these loops.
    const std::vector<SetupDocument*> documents = order_;
    // Every open document ends its undo step, whether or not it is marked.
    for (SetupDocument* d : documents) d->endStep();
    // In opening order, then each after the marked documents it reads (its commanders,
    // its projected sources, its lock target): it reads their new figures. A ring of
    // links is broken at the first document opened.
    std::vector<Marked> pending;
    // Sorts the marks into opening order. A mark whose document is no longer open finds no match
    // here and is dropped.
    for (SetupDocument* d : documents) {
        auto it = std::find_if(list.begin(), list.end(), [d](const Marked& m) { return m.document == d; });
        if (it != list.end()) pending.push_back(*it);
    }
    while (!pending.empty()) {
        // Picks the first pending document that uses no other pending document. Example: A was
        // opened before B, and A takes B as commander; with both marked, B refreshes first and
        // then A.
        auto next = std::find_if(pending.begin(), pending.end(), [&](const Marked& m) {
            const Entry* e = entryOf(m.document);
            // A marked document without an entry counts as ready at once.
            return !e || std::none_of(pending.begin(), pending.end(), [&](const Marked& other) {
                return other.document != m.document && e->links.uses(other.document);
            });
        });
        // Every remaining document uses another remaining one, as in a ring of links. The
        // earliest-opened document then runs first.
        if (next == pending.end()) next = pending.begin();
        const Marked m = *next;
        pending.erase(next);
        // Documents that lost their setup are skipped. Only `changed` gets true as the second
        // argument.
        if (m.document->setup()) m.document->refresh(m.engine, m.document == changed);
    }
}

void DocumentManager::forgetSetup(const TSetup* setup, const SetupDocument* except) {
    for (SetupDocument* d : order_)
        if (d != except) d->forgetSetupEntries(setup);
}

// ---------------------------------------------------------------- session-wide changes

void DocumentManager::refreshForCharacter(const TCharacter* character) {
    // Through the documents' contexts: their pilots, their commanders and their commanders' pilots.
    for (SetupDocument* d : order_) {
        const TCalcContext* c = d->context();
        if (!c || !d->setup()) continue;
        bool uses = !character || c->character == character;
        // Stops at the first matching commander level. A level matches when its own character is
        // the one given, or when the pilot of the commander's document is.
        for (int level = 0; level < kCommanderLevels && !uses; ++level) {
            const TCommander& commander = c->commander(level);
            uses = commander.character == character || (commander.context && commander.context->character == character);
        }
        // Every matching document is marked first, and one refreshMarked then orders them all
        // together.
        if (uses) d->markDependants();
    }
    refreshMarked(nullptr);
}

void DocumentManager::setSkillLevel(TCharacter& character, int skill, int level) {
    // An out-of-range skill index is dropped silently: nothing is stored, no signal goes out and
    // nothing refreshes.
    if (skill < 0 || static_cast<std::size_t>(skill) >= character.skillLevels.size()) return;
    SetCharacterSkillLevel(character, static_cast<std::size_t>(skill), level);
    Q_EMIT characterEdited(&character);
    refreshForCharacter(&character);
}

void DocumentManager::setImplant(TCharacter& character, int slot, const TImplant* implant) {
    // Slots run from 1 to kImplantSlots. A non-null implant must be meant for the slot it goes in,
    // while a null implant passes the check.
    if (slot < 1 || slot > kImplantSlots || (implant && implant->slot != slot)) return;
    SetCharacterImplant(character, slot, implant);
    Q_EMIT characterEdited(&character);
    refreshForCharacter(&character);
}

TCharacter* DocumentManager::characterRecord(const TCharacter* character) const {
    // Matches by pointer only, and gives a changeable pointer only while the character is still in
    // the session's list.
    for (const auto& c : session_.skills.characters)
        if (c.get() == character) return c.get();
    return nullptr;
}

void DocumentManager::forgetCharacter(const TCharacter& character) {
    // Iterates over a copy of order_, so changes to the list during the calls do not disturb the
    // loop.
    const std::vector<SetupDocument*> documents = order_;
    for (SetupDocument* d : documents) d->forgetCharacter(character);
}

void DocumentManager::applyOptions() {
    for (SetupDocument* d : order_) {
        d->followOptions();
        // Every document follows the new options, but only those with a setup are marked, each
        // with an engine run. One refreshMarked then handles them all before optionsChanged is
        // emitted.
        if (d->setup()) mark(d, true);
    }
    refreshMarked(nullptr);
    Q_EMIT optionsChanged();
}

}  // namespace zentyr
