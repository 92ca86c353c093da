#pragma once

// The workspace between the file and the windows: what an open setup window
// puts into the file, and what a file read at start means for this session's
// data (ships, setups, characters, modules, damage profiles). Names that no
// longer resolve are left out and listed in one message; the rest restores.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/CalcContext.h"
#include "core/startup/Workspace.h"

namespace zentyr {

class Session;
struct TDamageProfile;

// The setup record and calculation context of one window as the file keeps
// them: ship, setup, character, module states, booster side effects,
// commanders and projected effects. `windowNumber` gives the 1-based number
// of the window showing a context (0: none open). Geometry, damage profile,
// defence mode and lock settings belong to the window and are set by its caller.
WorkspaceWindow CaptureWorkspaceWindow(const TSetup& setup, const TCalcContext& context,
                                       const std::function<std::int32_t(const TCalcContext*)>& windowNumber);

struct WorkspaceWindowPlan {
    TSetup* setup = nullptr;
    WorkspaceRect geometry;
    bool maximized = false;
    bool minimized = false;
    bool setCharacter = false;            // false: the window keeps the character it opens with
    const TCharacter* character = nullptr;
    const TDamageProfile* damageProfile = nullptr;  // null: uniform
    std::int32_t defenceMode = 0;
    int lockTarget = -1;  // index into the plan's windows, -1 none
    double lockSignature = 0;
    std::vector<std::pair<int, ModuleState>> moduleStates;  // slot, state
    std::vector<std::pair<int, std::vector<bool>>> boosters;  // place 1..3, side effects on
    struct Commander {
        const TCharacter* character = nullptr;
        int window = -1;  // index into the plan's windows
    };
    std::array<Commander, kCommanderLevels> commanders{};
    struct Projected {
        const TModule* module = nullptr;
        const TDrone* drone = nullptr;
        int window = -1;  // index into the plan's windows (a slot or a drone of another window)
        int slot = -1;
        bool on = true;
    };
    std::vector<Projected> projected;
};

struct WorkspacePlan {
    std::vector<WorkspaceWindowPlan> windows;  // in the file's order
    int activeWindow = -1;                     // index into windows
    std::vector<WorkspaceTool> tools;          // their windows numbered as the plan's, from 1
    std::vector<std::string> skipped;          // one line per thing left out
};

// Resolves the file against the session. A window whose ship or setup is gone
// (or whose setup a window earlier in the file shows) is left out, with the
// links that name it; a missing character, damage profile, module, drone or
// booster leaves out that setting only. Module states and booster choices
// apply only where the same module or booster is still in place.
WorkspacePlan PlanWorkspace(const Workspace& workspace, Session& session);

// The one message after a restore that left things out; empty when nothing was.
std::string WorkspaceSkippedText(const std::vector<std::string>& skipped);

// What the workspace file could not keep (serializeWorkspace's left-out
// list), told when it differs from what was told last; empty: nothing new.
class WorkspaceLeftOutTeller {
public:
    std::string tell(const std::vector<std::string>& leftOut);

private:
    std::vector<std::string> told_;
};

// Switches a setup's booster side effects as `on` says (in the order of the
// booster's side-effect entries); entries beyond `on` are left as they are.
void ApplyBoosterSideEffects(TBooster& booster, const std::vector<bool>& on);

}  // namespace zentyr
