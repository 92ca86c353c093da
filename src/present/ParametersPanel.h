#pragma once

// The parameters panel of a setup window as plain data: for every control the
// pass writes (labels, progress bars, images, group-box captions, the active
// drones button) its text, colour, hint, position, icon and enabled state, in
// the order of the pass. The GUI only renders what BuildParametersPanel gives.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/CalcFigures.h"
#include "present/Figures.h"
#include "present/PanelControls.h"

namespace zentyr {

struct TDamageProfile;
class TDamageProfileList;

enum class TTextColour { Normal, Red, Green };
// "normal", "red", "green".
const char* textColourName(TTextColour colour);

// One control of the panel. Fields the pass does not write stay empty.
struct TPanelItem {
    std::string name;                    // the control's name, e.g. "Label_CPU"
    std::optional<std::string> text;     // label text, caption, button text
    std::optional<TTextColour> colour;   // font or fill colour
    std::optional<std::string> hint;
    std::optional<int> value;            // progress bar position 0..100
    std::optional<int> icon;             // image index in the icon list
    std::optional<bool> enabled;
    std::optional<bool> down;            // speed button pressed
};

class TPanelView {
public:
    // The control's item, appended when new.
    TPanelItem& item(PanelControl control);
    const TPanelItem* find(PanelControl control) const;
    const TPanelItem* find(std::string_view name) const;
    const std::vector<TPanelItem>& items() const { return items_; }
    // Set by the active drones line: the secondary list must close when it shows drones.
    bool closeDroneList = false;
    // What the texts say, for readers that must not parse them back.
    bool firepowerShowsYield = false;  // the firepower box shows ore yield per minute ("Ore Yield")
    bool scanShowsLockTime = false;    // the scan line shows a lock time in s, not the resolution in mm
    TDefenceLayer defenceLayer = TDefenceLayer::Shield;  // the layer the defence box shows
    // The implant the CPU and powergrid suggestion labels offer, in percent (0: none).
    int cpuImplantPercent = 0, powergridImplantPercent = 0;

private:
    std::vector<TPanelItem> items_;
    // Per control: its place in items_ plus one, 0 while it has none.
    std::array<std::uint8_t, kPanelControlCount> places_{};
};

// The computed ship attributes the panel reads; a name the ship lacks reads 0.
struct TShipFigures {
    double turrets = 0, launchers = 0, calibration = 0, cpu = 0, power = 0;
    double droneBay = 0, droneBandwidth = 0, droneRange = 0, maxDrones = 0;
    double shield = 0, shieldRecharge = 0, armor = 0, structure = 0;
    TResists shieldResists{}, armorResists{}, structureResists{};
    double capacitor = 0, capRecharge = 0;
    double targetingRange = 0, scanResolution = 0, signatureRadius = 0, maxTargets = 0;
    double speed = 0, agility = 0, advancedAgility = 0, advancedCapitalAgility = 0, mass = 0;
    double warpSpeed = 0, warpCapacitorNeed = 0, cargo = 0;
};


// A commander line: a setup (ship, setup and its pilot), a character alone, or none.
struct TCommanderLine {
    enum class Kind { None, Setup, Character };
    Kind kind = Kind::None;
    std::string shipName, setupName;
    std::optional<std::string> characterName;  // none: "[Without skills]"
};

struct TPanelFacts {
    TShipFigures ship;
    TCalcFigures figures;
    // Sums over the slots whose module is not offline.
    double cpuUsed = 0, powerUsed = 0;
    // The drone list's used volume and used bandwidth, and the launched count.
    double droneVolumeUsed = 0, bandwidthUsed = 0;
    std::int64_t activeDrones = 0;
    bool hasCharacter = false;
    // The character's percentage implants (kind 2, no target) on CPU and powergrid.
    std::vector<float> cpuImplantPercents, powerImplantPercents;
    // Levels of the skills "Targeting" and "Multitasking" (0 without a character).
    int targetingSkillLevels = 0;
    bool unmetRequirements = false;
    std::string requirementsText;
    std::int64_t price = 0;
    // Damage profile (none: uniform) and defence mode (0 highest .. 3 structure).
    const TDamageProfile* profile = nullptr;
    int defenceMode = 0;
    // Lock-time settings: a preset signature, or the computed SIGNATURERADIUS
    // of the lock-time target; neither shows the scan resolution.
    double lockSignature = 0;
    std::optional<double> lockTargetSignature;
    TCommanderLine fleet, wing, squad;
};

// The implants the suggestion label names, by percentage (1, 3, 5).
std::string cpuImplantName(int percent);
std::string powergridImplantName(int percent);
// The hint of a suggestion label; "" for no suggestion.
std::string implantSuggestionHint(bool cpu, int percent);

// The commander label: "FC - Ship\Setup\Pilot", "FC - Pilot" or the
// "Fleet Commander - right click to set" invitation. `prefix` is "FC - ",
// "WC - " or "SC - ".
std::string commanderText(const TCommanderLine& commander, std::string_view prefix, std::string_view invitation);

// "Shield defence efficiency", "Armor …", "Structure …": the defence box's hint
// without its right-click advice.
std::string defenceEfficiencyTitle(TDefenceLayer layer);

// The ship description as the question-mark hint shows it: every "|" a line break.
std::string shipDescriptionHint(std::string_view description);

// The whole pass. `previous` keeps the firepower caption and icon when the
// ship has neither damage nor yield; without it they are "Firepower" and 17.
TPanelView BuildParametersPanel(const TPanelFacts& facts, const TPanelView* previous = nullptr);

// --- the two pop-up menus of the panel --------------------------------------

struct TMenuItemView {
    std::string caption;
    bool checked = false;
    bool enabled = true;
    int tag = 0;
};

// The damage profile menu on opening: "Uniform damage distribution", one item
// per stored profile (enabled when its shares sum above 0), then the "Show
// Defence" items "Highest", "Shield", "Armor", "Structure".
struct TDamageProfileMenu {
    TMenuItemView uniform;
    std::vector<TMenuItemView> profiles;  // tag = position in the profile list
    std::vector<TMenuItemView> defence;   // tag = mode
};
TDamageProfileMenu damageProfileMenu(const TDamageProfileList& profiles, const TDamageProfile* current, int mode);

// The lock speed menu on opening.
struct TLockSpeedTarget {
    std::string shipName, setupName;
    double signatureRadius = 0;
    bool current = false;
};
struct TLockSpeedMenu {
    TMenuItemView sensorResolution;
    bool presetsEnabled = false, setupsEnabled = false;
    std::vector<TMenuItemView> presets;   // in preset order, separators as "-"
    std::vector<TMenuItemView> setups;    // one per window whose ship has a signature
};
TLockSpeedMenu lockSpeedMenu(double scanResolution, double lockSignature, bool hasLockTarget,
                             const std::vector<TLockSpeedTarget>& windows);

}  // namespace zentyr
