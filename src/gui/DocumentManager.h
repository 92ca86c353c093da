#pragma once

// The owner of every open setup document. The main window holds one; a setup
// window is constructed on a document the manager made. The manager keeps the
// links between the documents (who takes whom as commander, who projects
// effects from whom, whose signature a lock time uses) as explicit lists,
// updated on each document's signals, and it refreshes the documents a change
// marked. Windows learn of changes from its signals and from the document's
// own, and from nothing else.
//
// How a new window follows setups:
//  - list what is open with documents() (oldest first) and connect to
//    documentAdded (a window now shows the document's setup),
//    documentRefreshed (the engine ran: the context holds new figures),
//    documentRenamed (another name or another setup of the ship) and
//    documentAboutToClose (drop every pointer to the document and its context);
//  - never push a change into another window: edit through the document
//    (SetupDocument's operations), which marks and refreshes every dependant;
//  - session-wide changes (prices, options, damage profiles, characters,
//    column widths, the setups of a ship) arrive as the signals below.

#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

namespace zentyr {

class Session;
class SetupDocument;
class TCalcContext;
class TEngineData;
struct TCharacter;
struct TDamageProfile;
struct TImplant;
struct TSetup;
struct TShip;

class DocumentManager : public QObject {
    Q_OBJECT
public:
    DocumentManager(Session& session, QObject* parent = nullptr);
    ~DocumentManager() override;

    Session& session() const { return session_; }

    // A new document, owned by the manager and listed from now on. It is
    // announced (documentAdded) by opened(), once a window shows its setup.
    SetupDocument* create(const TEngineData& data);
    void opened(SetupDocument* document);
    // The player closed the document's window: documentAboutToClose, the
    // links to it go, its dependants refresh, and it is deleted (later).
    void close(SetupDocument* document);
    // The window went without closing (program end): no signal, no refresh.
    void discard(SetupDocument* document);

    // Every open document, oldest first (the order of the windows).
    const std::vector<SetupDocument*>& documents() const { return order_; }
    SetupDocument* documentOf(const TCalcContext* context) const;

    // ---- links
    // The documents that name `document` as commander or projected source, or use it as lock target.
    std::vector<SetupDocument*> dependants(const SetupDocument* document) const;
    // Lists `document`'s links again from its context (done on its signals).
    void relink(SetupDocument* document);

    // ---- refreshing
    // Marks `document` for the next refreshMarked (engine run or not).
    void mark(SetupDocument* document, bool engine);
    bool marked(const SetupDocument* document) const;
    // Refreshes every marked document, in document order, and closes their open undo steps.
    // `changed` rewrites its secondary list as well.
    void refreshMarked(SetupDocument* changed);
    // A setup that is deleted or now open in another document: undo entries
    // that name it go from every other document.
    void forgetSetup(const TSetup* setup, const SetupDocument* except);

    // ---- session-wide changes
    // Every document whose pilot, commander or commander's pilot is `character`
    // refreshes with its dependants (null: every document).
    void refreshForCharacter(const TCharacter* character);
    // The player changed a character's skill level or implant (out-of-range
    // values are ignored): the value is stored with Modified set, then
    // characterEdited, then every document using the character refreshes.
    void setSkillLevel(TCharacter& character, int skill, int level);
    void setImplant(TCharacter& character, int slot, const TImplant* implant);
    // The session's own (changeable) record of a character a window refers to; null when it is gone.
    TCharacter* characterRecord(const TCharacter* character) const;
    // Before a character goes: no document keeps it as pilot or commander.
    void forgetCharacter(const TCharacter& character);
    // The options changed (Preferences): every document follows them and
    // refreshes, then optionsChanged.
    void applyOptions();

Q_SIGNALS:
    void documentAdded(zentyr::SetupDocument* document);
    void documentAboutToClose(zentyr::SetupDocument* document);
    // The engine ran for the document (its own change or one that reached it).
    void documentRefreshed(zentyr::SetupDocument* document, const zentyr::TCalcContext& context);
    // Another name, or another setup of the ship now shown.
    void documentRenamed(zentyr::SetupDocument* document);
    // A document was edited (the autosave's trigger).
    void documentModified(zentyr::SetupDocument* document);

    // Session-wide changes, emitted by whoever made them.
    // Item prices changed: every price shown is computed again.
    void pricesChanged();
    // The options changed (after Preferences; the documents are already refreshed).
    void optionsChanged();
    // The list of setups of `ship` changed (created, renamed, deleted, opened, closed).
    void setupListChanged(const zentyr::TShip* ship);
    // The slot list column settings changed.
    void slotColumnsChanged();
    // A damage profile's shares or name were edited, or it is about to be deleted.
    void damageProfileChanged(const zentyr::TDamageProfile* profile);
    void damageProfileDeleting(const zentyr::TDamageProfile* profile);
    // A character's skill level or implant changed (before the documents refresh).
    void characterEdited(const zentyr::TCharacter* character);
    // The list of characters changed (added, renamed, removed).
    void charactersChanged();

private:
    struct Links {
        std::vector<const SetupDocument*> commanders;
        std::vector<const SetupDocument*> projectedSources;
        const SetupDocument* lockTarget = nullptr;
        bool uses(const SetupDocument* other) const;
    };
    struct Entry {
        std::unique_ptr<SetupDocument> document;
        Links links;
        bool announced = false;
    };
    struct Marked {
        QPointer<SetupDocument> document;
        bool engine = false;
    };
    Entry* entryOf(const SetupDocument* document);
    const Entry* entryOf(const SetupDocument* document) const;
    std::unique_ptr<SetupDocument> take(SetupDocument* document);

    Session& session_;
    std::vector<Entry> entries_;
    std::vector<SetupDocument*> order_;
    std::vector<Marked> marked_;
};

}  // namespace zentyr
