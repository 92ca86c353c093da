// The autosave and the workspace of the desktop program: a change reaches
// the disk a short time after it was made, and the windows of one run come
// back in the next.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <functional>

#include "core/characters/Character.h"
#include "core/options/DamageProfiles.h"
#include "core/startup/Workspace.h"
#include "core/util/Files.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Setups.h"
#include "gui/WorkspaceKeeper.h"
#include "gui_fixture.h"
#include "present/SecondaryList.h"

namespace zentyr::test {
namespace {

namespace fs = std::filesystem;

// Fixture running a main window with its workspace keeper on the program folder that PackProgram
// provides; one test may start and quit several times on the same folder, so each start reads what
// the previous quit wrote there.
class WorkspaceKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The example pilot is copied in before any start, so the first run finds one character;
        // the tests take it as session.skills.characters.at(0) and expect its name "Example Pilot"
        // after a restore.
        fs::create_directories(program.home.path() / "Characters");
        fs::copy_file(fs::path(ZENTYR_EXAMPLES_DIR) / "Example Pilot.chr",
                      program.home.path() / "Characters" / "Example Pilot.chr");
    }
    // A main window with its keeper, started on the program folder and shown
    // (which restores the workspace).
    TWorkspaceKeeper* start(std::int64_t delayMs = 200) {
        // Each start builds a new main window, which replaces any earlier one; the keeper is
        // installed and given its delay before program.start and showAsStored run, and a nullptr
        // return tells the caller the start failed.
        window = std::make_unique<TForm_Main>(prompter);
        TWorkspaceKeeper* keeper = InstallWorkspaceKeeper(*window);
        keeper->setDelay(delayMs);
        if (!program.start(*window)) return nullptr;
        window->showAsStored();
        return keeper;
    }
    void quit() {
        // Close comes before destruction; the tests read the files right after quit, so whatever
        // the close writes, including a write already in flight, must be on disk by the time this
        // returns.
        window->close();
        window.reset();
    }
    std::string file(const char* name) const {
        // A missing file reads as an empty string, so "not written yet" compares equal to "".
        return program.home.exists(name) ? program.home.read(name) : std::string();
    }
    // Gives the index of the first slot whose module has the capability, skipping empty slots, or
    // -1 when none has it; callers assert the result is not negative before using it as a slot
    // index.
    static int firstSlotWith(const TSetup& setup, std::uint32_t capability) {
        for (std::size_t i = 0; i < kSlotCount; ++i)
            if (setup.slots[i].module && setup.slots[i].module->hasCapability(capability)) return static_cast<int>(i);
        return -1;
    }

    PackProgram program;
    ScriptedPrompter prompter;
    std::unique_ptr<TForm_Main> window;
};

TEST_F(WorkspaceKeeperTest, AChangeIsOnDiskShortlyAfterItWasMade) {
    // With a 200 ms delay the setup file is still absent right after the import and again after
    // 100 ms, and must appear within the 3 s wait.
    TWorkspaceKeeper* keeper = start(200);
    ASSERT_TRUE(keeper);
    TForm_Setups* form = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_TRUE(form);
    EXPECT_EQ(file("Setups/Kestrin.cfg"), "");  // not at once
    QTest::qWait(100);
    EXPECT_EQ(file("Setups/Kestrin.cfg"), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return file("Setups/Kestrin.cfg").find("[Brawler]") != std::string::npos; }, 3000));
    // The workspace file names the open setup, with CRLF line ends.
    EXPECT_NE(file("Workspace.ini").find("Setup=Brawler\r\n"), std::string::npos);

    // Off in the preferences: nothing more is written until the close.
    keeper->setAutosave(false);
    // With the autosave off, a rename followed by 600 ms (three times the delay) leaves the old
    // name on disk; only the close writes "[Renamed]".
    form->document()->rename("Renamed");
    QTest::qWait(600);
    EXPECT_EQ(file("Setups/Kestrin.cfg").find("[Renamed]"), std::string::npos);
    quit();
    EXPECT_NE(file("Setups/Kestrin.cfg").find("[Renamed]"), std::string::npos);
    // The switched-off autosave is itself stored in the workspace file.
    EXPECT_NE(file("Workspace.ini").find("Autosave=0\r\n"), std::string::npos);
    // gtest evaluates the streamed front() only when the expectation fails, that is only when
    // messages is not empty.
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

// On a slow disk the files are written beside the window: it goes on taking
// changes, a change made during a write goes with the next save, and the
// close waits for the write in flight.
TEST_F(WorkspaceKeeperTest, ASlowWriteRunsBesideTheWindowAndTheCloseWaitsForIt) {
    // Keeps every file write slow for its lifetime and resets the delay to zero when destroyed, so
    // an ASSERT that returns early still leaves the disk fast for later tests.
    struct SlowDisk {
        explicit SlowDisk(int ms) { SetWriteDelay(std::chrono::milliseconds(ms)); }
        ~SlowDisk() { SetWriteDelay(std::chrono::microseconds(0)); }
    };
    // A 50 ms delay makes the import's save start soon.
    TWorkspaceKeeper* keeper = start(50);
    ASSERT_TRUE(keeper);
    TForm_Setups* form = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_TRUE(form);
    // The disk turns slow only after the import, so the first save of the Kestrin setup takes 400
    // ms.
    SlowDisk disk(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper->writing(); }, 3000));
    // The rename returns while the save is still in flight, which the next line checks.
    form->document()->rename("During");  // the window answers while the write goes on
    EXPECT_TRUE(keeper->writing());
    // The write in flight carries "[Brawler]"; the rename made during it goes with the following
    // save, so "[During]" shows up afterwards.
    EXPECT_TRUE(QTest::qWaitFor([&] { return file("Setups/Kestrin.cfg").find("[Brawler]") != std::string::npos; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return file("Setups/Kestrin.cfg").find("[During]") != std::string::npos; }, 5000));

    form->document()->rename("Closing");
    // Waits until the save holding "Closing" is writing, so quit happens during that write and the
    // file after quit proves the close waited for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keeper->writing(); }, 3000));
    quit();
    EXPECT_NE(file("Setups/Kestrin.cfg").find("[Closing]"), std::string::npos);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

// The autosave follows the changes as they are made: every kind of change
// makes a save due, and with nothing changed the keeper does nothing at all.
TEST_F(WorkspaceKeeperTest, EveryKindOfChangeMakesTheSaveDueAndNothingElseDoes) {
    // A 60 s delay keeps the timer from ever firing here; saves happen only through saveNow in
    // settle.
    TWorkspaceKeeper* keeper = start(60000);  // nothing is saved by itself here
    ASSERT_TRUE(keeper);
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Warden - Fleet Command.txt");
    ASSERT_TRUE(a && b);
    window->File_DPSGraphClick();
    window->File_DDCalcClick();
    ASSERT_EQ(toolWindows(*window).size(), 2u);
    auto* graph = qobject_cast<TForm_DPSGraph*>(toolWindows(*window)[0]);
    auto* doomsday = qobject_cast<TForm_DDCalc*>(toolWindows(*window)[1]);
    ASSERT_TRUE(graph && doomsday);
    Session& session = window->session();
    auto* subA = qobject_cast<QMdiSubWindow*>(a->parentWidget());
    auto* subB = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    ASSERT_TRUE(subA && subB);
    // Saves what waits; afterwards nothing is due and no timer runs.
    auto settle = [&] {
        // At most five rounds: each saves what is due, waits for the write to end and processes
        // events, which may make another save due; it returns true only when nothing is due and no
        // timer is armed.
        for (int i = 0; i < 5 && keeper->saveDue(); ++i) {
            keeper->saveNow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !keeper->writing(); }, 5000));
            QCoreApplication::processEvents();
        }
        return !keeper->saveDue() && !keeper->armed();
    };
    // The imports and tool windows must settle first, so each change below is checked from a quiet
    // state.
    ASSERT_TRUE(settle());

    const TDamageProfile* omni = session.options.damageProfiles.AddDamageProfile("Omni", 1, 1, 1, 1);
    // An overloadable slot for the module state change.
    const int overload = firstSlotWith(*a->setup(), kCanOverload);
    ASSERT_GE(overload, 0);
    struct Change {
        const char* kind;
        std::function<void()> make;
    };
    // Entries run in order and some rely on earlier ones: "setup deleted" removes the "Spare" that
    // "setup created" made, and the two closes come last because later entries would use the
    // closed windows.
    const std::vector<Change> changes = {
        {"setup edited", [&] { a->document()->rename("Renamed"); }},
        {"module state", [&] { a->document()->setModuleState(overload, ModuleState::Overloaded, true); }},
        {"pilot",
         [&] {
             // Toggles the pilot: none when a already flies the first character, the first
             // character otherwise, so it is a change in either state.
             const TCharacter* first = session.skills.characters.at(0).get();
             a->document()->setPilot(a->context()->character == first ? nullptr : first);
         }},
        {"commander", [&] { b->document()->setCommanderDocument(kFleetCommander, a->document()); }},
        {"window moved", [&] { subA->move(subA->pos() + QPoint(7, 5)); }},
        {"window resized", [&] { subB->resize(subB->size() + QSize(9, 4)); }},
        {"window maximised", [&] { subB->showMaximized(); }},
        {"window restored", [&] { subB->showNormal(); }},
        {"window activated", [&] { window->workspace()->setActiveSubWindow(subA); }},
        {"damage profile", [&] { a->setDamageProfile(omni); }},
        {"defence mode", [&] { a->setDefenceMode(2); }},
        {"lock target", [&] { b->setLockTarget(a); }},
        {"lock signature", [&] { a->setLockSignature(400); }},
        {"setup created", [&] { session.setups.createSetup("Spare", *a->setup()->ship, session.keywords); }},
        {"setup deleted",
         [&] { session.setups.deleteSetup(session.setups.findSetup(a->setup()->ship, "Spare")); }},
        {"option", [&] { session.options.mainX += 1, session.options.modified = true; }},
        {"price", [&] { session.prices->SetUserPrice(a->setup()->ship->typeId, 4321); }},
        {"character", [&] { SetCharacterSkillLevel(*session.skills.characters.at(0), 0, 3); }},
        {"graph item added", [&] { graph->addSetup(*a->document(), kRoleAttacker); }},
        {"graph track", [&] { graph->attackerTrack()->setValue(-3); }},
        {"graph distance", [&] { graph->setSelectedDistance(2500); }},
        {"doomsday strike", [&] { doomsday->addStrike(kDamageKinetic); }},
        {"doomsday columns", [&] { doomsday->orderColumns({b->context()}); }},
        {"autosave switched", [&] { keeper->setAutosave(false), keeper->setAutosave(true); }},
        {"tool window closed", [&] { doomsday->parentWidget()->close(); }},
        {"setup window closed", [&] { b->parentWidget()->close(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.kind);
        // Each change alone must make a save due and arm the timer, and settle must then reach
        // quiet again before the next kind is tried.
        change.make();
        QCoreApplication::processEvents();
        EXPECT_TRUE(keeper->saveDue());
        EXPECT_TRUE(keeper->armed());
        EXPECT_TRUE(settle());
    }

    // Idle: no timer, and nothing is written.
    keeper->setDelay(50);
    // With a 50 ms delay, 300 ms idle is six delays long; an unchanged write time shows no save
    // ran.
    const auto stamp = fs::last_write_time(program.home.path() / "Workspace.ini");
    QTest::qWait(300);
    EXPECT_FALSE(keeper->armed());
    EXPECT_FALSE(keeper->writing());
    EXPECT_EQ(fs::last_write_time(program.home.path() / "Workspace.ini"), stamp);
    quit();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

TEST_F(WorkspaceKeeperTest, TheWindowsComeBackAsTheyWere) {
    ASSERT_TRUE(start());
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Warden - Fleet Command.txt");
    ASSERT_TRUE(a && b);
    Session& session = window->session();
    const TCharacter* pilot = session.skills.characters.at(0).get();
    // The first run sets every kind of state the restore has to bring back: pilot, module state,
    // commander links at two levels, a projected effect switched off, a custom damage profile,
    // defence mode, lock target and lock signature.
    a->selectCharacter(pilot);
    const int overload = firstSlotWith(*a->setup(), kCanOverload);
    ASSERT_GE(overload, 0);
    a->document()->setModuleState(overload, ModuleState::Overloaded, true);
    ASSERT_TRUE(ChooseCommanderContext(*a->context(), kFleetCommander, b->context()));
    ChooseCommanderCharacter(*b->context(), kSquadCommander, pilot);
    const int projected = firstSlotWith(*a->setup(), kCanProject);
    ASSERT_GE(projected, 0);
    ASSERT_TRUE(b->context()->addProjectedSlot(*a->context(), projected));
    b->context()->setProjectedOn(0, false);
    const TDamageProfile* omni = session.options.damageProfiles.AddDamageProfile("Omni", 1, 1, 1, 1);
    // The options are marked modified once the new profile is in the list.
    session.options.modified = true;
    a->setDamageProfile(omni);
    a->setDefenceMode(2);
    b->setLockTarget(a);
    a->setLockSignature(400);
    // A main window large enough for both places (kept for the next start).
    window->resize(1200, 800);
    // Events are processed after the resize so the workspace has its new size before the
    // sub-window geometries are set; placeB ends at 900,570, inside 1200x800.
    QCoreApplication::processEvents();
    const QRect placeA(30, 20, 640, 420), placeB(200, 120, 700, 450);
    a->parentWidget()->setGeometry(placeA);
    b->parentWidget()->setGeometry(placeB);
    window->File_DPSGraphClick();
    window->File_DDCalcClick();
    ASSERT_EQ(toolWindows(*window).size(), 2u);
    {
        auto* graph = qobject_cast<TForm_DPSGraph*>(toolWindows(*window)[0]);
        auto* doomsday = qobject_cast<TForm_DDCalc*>(toolWindows(*window)[1]);
        ASSERT_TRUE(graph && doomsday);
        // Graph items run b attacker, a target, a attacker, so two attackers against one target
        // make two pairs.
        graph->addSetup(*b->document(), kRoleAttacker);
        graph->addSetup(*a->document(), kRoleTarget);
        graph->addSetup(*a->document(), kRoleAttacker);
        graph->attackerTrack()->setValue(-4);
        graph->targetTrack()->setValue(7);
        graph->setSelectedDistance(4321);
        doomsday->addStrike(kDamageKinetic);
        doomsday->setStrike(0, {kDamageKinetic, 2});
        // This EM strike keeps the level it was added with; after the restart it reads as level 5.
        doomsday->addStrike(kDamageEm);
        // Puts b's column first; a's column follows it.
        doomsday->orderColumns({b->context()});
    }
    // The active sub-window is restored too, so a is expected to be current after the restart.
    window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(a->parentWidget()));
    quit();

    ASSERT_TRUE(start());
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
    // The setup windows come back in their opening order: Brawler first, Fleet Command second.
    const auto forms = setupForms(*window);
    ASSERT_EQ(forms.size(), 2u);
    a = forms[0];
    b = forms[1];
    EXPECT_EQ(a->setup()->name, "Brawler");
    EXPECT_EQ(b->setup()->name, "Fleet Command");
    EXPECT_EQ(a->parentWidget()->geometry(), placeA);
    EXPECT_EQ(b->parentWidget()->geometry(), placeB);
    ASSERT_TRUE(a->character());
    EXPECT_EQ(a->character()->name, "Example Pilot");
    EXPECT_EQ(a->setup()->slots[static_cast<std::size_t>(overload)].moduleState, ModuleState::Overloaded);
    EXPECT_EQ(a->context()->commander(kFleetCommander).context, b->context());
    ASSERT_TRUE(b->context()->commander(kSquadCommander).character);
    EXPECT_EQ(b->context()->commander(kSquadCommander).character->name, "Example Pilot");
    ASSERT_EQ(b->context()->projectedEffects().size(), 1u);
    EXPECT_EQ(b->context()->projectedEffects()[0].source, a->context());
    EXPECT_EQ(b->context()->projectedEffects()[0].sourceSlot, projected);
    EXPECT_FALSE(b->context()->projectedEffects()[0].switchedOn);
    ASSERT_TRUE(a->damageProfile());
    EXPECT_EQ(a->damageProfile()->name, "Omni");
    EXPECT_EQ(a->defenceMode(), 2);
    EXPECT_EQ(a->lockSignature(), 400);
    EXPECT_EQ(b->lockTarget(), a);
    EXPECT_EQ(window->workspace()->currentSubWindow(), a->parentWidget());
    // The graph and the doomsday test show what they showed.
    ASSERT_EQ(toolWindows(*window).size(), 2u);
    {
        auto* graph = qobject_cast<TForm_DPSGraph*>(toolWindows(*window)[0]);
        auto* doomsday = qobject_cast<TForm_DDCalc*>(toolWindows(*window)[1]);
        ASSERT_TRUE(graph && doomsday);
        const auto& items = graph->graph().items();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0]->key, b->context());
        EXPECT_EQ(items[0]->role, kRoleAttacker);
        EXPECT_EQ(items[1]->key, a->context());
        EXPECT_EQ(items[1]->role, kRoleTarget);
        EXPECT_EQ(items[2]->role, kRoleAttacker);
        EXPECT_EQ(graph->graph().pairs().size(), 2u);
        EXPECT_GT(graph->graph().distance(), 0);
        EXPECT_EQ(graph->graph().attackerTrack(), -4);
        EXPECT_EQ(graph->graph().targetTrack(), 7);
        EXPECT_EQ(graph->graph().selectedDistance(), 4321);
        EXPECT_EQ(graph->list()->topLevelItemCount(), 3);
        const std::vector<TDoomsdayStrike> strikes{{kDamageKinetic, 2}, {kDamageEm, 5}};
        EXPECT_EQ(doomsday->test().strikes(), strikes);
        ASSERT_EQ(doomsday->test().columns().size(), 2u);
        EXPECT_EQ(doomsday->test().columns()[0].key, b->context());
        EXPECT_EQ(doomsday->test().columns()[1].key, a->context());
        EXPECT_EQ(doomsday->list()->topLevelItemCount(), 2);
    }
    // Restoring is no change: the setups stay unmodified.
    EXPECT_FALSE(a->setup()->modified);
    EXPECT_FALSE(b->setup()->modified);
    quit();

    // A file naming one commander at two levels: it leads at the higher one,
    // and the other is told.
    std::string text = file("Workspace.ini");
    {
        // Picks a commander level other than the fleet one; the same window is then written as
        // commander at both levels.
        const int other = kFleetCommander == 0 ? 1 : 0;
        // A commander line reads "Commander=<level>,window,2" with CRLF; the copy for the other
        // level is inserted just before it.
        const std::string fleet = "Commander=" + std::to_string(kFleetCommander) + ",window,2\r\n";
        const std::size_t at = text.find(fleet);
        ASSERT_NE(at, std::string::npos) << text;
        std::string twice = text;
        twice.insert(at, "Commander=" + std::to_string(other) + ",window,2\r\n");
        program.home.write("Workspace.ini", twice);
        ASSERT_TRUE(start());
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_NE(prompter.messages[0].find("one commander leads at one level only"), std::string::npos)
            << prompter.messages[0];
        const auto both = setupForms(*window);
        ASSERT_EQ(both.size(), 2u);
        // The link survives at the larger level number and the other is cleared; for example, with
        // kFleetCommander 0, other is 1, level 1 keeps b and level 0 is nullptr.
        const int kept = std::max(other, static_cast<int>(kFleetCommander));
        EXPECT_EQ(both[0]->context()->commander(kept).context, both[1]->context());
        EXPECT_EQ(both[0]->context()->commander(kept == other ? kFleetCommander : other).context, nullptr);
        quit();
        // Cleared because the next start expects exactly one message.
        prompter.messages.clear();
    }

    // What is gone is left out and told in one message; the rest comes back.
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("Character=Example Pilot\r\n", "Character=Nobody\r\n");
    replace("Setup=Fleet Command\r\n", "Setup=Deleted Meanwhile\r\n");
    // A place beyond the workspace (a larger main window or another screen
    // then): the window comes back inside it.
    replace("Geometry=30,20,640,420\r\n", "Geometry=5000,3000,640,420\r\n");
    program.home.write("Workspace.ini", text);
    ASSERT_TRUE(start());
    ASSERT_EQ(prompter.messages.size(), 1u);
    const std::string& message = prompter.messages[0];
    EXPECT_NE(message.find("the character \"Nobody\" flying the setup \"Brawler\" of Kestrin"), std::string::npos)
        << message;
    EXPECT_NE(message.find("\"Deleted Meanwhile\""), std::string::npos) << message;
    // b's commander link goes with b's window and is named in the same single message.
    EXPECT_NE(message.find("commander"), std::string::npos) << message;  // its link to the window left out
    ASSERT_EQ(setupForms(*window).size(), 1u);
    EXPECT_EQ(setupForms(*window)[0]->setup()->name, "Brawler");
    const QRect inside = setupForms(*window)[0]->parentWidget()->geometry();
    const QSize area = window->workspace()->viewport()->size();
    // The far-away window is moved so it lies wholly inside the workspace viewport.
    EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(inside)) << inside.x() << "," << inside.y();
    EXPECT_EQ(setupForms(*window)[0]->damageProfile()->name, "Omni");
    {
        // The rows and columns of the window left out go with it.
        auto* graph = qobject_cast<TForm_DPSGraph*>(toolWindows(*window).at(0));
        auto* doomsday = qobject_cast<TForm_DDCalc*>(toolWindows(*window).at(1));
        ASSERT_TRUE(graph && doomsday);
        // b's attacker item goes with b, leaving a's target then a's attacker; doomsday strikes
        // belong to no setup, so both remain while b's column is gone.
        ASSERT_EQ(graph->graph().items().size(), 2u);
        EXPECT_EQ(graph->graph().items()[0]->role, kRoleTarget);
        EXPECT_EQ(doomsday->test().columns().size(), 1u);
        EXPECT_EQ(doomsday->test().strikes().size(), 2u);
    }
    quit();

    // A damaged file is set aside and never stops the start.
    program.home.write("Workspace.ini", std::string("\0\x01garbage", 9));
    prompter.messages.clear();
    ASSERT_TRUE(start());
    ASSERT_EQ(prompter.messages.size(), 1u);
    // The one message names the file the damaged workspace was set aside as, and the start goes on
    // with no setup windows.
    EXPECT_NE(prompter.messages[0].find("Workspace.ini.damaged"), std::string::npos) << prompter.messages[0];
    EXPECT_TRUE(setupForms(*window).empty());
    EXPECT_TRUE(program.home.exists("Workspace.ini.damaged"));
    quit();
}

}  // namespace
}  // namespace zentyr::test
