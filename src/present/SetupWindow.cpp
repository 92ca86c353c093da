/*
 * Holds the setup window's decisions as plain functions over values: captions, proposed names,
 * questions, image paths, slot-list column widths and modes, state-icon clicks, drop checks, the
 * slot pop-up menu, offered charges, affecting skills and the work-area layout. The column
 * functions share one settings array. slotColumnWidths reads it with kColumnFitText and
 * kColumnClaimSpace as special values, and chooseColumnMode writes it back from the widths last
 * computed. checkModuleDrop runs the hardpoint test before CanFitMessage, so a shortage is
 * reported in place of a rules message. The skill functions return indexes into db.skills, each
 * listed once.
 */
#include "present/SetupWindow.h"

#include <algorithm>
#include <cmath>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/Items.h"
#include "core/itemdb/NameTable.h"
#include "core/setups/FittingRules.h"
#include "core/setups/Setup.h"
#include "core/util/Numbers.h"

namespace zentyr {

std::string setupWindowCaption(std::string_view shipName, std::string_view groupName) {
    // The group name loses its last character; for example "Frigates" gives "Setups for X
    // Frigate". An empty group name is kept, and the caption then ends in a space.
    if (!groupName.empty()) groupName.remove_suffix(1);
    std::string caption = "Setups for ";
    caption += shipName;
    caption += ' ';
    caption += groupName;
    return caption;
}

std::string newSetupNameProposal(const NameTaken& taken) {
    // Tries 1, 2, 3 in turn and returns the first free name. Without a taken callback every name
    // counts as free, so the result is "New Setup 1".
    for (long n = 1;; ++n) {
        std::string name = "New Setup " + std::to_string(n);
        if (!taken || !taken(name)) return name;
    }
}

std::string duplicateSetupNameProposal(std::string_view name, const NameTaken& taken) {
    for (long n = 1;; ++n) {
        // With "Fleet copy 1" taken, "Fleet" gives "Fleet copy 2".
        std::string proposal = std::string(name) + " copy " + std::to_string(n);
        if (!taken || !taken(proposal)) return proposal;
    }
}

std::string deleteSetupQuestion(std::string_view name) {
    return "Are you sure you want to delete \"" + std::string(name) + "\" setup ?";
}

std::string noFreeSetupQuestion(bool shipHasSetups) {
    return shipHasSetups ? "All setups for this ship are already opened. Create a new one?"
                         : "There are no setups for this ship. Create a new one?";
}

std::filesystem::path setupImagePath(const std::filesystem::path& folder, std::string_view shipName,
                                     std::string_view setupName) {
    std::string name = std::string(shipName) + " - " + std::string(setupName);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            c = '_';
    }
    // The " - " in the middle keeps the name from being "." or "..".
    return folder / (name + ".jpg");
}

// ---------------------------------------------------------------- columns

namespace {
// Columns 1 to 3 have empty texts because slotColumnHeaderIcon gives them icons.
constexpr std::array<std::string_view, kSlotColumns> kHeaders = {"Modules", "", "", "", "Optimal", "Charges",
                                                                  "Heat"};
}

std::span<const std::string_view> slotColumnHeaders() { return kHeaders; }

// Columns 1, 2 and 3 map to icons 19, 20 and 21; every other column, including one out of range,
// gives -1.
int slotColumnHeaderIcon(int column) { return column >= 1 && column <= 3 ? 18 + column : -1; }

namespace {

// What a column's widest text needs ("Resize to fit text").
int fitTextWidth(const TColumnSizing& in, int c) {
    // The caption column needs its widest caption plus the room a row draws beside it.
    if (c == 0) return in.widestCaption + in.captionExtra;
    const int m = in.widestCell[static_cast<std::size_t>(c)];
    // The heat column gets width 0, and so disappears, when no cell in it has text.
    if (c == 6 && m == 0) return 0;
    // Icon columns get 12 pixels of padding with a floor of 28: a widest cell of 10 gives 28, and
    // 40 gives 52.
    if (slotColumnHeaderIcon(c) >= 0) return std::max(m + 12, 28);
    // Text-header columns are never narrower than their header plus the same padding.
    return std::max(m + 12, in.headerWidth[static_cast<std::size_t>(c)] + 12);
}

}  // namespace

std::array<int, kSlotColumns> slotColumnWidths(const TColumnSizing& in) {
    std::array<int, kSlotColumns> widths{};
    // used sums the widths of fixed and fit-text columns; a claiming column is left out so that
    // the remainder can be handed to it.
    int used = 0;
    for (int c = 0; c < kSlotColumns; ++c) {
        const int setting = in.settings[static_cast<std::size_t>(c)];
        int w = setting;
        if (setting == kColumnFitText) {
            w = fitTextWidth(in, c);
        } else if (setting < 0) {
            // Any other negative setting also gets width 0 and counts as 0 in used.
            w = 0;  // claims the space; computed below
        }
        widths[static_cast<std::size_t>(c)] = w;
        if (setting != kColumnClaimSpace) used += w;
    }
    for (int c = 0; c < kSlotColumns; ++c) {
        if (in.settings[static_cast<std::size_t>(c)] != kColumnClaimSpace) continue;
        // The claimer gets list width minus 4 minus used, less the scroll bar when group view or a
        // vertical bar takes room. For example, listWidth 600, used 400 and a 17-pixel bar give
        // 179.
        int w = in.listWidth - 4 - used;
        if (in.groupView || in.verticalScrollBar) w -= in.scrollBarWidth;
        // Never narrower than its text: where the list is too narrow for the
        // columns it scrolls sideways instead of cutting names.
        widths[static_cast<std::size_t>(c)] = std::max(w, fitTextWidth(in, c));
        // Only the first claiming column is sized; a later claimer would keep width 0.
        break;  // at most one column claims the space
    }
    return widths;
}

TColumnMode columnMode(int setting) {
    if (setting == kColumnFitText) return TColumnMode::FitText;
    if (setting == kColumnClaimSpace) return TColumnMode::ClaimSpace;
    // Every setting other than -1 and -2, including other negatives, reads as fixed.
    return TColumnMode::Fixed;
}

void chooseColumnMode(std::array<int, kSlotColumns>& settings, int column, TColumnMode mode,
                      const std::array<int, kSlotColumns>& currentWidths) {
    // A column outside 0 to 6 leaves the settings untouched.
    if (column < 0 || column >= kSlotColumns) return;
    const auto col = static_cast<std::size_t>(column);
    switch (mode) {
        // Fixed stores the width now shown, clamped to at least 0.
        case TColumnMode::Fixed: settings[col] = std::max(currentWidths[col], 0); break;
        case TColumnMode::FitText: settings[col] = kColumnFitText; break;
        case TColumnMode::ClaimSpace:
            // Any other claimer is frozen at its current width first, because slotColumnWidths
            // gives the space to the first claimer only.
            for (std::size_t c = 0; c < settings.size(); ++c)
                if (c != col && settings[c] == kColumnClaimSpace) settings[c] = std::max(currentWidths[c], 0);
            settings[col] = kColumnClaimSpace;
            break;
    }
}

// ---------------------------------------------------------------- states

TStateClickResult stateAfterClick(ModuleState state, std::uint32_t capabilities, TStateClick click,
                                  const std::function<bool()>& limitAllows) {
    // r starts as the unchanged state; set records the new state, marks it written, and says
    // whether a refresh follows.
    TStateClickResult r;
    r.state = state;
    auto set = [&](ModuleState s, bool refresh) {
        r.state = s;
        r.changed = true;
        r.refresh = refresh;
    };
    // Ctrl with a left click always takes the module offline, whatever its capabilities.
    if (click.left && click.ctrl) {
        set(ModuleState::Offline, true);
    } else if (!click.left) {
        // A right click changes something only for a module that can overload; otherwise r is
        // returned unchanged.
        if (capabilities & kCanOverload) set(ModuleState::Overloaded, true);
    } else if (capabilities & kCanActivate) {
        if (state == ModuleState::Active) {
            set(ModuleState::Online, true);
        } else if (state == ModuleState::Online) {
            // limitAllows is consulted only for a limited module going from online to active, and
            // a null callback lets it through. A refusal leaves changed false and sets
            // limitRefused.
            if ((capabilities & kLimitedActive) && limitAllows && !limitAllows()) r.limitRefused = true;
            else set(ModuleState::Active, true);
        } else {
            set(ModuleState::Active, true);
        }
    } else {
        set(ModuleState::Online, state == ModuleState::Offline);
    }
    return r;
}

ModuleState fittedModuleState(std::uint32_t capabilities, const std::function<bool()>& limitAllows) {
    if (!(capabilities & kCanActivate)) return ModuleState::Online;
    // A limited module with no callback is fitted active.
    if (capabilities & kLimitedActive) return (!limitAllows || limitAllows()) ? ModuleState::Active : ModuleState::Online;
    return ModuleState::Active;
}

const TCharge* defaultChargeFor(const TModule& module, const TChargeDatabase& charges,
                                const AttributeKeywords& keywords) {
    // A negative keyword id gives no default charge.
    if (keywords.chargeGroup < 0 || keywords.capacity < 0) return nullptr;
    if (!moduleHasAttribute(module, keywords.capacity)) return nullptr;
    // The module's charge group is rounded to an integer; group 0 gives no charge.
    const std::int32_t group = roundValue(module.attribute(keywords.chargeGroup));
    if (group == 0) return nullptr;
    // The first match in database order wins; charge volume is not compared with capacity here,
    // unlike in chargesOffered.
    for (const TCharge& charge : charges.charges())
        if (static_cast<std::int64_t>(charge.chargeGroup) == group) return &charge;
    return nullptr;
}

THardpoints hardpointsAfterDrop(double shipTurrets, double shipLaunchers, double draggedTurrets,
                                double draggedLaunchers, double replacedTurrets, double replacedLaunchers) {
    // Each sum is rounded half to even through long double, so 2.5 becomes 2 and 3.5 becomes 4.
    // For turrets, ship 2 plus dragged 1, minus replaced 1, leaves round(3) - round(1) = 2.
    auto r = [](double v) { return static_cast<std::int64_t>(roundHalfEven(static_cast<long double>(v))); };
    return {r(shipTurrets + draggedTurrets) - r(replacedTurrets), r(shipLaunchers + draggedLaunchers) - r(replacedLaunchers),
            r(draggedTurrets) < 0, r(draggedLaunchers) < 0};
}

TModuleDropCheck checkModuleDrop(const TSetup& setup, const TModule& module, int slot,
                                 const TModuleDropSources& sources) {
    TModuleDropCheck check;
    // A slot index outside kSlotCount or a kind mismatch refuses as SlotKind before the slot's
    // module is read.
    if (slot < 0 || slot >= static_cast<int>(kSlotCount) ||
        setup.slots[static_cast<std::size_t>(slot)].slotKind != module.slotKind) {
        check.refusal = TDropRefusal::SlotKind;
        return check;
    }
    const TModule* replaced = setup.slots[static_cast<std::size_t>(slot)].module;
    // An empty slot has a null module and counts as using no hardpoints.
    const auto use = [](const TModule* m, std::int32_t id) { return m ? static_cast<double>(m->attribute(id)) : 0.0; };
    const THardpoints left =
        hardpointsAfterDrop(sources.shipTurrets, sources.shipLaunchers, use(&module, sources.turretsId),
                            use(&module, sources.launchersId), use(replaced, sources.turretsId),
                            use(replaced, sources.launchersId));
    if (!left.fit()) {
        check.refusal = TDropRefusal::Hardpoints;
        return check;
    }
    // CanFitMessage yields a message only when the rules refuse, and the message is moved into the
    // check. sources.shipClassNames and sources.keywords are dereferenced here, so both must be
    // set.
    if (auto refusal = CanFitMessage(setup, &module, slot, -1, *sources.shipClassNames, *sources.keywords)) {
        check.refusal = TDropRefusal::Rules;
        check.message = std::move(*refusal);
    }
    return check;
}

// ---------------------------------------------------------------- slot menu

TSlotMenuView slotMenuView(const TSlotMenuInputs& in) {
    TSlotMenuView v;
    // selected 0 gives the ship's info entry, which is always enabled.
    v.infoCaption = in.selected == 0 ? "Show Ship Info" : "Show Module Info";
    // Module info needs exactly one selected row, and that row must hold a module.
    v.infoEnabled = in.selected == 0 || (in.selected == 1 && in.firstHasModule);
    v.chargeInfoVisible = in.selected == 1 && in.firstHasCharge;
    // Market and Remove appear once any row is selected. Remove is enabled if some row holds a
    // module; Market only for a single row with a module.
    v.marketVisible = v.removeVisible = in.selected >= 1;
    v.removeEnabled = in.anyModule;
    v.marketEnabled = in.selected == 1 && in.firstHasModule;
    // The skill entry appears under the same condition that enables the info entry, and only when
    // skillsListed is set.
    v.skillVisible = (in.selected == 0 || (in.selected == 1 && in.firstHasModule)) && in.skillsListed;
    v.skillEnabled = in.hasCharacter;
    return v;
}

TChargeOffer chargesOffered(std::span<const TModule* const> modules, bool anyCharge, const TChargeDatabase& charges,
                            const AttributeKeywords& keywords) {
    TChargeOffer offer;
    // "None" is offered whenever a selected row holds a charge, even when no charge gets listed.
    offer.offerNone = anyCharge;
    // Without a first module only "None" can be offered.
    if (modules.empty() || !modules[0]) return offer;
    const TModule& first = *modules[0];
    const bool hasCapacity = keywords.capacity >= 0 && moduleHasAttribute(first, keywords.capacity);
    const double capacity = hasCapacity ? first.attribute(keywords.capacity) : 0.0;
    // A capacity attribute of 0 offers no charges. Without that attribute capacity stays 0.0, so
    // the volume test below admits only charges with volume 0 or less.
    if (hasCapacity && capacity == 0.0) return offer;
    if (keywords.chargeGroup < 0) return offer;
    // Values are compared exactly as floats, so every other module must carry the identical group
    // value.
    auto hasGroup = [&](const TModule& m, float value) {
        for (const TItemAttribute& e : m.entries)
            if (e.attribute == keywords.chargeGroup && e.value == value) return true;
        return false;
    };
    // A charge group of the first module is kept only when every other non-null module has it too.
    // For example, a first module with groups 83 and 85 and a second with only 83 are offered
    // group 83 alone.
    for (const TItemAttribute& entry : first.entries) {
        if (entry.attribute != keywords.chargeGroup) continue;
        bool shared = true;
        for (std::size_t i = 1; i < modules.size(); ++i)
            if (modules[i] && !hasGroup(*modules[i], entry.value)) shared = false;
        if (!shared) continue;
        const std::int32_t group = roundValue(entry.value);
        for (const TCharge& charge : charges.charges()) {
            if (static_cast<std::int64_t>(charge.chargeGroup) != group || charge.volume > capacity) continue;
            // A charge whose market group is not in the name table is listed under the empty name.
            const std::string& groupName =
                charges.groupNames().contains(charge.groupName) ? charges.groupNames().name(charge.groupName) : "";
            // Groups keep the order first met, and a charge appears once per group even when two
            // matching entries reach it.
            auto it = std::find_if(offer.groups.begin(), offer.groups.end(),
                                   [&](const TChargeMenuGroup& g) { return g.name == groupName; });
            if (it == offer.groups.end()) it = offer.groups.insert(offer.groups.end(), TChargeMenuGroup{groupName, {}});
            if (std::find(it->charges.begin(), it->charges.end(), &charge) == it->charges.end())
                it->charges.push_back(&charge);
        }
    }
    return offer;
}

namespace {
void addOnce(std::vector<int>& list, int index) {
    // Negative indexes are dropped, and the list keeps first-seen order with a linear duplicate
    // check.
    if (index >= 0 && std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
}
}  // namespace

TAffectingSkills shipAffectingSkills(const TSkillDatabase& db, const TShip& ship) {
    TAffectingSkills out;
    // An effect counts only when its first target is 0 and the ship has the attribute. Bonus
    // selectors within the database's range are added next, with duplicates skipped.
    for (std::size_t i = 0; i < db.skills.size(); ++i)
        for (const TItemAttribute& e : db.skills[i].effects)
            if (e.targets[0] == 0 && e.attribute >= 0 && ship.hasAttribute(e.attribute)) addOnce(out.skills, static_cast<int>(i));
    for (const TShipBonus& bonus : ship.bonuses)
        if (bonus.selector >= 0 && static_cast<std::size_t>(bonus.selector) < db.skills.size()) addOnce(out.skills, bonus.selector);
    return out;
}

TAffectingSkills moduleAffectingSkills(const TSkillDatabase& db, const TShip& ship, const TModule& module,
                                       const TCharge* charge) {
    TAffectingSkills out;
    auto moduleHas = [&](std::int32_t id) { return moduleHasAttribute(module, id); };
    for (std::size_t i = 0; i < db.skills.size(); ++i)
        if (SkillAffectsItem(db.skills[i], module.groups, moduleHas)) addOnce(out.skills, static_cast<int>(i));
    // A ship bonus reaches the module when its first target is non-zero and GroupKeyMatches the
    // module's groups.
    for (const TShipBonus& bonus : ship.bonuses)
        if (bonus.selector >= 0 && static_cast<std::size_t>(bonus.selector) < db.skills.size() &&
            bonus.targets[0] != 0 && GroupKeyMatches(bonus.targets, module.groups))
            addOnce(out.skills, bonus.selector);
    // Charge skills go into their own list, tested against the charge's groups and attributes.
    if (charge) {
        auto chargeHas = [&](std::int32_t id) {
            for (const TChargeAttribute& e : charge->entries)
                if (e.attribute == id) return true;
            return false;
        };
        for (std::size_t i = 0; i < db.skills.size(); ++i)
            if (SkillAffectsItem(db.skills[i], charge->groups, chargeHas)) addOnce(out.chargeSkills, static_cast<int>(i));
    }
    return out;
}

TAffectingSkills droneAffectingSkills(const TSkillDatabase& db, const TShip& ship, const TDrone& drone) {
    TAffectingSkills out;
    auto droneHas = [&](std::int32_t id) {
        for (const TItemAttribute& e : drone.entries)
            if (e.attribute == id) return true;
        return false;
    };
    for (std::size_t i = 0; i < db.skills.size(); ++i)
        if (SkillAffectsItem(db.skills[i], drone.groups, droneHas)) addOnce(out.skills, static_cast<int>(i));
    for (const TShipBonus& bonus : ship.bonuses)
        if (bonus.selector >= 0 && static_cast<std::size_t>(bonus.selector) < db.skills.size() &&
            bonus.targets[0] != 0 && GroupKeyMatches(bonus.targets, drone.groups))
            addOnce(out.skills, bonus.selector);
    return out;
}

TAffectingSkills boosterAffectingSkills(const TSkillDatabase& db, const TBooster& booster) {
    TAffectingSkills out;
    // The test uses the record that booster.source points at when it is set, else the booster
    // itself.
    const TBooster& record = booster.source ? *booster.source : booster;
    for (std::size_t i = 0; i < db.skills.size(); ++i)
        if (SkillAffectsBooster(db.skills[i], record)) addOnce(out.skills, static_cast<int>(i));
    return out;
}

TWorkAreaLayout workAreaLayout(int ws) {
    TWorkAreaLayout l;
    // For ws 711: (711 - 111) / 2 = 300, giving current setup 392, setup combo 307, character 312
    // and character combo 287.
    l.currentSetupWidth = (ws - 111) / 2 + 92;
    l.setupComboWidth = (ws - 111) / 2 + 7;
    l.characterWidth = ws - l.currentSetupWidth - 7;
    l.characterComboWidth = l.characterWidth - 25;
    l.buttons[0] = ws / 3;
    l.buttons[1] = (ws - l.buttons[0]) / 2;
    // The last button takes the remainder, so the three always sum to ws; ws 100 gives 33, 33 and
    // 34.
    l.buttons[2] = ws - l.buttons[0] - l.buttons[1];
    return l;
}

// The used amount is always written as 0; only the capacity varies.
std::string cargoholdCaption(double cargo) { return "Cargohold: 0 / " + formatTrimmed(cargo, 0) + " m3"; }

// Levels 1 to 5 give icons 22 to 26; 0 and any other level give -1.
int skillLevelIcon(int level) { return level >= 1 && level <= 5 ? level + 21 : -1; }

}  // namespace zentyr
