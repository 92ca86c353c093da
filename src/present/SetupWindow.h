#pragma once

// What the setup window decides besides its figures: the caption, the names
// it proposes, its questions and messages, the slot list's column widths and
// column menu, what a click on a state icon does, the hardpoint check of a
// drag, the state of a freshly fitted module, the slot pop-up menu (items and
// the charges it offers), and the file name of a saved image. No widget here.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemTypes.h"
#include "core/itemdb/Keywords.h"
#include "present/NameDialog.h"

namespace zentyr {

struct TModule;
struct TCharge;
struct TSetup;
class TNameTable;
struct TShip;
struct TDrone;
struct TBooster;
struct TSkillDatabase;
class TChargeDatabase;

// --- texts -------------------------------------------------------------------

inline constexpr std::string_view kWithoutSkills = "[Without skills]";
inline constexpr std::string_view kModuleLimitMessage =
    "You can't activate this module because of limitation on max active modules of this type at same time.";
inline constexpr std::string_view kStateIconHint =
    "Left click to activate module if it can be activated.\r\nRight click to overload module if it can be "
    "overloaded.\r\n<Ctrl> + Left click to offline the module.";

// "Setups for " + ship name + " " + the ship's group name without its last character.
std::string setupWindowCaption(std::string_view shipName, std::string_view groupName);
// "New Setup N", N the smallest integer from 1 that no setup of the ship uses.
std::string newSetupNameProposal(const NameTaken& taken);
// name + " copy N", N the smallest integer from 1 that gives an unused name.
std::string duplicateSetupNameProposal(std::string_view name, const NameTaken& taken);
// Are you sure you want to delete "name" setup ?
std::string deleteSetupQuestion(std::string_view name);
// Asked while a ship has no free setup.
std::string noFreeSetupQuestion(bool shipHasSetups);

// The picture of a setup: folder / (ship + " - " + setup + ".jpg"). Characters
// a file name cannot hold (path separators, control characters and
// <>:"|?*) become "_", and a name of dots only is made safe, so the file
// never leaves its folder.
std::filesystem::path setupImagePath(const std::filesystem::path& folder, std::string_view shipName,
                                     std::string_view setupName);

// The widths of the work area's top row and toggle buttons for a work area ws pixels wide.
struct TWorkAreaLayout {
    int currentSetupWidth = 0, setupComboWidth = 0;
    int characterWidth = 0, characterComboWidth = 0;
    std::array<int, 3> buttons{};
};
TWorkAreaLayout workAreaLayout(int ws);
// The cargo hold group's caption: "Cargohold: 0 / " + CARGO + " m3".
std::string cargoholdCaption(double cargo);

// --- slot list columns -------------------------------------------------------

inline constexpr int kSlotColumns = 7;
inline constexpr int kColumnFitText = -1;
inline constexpr int kColumnClaimSpace = -2;

// Header texts; columns 1 to 3 show an icon instead (19 CPU, 20 powergrid, 21 capacitor).
std::span<const std::string_view> slotColumnHeaders();
// The icon of a header, -1 for a header with text.
int slotColumnHeaderIcon(int column);

struct TColumnSizing {
    std::array<int, kSlotColumns> settings{};     // SETUPS_COLUMNSIZES
    int widestCaption = 0;                         // widest row caption in pixels
    int captionExtra = 44;                         // what a row needs beside its caption: icons, margins, indentation
    std::array<int, kSlotColumns> widestCell{};    // widest cell text per column (index 0 unused)
    std::array<int, kSlotColumns> headerWidth{};   // header text width (columns with a text header)
    int listWidth = 0;
    bool groupView = false;
    bool verticalScrollBar = false;                // the rows do not all fit
    int scrollBarWidth = 17;
};
// The width of every column: fixed settings as they are; "Resize to fit text"
// from the widest text (the heat column vanishes when no row has a heat
// figure); "Claim all unused space" takes what is left of the list's width,
// but no less than its widest text (the list then scrolls sideways).
std::array<int, kSlotColumns> slotColumnWidths(const TColumnSizing& sizing);

enum class TColumnMode { Fixed, FitText, ClaimSpace };
TColumnMode columnMode(int setting);
// The column menu: "Fixed size" stores the current width, "Resize to fit
// text" -1, "Claim all unused space" first fixes any other claiming column at
// its current width, then stores -2.
void chooseColumnMode(std::array<int, kSlotColumns>& settings, int column, TColumnMode mode,
                      const std::array<int, kSlotColumns>& currentWidths);
inline constexpr std::array<std::string_view, 3> kColumnMenuCaptions = {"Fixed size", "Resize to fit text",
                                                                       "Claim all unused space"};

// --- module states -----------------------------------------------------------

// A press on a state icon.
struct TStateClick {
    bool left = true;   // false: right button
    bool ctrl = false;
};
struct TStateClickResult {
    ModuleState state = ModuleState::Online;
    bool changed = false;        // the slot's state was written
    bool refresh = false;        // the engine runs and the window refreshes
    bool limitRefused = false;   // show kModuleLimitMessage
};
// `limitAllows` is asked only when a limited module would become active.
TStateClickResult stateAfterClick(ModuleState state, std::uint32_t capabilities, TStateClick click,
                                  const std::function<bool()>& limitAllows);

// The state of a module just fitted: online when it cannot be activated;
// with the limited-active flag active only when the limit allows it; else active.
ModuleState fittedModuleState(std::uint32_t capabilities, const std::function<bool()>& limitAllows);

// The charge a module gets when fitted: the first charge of the database
// whose group is the module's rounded CHARGEGROUP, when that is not 0 and
// the module has a CAPACITY attribute; null otherwise.
const TCharge* defaultChargeFor(const TModule& module, const TChargeDatabase& charges,
                                const AttributeKeywords& keywords);

// The hardpoints left after a drop. A shortage refuses only a module that
// takes a hardpoint of that kind: a ship already over its launchers still
// takes a module that uses no launcher.
struct THardpoints {
    std::int64_t turrets = 0, launchers = 0;
    bool takesTurret = true, takesLauncher = true;  // the dragged module uses one
    bool turretsShort() const { return takesTurret && turrets < 0; }
    bool launchersShort() const { return takesLauncher && launchers < 0; }
    bool fit() const { return !turretsShort() && !launchersShort(); }
};
// The hardpoints left if a dragged module replaced the module of a row:
// round(ship + dragged) - round(replaced), for turrets and for launchers.
THardpoints hardpointsAfterDrop(double shipTurrets, double shipLaunchers, double draggedTurrets,
                                double draggedLaunchers, double replacedTurrets, double replacedLaunchers);

// What a module dropped on a slot is checked against before it is fitted.
struct TModuleDropSources {
    const TNameTable* shipClassNames = nullptr;  // the ship database's class names
    const AttributeKeywords* keywords = nullptr;
    // The computed hardpoints the ship has left, and the attribute of a
    // module's hardpoint use (from the panel keywords).
    double shipTurrets = 0, shipLaunchers = 0;
    std::int32_t turretsId = -1, launchersId = -1;
};
enum class TDropRefusal { None, SlotKind, Hardpoints, Rules };
struct TModuleDropCheck {
    TDropRefusal refusal = TDropRefusal::None;
    std::string message;  // the fitting rules' message (Rules only)
    bool allowed() const { return refusal == TDropRefusal::None; }
};
// The check of a drop of `module` on slot place `slot`: the slot's kind must
// be the module's, the hardpoints left after the module replaces the slot's
// one must not go below zero for a kind of hardpoint the module takes, and
// the fitting rules (ship class, family limit, slot layout) must allow it.
// Every fit onto a slot goes through here.
TModuleDropCheck checkModuleDrop(const TSetup& setup, const TModule& module, int slot,
                                 const TModuleDropSources& sources);

// --- slot pop-up menu --------------------------------------------------------

struct TSlotMenuInputs {
    int selected = 0;               // selected rows
    bool firstHasModule = false;    // the first selected row holds a module
    bool firstHasCharge = false;
    bool anyModule = false;         // some selected row holds a module
    bool hasCharacter = false;
    bool skillsListed = false;      // "Change Affecting Skill" would list something
};
struct TSlotMenuView {
    std::string infoCaption;        // "Show Ship Info" / "Show Module Info"
    bool infoEnabled = false;
    bool chargeInfoVisible = false;
    bool marketVisible = false, marketEnabled = false;
    bool skillVisible = false, skillEnabled = false;
    bool removeVisible = false, removeEnabled = false;
};
TSlotMenuView slotMenuView(const TSlotMenuInputs& in);

// The charges offered for the selected rows. `modules` are the modules of the
// selected rows with a module, the first selected row's first; `anyCharge`
// tells whether a selected row holds a charge.
struct TChargeMenuGroup {
    std::string name;                    // the charge market group
    std::vector<const TCharge*> charges;
};
struct TChargeOffer {
    std::vector<TChargeMenuGroup> groups;  // in the order first met
    bool offerNone = false;                // "None" unloads the selected rows
};
TChargeOffer chargesOffered(std::span<const TModule* const> modules, bool anyCharge, const TChargeDatabase& charges,
                            const AttributeKeywords& keywords);

// "Change Affecting Skill": skill indexes in skill-database order. For the
// ship: skills with an effect on the ship (first target place 0) on an
// attribute the ship has, then the skills its bonuses depend on. For a
// module: skills that affect it, then the skills of ship bonuses that reach
// it; `chargeSkills` the skills that affect the loaded charge.
struct TAffectingSkills {
    std::vector<int> skills;
    std::vector<int> chargeSkills;
    bool empty() const { return skills.empty() && chargeSkills.empty(); }
};
TAffectingSkills shipAffectingSkills(const TSkillDatabase& skills, const TShip& ship);
TAffectingSkills moduleAffectingSkills(const TSkillDatabase& skills, const TShip& ship, const TModule& module,
                                       const TCharge* charge);
// For a drone: skills that affect it, then the skills of ship bonuses that
// reach it. For a booster row: the skills that affect the booster (its side
// effects included). Implants are affected by no skill.
TAffectingSkills droneAffectingSkills(const TSkillDatabase& skills, const TShip& ship, const TDrone& drone);
TAffectingSkills boosterAffectingSkills(const TSkillDatabase& skills, const TBooster& booster);

// Level icon of a skill submenu: level + 21 for levels 1 to 5, none (-1) for 0.
int skillLevelIcon(int level);

}  // namespace zentyr
