// The setup document: undo and redo of every kind of setup edit, the stack's
// limit, the setup switch entry, and what dependants see after an undo.

#include <gtest/gtest.h>

#include <QAction>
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

#ifdef ZENTYR_PACK_DIR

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

int firstSlot(const TSetup& setup, std::uint8_t kind, bool withModule) {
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
    const int gun = firstSlot(setup, kSlotHigh, true);
    const int low = firstSlot(setup, kSlotLow, true);
    const int mid = firstSlot(setup, kSlotMedium, true);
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
    const int low = firstSlot(*brawler, kSlotLow, true);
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
    const std::string before = stateOf(*target);
    const int free = firstSlot(setup, setup.slots[static_cast<std::size_t>(projected)].slotKind, false);

    SetupDocument& doc = *source->document();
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
    if (free >= 0) {
        doc.moveModule(projected, free);
        ASSERT_EQ(target->context()->projectedEffects().size(), 1u);
        EXPECT_EQ(target->context()->projectedEffects()[0].sourceSlot, free);
        doc.undoStack().undo();
        EXPECT_EQ(target->context()->projectedEffects()[0].sourceSlot, projected);
        EXPECT_EQ(stateOf(*target), before);
    }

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
    const int high = firstSlot(setup, kSlotHigh, false);
    const int mid = firstSlot(setup, kSlotMedium, true);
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
    ASSERT_EQ(setup.slots[static_cast<std::size_t>(high)].moduleState, kStateOverloaded);
    const std::string overloaded = shown();
    EXPECT_NE(overloaded, start);

    // Another pilot for the source: every skill at level 5.
    TCharacter& pilot = AddCharacter(session().skills, "Projector");
    for (std::size_t i = 0; i < pilot.skillLevels.size(); ++i) SetCharacterSkillLevel(pilot, i, 5);
    source->selectCharacter(&pilot);
    EXPECT_NE(shown(), overloaded);
}

#endif

}  // namespace
}  // namespace zentyr
