#pragma once

// The item information window as plain data: what it is opened on, the
// lines of its three pages, its buttons, its requirement sections and what a
// double click on a line does. Every text is 8-bit (Windows-1252).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/characters/SkillRecords.h"
#include "core/itemdb/ItemTypes.h"
#include "core/itemdb/Items.h"

namespace zentyr {

class TCalcContext;
class TNameTable;
class TPriceDatabase;
struct TPriceEntry;
struct TSkillDatabase;

enum class InfoKind { Ship, Module, Charge, Drone, Skill, Implant, Booster };

// "ship", "module", "charge", "drone", "skill", "implant", "booster".
std::string_view InfoKindName(InfoKind kind);

// What a window is opened on: one database record and, for a fitted item or
// the ship of a setup window, a copy of its computed values at that moment
// (the window does not follow later changes). Without computed values the
// record's own are shown.
struct InfoRequest {
    InfoKind kind = InfoKind::Module;
    const TShip* ship = nullptr;
    const TModule* module = nullptr;
    const TCharge* charge = nullptr;
    const TDrone* drone = nullptr;
    const TSkill* skill = nullptr;
    const TImplant* implant = nullptr;
    const TBooster* booster = nullptr;  // always a database record, never a setup's copy
    std::optional<std::vector<TShipAttribute>> shipAttributes;
    std::optional<std::vector<TItemAttribute>> entries;         // module, drone
    std::optional<std::vector<TChargeAttribute>> chargeEntries;  // charge

    static InfoRequest Ship(const TShip& ship, std::optional<std::vector<TShipAttribute>> computed = std::nullopt);
    static InfoRequest Module(const TModule& module, std::optional<std::vector<TItemAttribute>> computed = std::nullopt);
    static InfoRequest Charge(const TCharge& charge,
                              std::optional<std::vector<TChargeAttribute>> computed = std::nullopt);
    static InfoRequest Drone(const TDrone& drone, std::optional<std::vector<TItemAttribute>> computed = std::nullopt);
    static InfoRequest Skill(const TSkill& skill);
    static InfoRequest Implant(const TImplant& implant);
    // A setup's booster copy is shown as the database record it came from.
    static InfoRequest Booster(const TBooster& booster);

    // The type identifier a price belongs to (ships, modules, drones), else kNoTypeId.
    std::uint32_t priceTypeId() const;
    bool hasPriceLines() const;
};

// The information a setup window shows on the items of its calculation
// context: the ship with its computed attributes, a slot's computed module
// or charge, a drone's computed copy. nullopt when there is no such item.
std::optional<InfoRequest> ShipInfoOf(const TCalcContext& context);
std::optional<InfoRequest> ModuleInfoOf(const TCalcContext& context, int slot);
std::optional<InfoRequest> ChargeInfoOf(const TCalcContext& context, int slot);
std::optional<InfoRequest> DroneInfoOf(const TCalcContext& context, const TDrone* drone);
// A projected effect: its module, else its drone, with the entries it projects.
std::optional<InfoRequest> ProjectedInfoOf(const TCalcContext& context, std::size_t index);

// What the lines are built from. Every pointer may be null: a missing table
// gives empty names, no skill database no affecting lists, no price database
// the lines of an item without a price.
struct InfoSources {
    const TNameTable* attributeNames = nullptr;
    const TNameTable* itemGroups = nullptr;
    const TSkillDatabase* skills = nullptr;
    const TPriceDatabase* prices = nullptr;
    std::int32_t canBeFittedOn = -1;  // the CANBEFITTEDON attribute
    std::int32_t effectChance = -1;   // the EFFECTCHANCE attribute (boosters)
    double now = 0.0;                 // days since 1899-12-30, local time, for price ages
};

enum InfoSection { kInfoRequirements = 0, kInfoAffectingSkills = 1, kInfoAffectingImplants = 2 };
inline constexpr int kInfoSectionCount = 3;

struct InfoContent {
    InfoKind kind = InfoKind::Module;
    std::string title;
    std::optional<std::string> description;  // as stored, "|" for line breaks; none when empty
    std::vector<std::string> parameters;
    std::array<std::vector<std::string>, kInfoSectionCount> sections;  // without header lines
};

InfoContent BuildInfoContent(const InfoRequest& request, const InfoSources& sources);

// Single lines, exposed for their tables of cases. nullopt: the entry gives no line.
std::optional<std::string> ModuleAttributeLine(const TItemAttribute& entry, const InfoSources& sources);
std::optional<std::string> BonusLine(const TItemAttribute& entry, const TNameTable* attributeNames);
std::optional<std::string> ChargeAttributeLine(const TChargeAttribute& entry, const TNameTable* attributeNames);
// The empty line, the price line and the age line of an item (entry null: no price).
std::vector<std::string> PriceLines(const TPriceEntry* entry, double now);

inline constexpr std::string_view kPriceLineSuffix = "(doubleclick to set)";

// --- buttons and pages -------------------------------------------------------

struct InfoButton {
    std::string caption;
    int page = 0;  // 0 description, 1 parameters, 2 requirements
    bool visible = false;
};
std::array<InfoButton, 3> InfoButtons(const InfoContent& content);

// The description as the memo shows it: every "|" becomes CR LF.
std::string InfoDescriptionText(std::string_view description);

struct InfoViewState {
    int page = 1;
    // "REQUIREMENTS" starts open, the other two closed.
    std::array<bool, kInfoSectionCount> open{true, false, false};
};
// The state a window starts in: the page of its first button.
InfoViewState InitialInfoState(const InfoContent& content);

enum class InfoLineRole { Plain, Price, Header, Entry };
struct InfoLine {
    std::string text;
    InfoLineRole role = InfoLineRole::Plain;
    int section = -1;  // headers and entries of page 2
};
// The list's lines for page 1 or 2 (page 0 shows the memo: no lines).
std::vector<InfoLine> InfoPageLines(const InfoContent& content, const InfoViewState& state);
// "[+] REQUIREMENTS" / "[—] REQUIREMENTS" (em dash, byte 0x97) and likewise.
std::string InfoSectionHeader(int section, bool open);

// --- double click --------------------------------------------------------------

struct InfoDoubleClick {
    enum Action { None, SetPrice, ToggleSection, OpenSkill, OpenImplant } action = None;
    int section = -1;
    const TSkill* skill = nullptr;
    const TImplant* implant = nullptr;
};
// What a double click on a line of the shown page does: a price line asks
// for a price, a header opens or closes its section, an entry names an
// implant, a skill, or a skill followed by a level.
InfoDoubleClick InfoDoubleClickOn(const InfoLine& line, const TSkillDatabase* skills);

// --- the price dialog ---------------------------------------------------------

// What the price dialog starts with: the current price and whether it was
// typed in by the player (then "Query price from web" starts unticked).
struct InfoPriceDialogStart {
    bool manual = false;
    double price = 0;
};
InfoPriceDialogStart PriceDialogStart(const TPriceEntry* entry);

// The largest price kept exactly by the prices file; larger typed prices are
// stored as this.
inline constexpr std::int64_t kMaxManualPrice = 536870911999;
// The whole number of an accepted price text: digits with at most one "."
// (rounded to the nearest unit, halves to even); empty is 0.
std::int64_t ManualPriceOf(std::string_view text);

// Applies an accepted price dialog to the request's item: with the query
// ticked the shown price stays as a stale service price and the item is
// queued for the price service; otherwise the text becomes the player's
// price. Returns false for an item that cannot have a price.
bool ApplyPriceDialog(TPriceDatabase& prices, const InfoRequest& request, bool queryFromWeb, std::string_view text);

}  // namespace zentyr
