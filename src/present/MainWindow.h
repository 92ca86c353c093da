#pragma once

// What the main window shows and decides: its caption, the menu bar with the
// enabled and checked state of every item, the message of a start-up that did
// not end ready, the about box, and the window placement kept in the options.

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "core/startup/Workspace.h"
#include <vector>

#include "core/options/Options.h"
#include "core/startup/ProgramPaths.h"
#include "core/startup/Session.h"

namespace zentyr {

inline constexpr std::string_view kMainWindowCaption = "Zentyr - Tolvaren";
// The caption; a read-only copy (another running copy owns the user folder) says so.
std::string MainWindowCaption(bool readOnly);
inline constexpr int kMainWindowDefaultWidth = 796;
inline constexpr int kMainWindowDefaultHeight = 578;

enum class MainMenuItem {
    File_NewSetupsWindow,
    File_DPSGraph,
    File_CapHeatGraph,
    File_DDCalc,
    File_Import,
    File_Preferences,
    File_Exit,
    Edit_Undo,
    Edit_Redo,
    Edit_CopySetup,
    Edit_PasteSetup,
    View_Browser,
    View_CharacterEditor,
    View_Fitting,
    View_CompareSetups,
    Window_CloseSetups,
    Help_FAQ,
    Help_About,
};

struct MainMenuEntry {
    MainMenuItem item;
    std::string_view menu;      // "File", "Edit", "View", "Window", "Help"
    std::string_view name;      // the component name, e.g. "File_NewSetupsWindow"
    std::string_view caption;
    std::string_view shortcut;  // "Ctrl+N"; empty for none
    bool checkable = false;
    bool separatorBefore = false;
};

// Every item in menu-bar order.
std::span<const MainMenuEntry> MainMenuEntries();
// The menu titles in menu-bar order.
std::span<const std::string_view> MainMenuTitles();
const MainMenuEntry& MainMenuEntryOf(MainMenuItem item);

struct MainMenuInputs {
    int openSetupWindows = 0;
    bool fittingPanelShown = false;
    bool characterEditorOpen = false;
    bool browserOpen = false;
    // The active setup window's undo stack has a step to undo / to redo.
    bool canUndo = false;
    bool canRedo = false;
    // A setup window is the active child window (Copy Setup copies its setup).
    bool setupWindowActive = false;
    // Items whose window the program does not have (yet): shown disabled.
    std::set<MainMenuItem> unavailable;
};

struct MenuItemState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    bool operator==(const MenuItemState&) const = default;
};

// Every item is shown; "Close all setups" is enabled
// only while a setup window is open, "Copy Setup" only while one is active;
// the View items are checked while their window is shown.
MenuItemState MainMenuItemState(MainMenuItem item, const MainMenuInputs& inputs);

// The message box of a start-up that did not end ready (empty for Ready): the
// ZIP message as it is, the usage and version texts, or the failure naming the
// file that could not be read.
std::string StartupProblemText(const StartupResult& result);
// "Undo" / "Redo" of the Edit menu, followed by the step's caption when there is one.
std::string UndoMenuCaption(bool redo, std::string_view step);
// Start-up warnings and files that failed at shutdown, as one message; empty
// when there is nothing to tell.
std::string ProblemListText(std::string_view heading, const std::vector<std::string>& problems);
// The last-resort message when an error escaped every handler: the program
// saves what it can and closes.
std::string UncaughtErrorText(std::string_view what);

// The lines of the about box.
std::vector<std::string> AboutBoxLines(std::string_view version);
// The About box's link labels, each opened by the desktop when clicked: the
// questions and answers beside the program, and the folder of the player's
// own files (config.ini, Setups, Characters, pictures).
std::vector<std::filesystem::path> AboutBoxLinks(const ProgramPaths& paths);

// The status bar's note after a picture of a setup window was saved (UTF-8,
// as the path), shown for kStatusNoteMs milliseconds.
inline constexpr int kStatusNoteMs = 5000;
std::string PictureSavedStatusText(const std::filesystem::path& file);
// The start page of the empty workspace: what a newcomer can do first, and
// the setups opened lately. It goes when a window opens.
enum class StartPageAction { NewSetup, PasteSetup, OpenExample, MakePilot };
struct StartPageEntry {
    StartPageAction action;
    std::string_view caption;
    std::string_view hint;
};
std::span<const StartPageEntry> StartPageEntries();
inline constexpr std::string_view kStartPageTitle = "Welcome to Zentyr";
inline constexpr std::string_view kStartPageIntro =
    "Fit a ship and see what it does: pick a ship, fit modules, choose a pilot.";
inline constexpr std::string_view kStartPageRecent = "Open again:";
// The examples that come with the program, in the data folder's "Examples".
inline constexpr std::string_view kExamplesFolder = "Examples";
// A recent setup's caption: "ship - setup".
std::string RecentSetupCaption(const WorkspaceRecent& recent);
// Puts the setup first in the list of recent setups (once), keeping at most
// kWorkspaceMaxRecent.
void NoteRecentSetup(std::vector<WorkspaceRecent>& recent, std::string_view ship, std::string_view setup);

// The status bar's notes of Edit > Copy Setup and Paste Setup.
std::string SetupCopiedStatusText(std::string_view shipName, std::string_view setupName);
inline constexpr std::string_view kPasteNoSetupText =
    "The clipboard holds no setup: copy one as text (a first line such as \"[Kestrin, Brawler]\") and paste again.";

struct WindowPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool maximized = false;
};

// Stores the main window's placement in the options: when not maximised its
// bounds and maximised = false, when maximised only maximised = true. Marks
// the options modified and returns true when anything differed.
bool StoreMainWindowPlacement(TOptions& options, const WindowPlacement& placement);
// The placement the options restore.
WindowPlacement MainWindowPlacementOf(const TOptions& options);

}  // namespace zentyr
