/*
 * Takes pictures of the main window, two of its menus, the ship browser and two name dialogs on a
 * real data pack, saving them as PNG files for a person to look at. It runs only when both
 * environment variables name folders. The pack's Data and true-colour Icons are copied into a
 * temporary home so the pack itself is never written. Each picture is taken after pending events
 * are processed, so the widgets are laid out and painted before they are grabbed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "gui_fixture.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "gui/TForm_NewSetups.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

// Pictures of the windows on a real data pack, for a person to look at:
// ZENTYR_SHOT_PACK names a program folder with Data/ and Icons/, and
// ZENTYR_SHOT_DIR the folder that receives the PNG files. Skipped otherwise.
TEST(ScreenshotsTest, MainWindowShipBrowserAndNameDialog) {
    const char* pack = std::getenv("ZENTYR_SHOT_PACK");
    const char* out = std::getenv("ZENTYR_SHOT_DIR");
    // Without both variables the test is skipped, not failed.
    if (!pack || !out) GTEST_SKIP() << "set ZENTYR_SHOT_PACK and ZENTYR_SHOT_DIR to take pictures";
    test::TempDir home;
    // Only Data and Icons/TrueColor are copied; the temporary home receives whatever the start
    // writes.
    fs::copy(fs::path(pack) / "Data", home.path() / "Data", fs::copy_options::recursive);
    fs::create_directories(home.path() / "Icons");
    fs::copy(fs::path(pack) / "Icons" / "TrueColor", home.path() / "Icons" / "TrueColor",
             fs::copy_options::recursive);
    const QString dir = QString::fromLocal8Bit(out);
    QDir().mkpath(dir);

    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    StartupEnvironment env;
    // The executable path does not exist; the home is given directly.
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.path().string();
    ASSERT_EQ(window.TForm_Main_FormShow(env).outcome, StartupOutcome::Ready);
    window.showAsStored();
    // A real pack should start without any message.
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
    const auto ships = window.session().ships.ships();
    ASSERT_GE(ships.size(), 2u);
    // Two setups on the first ship give its window a setup list to show.
    window.session().setups.createSetup("Armor tank", ships[0], window.session().keywords);
    window.session().setups.createSetup("Shield tank", ships[0], window.session().keywords);
    window.openSetupWindow(ships[0]);
    // The second window is on a ship from the middle of the list.
    window.openSetupWindow(ships[ships.size() / 2]);
    window.workspace()->tileSubWindows();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.grab().save(dir + "/main.png"));
    // Menu titles carry the & mnemonic marker; mid(1) removes it from the file name.
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        if (menu->title() != "&Window" && menu->title() != "&File") continue;
        // The menu is popped up at the window's top-left corner and hidden after its picture.
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(menu->grab().save(dir + "/menu_" + menu->title().mid(1) + ".png"));
        menu->hide();
    }

    // The ship browser is built directly from the session's lists and the window's image lists.
    TForm_NewSetups browser(window.session().ships, window.session().setups, window.session().options,
                            window.imageLists(), &window);
    browser.factionButton(4)->click();  // one faction off, to see both button states
    browser.treeView()->expandAll();
    browser.selectShip(&ships[0]);
    browser.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser.grab().save(dir + "/ship_browser.png"));
    // The browser is dismissed before the name dialogs are shown.
    browser.reject();

    TForm_NewRename rename(NameDialogFor(NameDialogUse::NewCharacter), {}, &window);
    rename.show();
    rename.edit()->setText("Pilot/One");
    QCoreApplication::processEvents();
    EXPECT_TRUE(rename.grab().save(dir + "/name_dialog.png"));
    NameDialogInputs inputs;
    inputs.duplicateInNew = true;
    // A duplicate-setup dialog with duplicateInNew set, to picture that variant.
    TForm_NewRename dup(NameDialogFor(NameDialogUse::DuplicateSetup, inputs), {}, &window);
    dup.show();
    dup.edit()->setText("Armor tank copy");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dup.grab().save(dir + "/duplicate_dialog.png"));
}

}  // namespace
}  // namespace zentyr
