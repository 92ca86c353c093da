#pragma once

// The workspace file: what the player had open when the program last saved
// (the setup windows with their order, places, setups, pilots, module states,
// panel settings, booster side-effect choices, projected effects and
// commanders, and the open tool windows with what they show), plus the program's own settings
// that no file of the seed holds (autosave on or off). A file of our own,
// "Workspace.ini" in the user folder: 8-bit text, CR LF line ends (LF alone
// is read too), sections "[Workspace]", "[Window]" and "[Tool]" of KEY=VALUE
// lines. Windows are numbered from 1 in file order; links between windows
// (commanders, projected slots, lock targets, graph rows, doomsday columns)
// name those numbers.
//
// The reader takes any bytes: it refuses (FileError naming the file and the
// line) what no writer makes, keeps every count and number within bounds, and
// ignores keys it does not know, so later versions can add some.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

inline constexpr std::string_view kWorkspaceFileName = "Workspace.ini";
// Bounds of the reader.
inline constexpr std::size_t kWorkspaceMaxBytes = 4u * 1024u * 1024u;
inline constexpr std::size_t kWorkspaceMaxWindows = 200;
inline constexpr std::size_t kWorkspaceMaxEntries = 256;  // projected effects or boosters of one window
inline constexpr std::size_t kWorkspaceMaxStrikes = 1000;  // strikes of one doomsday test

struct WorkspaceRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WorkspaceRect&) const = default;
};

// A module's state in a slot, with the module's name, so that a setup
// changed elsewhere since does not get another module's state.
struct WorkspaceModuleState {
    std::int32_t slot = 0;  // 0..31
    ModuleState state = ModuleState::Active;
    std::string module;
    bool operator==(const WorkspaceModuleState&) const = default;
};

// Which side effects of the booster in a place (1..3) are switched on, in
// the order of its side-effect entries.
struct WorkspaceBooster {
    std::int32_t place = 0;
    std::string booster;
    std::vector<bool> sideEffects;
    bool operator==(const WorkspaceBooster&) const = default;
};

// A commander level: nothing, a character by name, or another window.
struct WorkspaceCommander {
    enum class Kind { None, Character, Window };
    Kind kind = Kind::None;
    std::string character;
    std::int32_t window = 0;  // 1-based
    bool operator==(const WorkspaceCommander&) const = default;
};

// A projected effect: a module or drone of the database by name, the module
// in a slot of another window, or a drone of another window.
struct WorkspaceProjected {
    enum class Kind { Module, Drone, Slot, WindowDrone };
    Kind kind = Kind::Module;
    std::string name;         // module or drone (Slot: the module expected there)
    std::int32_t window = 0;  // Slot, WindowDrone: 1-based
    std::int32_t slot = -1;   // Slot: 0..31
    bool on = true;
    bool operator==(const WorkspaceProjected&) const = default;
};

struct WorkspaceWindow {
    std::string ship;
    std::string setup;
    WorkspaceRect geometry;
    bool maximized = false;
    bool minimized = false;
    std::optional<std::string> character;  // nullopt: no character
    std::optional<std::string> damageProfile;  // nullopt: the window's default
    std::int32_t defenceMode = 0;
    std::int32_t lockTarget = 0;  // 1-based window, 0 none
    double lockSignature = 0;
    std::vector<WorkspaceModuleState> modules;
    std::vector<WorkspaceBooster> boosters;
    std::array<WorkspaceCommander, 3> commanders{};
    std::vector<WorkspaceProjected> projected;
    bool operator==(const WorkspaceWindow&) const = default;
};

// A row of a DPS graph: the window whose setup it shows and its role (0
// inactive, 1 attacker, 2 target).
struct WorkspaceGraphItem {
    std::int32_t window = 0;  // 1-based
    std::int32_t role = 0;
    bool operator==(const WorkspaceGraphItem&) const = default;
};

// A doomsday strike: damage type (0 EM, 1 thermal, 2 kinetic, 3 explosive)
// and skill level 1..5.
struct WorkspaceStrike {
    std::int32_t type = 0;
    std::int32_t level = 5;
    bool operator==(const WorkspaceStrike&) const = default;
};

struct WorkspaceTool {
    std::string kind;  // "DPSGraph", "DDCalc", ...
    WorkspaceRect geometry;
    // A DPS graph: its rows, the two track bars (-10..10) and the selected
    // distance in metres.
    std::vector<WorkspaceGraphItem> graphItems;
    std::int32_t attackerTrack = 0, targetTrack = 0;
    double selectedDistance = 0;
    // A doomsday test: its strikes, and its setup columns as windows in
    // column order.
    std::vector<WorkspaceStrike> strikes;
    std::vector<std::int32_t> columns;
    bool operator==(const WorkspaceTool&) const = default;
};

// A setup opened lately, for the start page.
struct WorkspaceRecent {
    std::string ship;
    std::string setup;
    bool operator==(const WorkspaceRecent&) const = default;
};
inline constexpr std::size_t kWorkspaceMaxRecent = 8;

struct Workspace {
    bool autosave = true;
    std::int32_t activeWindow = 0;  // 1-based setup window activated last, 0 none
    std::vector<WorkspaceRecent> recent;  // the latest first
    std::vector<WorkspaceWindow> windows;
    std::vector<WorkspaceTool> tools;
    bool operator==(const Workspace&) const = default;
};

// The workspace as the reader takes it back: windows past kWorkspaceMaxWindows,
// and windows whose ship or setup name holds a control character, are left
// out (links to them dropped, the others renumbered); a pilot or damage
// profile name that is empty or holds a control character is left out of its
// window; numbers outside the reader's bounds go back to their defaults.
// `leftOut` hears of each window, pilot and damage profile left out.
Workspace WritableWorkspace(const Workspace& workspace, std::vector<std::string>* leftOut = nullptr);
// Writes WritableWorkspace(workspace): what it writes, parseWorkspace reads
// back to that workspace with nothing left out.
std::string serializeWorkspace(const Workspace& workspace, std::vector<std::string>* leftOut = nullptr);
// FileError naming `fileName` and the line for damage outside the [Window]
// and [Tool] sections. A damaged [Window] or [Tool] section (a bad value, a
// window without Ship, a tool without Kind, one past kWorkspaceMaxWindows)
// leaves out that window only, and a link naming no window leaves out that
// link; `leftOut` hears of each, naming the file and line.
Workspace parseWorkspace(std::string_view text, const std::string& fileName,
                         std::vector<std::string>* leftOut = nullptr);

struct WorkspaceLoad {
    Workspace workspace;          // the defaults when the file is missing or damaged
    std::string notice;           // a damaged file: what was done with it; windows left out; else empty
};
// Reads the file; a missing file gives the defaults. A damaged file is set
// aside ("Workspace.ini.damaged", "-2", ...) and never stops the start; a
// file that cannot even be set aside is left and told about. Without
// `maySetAside` (a read-only start) a damaged file is only told about.
WorkspaceLoad LoadWorkspace(const std::filesystem::path& file, bool maySetAside = true);

}  // namespace zentyr
