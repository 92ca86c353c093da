/*
 * Defines the figures setups are compared and ranked by. Each key row gives a label, a group, the
 * direction that is better, whether it is compared at float precision, whether it ranks, its
 * decimals and unit, and either a reader of a TFigureFacts or, when it has none, the engine figure
 * field of the same name. figureFacts gathers those facts from a calculation context once. The key
 * readers then give numbers, and the remaining functions turn pairs of numbers into comparisons,
 * differences, texts and colours.
 */
#include "present/FigureKeys.h"

#include <cmath>
#include <iterator>
#include <vector>

#include "core/engine/CalcContext.h"
#include "core/util/Numbers.h"
#include "present/ContextFigures.h"

namespace zentyr {

// Gives the word for a direction, or nullptr for None, which has no better side.
const char* betterName(TBetter better) {
    switch (better) {
        case TBetter::Higher: return "higher";
        case TBetter::Lower: return "lower";
        case TBetter::None: break;
    }
    return nullptr;
}

namespace {

// Adds the effective hit points of shield, armor and structure, each with its resistances averaged
// under the chosen damage profile, so the total depends on the profile.
double totalEhp(const TFigureFacts& f) {
    const TShipFigures& s = f.ship;
    return effectiveHitPoints(s.shield, averageResistance(s.shieldResists, f.profile)) +
           effectiveHitPoints(s.armor, averageResistance(s.armorResists, f.profile)) +
           effectiveHitPoints(s.structure, averageResistance(s.structureResists, f.profile));
}

// Capacitor stability from the ship's capacity and recharge time together with the engine's
// capacitor use and gain.
TCapacitorStability stabilityOf(const TFigureFacts& f) {
    return capacitorStability(f.ship.capacitor, f.ship.capRecharge, f.figures.capUse, f.figures.capGain);
}

double capStable(const TFigureFacts& f) {
    const TCapacitorStability s = stabilityOf(f);
    switch (s.kind) {
        case TCapacitorStability::Kind::Stable: return 100.0;
        case TCapacitorStability::Kind::StableAt: return s.level * 100.0;
        default: return 0.0;
    }
}

// A capacitor that runs out reports its seconds; every other kind counts as a fixed 3600, so
// stable setups still get a number to compare.
double capLasts(const TFigureFacts& f) {
    const TCapacitorStability s = stabilityOf(f);
    return s.kind == TCapacitorStability::Kind::Lasts ? static_cast<double>(s.seconds) : 3600.0;
}

// The group captions; rows of one group share the same view.
constexpr std::string_view kResources = "Ship Resources";
constexpr std::string_view kHitpoints = "Hitpoints and Resistances";
constexpr std::string_view kCapacitor = "Capacitor";
constexpr std::string_view kFirepower = "Firepower";
constexpr std::string_view kDefence = "Defence";
constexpr std::string_view kTargeting = "Targeting";
constexpr std::string_view kMobility = "Mobility";
constexpr std::string_view kOther = "Other";

using F = const TFigureFacts&;
constexpr TBetter H = TBetter::Higher, L = TBetter::Lower, N = TBetter::None;

// A row without `read` is the engine figure of the same name
// (kCalcFigureFields, core/engine/CalcFigures.h); the panel's other figures
// follow the panel.
const TFigureKey kKeys[] = {
    // key, label, group, better, single, ranks, decimals, unit, read
    {"turrets_left", "Turret hardpoints left", kResources, H, true, false, 0, "", [](F f) { return f.ship.turrets; }},
    {"launchers_left", "Launcher hardpoints left", kResources, H, true, false, 0, "",
     [](F f) { return f.ship.launchers; }},
    {"calibration_left", "Calibration left", kResources, H, true, false, 0, "", [](F f) { return f.ship.calibration; }},
    {"cpu_used", "CPU used", kResources, L, false, false, 2, "", [](F f) { return f.cpuUsed; }},
    {"cpu_output", "CPU output", kResources, H, true, false, 2, "", [](F f) { return f.ship.cpu; }},
    {"power_used", "Powergrid used", kResources, L, false, false, 2, "", [](F f) { return f.powerUsed; }},
    {"power_output", "Powergrid output", kResources, H, true, false, 2, "", [](F f) { return f.ship.power; }},
    {"drone_bay", "Drone bay", kResources, H, true, false, 0, "m3", [](F f) { return f.ship.droneBay; }},
    {"drone_bandwidth", "Drone bandwidth", kResources, H, true, false, 0, "", [](F f) { return f.ship.droneBandwidth; }},

    {"ehp", "Effective HP", kHitpoints, H, false, true, 0, "", totalEhp},
    {"shield_hp", "Shield", kHitpoints, H, true, false, 0, "hp", [](F f) { return f.ship.shield; }},
    {"shield_em", "Shield EM resist", kHitpoints, H, true, false, 1, "%", [](F f) { return f.ship.shieldResists[0]; }, 100},
    {"shield_thermal", "Shield thermal resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.shieldResists[1]; }, 100},
    {"shield_kinetic", "Shield kinetic resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.shieldResists[2]; }, 100},
    {"shield_explosive", "Shield explosive resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.shieldResists[3]; }, 100},
    {"armor_hp", "Armor", kHitpoints, H, true, false, 0, "hp", [](F f) { return f.ship.armor; }},
    {"armor_em", "Armor EM resist", kHitpoints, H, true, false, 1, "%", [](F f) { return f.ship.armorResists[0]; }, 100},
    {"armor_thermal", "Armor thermal resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.armorResists[1]; }, 100},
    {"armor_kinetic", "Armor kinetic resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.armorResists[2]; }, 100},
    {"armor_explosive", "Armor explosive resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.armorResists[3]; }, 100},
    {"structure_hp", "Structure", kHitpoints, H, true, false, 0, "hp", [](F f) { return f.ship.structure; }},
    {"structure_em", "Structure EM resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.structureResists[0]; }, 100},
    {"structure_thermal", "Structure thermal resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.structureResists[1]; }, 100},
    {"structure_kinetic", "Structure kinetic resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.structureResists[2]; }, 100},
    {"structure_explosive", "Structure explosive resist", kHitpoints, H, true, false, 1, "%",
     [](F f) { return f.ship.structureResists[3]; }, 100},

    {"capacitor", "Capacitor", kCapacitor, H, true, false, 0, "", [](F f) { return f.ship.capacitor; }},
    {"cap_recharge_time", "Capacitor recharge time", kCapacitor, L, true, false, 1, "s",
     [](F f) { return f.ship.capRecharge; }},
    {"cap_use", "Capacitor use", kCapacitor, L, true, true, 2, "/s", nullptr},
    {"cap_gain", "Capacitor gain", kCapacitor, H, true, true, 2, "/s", nullptr},
    {"cap_stable", "Capacitor stable at", kCapacitor, H, false, true, 1, "%", capStable},
    {"cap_lasts", "Capacitor lasts", kCapacitor, H, false, true, 0, "s", capLasts},

    {"dps_total", "DPS", kFirepower, H, true, true, 1, "", nullptr},
    {"dps_turret", "Turret DPS", kFirepower, H, true, true, 1, "", nullptr},
    {"dps_missile", "Missile DPS", kFirepower, H, true, true, 1, "", nullptr},
    {"dps_drone", "Drone DPS", kFirepower, H, true, true, 1, "", nullptr},
    {"volley_turret", "Turret volley", kFirepower, H, true, true, 1, "", nullptr},
    {"volley_missile", "Missile volley", kFirepower, H, true, true, 1, "", nullptr},
    {"volley_plain", "Other volley", kFirepower, H, true, true, 1, "", nullptr},
    {"mining_total", "Ore yield per minute", kFirepower, H, true, true, 1, "", nullptr},
    {"mining_modules", "Miners yield per minute", kFirepower, H, true, true, 1, "", nullptr},
    {"mining_drones", "Drone yield per minute", kFirepower, H, true, true, 1, "", nullptr},

    {"shield_sustained", "Shield sustained repair", kDefence, H, true, true, 1, "hp/s", nullptr},
    {"shield_peak", "Shield peak repair", kDefence, H, true, true, 1, "hp/s", nullptr},
    {"armor_sustained", "Armor sustained repair", kDefence, H, true, true, 1, "hp/s", nullptr},
    {"armor_peak", "Armor peak repair", kDefence, H, true, true, 1, "hp/s", nullptr},
    {"hull_sustained", "Structure sustained repair", kDefence, H, true, true, 1, "hp/s", nullptr},
    {"hull_peak", "Structure peak repair", kDefence, H, true, true, 1, "hp/s", nullptr},

    {"lock_range", "Lock range", kTargeting, H, true, true, 0, "m", [](F f) { return f.ship.targetingRange; }},
    {"scan_resolution", "Scan resolution", kTargeting, H, true, true, 1, "mm",
     [](F f) { return f.ship.scanResolution; }},
    {"max_targets", "Targets", kTargeting, H, false, false, 0, "",
     [](F f) {
         // Without a character the skill levels passed are 0, whatever the skill source holds.
         return static_cast<double>(targetCount(f.ship.maxTargets, f.hasCharacter ? f.targetingSkillLevels : 0));
     }},
    {"sensor_strength", "Sensor strength", kTargeting, H, true, true, 1, "", nullptr},
    {"sensor_type", "Sensor type", kTargeting, N, false, false, 0, "", nullptr},
    {"jam_chance", "Jam chance", kTargeting, L, true, true, 1, "%", nullptr, 100},

    {"max_velocity", "Speed", kMobility, H, true, true, 0, "m/s", [](F f) { return f.ship.speed; }},
    {"align_time", "Align time", kMobility, L, false, true, 2, "s",
     [](F f) {
         return alignTime(f.ship.agility, f.ship.mass, f.ship.advancedAgility, f.ship.advancedCapitalAgility);
     }},
    {"warp_speed", "Warp speed", kMobility, H, false, false, 2, "au/s", [](F f) { return f.ship.warpSpeed * 3.0; }},

    {"signature_radius", "Signature radius", kOther, L, true, false, 1, "m", [](F f) { return f.ship.signatureRadius; }},
    {"cargo", "Cargohold", kOther, H, true, false, 0, "m3", [](F f) { return f.ship.cargo; }},
    {"price", "Price", kOther, L, false, false, 0, "isk", [](F f) { return static_cast<double>(f.price); }},
};

}  // namespace

// Collects everything the readers need from one context. The ship figures and resource use are
// read through the panel keywords, so sources.keywords must not be null. The engine figures,
// skills, damage profile and price are taken as given.
TFigureFacts figureFacts(const TCalcContext& context, const TFigureSources& sources) {
    const TPanelKeywords& k = *sources.keywords;
    TFigureFacts f;
    f.ship = shipFigures(context, k);
    f.figures = context.figures;
    const TResourceUse use = resourceUse(context, k);
    f.cpuUsed = use.cpu;
    f.powerUsed = use.power;
    f.hasCharacter = context.character != nullptr;
    f.targetingSkillLevels = targetingSkillLevels(sources.skills, context.character);
    f.profile = sources.profile;
    f.price = sources.price;
    return f;
}

namespace {

// kKeys with each engine figure's row pointing at its field.
const std::vector<TFigureKey>& resolvedKeys() {
    // Built once, on first use, by a function-local static, so every later call returns the same
    // vector and the spans and pointers handed out stay valid. Each row without a reader gets the
    // exported engine field whose name equals its key; if several match, the last one wins, and a
    // row with no match keeps its field unchanged.
    static const std::vector<TFigureKey> keys = [] {
        std::vector<TFigureKey> out(std::begin(kKeys), std::end(kKeys));
        for (TFigureKey& key : out) {
            if (key.read != nullptr) continue;
            for (const TCalcFigureField& field : calcFigureFields())
                if (field.exported && field.name == key.key) key.field = &field;
        }
        return out;
    }();
    return keys;
}

}  // namespace

// The span views the static vector, so it never dangles.
std::span<const TFigureKey> figureKeys() { return resolvedKeys(); }

// Linear search by key; returns nullptr for an unknown key, else a pointer into the resolved list.
const TFigureKey* findFigureKey(std::string_view key) {
    for (const TFigureKey& k : resolvedKeys())
        if (k.key == key) return &k;
    return nullptr;
}

// Comma-separated keys of the rows that rank, in table order, so the list begins "ehp, cap_use,
// cap_gain". Reading kKeys directly is enough, since resolving only sets the field.
std::string rankingKeyList() {
    std::string list;
    for (const TFigureKey& k : kKeys) {
        if (!k.ranks) continue;
        if (!list.empty()) list += ", ";
        list += k.key;
    }
    return list;
}

// Strictly better, so equal values are never better. A NaN a is never better, and a NaN b loses to
// any other a; with both NaN the first check answers false. A key with no better direction prefers
// neither value.
bool figureBetter(const TFigureKey& key, double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    switch (key.better) {
        case TBetter::Higher: return a > b;
        case TBetter::Lower: return a < b;
        case TBetter::None: break;
    }
    return false;
}

double figureDelta(const TFigureKey& key, double value, double base) {
    // Single-precision keys narrow both values to float before subtracting, so differences finer
    // than float precision vanish: 1000000.01 against 1000000.0 gives 0.
    if (key.single) return static_cast<double>(static_cast<float>(value) - static_cast<float>(base));
    return value - base;
}

std::string figureText(const TFigureKey& key, double value) {
    // NaN and the infinities get fixed texts before any formatting is tried.
    if (std::isnan(value)) return "-";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // textScale turns stored fractions into shown numbers, so a resist of 0.5 with scale 100
    // becomes 50 before rounding to the key's decimals. Only the unit "%" is appended; other units
    // are not added to the text.
    std::string text = groupDigits(formatTrimmed(value * key.textScale, key.decimals));
    if (key.unit == "%") text += '%';
    return text;
}

std::string figureDeltaText(const TFigureKey& key, double delta) {
    std::string text = figureText(key, delta);
    // A zero text is returned bare so no "+0" appears; a positive delta gets a plus sign, and any
    // other delta is returned as formatted.
    if (text == "0" || text == "0%") return text;
    if (!std::isnan(delta) && delta > 0) return "+" + text;
    return text;
}

TTextColour deltaColour(const TFigureKey& key, double delta) {
    // A change too small to show is no change.
    const std::string text = figureDeltaText(key, delta);
    // NaN deltas and keys without a better direction are never coloured.
    if (std::isnan(delta) || text == "0" || text == "0%" || key.better == TBetter::None)
        return TTextColour::Normal;
    // For a key that prefers higher values a rise is green, and for one that prefers lower values
    // a drop is green; the opposite change is red.
    const bool better = key.better == TBetter::Higher ? delta > 0 : delta < 0;
    return better ? TTextColour::Green : TTextColour::Red;
}

}  // namespace zentyr
