#pragma once

// The setup document: one per open setup window, owned by the DocumentManager.
// It owns the window's calculation context and is the only writer of the setup
// and of the context: every change (slot edits, module states, drones,
// implants, boosters, pilot, commanders, projected effects, the setup switch),
// its undo and its redo go through one commit path that marks this document
// and every document depending on it (projection targets, commanders' users,
// lock-time followers; the links the manager keeps), runs the engine once for
// each marked one and emits `refreshed`. Each window draws itself from its own
// document; windows never refresh each other.
//
// Signals (all emitted on the GUI thread, after the setup record and the
// context hold the new state):
//  - refreshed(engine, secondary): the document was refreshed after a change.
//    `engine` true: the engine ran (slots, figures, requirements and price may
//    all differ); false: only what depends on another document changed (the
//    lock time on a target). `secondary` true: the drone / projected-effect /
//    implant list must be rewritten as well.
//  - nameChanged(): the setup was renamed (or a rename was undone).
//  - setupSwitched(): another setup of the ship is now the document's.
//  - modified(): any edit of the setup record (for autosave).
//  - linksChanged(): commanders, projected effects or the lock target changed
//    (the manager lists the links again).
//  - moduleUsed(module): a module was fitted or left a slot.
//
// Undo: every edit of the setup record is pushed as a command whose undo and
// redo restore the record exactly and run the same commit. A switch to another
// setup is an entry of its own ("Switch to setup ..."), so undo never crosses
// a switch without saying so. Changes of the context alone (pilot, commanders,
// projected effects, lock target) are no undo step.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoStack>
#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/CalcContext.h"
#include "core/setups/Setup.h"

namespace zentyr {

class DocumentManager;
class Session;
class TEngineData;

// Everything of a setup that an edit can change, as a value.
struct SetupRecord {
    std::string name;
    std::array<TSlot, kSlotCount> slots{};
    std::vector<TSetupDrone> drones;
    std::array<bool, kImplantPlaces> implantActive{};
    std::array<bool, kBoosterPlaces> boosterActive{};
    std::array<const TImplant*, kImplantPlaces> implants{};
    std::array<std::optional<TBooster>, kBoosterPlaces> boosters;

    static SetupRecord of(const TSetup& setup);
    // Writes the record back; the name only when `withName`.
    void applyTo(TSetup& setup, bool withName) const;
};

class SetupDocument : public QObject {
    Q_OBJECT
public:
    // Steps kept on each document's undo stack.
    static constexpr int kUndoLimit = 200;

    // Without a manager the document has no links (a window measured and dropped).
    SetupDocument(Session& session, const TEngineData& data, DocumentManager* manager = nullptr,
                  QObject* parent = nullptr);
    ~SetupDocument() override;

    TCalcContext* context() const { return context_.get(); }
    TSetup* setup() const { return context_ ? context_->setup : nullptr; }
    QUndoStack& undoStack() { return undo_; }
    Session& session() const { return session_; }
    DocumentManager* manager() const { return manager_; }
    // The window that shows the document (set by the window).
    QWidget* view() const { return view_; }
    void setView(QWidget* view) { view_ = view; }

    // The calculation context takes the options it depends on (reload time
    // in DPS); done at creation and after Preferences. No engine run.
    void followOptions();

    // ---- links to other documents
    // The document whose signature radius this one's lock time uses.
    SetupDocument* lockTarget() const { return lockTarget_; }
    // No engine run: the lock time is drawn again.
    void setLockTarget(SetupDocument* target);
    // The documents that name this one as commander or projected source, or use it as lock target.
    std::vector<SetupDocument*> dependants() const;
    // No stack of `drone` is left in this setup: the effects other documents
    // project from it go, and those documents refresh (engine and secondary list).
    void dropProjectedDrone(const TDrone* drone);

    // ---- the setup
    // Makes `setup` the document's (already marked open by the caller's rules).
    // With `record`, a switch from another setup is pushed as an undo entry.
    // The document and its dependants refresh.
    void switchTo(TSetup* setup, bool record);
    // Asked by a switch entry's undo and redo: selects the setup in the window.
    // Set by the window; returns false when the setup cannot be selected.
    std::function<bool(TSetup&)> selectSetup;

    // ---- edits of the setup record (each one undo step)
    // With `charge` the module is loaded with it (null: none), else with its default charge.
    void fitModule(const TModule& module, int slot, std::optional<const TCharge*> charge = std::nullopt);
    void moveModule(int from, int to);
    void copyModule(int from, int to);
    void swapModules(int a, int b);
    // Removal and charges mark the documents; refreshMarked() then refreshes
    // once for a whole selection. The step is closed by refreshMarked().
    void removeModule(int slot);
    void setCharge(const TCharge* charge, int slot);
    // A module state click that changed the state: `engine` false when the
    // figures cannot change (only the slot list is drawn again).
    void setModuleState(int slot, ModuleState state, bool engine);
    void rename(const std::string& name);
    // Drone stack, implant (place 1..10) and booster (place 1..3) activity.
    void setDroneActive(TSetupDrone* stack, bool active);
    void setImplantActive(int place, bool active);
    void setBoosterActive(int place, bool active);
    // Any other change of drones, implants or boosters: `change` edits the
    // setup and returns whether it changed anything; a change is one step.
    bool changeContent(const std::function<bool(TSetup&)>& change,
                       const QString& caption = QStringLiteral("Change drones, implants or boosters"));

    // ---- changes of the context (no undo step)
    void setPilot(const TCharacter* character);
    void setCommanderCharacter(int level, const TCharacter* character);
    // False when refused (the document itself).
    bool setCommanderDocument(int level, SetupDocument* commander);
    void clearCommander(int level);
    void addProjectedModule(const TModule* module);
    void addProjectedDrone(const TDrone* drone);
    bool addProjectedSlot(SetupDocument& source, int slot);
    // `count` drone copies of `drone` of the source.
    bool addProjectedDrones(SetupDocument& source, const TDrone* drone, int count);
    void setProjectedOn(std::size_t index, bool on);
    void removeProjected(std::size_t index);
    // Before a character goes: the commanders that are it are dropped, and a
    // pilot that is it gives way to the first other character (none when no
    // other is left); true when anything changed.
    bool forgetCharacter(const TCharacter& character);

    // ---- refresh
    // The one refresh sequence: engine run (when asked) and `refreshed`.
    void refresh(bool engine, bool secondary);
    // Refreshes every marked document (in document order) and closes the open undo step.
    void refreshMarked();
    // This document and every document that depends on it refresh in full.
    void refreshWithDependants();

    // The window closes: links to this document go, dependants refresh.
    void close();

Q_SIGNALS:
    void refreshed(bool engine, bool secondary);
    void nameChanged();
    void setupSwitched();
    void modified();
    void linksChanged();
    // A module left a slot or was fitted (the fitting panel's recently used list).
    void moduleUsed(const TModule* module);

private:
    friend class SetupEditCommand;
    friend class SetupSwitchCommand;
    friend class DocumentManager;
    // The commit path of every change: marks this document (engine run) and
    // every dependant (engine run; lock-time followers without), then, with
    // `now`, refreshes them all. `secondary`: this document's own list too.
    void commit(bool now, bool secondary = true);
    void markDependants();
    // A change of the context: the links are listed again and the commit runs.
    void contextCommit();
    // Clears the undo stack when an entry names `setup`.
    void forgetSetupEntries(const TSetup* setup);
    void markForRefresh(bool engine);
    void followProjected(int drop, std::initializer_list<std::pair<int, int>> moves);
    void beginStep(const QString& caption);
    void endStep();
    bool validSlot(int slot) const;

    Session& session_;
    DocumentManager* manager_;
    QPointer<QWidget> view_;
    std::unique_ptr<TCalcContext> context_;
    QUndoStack undo_;
    QPointer<SetupDocument> lockTarget_;
    // The record as the last step left it (the "before" of the next step).
    std::optional<SetupRecord> before_;
    // The step being built by remove / charge edits until refreshMarked().
    QString openStep_;
    // Projected entries of other documents that the open step changed: an
    // entry removed at `index`, or one pointed from slot `from` to `to`.
    struct Followed {
        QPointer<SetupDocument> document;
        std::size_t index = 0;
        bool removed = false;
        TProjectedEffect effect;
        int from = -1;
        int to = -1;
    };
    std::vector<Followed> followed_;
    bool replaying_ = false;
};

// "Ship - Setup": how tool windows list a document.
std::string SetupCaptionOf(const SetupDocument& document);

}  // namespace zentyr
