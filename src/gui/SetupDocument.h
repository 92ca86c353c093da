#pragma once

// The setup document: one per open setup window. It owns the window's
// calculation context, performs the setup edits, keeps them on an undo stack
// and tells the windows that follow it what changed. Windows never refresh
// each other: a change marks the documents that depend on the changed one
// (through the links the contexts hold: projected effects, commanders, lock
// targets), every marked document runs the engine once and emits
// `refreshed`, and each window draws itself from its own document.
//
// Signals (all emitted on the GUI thread, after the setup record and the
// context hold the new state):
//  - refreshed(engine, secondary): the document was refreshed after a change.
//    `engine` true: the engine ran (slots, figures, requirements and price may
//    all differ); false: only what depends on another document changed (the
//    lock time on a target). `secondary` true: the drone / projected-effect /
//    implant list must be rewritten as well.
//  - slotsChanged(): slot contents (module, charge or state) changed.
//  - dronesChanged(): drones, implants or boosters changed.
//  - nameChanged(): the setup was renamed (or a rename was undone).
//  - setupSwitched(): another setup of the ship is now the document's.
//  - modified(): any edit of the setup record (for autosave).
//  - closing(): the document is about to let go of its context; others drop
//    their links to it after this signal.
//
// Undo: every edit of the setup record is pushed as a command whose undo and
// redo restore the record exactly and run the same refresh and propagation as
// the edit. A switch to another setup is an entry of its own ("Switch to
// setup ..."), so undo never crosses a switch without saying so.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUndoStack>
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

    SetupDocument(Session& session, const TEngineData& data, QObject* parent = nullptr);
    ~SetupDocument() override;

    TCalcContext* context() const { return context_.get(); }
    TSetup* setup() const { return context_ ? context_->setup : nullptr; }
    QUndoStack& undoStack() { return undo_; }
    Session& session() const { return session_; }

    // Every open document, oldest first (the order of the windows).
    static std::vector<SetupDocument*> documents();
    static SetupDocument* of(const TCalcContext* context);

    // The calculation context takes the options it depends on (reload time
    // in DPS); done at creation and after Preferences. No engine run.
    void followOptions();

    // ---- links to other documents
    // The document whose signature radius this one's lock time uses.
    SetupDocument* lockTarget() const { return lockTarget_; }
    void setLockTarget(SetupDocument* target) { lockTarget_ = target; }
    // The documents that name this one as commander or projected source, or use it as lock target.
    std::vector<SetupDocument*> dependants() const;
    // No stack of `drone` is left in this setup: the effects other documents
    // project from it go, and those documents refresh (engine and secondary list).
    void dropProjectedDrone(const TDrone* drone);

    // ---- the setup
    // Makes `setup` the document's (already marked open by the caller's rules).
    // With `record`, a switch from another setup is pushed as an undo entry.
    void switchTo(TSetup* setup, bool record);
    // Asked by a switch entry's undo and redo: selects the setup in the window.
    // Set by the window; returns false when the setup cannot be selected.
    std::function<bool(TSetup&)> selectSetup;

    // ---- edits (each one undo step)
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
    void setModuleState(int slot, std::uint8_t state, bool engine);
    void rename(const std::string& name);
    // Drones, implants and boosters were changed in the setup record by the
    // caller: records the step, runs the engine and propagates.
    void contentChanged(const QString& caption = QStringLiteral("Change drones, implants or boosters"));
    // A change of the context outside the setup record (character, commanders,
    // projected effects): engine run and propagation, no undo step.
    void contextChanged();

    // ---- refresh
    // The one refresh sequence: engine run (when asked) and `refreshed`.
    void refresh(bool engine, bool secondary);
    // Refreshes every marked document (in document order) and closes the open undo step.
    static void refreshMarked();
    // After a change this document's own window has shown: commanders and
    // lock-time followers refresh.
    void propagate();
    // Every document that depends on this one refreshes in full (undo, redo).
    void refreshWithDependants();

    // The window closes: links to this document go, dependants refresh.
    void close();
    // A setup that is deleted or now open in another document: entries that
    // name it go from every other stack.
    static void forgetSetup(const TSetup* setup, const SetupDocument* except);

Q_SIGNALS:
    void refreshed(bool engine, bool secondary);
    void slotsChanged();
    void dronesChanged();
    void nameChanged();
    void setupSwitched();
    void modified();
    void closing();
    // A module left a slot or was fitted (the fitting panel's recently used list).
    void moduleUsed(const TModule* module);

private:
    friend class SetupEditCommand;
    friend class SetupSwitchCommand;
    void markForRefresh(bool engine);
    void markDependants(int slot, bool fleetBonus);
    void followProjected(int drop, std::initializer_list<std::pair<int, int>> moves);
    void beginStep(const QString& caption);
    void endStep();
    bool validSlot(int slot) const;

    Session& session_;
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

}  // namespace zentyr
