/*
 * Holds the main window's fixed tables (menu items in menu-bar order, the menu titles, the
 * start-page actions) and the small functions that turn caller-supplied state into what the window
 * shows: menu flags, captions, message texts, the recent-setup list and the saved placement. The
 * tables are constexpr arrays handed out as spans, so callers read them without copies, and
 * lookups by item scan them in order. Nothing here keeps state of its own; NoteRecentSetup and
 * StoreMainWindowPlacement change only the objects passed to them.
 */
#include "present/MainWindow.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zentyr {

namespace {

// Entries of one menu stay together, in the order of kTitles. After the shortcut come checkable
// and separatorBefore, which default to false when left out. The declared size must equal the
// number of entries, because a shorter list would leave default-initialised entries at the end.
constexpr std::array<MainMenuEntry, 18> kEntries = {{
    {MainMenuItem::File_NewSetupsWindow, "File", "File_NewSetupsWindow", "Open Ship Browser...", "Ctrl+N"},
    {MainMenuItem::File_DPSGraph, "File", "File_DPSGraph", "New DPS graph", "Ctrl+D"},
    {MainMenuItem::File_CapHeatGraph, "File", "File_CapHeatGraph", "New Capacitor and Heat Graph", ""},
    {MainMenuItem::File_DDCalc, "File", "File_DDCalc", "New Doomsday test", ""},
    {MainMenuItem::File_Import, "File", "File_Import", "Import fit from XML...", "", false, true},
    {MainMenuItem::File_Preferences, "File", "File_Preferences", "Preferences...", "", false, true},
    {MainMenuItem::File_Exit, "File", "File_Exit", "Exit", "Ctrl+Q", false, true},
    {MainMenuItem::Edit_Undo, "Edit", "Edit_Undo", "Undo", "Ctrl+Z"},
    {MainMenuItem::Edit_Redo, "Edit", "Edit_Redo", "Redo", "Ctrl+Shift+Z"},
    {MainMenuItem::Edit_CopySetup, "Edit", "Edit_CopySetup", "Copy Setup", "Ctrl+C", false, true},
    {MainMenuItem::Edit_PasteSetup, "Edit", "Edit_PasteSetup", "Paste Setup", "Ctrl+V"},
    {MainMenuItem::View_Browser, "View", "View_Browser", "Browser", "", true},
    {MainMenuItem::View_CharacterEditor, "View", "View_CharacterEditor", "Character Editor", "Ctrl+E", true},
    {MainMenuItem::View_Fitting, "View", "View_Fitting", "Fitting Panel", "Ctrl+F", true},
    {MainMenuItem::View_CompareSetups, "View", "View_CompareSetups", "Compare Setups", ""},
    {MainMenuItem::Window_CloseSetups, "Window", "Window_CloseSetups", "Close all setups", ""},
    {MainMenuItem::Help_FAQ, "Help", "Help_FAQ", "Frequently Asked Questions", ""},
    {MainMenuItem::Help_About, "Help", "Help_About", "About...", "", false, true},
}};

constexpr std::array<std::string_view, 5> kTitles = {"File", "Edit", "View", "Window", "Help"};

}  // namespace

std::span<const MainMenuEntry> MainMenuEntries() { return kEntries; }
std::span<const std::string_view> MainMenuTitles() { return kTitles; }

// Scans the table in order and throws std::invalid_argument for an item value that is not in it
// (for example an integer cast to MainMenuItem); it never returns a placeholder entry.
const MainMenuEntry& MainMenuEntryOf(MainMenuItem item) {
    for (const MainMenuEntry& e : kEntries)
        if (e.item == item) return e;
    throw std::invalid_argument("unknown menu item");
}

// Enabled starts as "not listed as unavailable". The View items then only set checked, so their
// enabled state depends on that list alone. Undo, Redo, Close all setups and Copy Setup AND a
// further condition into it, so an unavailable item stays disabled whatever the inputs. Example:
// Window_CloseSetups with openSetupWindows 0 is disabled. Visible is never changed from true.
MenuItemState MainMenuItemState(MainMenuItem item, const MainMenuInputs& inputs) {
    MenuItemState state;
    state.enabled = inputs.unavailable.count(item) == 0;
    switch (item) {
        case MainMenuItem::View_Browser:
            state.checked = inputs.browserOpen;
            break;
        case MainMenuItem::View_CharacterEditor:
            state.checked = inputs.characterEditorOpen;
            break;
        case MainMenuItem::View_Fitting:
            state.checked = inputs.fittingPanelShown;
            break;
        case MainMenuItem::Edit_Undo:
            state.enabled = state.enabled && inputs.canUndo;
            break;
        case MainMenuItem::Edit_Redo:
            state.enabled = state.enabled && inputs.canRedo;
            break;
        case MainMenuItem::Window_CloseSetups:
            state.enabled = state.enabled && inputs.openSetupWindows > 0;
            break;
        case MainMenuItem::Edit_CopySetup:
            state.enabled = state.enabled && inputs.setupWindowActive;
            break;
        default:
            break;
    }
    return state;
}

// Example: redo false with step "Fit module" gives "Undo Fit module"; an empty step gives just
// "Undo".
std::string UndoMenuCaption(bool redo, std::string_view step) {
    std::string caption = redo ? "Redo" : "Undo";
    if (!step.empty()) caption += " " + std::string(step);
    return caption;
}

std::string MainWindowCaption(bool readOnly) {
    std::string caption(kMainWindowCaption);
    if (readOnly) caption += " [read-only: another copy uses the user folder, nothing is saved]";
    return caption;
}

// Ready and FolderInUse return empty text, so no box is shown. The informational outcomes pass
// their message through unchanged. Failed leaves the switch and wraps the message in fixed text
// with CR LF breaks, using "(no details)" when the message is empty.
std::string StartupProblemText(const StartupResult& result) {
    switch (result.outcome) {
        case StartupOutcome::Ready:
        case StartupOutcome::FolderInUse:  // the player chose to quit
            return {};
        case StartupOutcome::ZipArchive:
        case StartupOutcome::NoUserFolder:
        case StartupOutcome::Help:
        case StartupOutcome::Version:
            return result.message;
        case StartupOutcome::Failed:
            break;
    }
    std::string text = "Zentyr cannot start because a file could not be read:\r\n\r\n";
    text += result.message.empty() ? std::string("(no details)") : result.message;
    text += "\r\n\r\nNothing was changed. Repair or replace the file and start Zentyr again.";
    return text;
}

// An empty list yields an empty string even when a heading is given, so callers can test for
// emptiness to skip the box. Each problem follows the heading after a blank line.
std::string ProblemListText(std::string_view heading, const std::vector<std::string>& problems) {
    if (problems.empty()) return {};
    std::string text(heading);
    for (const std::string& p : problems) text += "\r\n\r\n" + p;
    return text;
}

std::string UncaughtErrorText(std::string_view what) {
    return "Zentyr met an error it cannot recover from and closes now, after saving what can be saved:\r\n\r\n" +
           std::string(what);
}

std::vector<std::string> AboutBoxLines(std::string_view version) {
    return {std::string(kMainWindowCaption), "Version " + std::string(version),
            "A ship-fitting calculator for Vastell."};
}

// The order is fixed: first the FAQ.txt beside the program, then the user root folder.
std::vector<std::filesystem::path> AboutBoxLinks(const ProgramPaths& paths) {
    return {paths.programDirectory / "FAQ.txt", paths.userRoot()};
}

std::string PictureSavedStatusText(const std::filesystem::path& file) {
    return "Picture saved to " + file.string() + " (the path is on the clipboard)";
}

namespace {

constexpr std::array<StartPageEntry, 4> kStartEntries = {{
    {StartPageAction::NewSetup, "New setup...", "Choose a ship in the ship browser and fit it (Ctrl+N)"},
    {StartPageAction::PasteSetup, "Paste a setup", "Import the setup text on the clipboard (Ctrl+V)"},
    {StartPageAction::OpenExample, "Open an example setup", "One of the setups that come with Zentyr"},
    {StartPageAction::MakePilot, "Make a pilot...", "A character with skills and implants for the setups (Ctrl+E)"},
}};

}  // namespace

std::span<const StartPageEntry> StartPageEntries() { return kStartEntries; }

std::string RecentSetupCaption(const WorkspaceRecent& recent) { return recent.ship + " - " + recent.setup; }

// Any existing entry with the same ship and setup is removed before the insert, so reopening moves
// a setup to the front instead of duplicating it. Example: [A, B, C] noting B gives [B, A, C]. The
// list is then cut to kWorkspaceMaxRecent.
void NoteRecentSetup(std::vector<WorkspaceRecent>& recent, std::string_view ship, std::string_view setup) {
    std::erase_if(recent, [&](const WorkspaceRecent& r) { return r.ship == ship && r.setup == setup; });
    recent.insert(recent.begin(), WorkspaceRecent{std::string(ship), std::string(setup)});
    if (recent.size() > kWorkspaceMaxRecent) recent.resize(kWorkspaceMaxRecent);
}

std::string SetupCopiedStatusText(std::string_view shipName, std::string_view setupName) {
    return "Setup \"" + std::string(shipName) + " - " + std::string(setupName) + "\" copied to the clipboard";
}

bool StoreMainWindowPlacement(TOptions& options, const WindowPlacement& placement) {
    // The old values are taken first so the change test below compares against what the options
    // held before this call.
    const WindowPlacement before = MainWindowPlacementOf(options);
    // When maximised, the stored bounds are left as they were, so the last normal size and
    // position survive for restoring.
    if (placement.maximized) {
        options.mainMaximized = true;
    } else {
        options.mainX = placement.x;
        options.mainY = placement.y;
        options.mainWidth = placement.width;
        options.mainHeight = placement.height;
        options.mainMaximized = false;
    }
    const bool changed = options.mainX != before.x || options.mainY != before.y || options.mainWidth != before.width ||
                         options.mainHeight != before.height || options.mainMaximized != before.maximized;
    // Modified is only ever set here, never cleared, so an earlier unsaved change is not lost.
    if (changed) options.modified = true;
    return changed;
}

WindowPlacement MainWindowPlacementOf(const TOptions& options) {
    return {options.mainX, options.mainY, options.mainWidth, options.mainHeight, options.mainMaximized};
}

}  // namespace zentyr
