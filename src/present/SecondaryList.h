#pragma once

// The secondary list of a setup window (drone stacks, projected effects,
// implants and boosters) and the commander choice, as plain rules on the
// setup and the calculation context: row texts, drone stack operations,
// implant and booster placement, booster side effects, menu captions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/CalcContext.h"
#include "core/setups/Setup.h"

namespace zentyr {

class TNameTable;

enum class SecondaryMode { Hidden = 0, Drones = 1, ProjectedEffects = 2, BoostersAndImplants = 3 };

inline constexpr std::string_view kBoostersButtonCaption = "Boosters and Implants";
inline constexpr std::string_view kProjectedButtonCaption = "Projected effects";
inline constexpr std::size_t kReplaceQuestionMax = 69;

// A row of the list. `data` is the stack, the effect index, or the implant
// place 1..10 / booster place + 10 (11..13).
inline constexpr std::int32_t kBoosterRowOffset = 10;
constexpr bool IsImplantRow(std::int32_t data) { return data >= 1 && data <= static_cast<std::int32_t>(kImplantPlaces); }
constexpr bool IsBoosterRow(std::int32_t data) {
    return data > kBoosterRowOffset && data <= kBoosterRowOffset + static_cast<std::int32_t>(kBoosterPlaces);
}
// The index into TSetup::implants / TSetup::boosters of an implant or booster row.
constexpr std::size_t ImplantIndexOfRow(std::int32_t data) { return static_cast<std::size_t>(data - 1); }
constexpr std::size_t BoosterIndexOfRow(std::int32_t data) { return static_cast<std::size_t>(data - kBoosterRowOffset - 1); }
constexpr std::int32_t BoosterRowOf(std::int32_t place) { return place + kBoosterRowOffset; }
struct SecondaryRow {
    std::string caption;
    bool checked = false;
    std::string penaltyText;   // column 1, boosters only
    TSetupDrone* stack = nullptr;
    std::int32_t data = -1;
};

// The attribute identifiers the drone rules need.
struct DroneKeywords {
    std::int32_t volume = -1;
    std::int32_t maxDrones = -1;
    std::int32_t droneBay = -1;
    std::int32_t effectChance = -1;
};
DroneKeywords ResolveDroneKeywords(const TNameTable& attributeNames);

std::vector<SecondaryRow> SecondaryRows(TSetup& setup, SecondaryMode mode, const TCalcContext* context,
                                        const TNameTable& attributeNames);

std::string DroneStackCaption(std::string_view droneName, std::int32_t count);
std::string ImplantRowCaption(std::int32_t place, std::string_view name);
// The name of a projected effect's module, else of its drone.
std::string ProjectedEffectCaption(const TProjectedEffect& effect);

// ---------------------------------------------------------------- drones

// From the fitting panel: one drone when the drone bay has room (free =
// round(DRONEBAY of the computed ship) - volume of the drones already there);
// active when fewer than round(MAXDRONES) are active; it joins the first
// stack of that drone with the same state, or opens a new stack. False when
// there is no room.
bool AddDroneFromPanel(TSetup& setup, const TDrone& drone, float droneBay, float maxDrones, const DroneKeywords& k);
// Why AddDroneFromPanel added nothing, for the status bar: "No room for
// Hobgoblin I in the drone bay (5 m3 free, it needs 10 m3)", or "The ship has
// no drone bay".
std::string DroneBayFullText(const TSetup& setup, const TDrone& drone, float droneBay, const DroneKeywords& k);
// A drop from the market list: onto a stack of the same drone it grows by
// one; onto empty space (target null) a new stack of 1, active when fewer than
// round(MAXDRONES) are active. No room check.
void DropDroneOnList(TSetup& setup, const TDrone& drone, TSetupDrone* target, float maxDrones);
// A stack dropped onto another stack of the same drone: counts add up, the
// dragged stack goes. False (nothing changes) for other drones or the same stack.
bool MergeDroneStacks(TSetup& setup, TSetupDrone* dragged, TSetupDrone* target);
// "Activate / Deactivate One Drone": one drone moves to the first stack of the
// same drone with the other state (a new stack at the end when none).
bool MoveOneDrone(TSetup& setup, TSetupDrone* stack);

struct DroneMenuState {
    bool enabled = false;             // a row is selected
    std::string activateCaption = "Activate One Drone";
    bool activateEnabled = false;
    std::string removeCaption = "Remove Drone";
    bool changeSkillVisible = false;
};
DroneMenuState DroneMenuStateOf(const TSetupDrone* selected);

// ---------------------------------------------------------------- implants and boosters

// "Replace " + name + "?", the name cut so that the question fits 69 characters.
std::string ReplaceQuestion(std::string_view oldName);

// The implant in its place (active); the setup is marked modified. The caller
// asks first when the place is taken and the drop is not on its own row.
void PutImplant(TSetup& setup, const TImplant& implant);
// The booster's own copy in its place (active), every side effect off.
void PutBooster(TSetup& setup, const TBooster& booster);
// Whether placing the item asks first: its place is taken and the drop is not
// onto that place's own row (rowData: the row under the drop, -1 for none).
bool PlacementAsks(const TSetup& setup, const TImplant* implant, const TBooster* booster, std::int32_t rowData);
// Empties the place of a row (1..10 implant, 11..13 booster).
void RemoveImplantOrBooster(TSetup& setup, std::int32_t rowData);

struct BoosterPenaltyItem {
    std::size_t entry = 0;       // index of the kind-10 entry in the copy's effects
    std::string caption;         // "Penalty: " + attribute name
    bool checked = false;        // the side effect applies (value other than 1.0)
};
std::vector<BoosterPenaltyItem> BoosterPenaltyItems(const TBooster& copy, const TNameTable& attributeNames);
// Switches one side effect: an applying one goes off (1.0), one that is off
// takes the database record's value again.
void ToggleBoosterPenalty(TBooster& copy, std::size_t entry);
// Every side effect off, then each is switched on when draw() (uniform in
// [0, 1)) is above the chance of its following EFFECTCHANCE entry.
void RandomizeBoosterPenalties(TBooster& copy, std::int32_t effectChanceId, const std::function<double()>& draw);

struct BoosterMenuCaptions {
    std::string showInfo = "Show Info";
    std::string remove = "Remove";
};
// rowData: -1 no row, 1..10 implant, 11..13 booster.
BoosterMenuCaptions BoosterMenuCaptionsOf(std::int32_t rowData);

// ---------------------------------------------------------------- commanders

// A character or a setup for a role (0 fleet, 1 wing, 2 squad): the same
// character / setup leaves the window's other roles. A context cannot command
// itself (false).
void ChooseCommanderCharacter(TCalcContext& context, int role, const TCharacter* character);
bool ChooseCommanderContext(TCalcContext& context, int role, TCalcContext* commander);
// The caption of a setup in "Bonuses From Ship": ship name + " (" cut to 32
// characters, then the setup name and ")".
std::string CommanderSetupCaption(std::string_view shipName, std::string_view setupName);

}  // namespace zentyr
