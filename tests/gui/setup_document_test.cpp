// The setup document: undo and redo of every kind of setup edit, the stack's
// limit, the setup switch entry, what dependants see after an undo, and the
// links between windows (commanders, lock targets, projected drones).

#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QUndoGroup>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sstream>

#include "gui_fixture.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/setups/SetupFiles.h"
#include "core/util/Files.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TSecondaryList.h"
#include "present/ParametersPanel.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(ZENTYR_PACK_DIR) / "Data", home.path() / "Data", fs::copy_options::recursive);
        window = std::make_unique<TForm_Main>(prompter);
        StartupEnvironment env;
        env.executable = "/nowhere/zentyr";
        env.zentyrHome = home.path().string();
        ASSERT_EQ(window->TForm_Main_FormShow(env).outcome, StartupOutcome::Ready);
        window->showAsStored();
        prompter.messages.clear();
    }
    void TearDown() override {
        if (window) window->close();
        window.reset();
    }
    // Imports an example through the clipboard check and returns its window.
    TForm_Setups* open(const char* file) {
        QGuiApplication::clipboard()->setText(toQt(readFileText(fs::path(ZENTYR_EXAMPLES_DIR) / file)));
        prompter.answers.push_back(true);
        window->checkClipboard();
        auto forms = setupForms(*window);
        return forms.empty() ? nullptr : forms.back();
    }
    Session& session() { return window->session(); }

    test::TempDir home;
    test::ScriptedPrompter prompter;
    std::unique_ptr<TForm_Main> window;
};

// The whole setup record and everything the window computed from it.
std::string stateOf(TForm_Setups& w) {
    std::ostringstream out;
    const TSetup& s = *w.setup();
    TSetup* one[] = {w.setup()};
    out << serializeShipSetups(one) << "|name " << s.name << "\n";
    for (const TSlot& slot : s.slots)
        out << int(slot.slotKind) << ' ' << int(slot.moduleState) << ' ' << slot.module << ' ' << slot.charge << "\n";
    for (const TSetupDrone& d : s.drones) out << "drone " << d.drone << ' ' << d.count << ' ' << d.active << "\n";
    for (std::size_t i = 0; i < kImplantPlaces; ++i) out << "implant " << s.implants[i] << s.implantActive[i] << "\n";
    for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
        out << "booster " << s.boosterActive[i];
        if (const TBooster* b = s.boosters[i].get()) {
            out << b->typeId;
            for (const TItemAttribute& e : b->effects) out << ' ' << e.attribute << '=' << e.value << '/' << int(e.kind);
        }
        out << "\n";
    }
    for (const TPanelItem& item : w.panelView().items())
        out << item.name << '=' << item.text.value_or("") << ' ' << item.value.value_or(-1) << "\n";
    out << "req " << w.requirementsText() << " price " << w.price() << "\n";
    return out.str();
}

int firstSlot(const TSetup& setup, SlotKind kind, bool withModule) {
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i)
        if (setup.slots[static_cast<std::size_t>(i)].slotKind == kind &&
            (setup.slots[static_cast<std::size_t>(i)].module != nullptr) == withModule)
            return i;
    return -1;
}

TEST_F(DocumentTest, EveryKindOfEditUndoesAndRedoesExactly) {
    TForm_Setups* w = open("Warden - Fleet Command.txt");
    ASSERT_NE(w, nullptr);
    SetupDocument& doc = *w->document();
    TSetup& setup = *w->setup();
    const int gun = firstSlot(setup, SlotKind::High, true);
    const int low = firstSlot(setup, SlotKind::Low, true);
    const int mid = firstSlot(setup, SlotKind::Medium, true);
    ASSERT_GE(gun, 0);
    ASSERT_GE(low, 0);
    ASSERT_GE(mid, 0);
    const TModule* lowModule = setup.slots[static_cast<std::size_t>(low)].module;
    ASSERT_FALSE(setup.drones.empty());
    const TDrone* drone = setup.drones.front().drone;
    ASSERT_FALSE(session().skills.implants.empty());
    ASSERT_FALSE(session().skills.boosters.empty());

    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"remove", [&] { doc.removeModule(low); doc.refreshMarked(); }},
        {"fit", [&] { ASSERT_TRUE(w->fitModuleInto(*lowModule, low)); }},
        {"move", [&] { doc.moveModule(gun, gun + 1); }},
        {"copy", [&] { doc.copyModule(gun + 1, gun); }},
        {"swap", [&] { doc.swapModules(low, low + 2); }},
        {"state", [&] { w->stateClick(mid, false, false); }},
        {"charge", [&] { doc.setCharge(nullptr, gun); doc.refreshMarked(); }},
        {"drones", [&] { ASSERT_TRUE(AddDroneToWindow(*w, *drone)); }},
        {"implant", [&] { ASSERT_TRUE(AddImplantToWindow(*w, session().skills.implants.front(), -1)); }},
        {"booster", [&] { ASSERT_TRUE(AddBoosterToWindow(*w, session().skills.boosters.front(), -1)); }},
        {"rename", [&] { doc.rename("Fleet Command II"); }},
    };
    std::vector<std::string> states = {stateOf(*w)};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.run();
        states.push_back(stateOf(*w));
        EXPECT_NE(states.back(), states[states.size() - 2]) << "the edit changed nothing";
    }
    EXPECT_EQ(doc.undoStack().count(), static_cast<int>(edits.size()));
    for (std::size_t i = edits.size(); i-- > 0;) {
        SCOPED_TRACE(std::string("undo ") + edits[i].what);
        doc.undoStack().undo();
        EXPECT_EQ(stateOf(*w), states[i]);
    }
    EXPECT_EQ(w->setupCombo()->currentText(), "Fleet Command");
    for (std::size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(std::string("redo ") + edits[i].what);
        doc.undoStack().redo();
        EXPECT_EQ(stateOf(*w), states[i + 1]);
    }
    EXPECT_EQ(w->setupCombo()->currentText(), "Fleet Command II");
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

TEST_F(DocumentTest, TheStackKeepsItsLimitOfSteps) {
    TForm_Setups* w = open("Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    SetupDocument& doc = *w->document();
    const int steps = SetupDocument::kUndoLimit + 5;
    ASSERT_GE(SetupDocument::kUndoLimit, 100);
    for (int i = 0; i < steps; ++i) doc.rename("R" + std::to_string(i));
    EXPECT_EQ(doc.undoStack().count(), SetupDocument::kUndoLimit);
    int undone = 0;
    while (doc.undoStack().canUndo()) doc.undoStack().undo(), ++undone;
    EXPECT_EQ(undone, SetupDocument::kUndoLimit);
    EXPECT_EQ(w->setup()->name, "R" + std::to_string(steps - SetupDocument::kUndoLimit - 1));
}

TEST_F(DocumentTest, UndoAcrossASetupSwitchSaysSoAndSwitchesBack) {
    TForm_Setups* w = open("Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSetup* brawler = w->setup();
    session().setups.createSetup("Other", *w->ship(), session().keywords);
    SetupDocument& doc = *w->document();
    const int low = firstSlot(*brawler, SlotKind::Low, true);
    doc.removeModule(low);
    doc.refreshMarked();
    const std::string edited = stateOf(*w);
    ASSERT_TRUE(w->selectSetup("Other"));
    EXPECT_EQ(doc.undoStack().undoText(), "Switch to setup \"Other\"");

    // The Edit menu shows the step and undoes it.
    window->undoGroup()->setActiveStack(&doc.undoStack());
    QAction* undo = window->action(MainMenuItem::Edit_Undo);
    QAction* redo = window->action(MainMenuItem::Edit_Redo);
    EXPECT_EQ(undo->text(), "Undo Switch to setup \"Other\"");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
    EXPECT_TRUE(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    undo->trigger();
    EXPECT_EQ(w->setup(), brawler);
    EXPECT_EQ(w->setupCombo()->currentText(), "Brawler");
    EXPECT_EQ(stateOf(*w), edited);
    undo->trigger();
    EXPECT_NE(brawler->slots[static_cast<std::size_t>(low)].module, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    redo->trigger();
    EXPECT_EQ(w->setup()->name, "Other");

    // A setup that another window opens leaves the history of this one.
    ASSERT_TRUE(w->selectSetup("Brawler"));
    EXPECT_TRUE(doc.undoStack().canUndo());
    window->documents().forgetSetup(brawler, nullptr);
    EXPECT_EQ(doc.undoStack().count(), 0);
}

TEST_F(DocumentTest, DependantsFollowUndoAndRedo) {
    TForm_Setups* source = open("Kestrin - Brawler.txt");
    TForm_Setups* target = open("Warden - Fleet Command.txt");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    TSetup& setup = *source->setup();
    int projected = -1;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i)
        if (const TModule* m = setup.slots[static_cast<std::size_t>(i)].module; m && m->hasCapability(kCanProject))
            projected = i;
    ASSERT_GE(projected, 0);
    ASSERT_TRUE(target->context()->addProjectedSlot(*source->context(), projected));
    target->recalculateAndRefresh();
    // A slot of the projecting module's kind is made free for the move below.
    SetupDocument& doc = *source->document();
    int free = -1;
    for (int i = 0; i < static_cast<int>(kSlotCount) && free < 0; ++i)
        if (i != projected && setup.slots[static_cast<std::size_t>(i)].slotKind ==
                                  setup.slots[static_cast<std::size_t>(projected)].slotKind)
            free = i;
    ASSERT_GE(free, 0);
    if (setup.slots[static_cast<std::size_t>(free)].module) {
        doc.removeModule(free);
        doc.refreshMarked();
    }
    const std::string before = stateOf(*target);

    ASSERT_EQ(doc.dependants(), std::vector<SetupDocument*>{target->document()});
    int refreshes = 0;
    QObject::connect(target->document(), &SetupDocument::refreshed, [&refreshes](bool engine, bool) {
        if (engine) ++refreshes;
    });
    // Removing the module drops the effect; undo brings it back and the target shows it again.
    doc.removeModule(projected);
    doc.refreshMarked();
    EXPECT_TRUE(target->context()->projectedEffects().empty());
    EXPECT_EQ(refreshes, 1);
    doc.undoStack().undo();
    EXPECT_EQ(refreshes, 2);
    ASSERT_EQ(target->context()->projectedEffects().size(), 1u);
    EXPECT_EQ(target->context()->projectedEffects()[0].sourceSlot, projected);
    EXPECT_EQ(stateOf(*target), before);
    doc.undoStack().redo();
    EXPECT_TRUE(target->context()->projectedEffects().empty());
    EXPECT_EQ(refreshes, 3);
    doc.undoStack().undo();

    // A move takes the effect along, and its undo takes it back.
    doc.moveModule(projected, free);
    ASSERT_EQ(target->context()->projectedEffects().size(), 1u);
    EXPECT_EQ(target->context()->projectedEffects()[0].sourceSlot, free);
    doc.undoStack().undo();
    ASSERT_EQ(target->context()->projectedEffects().size(), 1u);
    EXPECT_EQ(target->context()->projectedEffects()[0].sourceSlot, projected);
    EXPECT_EQ(stateOf(*target), before);

    // Closing the source drops the link; the target refreshes without it.
    source->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_TRUE(target->context()->projectedEffects().empty());
    EXPECT_TRUE(target->document()->dependants().empty());
}

// A source's change that its own window shows (a state click, another pilot)
// changes what it projects: the target shows the new figures at once, the same
// a full refresh of the target gives.
TEST_F(DocumentTest, EveryChangeOfASourceReachesItsProjectionTargets) {
    TForm_Setups* source = open("Osprey - Shield Cruiser.txt");
    TForm_Setups* target = open("Warden - Fleet Command.txt");
    ASSERT_TRUE(source && target);
    // A neutralizer (overloaded it drains more) and a target painter (its pilot's skill paints more).
    const auto module = [&](std::string_view name) -> const TModule* {
        for (const TModule& m : session().modules.modules())
            if (m.name == name && m.hasCapability(kCanProject)) return &m;
        return nullptr;
    };
    const TModule* neutralizer = module("Medium Energy Neutralizer I");
    const TModule* painter = module("Target Painter I");
    ASSERT_TRUE(neutralizer && painter && neutralizer->hasCapability(kCanOverload));
    TSetup& setup = *source->setup();
    const int high = firstSlot(setup, SlotKind::High, false);
    const int mid = firstSlot(setup, SlotKind::Medium, true);
    ASSERT_TRUE(high >= 0 && mid >= 0);
    source->document()->removeModule(mid);
    source->document()->refreshMarked();
    ASSERT_TRUE(source->fitModuleInto(*neutralizer, high) && source->fitModuleInto(*painter, mid));
    ASSERT_TRUE(target->document()->addProjectedSlot(*source->document(), high));
    ASSERT_TRUE(target->document()->addProjectedSlot(*source->document(), mid));
    // The target's figures, checked against what a refresh of its own computes now.
    const auto shown = [&] {
        const std::string before = stateOf(*target);
        target->recalculateAndRefresh();
        EXPECT_EQ(stateOf(*target), before) << "the target showed old figures";
        return stateOf(*target);
    };
    const std::string start = shown();

    // Overloading the projected module: a right click on its state.
    source->stateClick(high, false, false);
    ASSERT_EQ(setup.slots[static_cast<std::size_t>(high)].moduleState, ModuleState::Overloaded);
    const std::string overloaded = shown();
    EXPECT_NE(overloaded, start);

    // Another pilot for the source: every skill at level 5.
    TCharacter& pilot = AddCharacter(session().skills, "Projector");
    for (std::size_t i = 0; i < pilot.skillLevels.size(); ++i) SetCharacterSkillLevel(pilot, i, 5);
    source->selectCharacter(&pilot);
    EXPECT_NE(shown(), overloaded);
}

// Links between windows: each test checks that a window shows what a refresh
// of its own computes at that moment, so a window refreshed before the one it
// reads from is caught.
class DocumentLinks : public DocumentTest {
protected:
    // The window's state after the change, checked against its own refresh.
    std::string shown(TForm_Setups& w) {
        const std::string before = stateOf(w);
        w.recalculateAndRefresh();
        EXPECT_EQ(stateOf(w), before) << "the window showed old figures";
        return stateOf(w);
    }
    std::string panelText(TForm_Setups& w, std::string_view name) {
        for (const TPanelItem& item : w.panelView().items())
            if (item.name == name) return item.text.value_or("");
        return {};
    }
};

// A window showing its lock time on another setup follows that setup's
// signature, also when it was opened before that setup.
TEST_F(DocumentLinks, TheLockTimeFollowsTheTargetsSignature) {
    TForm_Setups* follower = open("Kestrin - Brawler.txt");
    TForm_Setups* target = open("Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(follower && target);
    follower->setLockTarget(target);
    const std::string before = panelText(*follower, "Label_ScanResolution");
    ASSERT_TRUE(before.ends_with(" s")) << before;

    // Inertia stabilizers make the target's signature larger: it is locked sooner.
    const TModule* stabilizers = session().modules.moduleByName("Inertia Stabilizers I");
    ASSERT_NE(stabilizers, nullptr);
    const int low = firstSlot(*target->setup(), SlotKind::Low, true);
    ASSERT_GE(low, 0);
    target->document()->removeModule(low);
    target->document()->fitModule(*stabilizers, low);
    target->document()->refreshMarked();
    const std::string after = panelText(*follower, "Label_ScanResolution");
    EXPECT_NE(after, before);
    follower->UpdateParameters();
    EXPECT_EQ(panelText(*follower, "Label_ScanResolution"), after) << "the lock time read the old signature";
}

// A setup window as another's fleet commander: the commanded window follows
// every change of its commander, and the commander's window closing ends the link.
TEST_F(DocumentLinks, ASetupWindowAsFleetCommander) {
    TForm_Setups* commanded = open("Kestrin - Brawler.txt");
    TForm_Setups* commander = open("Warden - Fleet Command.txt");
    ASSERT_TRUE(commanded && commander);
    const std::string alone = shown(*commanded);
    ASSERT_TRUE(commanded->document()->setCommanderDocument(kFleetCommander, commander->document()));
    EXPECT_EQ(commander->document()->dependants(), std::vector<SetupDocument*>{commanded->document()});
    const std::string commandedNow = shown(*commanded);
    EXPECT_NE(commandedNow, alone);

    // The commander's warfare links taken offline: their bonuses go.
    TSetup& fleet = *commander->setup();
    int links = 0;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i)
        if (const TModule* m = fleet.slots[static_cast<std::size_t>(i)].module; m && m->hasCapability(kGivesFleetBonus)) {
            commander->document()->setModuleState(i, ModuleState::Offline, true);
            ++links;
        }
    ASSERT_GT(links, 0);
    commander->document()->refreshMarked();
    EXPECT_NE(shown(*commanded), commandedNow);

    // The commander's window closes: the commanded window shows no commander.
    commander->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(commanded->context()->commander(kFleetCommander).context, nullptr);
    EXPECT_EQ(shown(*commanded), alone);
}

// A commander's window closing changes what the ships it commanded project:
// the target of their projected effects shows the new figures as well.
TEST_F(DocumentLinks, ClosingACommanderReachesWhatItsFleetProjects) {
    TForm_Setups* target = open("Kestrin - Brawler.txt");
    TForm_Setups* painter = open("Osprey - Shield Cruiser.txt");
    TForm_Setups* commander = open("Warden - Fleet Command.txt");
    ASSERT_TRUE(target && painter && commander);
    TCharacter& pilot = AddCharacter(session().skills, "Fleet");
    for (std::size_t i = 0; i < pilot.skillLevels.size(); ++i) SetCharacterSkillLevel(pilot, i, 5);
    painter->selectCharacter(&pilot);
    commander->selectCharacter(&pilot);
    // The link strengthens the target painters of the ships it commands.
    const TModule* tp = session().modules.moduleByName("Target Painter I");
    const TModule* link = session().modules.moduleByName("Information Warfare Link - Electronic Superiority I");
    ASSERT_TRUE(tp && link);
    const int mid = firstSlot(*painter->setup(), SlotKind::Medium, true);
    const int high = firstSlot(*commander->setup(), SlotKind::High, false);
    ASSERT_TRUE(mid >= 0 && high >= 0);
    painter->document()->removeModule(mid);
    painter->document()->refreshMarked();
    ASSERT_TRUE(painter->fitModuleInto(*tp, mid));
    ASSERT_TRUE(commander->fitModuleInto(*link, high));
    painter->document()->setModuleState(mid, ModuleState::Active, true);
    commander->document()->setModuleState(high, ModuleState::Active, true);
    commander->document()->refreshMarked();
    EXPECT_EQ(commander->setup()->slots[static_cast<std::size_t>(high)].moduleState, ModuleState::Active);
    ASSERT_TRUE(target->document()->addProjectedSlot(*painter->document(), mid));
    const std::string alone = shown(*target);
    ASSERT_TRUE(painter->document()->setCommanderDocument(kFleetCommander, commander->document()));
    ASSERT_NE(shown(*target), alone);

    commander->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(painter->context()->commander(kFleetCommander).context, nullptr);
    EXPECT_EQ(shown(*target), alone);
}

// A drone stack removed from a setup takes the effects it projects onto
// other windows with it; the target shows its figures without them.
TEST_F(DocumentLinks, DroppingAProjectedDrone) {
    TSecondaryList::install();
    TForm_Setups* source = open("Osprey - Shield Cruiser.txt");
    TForm_Setups* target = open("Kestrin - Brawler.txt");
    ASSERT_TRUE(source && target);
    const TDrone* drone = nullptr;
    for (const TDrone& d : session().modules.drones())
        if (d.hasCapability(kCanProject)) {
            drone = &d;
            break;
        }
    ASSERT_NE(drone, nullptr);
    const std::string alone = shown(*target);
    ASSERT_TRUE(source->document()->changeContent([drone](TSetup& s) { return s.addDrones(drone, nullptr, 2) != nullptr; }));
    ASSERT_TRUE(target->document()->addProjectedDrones(*source->document(), drone, 2));
    ASSERT_EQ(target->context()->projectedEffects().size(), 2u);
    EXPECT_NE(shown(*target), alone);

    TSecondaryList* list = TSecondaryList::of(*source);
    ASSERT_NE(list, nullptr);
    list->modeChanged(static_cast<int>(SecondaryMode::Drones));
    int row = -1;
    for (int i = 0; i < list->list()->topLevelItemCount(); ++i)
        if (list->list()->topLevelItem(i)->text(0).contains(toQt(drone->name))) row = i;
    ASSERT_GE(row, 0);
    list->selectRow(row);
    list->removeSelected();
    EXPECT_TRUE(target->context()->projectedEffects().empty());
    EXPECT_TRUE(target->document()->dependants().empty());
    EXPECT_EQ(source->document()->dependants(), std::vector<SetupDocument*>{});
    EXPECT_EQ(shown(*target), alone);
}

}  // namespace
}  // namespace zentyr
