/*
 * Tests the main window's table-driven menu and its helpers. These cover the menu entries with
 * their captions, shortcuts and grouping, the recent-setups list, the undo caption, and the
 * enabled, visible and checked state of each item, computed from a MainMenuInputs snapshot. They
 * also cover the startup problem texts, the window caption, and how the window placement is stored
 * into the options. Each helper is a free function over plain values.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "present/MainWindow.h"

namespace zentyr {
namespace {

TEST(MainWindowTest, MenuTableHasEveryItemWithItsCaptionAndShortcut) {
    // Only entries with a shortcut are collected, in table order, so the expected vector also
    // fixes their order.
    std::vector<std::string> shortcuts;
    for (const MainMenuEntry& e : MainMenuEntries())
        if (!e.shortcut.empty()) shortcuts.push_back(std::string(e.caption) + "=" + std::string(e.shortcut));
    EXPECT_EQ(shortcuts, (std::vector<std::string>{"Open Ship Browser...=Ctrl+N", "New DPS graph=Ctrl+D",
                                                   "Exit=Ctrl+Q", "Undo=Ctrl+Z", "Redo=Ctrl+Shift+Z",
                                                   "Copy Setup=Ctrl+C", "Paste Setup=Ctrl+V",
                                                   "Character Editor=Ctrl+E", "Fitting Panel=Ctrl+F"}));
    EXPECT_EQ(MainMenuEntries().size(), 18u);
    EXPECT_EQ(MainMenuEntryOf(MainMenuItem::File_CapHeatGraph).caption, "New Capacitor and Heat Graph");
    EXPECT_EQ(MainMenuEntryOf(MainMenuItem::Window_CloseSetups).caption, "Close all setups");
    EXPECT_EQ(MainMenuEntryOf(MainMenuItem::Help_FAQ).caption, "Frequently Asked Questions");
    // Items appear grouped under their menus in menu-bar order.
    std::size_t title = 0;
    // The title index only moves forward, so an entry whose menu comes before the previous entry's
    // menu runs off the end and fails.
    for (const MainMenuEntry& e : MainMenuEntries()) {
        while (title < MainMenuTitles().size() && MainMenuTitles()[title] != e.menu) ++title;
        ASSERT_LT(title, MainMenuTitles().size()) << e.name;
    }
}

TEST(MainWindowTest, RecentSetupsKeepTheLatestFirstOnceAndAtMostEight) {
    std::vector<WorkspaceRecent> recent;
    // Ten notes keep the newest eight: S9 first and S2 last.
    for (int i = 0; i < 10; ++i) NoteRecentSetup(recent, "Kestrin", "S" + std::to_string(i));
    ASSERT_EQ(recent.size(), kWorkspaceMaxRecent);
    EXPECT_EQ(recent.front().setup, "S9");
    EXPECT_EQ(recent.back().setup, "S2");
    // Noting a listed setup again moves it to the front; the size stays the same and the setup
    // appears only once.
    NoteRecentSetup(recent, "Kestrin", "S5");
    EXPECT_EQ(recent.size(), kWorkspaceMaxRecent);
    EXPECT_EQ(recent.front().setup, "S5");
    EXPECT_EQ(std::count(recent.begin(), recent.end(), WorkspaceRecent{"Kestrin", "S5"}), 1);
    NoteRecentSetup(recent, "Osprey", "S5");  // another ship's setup of the same name is another setup
    EXPECT_EQ(recent[1], (WorkspaceRecent{"Kestrin", "S5"}));
    // The caption is the ship and the setup joined by " - ".
    EXPECT_EQ(RecentSetupCaption(recent[0]), "Osprey - S5");
}

TEST(MainWindowTest, UndoMenuCaptionNamesTheStep) {
    // The flag chooses Redo; a step name, if given, follows after a space.
    EXPECT_EQ(UndoMenuCaption(false, ""), "Undo");
    EXPECT_EQ(UndoMenuCaption(true, ""), "Redo");
    EXPECT_EQ(UndoMenuCaption(false, "Switch to setup \"B\""), "Undo Switch to setup \"B\"");
}

TEST(MainWindowTest, MenuStates) {
    MainMenuInputs in;
    // Close all setups: only while a setup window is open (DPS graphs do not count).
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Window_CloseSetups, in).enabled);
    in.openSetupWindows = 2;
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::Window_CloseSetups, in).enabled);

    // Undo and Redo: only while the active setup has such a step.
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Edit_Undo, in).enabled);
    // Undo and Redo are judged separately: canUndo alone leaves Redo disabled.
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Edit_Redo, in).enabled);
    in.canUndo = true;
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::Edit_Undo, in).enabled);
    // Copy Setup: only with a setup window active; Paste Setup always.
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Edit_CopySetup, in).enabled);
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::Edit_PasteSetup, in).enabled);
    in.setupWindowActive = true;
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::Edit_CopySetup, in).enabled);
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Edit_Redo, in).enabled);

    EXPECT_TRUE(MainMenuItemState(MainMenuItem::File_DDCalc, in).visible);
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::View_Browser, in).visible);  // the window is finished: shown
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::View_Browser, in).checked);
    in.browserOpen = true;
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::View_Browser, in).checked);
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::File_Exit, in).visible);

    EXPECT_FALSE(MainMenuItemState(MainMenuItem::View_Fitting, in).checked);
    in.fittingPanelShown = true;
    in.characterEditorOpen = true;
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::View_Fitting, in).checked);
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::View_CharacterEditor, in).checked);

    // Items listed as unavailable are disabled whatever the other inputs say; the other items are
    // unaffected.
    in.unavailable = {MainMenuItem::File_DPSGraph, MainMenuItem::Window_CloseSetups};
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::File_DPSGraph, in).enabled);
    EXPECT_FALSE(MainMenuItemState(MainMenuItem::Window_CloseSetups, in).enabled);
    EXPECT_TRUE(MainMenuItemState(MainMenuItem::File_NewSetupsWindow, in).enabled);
}

TEST(MainWindowTest, StartupProblemTexts) {
    StartupResult r;
    r.outcome = StartupOutcome::Ready;
    // A ready start has no problem text.
    EXPECT_EQ(StartupProblemText(r), "");
    r.outcome = StartupOutcome::ZipArchive;
    r.message = "Looks like Zentyr being launched directly from the ZIP archive.";
    // The ZIP-archive message is shown as it is, while a failure wraps its message in text that
    // says the program cannot start.
    EXPECT_EQ(StartupProblemText(r), r.message);
    r.outcome = StartupOutcome::Failed;
    r.message = "/z/Data/Ships.dat: byte offset 12: truncated";
    const std::string text = StartupProblemText(r);
    EXPECT_NE(text.find(r.message), std::string::npos);
    EXPECT_NE(text.find("cannot start"), std::string::npos);

    // A second copy that chose to quit has nothing more to be told.
    r.outcome = StartupOutcome::FolderInUse;
    EXPECT_EQ(StartupProblemText(r), "");
    // Read-only mode adds "read-only" to the caption.
    EXPECT_EQ(MainWindowCaption(false), kMainWindowCaption);
    EXPECT_NE(MainWindowCaption(true).find("read-only"), std::string::npos);

    EXPECT_EQ(ProblemListText("Heading", {}), "");
    // An empty list gives no text; otherwise the heading and the items are separated by blank
    // lines with CRLF breaks.
    EXPECT_EQ(ProblemListText("Heading", {"a", "b"}), "Heading\r\n\r\na\r\n\r\nb");
}

TEST(MainWindowTest, PlacementIsStoredLikeTheWindowWas) {
    TOptions o;
    // Storing the placement just read returns false and leaves modified unset, so the return value
    // reports a real change.
    EXPECT_FALSE(StoreMainWindowPlacement(o, MainWindowPlacementOf(o)));
    EXPECT_FALSE(o.modified);

    EXPECT_TRUE(StoreMainWindowPlacement(o, {10, 20, 900, 700, false}));
    EXPECT_TRUE(o.modified);
    EXPECT_EQ(o.mainX, 10);
    EXPECT_EQ(o.mainHeight, 700);

    // Maximised: only the flag; the normal bounds stay for the next restore.
    o.modified = false;
    // A maximised placement stores only the flag and keeps the normal bounds (width 900) for the
    // next restore.
    EXPECT_TRUE(StoreMainWindowPlacement(o, {0, 0, 1280, 800, true}));
    EXPECT_TRUE(o.mainMaximized);
    EXPECT_EQ(o.mainWidth, 900);
    o.modified = false;
    // The window is already marked maximised and its bounds are ignored, so this is no change.
    EXPECT_FALSE(StoreMainWindowPlacement(o, {0, 0, 1, 1, true}));
    EXPECT_FALSE(o.modified);
}

}  // namespace
}  // namespace zentyr
