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
    File_DDCalc,
    File_Import,
    File_Preferences,
    File_Exit,
    Edit_Undo,
    Edit_Redo,
    View_Browser,
    View_CharacterEditor,
    View_Fitting,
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
// only while a setup window is open; the View items are checked while their
// window is shown.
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
