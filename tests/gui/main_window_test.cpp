/*
 * Tests of the main window's start, refusal and shutdown. A start that meets a damaged data file
 * must fail with one message naming the file, leave that file as it was and write no config.ini. A
 * home folder named like a ZIP archive is refused with a fixed message. With a good start, the
 * Window menu's close-all action follows the number of open setup windows, ignoring other child
 * windows, and closing the main window runs the shutdown, which writes the window geometry to
 * config.ini and adds new setups to the ship's setups file while keeping the old sections.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "gui_fixture.h"
#include "gui/SetupWindowBase.h"
#include "gui/TForm_Main.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

TEST(MainWindowGuiTest, AFailedStartShowsOneMessageAndWritesNothing) {
    // Each case gives the file to damage, its content, and a text the single failure message must
    // contain.
    struct Case {
        const char* file;
        std::string content;
        const char* named;
    };
    const Case cases[] = {
        {"Data/Categories.dat", "Weapons\r\nArmor\\" + std::string(300, 'A') + "\r\n", "Categories.dat: line 2"},
        {"Data/Ships.dat", "\x05\x00", "Ships.dat"},
        {"Data/Skills.dat", "", "Skills.dat"},
        // A damaged config.ini no longer stops the start: it is set aside (session tests).
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::ProgramFolder folder;
        folder.home.write(c.file, std::string(c.content));
        test::ScriptedPrompter prompter;
        {
            // The window lives in an inner scope so its destruction runs before the messages are
            // counted, and any message raised while closing would also be caught.
            TForm_Main window(prompter);
            const StartupResult result = window.TForm_Main_FormShow(folder.environment());
            EXPECT_EQ(result.outcome, StartupOutcome::Failed);
            EXPECT_FALSE(window.isVisible());
            EXPECT_FALSE(window.session().ready());
            window.close();
        }
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_NE(prompter.messages[0].find(c.named), std::string::npos) << prompter.messages[0];
        EXPECT_NE(prompter.messages[0].find("cannot start"), std::string::npos);
        // The damaged file is left byte for byte as the test wrote it.
        EXPECT_EQ(folder.home.read(c.file), std::string(c.content));
        if (std::string(c.file) != "config.ini") {
            // A failed start writes no config.ini.
            EXPECT_FALSE(folder.home.exists("config.ini"));
        }
    }
}

TEST(MainWindowGuiTest, AZipFolderIsRefusedWithItsMessage) {
    test::ProgramFolder outer;
    // An ordinary directory whose name ends in .zip is enough to get the ZipArchive outcome.
    const fs::path zipped = outer.home.path() / "Zentyr.zip";
    fs::create_directories(zipped);
    StartupEnvironment env = outer.environment();
    env.zentyrHome = zipped.string();
    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    EXPECT_EQ(window.TForm_Main_FormShow(env).outcome, StartupOutcome::ZipArchive);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0],
              "Looks like Zentyr being launched directly from the ZIP archive. Archive needs to be extracted before "
              "Zentyr can be used.");
}

TEST(MainWindowGuiTest, MenusFollowTheOpenSetupWindowsAndClosingRunsTheShutdown) {
    test::ProgramFolder folder;
    // An existing setups file with one section, which the shutdown must keep.
    folder.home.write("Setups/Rifter.cfg", std::string("[PvP]\r\n"));
    test::ScriptedPrompter prompter;
    {
        TForm_Main window(prompter);
        ASSERT_EQ(window.TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
        window.showAsStored();
        EXPECT_EQ(window.windowTitle(), "Zentyr - Tolvaren");
        // The fixture has no icon files: the start goes on and says so once.
        ASSERT_EQ(prompter.messages.size(), 1u);
        EXPECT_NE(prompter.messages[0].find("icons could not be loaded"), std::string::npos);

        QAction* closeSetups = window.action(MainMenuItem::Window_CloseSetups);
        EXPECT_EQ(closeSetups->text(), "Close all setups");
        EXPECT_EQ(window.action(MainMenuItem::File_NewSetupsWindow)->shortcut(), QKeySequence("Ctrl+N"));
        EXPECT_TRUE(window.action(MainMenuItem::File_DDCalc)->isVisible());
        // With no setup window open, closing all setups is disabled.
        EXPECT_FALSE(closeSetups->isEnabled());

        const TShip& rifter = window.session().ships.ships()[0];
        const TShip& ibis = window.session().ships.ships()[2];
        // A setup window opens on a free setup of its ship.
        window.session().setups.createSetup("Scout", ibis, window.session().keywords);
        SetupWindowBase* first = window.openSetupWindow(rifter);
        window.openSetupWindow(ibis);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->ship(), &rifter);
        EXPECT_EQ(setupForms(window).size(), 2u);
        EXPECT_TRUE(closeSetups->isEnabled());

        // A child window that is not a setup window stays open and does not count.
        auto* other = window.workspace()->addSubWindow(new QWidget);
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        // Closing happens through deferred deletion, so posted deletions are delivered before the
        // windows are counted.
        closeSetups->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(setupForms(window).empty());
        // The plain child window is the one left in the workspace.
        EXPECT_EQ(window.workspace()->subWindowList().size(), 1);
        EXPECT_FALSE(closeSetups->isEnabled());

        window.openSetupWindow(rifter);
        window.session().setups.createSetup("Solo", rifter, window.session().keywords);
        // Geometry set just before closing, so the values written at shutdown are known.
        window.setGeometry(40, 50, 900, 650);
        window.close();
        EXPECT_TRUE(window.session().shutDown());
        EXPECT_TRUE(setupForms(window).empty());
    }
    // Still only the start's icon message: nothing was added while shutting down.
    EXPECT_EQ(prompter.messages.size(), 1u);  // nothing failed at shutdown
    const std::string config = folder.home.read("config.ini");
    // config.ini holds one key=value line per setting, ended by CRLF, with the width and x
    // position from setGeometry.
    EXPECT_NE(config.find("Main_Width=900\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("Main_X=40\r\n"), std::string::npos) << config;
    const std::string setups = folder.home.read("Setups/Rifter.cfg");
    // The setups file keeps the existing section and gains the one created before closing.
    EXPECT_NE(setups.find("[PvP]"), std::string::npos);
    EXPECT_NE(setups.find("[Solo]"), std::string::npos);
}

}  // namespace
}  // namespace zentyr
