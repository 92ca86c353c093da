/*
 * Keeps the document of one setup window: a calculation context over the shown TSetup, an undo
 * stack of setup record snapshots, and the links other documents hold to this one. An edit of the
 * record opens a step with beginStep and changes the slots. Through followProjected it drops or
 * moves other documents' projected effects that came from changed slots, then commits, which
 * relinks through the DocumentManager, marks this document and its dependants and refreshes them.
 * endStep turns the open step into a SetupEditCommand holding the records before and after.
 * Context changes (pilot, commanders, projections) go through contextCommit and are not put on the
 * undo stack.
 */
#include "gui/SetupDocument.h"

#include <QUndoCommand>
#include <algorithm>

#include "core/startup/Session.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "present/DpsGraph.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"

namespace zentyr {

// ---------------------------------------------------------------- the record

SetupRecord SetupRecord::of(const TSetup& setup) {
    // Booster places hold owned pointers in the setup and values in the record; an empty place
    // stays empty in the record.
    SetupRecord r;
    r.name = setup.name;
    r.slots = setup.slots;
    r.drones.assign(setup.drones.begin(), setup.drones.end());
    r.implantActive = setup.implantActive;
    r.boosterActive = setup.boosterActive;
    r.implants = setup.implants;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i)
        if (setup.boosters[i]) r.boosters[i] = *setup.boosters[i];
    return r;
}

// With withName false the setup keeps its current name. Boosters are rebuilt as new copies, so the
// setup never shares them with the record.
void SetupRecord::applyTo(TSetup& setup, bool withName) const {
    if (withName) setup.name = name;
    setup.slots = slots;
    setup.drones.assign(drones.begin(), drones.end());
    setup.implantActive = implantActive;
    setup.boosterActive = boosterActive;
    setup.implants = implants;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i)
        setup.boosters[i] = boosters[i] ? std::make_unique<TBooster>(*boosters[i]) : nullptr;
    setup.modified = true;
}

namespace {

// A slot of -1 matches an effect from any slot of the source.
bool projectsFrom(const TCalcContext& user, const TCalcContext* source, int slot) {
    for (const TProjectedEffect& e : user.projectedEffects())
        if (e.source == source && (slot < 0 || e.sourceSlot == slot)) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- commands

// One edit of the setup record: the record before and after, and what the
// edit did to other documents' projected effects from this one.
class SetupEditCommand : public QUndoCommand {
public:
    // The edit has already happened when the command is made; it holds both records and the
    // projected-effect changes recorded during the step.
    SetupEditCommand(SetupDocument& document, TSetup& setup, SetupRecord before, SetupRecord after,
                     std::vector<SetupDocument::Followed> followed, const QString& caption)
        : QUndoCommand(caption),
          document_(document),
          setup_(&setup),
          before_(std::move(before)),
          after_(std::move(after)),
          followed_(std::move(followed)) {}

    void redo() override {
        // Pushing onto a QUndoStack calls redo at once. That first call is skipped, because the
        // change is already in place.
        if (first_) {
            first_ = false;
            return;
        }
        // Documents that depend on the record as it is now refresh too.
        document_.markDependants();
        apply(after_, before_);
        // Forward replay. An entry is skipped when its index no longer exists or the effect there
        // no longer comes from this document's context.
        for (const SetupDocument::Followed& f : followed_) {
            TCalcContext* c = f.document ? f.document->context() : nullptr;
            if (!c || f.index >= c->projectedEffects().size()) continue;
            if (c->projectedEffects()[f.index].source != document_.context()) continue;
            if (f.removed) c->removeProjected(f.index);
            else c->retargetProjectedSlot(f.index, f.to);
        }
        relinkFollowed();
        document_.commit(true);
    }

    void undo() override {
        document_.markDependants();
        apply(before_, after_);
        // Undo walks the entries in reverse. Removals were recorded from the highest index down,
        // so reinsertion goes from the lowest up and lands each effect at its old index: entries
        // removed at 4 and then 1 come back at 1 and then 4.
        for (auto it = followed_.rbegin(); it != followed_.rend(); ++it) {
            TCalcContext* c = it->document ? it->document->context() : nullptr;
            if (!c || !document_.context()) continue;
            if (it->removed) {
                TProjectedEffect e = it->effect;
                // Reinserted with this document's context as its source.
                e.source = document_.context();
                c->insertProjected(it->index, e);
            } else if (it->index < c->projectedEffects().size() &&
                       c->projectedEffects()[it->index].source == document_.context()) {
                c->retargetProjectedSlot(it->index, it->from);
            }
        }
        relinkFollowed();
        document_.commit(true);
    }

    bool mentions(const TSetup* setup) const { return setup_ == setup; }

private:
    // The documents whose projected effects the step changed list their links again and refresh.
    void relinkFollowed() {
        for (const SetupDocument::Followed& f : followed_)
            if (f.document) {
                Q_EMIT f.document->linksChanged();
                f.document->markForRefresh(true);
            }
    }

    void apply(const SetupRecord& to, const SetupRecord& from) {
        // Applies only when the document shows this setup, or when selectSetup can switch to it;
        // otherwise nothing changes.
        if (document_.setup() != setup_ && !(document_.selectSetup && document_.selectSetup(*setup_))) return;
        // A name taken meanwhile by another setup of the ship stays with that setup.
        bool withName = to.name != setup_->name;
        // Example: undoing a rename back to "Tank" while another setup of the same ship is now
        // called "Tank" keeps the current name.
        if (withName && document_.session().setups.findSetup(setup_->ship, to.name)) withName = false;
        to.applyTo(*setup_, withName);
        // The next step starts from the record just applied.
        document_.before_ = SetupRecord::of(*setup_);
        Q_EMIT document_.modified();
        if (withName) Q_EMIT document_.nameChanged();
    }

    SetupDocument& document_;
    TSetup* setup_;
    SetupRecord before_;
    SetupRecord after_;
    std::vector<SetupDocument::Followed> followed_;
    bool first_ = true;
};

// A switch to another setup of the ship in the setup combo box.
class SetupSwitchCommand : public QUndoCommand {
public:
    // Records a change of the shown setup, so undo and redo can switch between the two setups.
    SetupSwitchCommand(SetupDocument& document, TSetup& from, TSetup& to)
        : QUndoCommand(QStringLiteral("Switch to setup \"%1\"").arg(toQt(to.name))),
          document_(document),
          from_(&from),
          to_(&to) {}

    void redo() override {
        // Skipped on push for the same reason as an edit: the switch has already happened.
        if (first_) {
            first_ = false;
            return;
        }
        select(*to_);
    }
    void undo() override { select(*from_); }
    bool mentions(const TSetup* setup) const { return from_ == setup || to_ == setup; }

private:
    void select(TSetup& setup) {
        if (!document_.selectSetup) return;
        // switchTo pushes no switch command while replaying_ is set, so selecting a setup during
        // undo or redo adds no new entry.
        document_.replaying_ = true;
        document_.selectSetup(setup);
        document_.replaying_ = false;
    }

    SetupDocument& document_;
    TSetup* from_;
    TSetup* to_;
    bool first_ = true;
};

// ---------------------------------------------------------------- the document

SetupDocument::SetupDocument(Session& session, const TEngineData& data, DocumentManager* manager, QObject* parent)
    : QObject(parent),
      session_(session),
      manager_(manager),
      context_(std::make_unique<TCalcContext>(data, nullptr, nullptr)) {
    undo_.setUndoLimit(kUndoLimit);
    // Copies the option that decides whether the DPS figures include reloads into the context.
    followOptions();
}

void SetupDocument::followOptions() { context_->dpsIncludeReloads = session_.options.dpsIncludeReloads; }

SetupDocument::~SetupDocument() {
    // A document destroyed without closing (program end) still lets go of its setup.
    undo_.clear();
    if (context_ && context_->setup) context_->setup->openInWindow = false;
    context_.reset();
}

std::vector<SetupDocument*> SetupDocument::dependants() const {
    // Without a manager there are no dependants.
    return manager_ ? manager_->dependants(this) : std::vector<SetupDocument*>{};
}

void SetupDocument::setLockTarget(SetupDocument* target) {
    // linksChanged is emitted only on a real change.
    if (lockTarget_ == target) return;
    lockTarget_ = target;
    Q_EMIT linksChanged();
}

// Removes the dropped drone's projections from every dependant. Only the dependants that lost an
// effect are relinked and recalculated.
void SetupDocument::dropProjectedDrone(const TDrone* drone) {
    if (!context_) return;
    for (SetupDocument* d : dependants()) {
        if (!d->context() || !d->setup()) continue;
        TCalcContext& other = *d->context();
        bool changed = false;
        // Walks from the last index down, so a removal never shifts an index still to be visited;
        // an empty list runs no iteration.
        for (std::size_t i = other.projectedEffects().size(); i-- > 0;) {
            const TProjectedEffect& e = other.projectedEffects()[i];
            if (e.source == context_.get() && e.drone == drone) {
                other.removeProjected(i);
                changed = true;
            }
        }
        if (changed) {
            Q_EMIT d->linksChanged();
            d->refresh(true, true);
        }
    }
}

bool SetupDocument::validSlot(int slot) const {
    // A slot is valid only with a setup shown and 0 <= slot < kSlotCount.
    return setup() && slot >= 0 && slot < static_cast<int>(kSlotCount);
}

void SetupDocument::switchTo(TSetup* next, bool record) {
    TSetup* previous = setup();
    // What depended on the setup shown until now follows the new one.
    if (previous) markDependants();
    // Steps, in order: mark the old setup's dependants; point the context at the new setup; drop
    // this context's projections onto itself; take a fresh snapshot; discard any open step; then
    // record the switch and commit.
    context_->setup = next;
    // Projected effects from this context's own slots cannot stay (the context refuses them anyway).
    bool unlinked = false;
    // Same backward walk as in dropProjectedDrone, so removals do not skip entries.
    for (std::size_t i = context_->projectedEffects().size(); i-- > 0;)
        if (context_->projectedEffects()[i].source == context_.get()) {
            context_->removeProjected(i);
            unlinked = true;
        }
    if (unlinked) Q_EMIT linksChanged();
    // The snapshot of the new setup becomes the "before" of its first step; with no setup there is
    // none.
    before_ = next ? std::optional<SetupRecord>(SetupRecord::of(*next)) : std::nullopt;
    openStep_.clear();
    followed_.clear();
    if (next && manager_) manager_->forgetSetup(next, this);
    // Recorded only when asked, not while replaying, and only between two different existing
    // setups.
    if (record && !replaying_ && previous && next && previous != next)
        undo_.push(new SetupSwitchCommand(*this, *previous, *next));
    Q_EMIT setupSwitched();
    // Committed only when a setup is shown.
    if (next) commit(true);
}

void SetupDocument::forgetSetupEntries(const TSetup* setup) {
    // Commands keep raw pointers to setups. If any command on the stack names this setup, the
    // whole stack is cleared rather than leave that command behind.
    for (int i = 0; i < undo_.count(); ++i) {
        const QUndoCommand* c = undo_.command(i);
        const auto* edit = dynamic_cast<const SetupEditCommand*>(c);
        const auto* sw = dynamic_cast<const SetupSwitchCommand*>(c);
        if ((edit && edit->mentions(setup)) || (sw && sw->mentions(setup))) {
            undo_.clear();
            return;
        }
    }
}

// ---------------------------------------------------------------- steps

void SetupDocument::beginStep(const QString& caption) {
    // Only the first caption of an open step is kept: a nested beginStep joins the open step. The
    // snapshot is taken only when none exists yet.
    if (openStep_.isEmpty()) openStep_ = caption;
    if (!before_ && setup()) before_ = SetupRecord::of(*setup());
}

void SetupDocument::endStep() {
    // Does nothing when no step is open.
    if (openStep_.isEmpty() || !setup()) return;
    SetupRecord after = SetupRecord::of(*setup());
    // Without a snapshot, the before record equals the after record, and undo changes nothing.
    SetupRecord before = before_ ? std::move(*before_) : after;
    before_ = after;
    const QString caption = std::exchange(openStep_, QString());
    // The projected-effect changes gathered during the step move into the command, and the list
    // starts empty again.
    undo_.push(new SetupEditCommand(*this, *setup(), std::move(before), std::move(after), std::exchange(followed_, {}),
                                    caption));
    Q_EMIT modified();
}

// ---------------------------------------------------------------- the commit path

void SetupDocument::markForRefresh(bool engine) {
    // Without a manager nothing is marked.
    if (manager_) manager_->mark(this, engine);
}

// Marks this document for recalculation, then each dependant. A dependant is marked without engine
// work only when it follows this document's lock time alone: it neither receives a projection from
// this context nor has it as a commander at any level. Otherwise it is marked for a full
// recalculation.
void SetupDocument::markDependants() {
    markForRefresh(true);
    if (!manager_) return;
    for (SetupDocument* d : manager_->dependants(this)) {
        // A lock-time follower only draws its lock time again, unless something else marked it.
        const bool figures = d->lockTarget() != this || !d->context() ||
                             projectsFrom(*d->context(), context_.get(), -1) ||
                             [&] {
                                 for (int level = 0; level < kCommanderLevels; ++level)
                                     if (d->context()->commander(level).context == context_.get()) return true;
                                 return false;
                             }();
        d->markForRefresh(figures);
    }
}

// Without a manager, the open step is ended and, if now is set, this document alone is refreshed.
// With a manager, links are rebuilt, this document and its dependants are marked, and if now is
// set everything marked is refreshed; secondary passes this document on to the manager.
void SetupDocument::commit(bool now, bool secondary) {
    if (!setup()) return;
    if (!manager_) {
        endStep();
        if (now) refresh(true, secondary);
        return;
    }
    manager_->relink(this);
    markDependants();
    if (now) manager_->refreshMarked(secondary ? this : nullptr);
}

void SetupDocument::contextCommit() {
    Q_EMIT linksChanged();
    commit(true);
}

void SetupDocument::refresh(bool engine, bool secondary) {
    if (!setup()) return;
    // The engine recalculates only when asked; the refreshed signal is always emitted while a
    // setup is shown.
    if (engine) Recalculate(*context_);
    Q_EMIT refreshed(engine, secondary);
}

void SetupDocument::refreshMarked() {
    // Without a manager, only the open step is ended.
    if (manager_) manager_->refreshMarked(this);
    else endStep();
}

void SetupDocument::refreshWithDependants() { commit(true); }

void SetupDocument::close() {
    // The undo stack is cleared first, since its commands refer to this document and its setup.
    undo_.clear();
    // The context's end drops every reference the others hold to it.
    if (context_ && context_->setup) context_->setup->openInWindow = false;
    context_.reset();
    lockTarget_ = nullptr;
}

// ---------------------------------------------------------------- edits of the setup record

void SetupDocument::followProjected(int drop, std::initializer_list<std::pair<int, int>> moves) {
    for (SetupDocument* d : dependants()) {
        TCalcContext* c = d->context();
        if (!c) continue;
        if (drop >= 0)
            for (std::size_t i = c->projectedEffects().size(); i-- > 0;) {
                const TProjectedEffect& e = c->projectedEffects()[i];
                if (e.source != context_.get() || e.sourceSlot != drop) continue;
                followed_.push_back({d, i, true, e, drop, -1});
                c->removeProjected(i);
            }
        // Targets are collected before any change. In a swap {a,b},{b,a}, each effect is matched
        // against its original slot: with a = 2 and b = 5, the effect from 2 goes to 5 and the
        // effect from 5 goes to 2, and neither is flipped back.
        std::vector<std::pair<std::size_t, int>> retarget;
        for (std::size_t i = 0; i < c->projectedEffects().size(); ++i) {
            const TProjectedEffect& e = c->projectedEffects()[i];
            if (e.source != context_.get()) continue;
            for (const auto& [from, to] : moves)
                if (e.sourceSlot == from) retarget.emplace_back(i, to);
        }
        for (const auto& [i, to] : retarget) {
            followed_.push_back({d, i, false, {}, c->projectedEffects()[i].sourceSlot, to});
            c->retargetProjectedSlot(i, to);
        }
    }
}

// Both the new module and any replaced one are reported through moduleUsed.
void SetupDocument::fitModule(const TModule& module, int slot, std::optional<const TCharge*> charge) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Fit %1").arg(toQt(module.name)));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    Q_EMIT moduleUsed(&module);
    if (s.module) Q_EMIT moduleUsed(s.module);
    markDependants();
    s.module = &module;
    s.charge = nullptr;
    // Set to Online, with no charge, before the callback runs. The recalculation inside
    // fittedModuleState then sees the new module online, and ModuleLimitAllows checks whether that
    // is allowed.
    s.moduleState = ModuleState::Online;
    s.moduleState = fittedModuleState(module.capabilities, [this, slot] {
        Recalculate(*context_);
        return ModuleLimitAllows(*context_, slot);
    });
    // An explicit charge wins, even a null one inside the optional, which fits the module with no
    // charge; only an absent charge gets the default for the module.
    s.charge = charge ? *charge : defaultChargeFor(module, session_.charges, session_.keywords);
    setup()->modified = true;
    commit(true);
}

void SetupDocument::moveModule(int from, int to) {
    if (!validSlot(from) || !validSlot(to) || from == to) return;
    beginStep(QStringLiteral("Move module"));
    TSlot& src = setup()->slots[static_cast<std::size_t>(from)];
    TSlot& dst = setup()->slots[static_cast<std::size_t>(to)];
    if (dst.module) Q_EMIT moduleUsed(dst.module);
    markDependants();
    // The destination keeps its slot kind and takes the module, charge and state; the source is
    // emptied and reset to Online. Projections from the overwritten destination are dropped, and
    // those from the source follow to the destination.
    dst = TSlot{dst.slotKind, src.moduleState, src.module, src.charge};
    src = TSlot{src.slotKind, ModuleState::Online, nullptr, nullptr};
    followProjected(to, {{from, to}});
    setup()->modified = true;
    commit(true);
}

void SetupDocument::copyModule(int from, int to) {
    if (!validSlot(from) || !validSlot(to) || from == to) return;
    beginStep(QStringLiteral("Copy module"));
    const TSlot& src = setup()->slots[static_cast<std::size_t>(from)];
    TSlot& dst = setup()->slots[static_cast<std::size_t>(to)];
    if (dst.module) Q_EMIT moduleUsed(dst.module);
    markDependants();
    // The source keeps its module; only the destination's old projections are dropped.
    dst = TSlot{dst.slotKind, src.moduleState, src.module, src.charge};
    followProjected(to, {});
    setup()->modified = true;
    commit(true);
}

void SetupDocument::swapModules(int a, int b) {
    if (!validSlot(a) || !validSlot(b) || a == b) return;
    beginStep(QStringLiteral("Swap modules"));
    TSlot& sa = setup()->slots[static_cast<std::size_t>(a)];
    TSlot& sb = setup()->slots[static_cast<std::size_t>(b)];
    markDependants();
    // Slot kinds stay; only the contents trade places, and projections from either slot follow to
    // the other.
    std::swap(sa.module, sb.module);
    std::swap(sa.charge, sb.charge);
    std::swap(sa.moduleState, sb.moduleState);
    followProjected(-1, {{a, b}, {b, a}});
    setup()->modified = true;
    commit(true);
}

void SetupDocument::removeModule(int slot) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Remove module"));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    if (s.module) Q_EMIT moduleUsed(s.module);
    markDependants();
    s = TSlot{s.slotKind, ModuleState::Online, nullptr, nullptr};
    followProjected(slot, {});
    setup()->modified = true;
    // Marked but not refreshed at once: commit(false) refreshes nothing now.
    commit(false);
}

void SetupDocument::setCharge(const TCharge* charge, int slot) {
    if (!validSlot(slot)) return;
    beginStep(charge ? QStringLiteral("Load %1").arg(toQt(charge->name)) : QStringLiteral("Unload charge"));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    s.charge = charge;
    setup()->modified = true;
    // Also commit(false): dependants are not marked beforehand, and nothing is refreshed now.
    commit(false);
}

void SetupDocument::setModuleState(int slot, ModuleState state, bool engine) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Change module state"));
    setup()->slots[static_cast<std::size_t>(slot)].moduleState = state;
    // A state change that affects the figures is committed and recalculated.
    if (engine) {
        commit(true, false);
        return;
    }
    // The figures cannot change: the step is recorded, and the window draws its slot list.
    endStep();
}

void SetupDocument::rename(const std::string& name) {
    // An unchanged name records nothing.
    if (!setup() || name == setup()->name) return;
    beginStep(QStringLiteral("Rename setup to \"%1\"").arg(toQt(name)));
    setup()->name = name;
    setup()->modified = true;
    // The step is ended directly, with no commit and no recalculation.
    endStep();
    Q_EMIT nameChanged();
}

bool SetupDocument::changeContent(const std::function<bool(TSetup&)>& change, const QString& caption) {
    // A change that reports false records nothing and returns false. The step opens after the
    // change, so its before record is the snapshot kept from the last step or switch.
    if (!setup() || !change(*setup())) return false;
    setup()->modified = true;
    beginStep(caption);
    commit(true);
    return true;
}

void SetupDocument::setDroneActive(TSetupDrone* stack, bool active) {
    changeContent([stack, active](TSetup&) {
        // A null stack, or one already in the wanted state, makes no step.
        if (!stack || stack->active == active) return false;
        stack->active = active;
        return true;
    });
}

void SetupDocument::setImplantActive(int place, bool active) {
    changeContent([place, active](TSetup& s) {
        // Places count from 1: place 1 is index 0, and places outside 1 to kImplantPlaces are
        // refused.
        if (place < 1 || place > static_cast<int>(kImplantPlaces)) return false;
        s.implantActive[static_cast<std::size_t>(place - 1)] = active;
        return true;
    });
}

void SetupDocument::setBoosterActive(int place, bool active) {
    changeContent([place, active](TSetup& s) {
        // Same 1-based places as implants, up to kBoosterPlaces.
        if (place < 1 || place > static_cast<int>(kBoosterPlaces)) return false;
        s.boosterActive[static_cast<std::size_t>(place - 1)] = active;
        return true;
    });
}

// ---------------------------------------------------------------- changes of the context

void SetupDocument::setPilot(const TCharacter* character) {
    if (!context_) return;
    // Context changes like this one are committed directly and not added to the undo stack.
    context_->character = character;
    contextCommit();
}

void SetupDocument::setCommanderCharacter(int level, const TCharacter* character) {
    if (!context_ || level < 0 || level >= kCommanderLevels) return;
    // A character commands in one role at most.
    ChooseCommanderCharacter(*context_, level, character);
    contextCommit();
}

bool SetupDocument::setCommanderDocument(int level, SetupDocument* commander) {
    if (!context_ || !commander || !commander->context() || level < 0 || level >= kCommanderLevels) return false;
    // Refused when the context does not accept that commander, for example at this level.
    if (!ChooseCommanderContext(*context_, level, commander->context())) return false;
    contextCommit();
    return true;
}

void SetupDocument::clearCommander(int level) {
    if (!context_ || level < 0 || level >= kCommanderLevels) return;
    context_->clearCommander(level);
    contextCommit();
}

void SetupDocument::addProjectedModule(const TModule* module) {
    if (!context_) return;
    context_->addProjectedModule(module);
    contextCommit();
}

void SetupDocument::addProjectedDrone(const TDrone* drone) {
    if (!context_) return;
    context_->addProjectedDrone(drone);
    contextCommit();
}

bool SetupDocument::addProjectedSlot(SetupDocument& source, int slot) {
    if (!context_ || !source.context() || !context_->addProjectedSlot(*source.context(), slot)) return false;
    contextCommit();
    return true;
}

bool SetupDocument::addProjectedDrones(SetupDocument& source, const TDrone* drone, int count) {
    if (!context_ || !source.context()) return false;
    bool added = false;
    // The context is called before the || so every attempt runs. added is true if at least one
    // drone was added; a count of 0 adds nothing and returns false.
    for (int n = 0; n < count; ++n) added = context_->addProjectedDroneOf(*source.context(), drone) || added;
    if (added) contextCommit();
    return added;
}

void SetupDocument::setProjectedOn(std::size_t index, bool on) {
    // Out-of-range indexes are ignored.
    if (!context_ || index >= context_->projectedEffects().size()) return;
    context_->setProjectedOn(index, on);
    contextCommit();
}

void SetupDocument::removeProjected(std::size_t index) {
    if (!context_ || index >= context_->projectedEffects().size()) return;
    context_->removeProjected(index);
    contextCommit();
}

bool SetupDocument::forgetCharacter(const TCharacter& character) {
    if (!context_) return false;
    // Acts only when the character is the pilot or commands at some level.
    bool changed = context_->character == &character;
    for (int level = 0; level < kCommanderLevels; ++level)
        if (context_->commander(level).character == &character) changed = true;
    if (!changed) return false;
    const bool pilot = context_->character == &character;
    context_->forgetCharacter(&character);
    // A window whose pilot goes flies the first character that stays.
    if (pilot)
        for (const auto& c : session_.skills.characters)
            if (c.get() != &character) {
                context_->character = c.get();
                break;
            }
    contextCommit();
    return true;
}

std::string SetupCaptionOf(const SetupDocument& document) {
    const TSetup* setup = document.setup();
    // Uses empty strings when no setup or no ship is shown.
    return GraphRowCaption(setup && setup->ship ? setup->ship->name : std::string(),
                           setup ? setup->name : std::string());
}

}  // namespace zentyr
