/*
 * Fills a TPanelView with the text, colours, hints, icons, bar positions and flags of the setup
 * window's parameters panel, taken from the calculated TPanelFacts. It also builds the
 * damage-profile and lock-speed menus. BuildParametersPanel runs its sections in a fixed order,
 * and each writes through TPanelView::item, which creates an item the first time a control is
 * touched and returns that same item afterwards, so items keep first-touch order. A previous view,
 * when given, only lets the firepower section keep its old caption, icon and yield flag while
 * nothing fires or mines.
 */
#include "present/ParametersPanel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/options/DamageProfiles.h"
#include "present/PanelControls.h"
#include "core/util/Numbers.h"

namespace zentyr {

// Any colour value not named here falls through to "normal".
const char* textColourName(TTextColour colour) {
    switch (colour) {
        case TTextColour::Red: return "red";
        case TTextColour::Green: return "green";
        case TTextColour::Normal: break;
    }
    return "normal";
}

// places_ holds one byte per control: 0 means the control has no item yet, and any other value is
// its index in items_ plus one. A second request for the same control therefore returns the item
// written earlier instead of a duplicate.
TPanelItem& TPanelView::item(PanelControl control) {
    std::uint8_t& place = places_[static_cast<std::size_t>(control)];
    if (place != 0) return items_[place - 1u];
    static_assert(kPanelControlCount < 256);
    // Reserves room for every control on the first add. Each control is added at most once, so
    // later adds never reallocate, and references handed out earlier, such as caption and image in
    // firepower(), stay valid while other items are added.
    if (items_.empty()) items_.reserve(kPanelControlCount);
    TPanelItem& added = items_.emplace_back();
    added.control = control;
    place = static_cast<std::uint8_t>(items_.size());
    return added;
}

// Returns null for a control that the pass never touched, which firepower() relies on when reading
// an older view.
const TPanelItem* TPanelView::find(PanelControl control) const {
    const std::uint8_t place = places_[static_cast<std::size_t>(control)];
    return place != 0 ? &items_[place - 1u] : nullptr;
}

// Only 1, 3 and 5 percent have an implant name; any other percent gives an empty text, and the
// hint built from it is then empty too.
std::string cpuImplantName(int percent) {
    switch (percent) {
        case 1: return "Hardwiring - Quorath 'Wenlow' KMB-25";
        case 3: return "Hardwiring - Quorath 'Wenlow' KMB-50";
        case 5: return "Hardwiring - Quorath 'Wenlow' KMB-75";
        default: return "";
    }
}

std::string powergridImplantName(int percent) {
    switch (percent) {
        case 1: return "Hardwiring - Brisolt Implants 'Talvek' PG2";
        case 3: return "Hardwiring - Brisolt Implants 'Talvek' PG4";
        case 5: return "Hardwiring - Brisolt Implants 'Talvek' PG8";
        default: return "";
    }
}

std::string implantSuggestionHint(bool cpu, int percent) {
    const std::string name = cpu ? cpuImplantName(percent) : powergridImplantName(percent);
    if (name.empty()) return "";
    return "Can be fitted with " + name + " implant giving +" + std::to_string(percent) + "% to ship " +
           (cpu ? "CPU" : "powergrid") + " output\r\nClick to plug this implant in";
}

// For a setup, prefix plus ship name is cut to 35 characters before the backslash-separated setup
// and character parts are added. Example: "FC - Drake" with setup "PvE" and no character gives "FC
// - Drake\PvE\[Without skills]". Kind None gives the invitation text.
std::string commanderText(const TCommanderLine& commander, std::string_view prefix, std::string_view invitation) {
    switch (commander.kind) {
        case TCommanderLine::Kind::Setup: {
            std::string head = std::string(prefix) + commander.shipName;
            if (head.size() > 35) head.resize(35);
            return head + "\\" + commander.setupName + "\\" +
                   commander.characterName.value_or("[Without skills]");
        }
        case TCommanderLine::Kind::Character:
            return std::string(prefix) + commander.characterName.value_or("[Without skills]");
        case TCommanderLine::Kind::None:
            break;
    }
    return std::string(invitation);
}

std::string defenceEfficiencyTitle(TDefenceLayer layer) {
    switch (layer) {
        case TDefenceLayer::Armor: return "Armor defence efficiency";
        case TDefenceLayer::Structure: return "Structure defence efficiency";
        case TDefenceLayer::Shield: break;
    }
    return "Shield defence efficiency";
}

// Turns each '|' in the description into a CRLF line break for the hint; every other character is
// copied as is.
std::string shipDescriptionHint(std::string_view description) {
    std::string text;
    text.reserve(description.size() + 16);
    for (char c : description) {
        if (c == '|') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    return text;
}

namespace {

// A number in a panel text: fixed notation with `decimals` decimals, trimmed.
struct Number {
    // The value to print, formatted later by appendTrimmed with this many decimals.
    double value;
    int decimals;
};
Number num(double value, int decimals) { return {value, decimals}; }

void appendPart(std::string& out, std::string_view part) { out += part; }
void appendPart(std::string& out, Number number) { appendTrimmed(out, number.value, number.decimals); }
std::size_t partSize(std::string_view part) { return part.size(); }
// A rough room estimate of 8 characters per number, used only to decide on and size the reserve in
// join.
std::size_t partSize(Number) { return 8; }

// The parts appended one after the other.
template <typename... Parts>
void append(std::string& out, const Parts&... parts) {
    (appendPart(out, parts), ...);
}

// The parts joined into one text, its room taken once for a long one.
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string out;
    // Sums the part estimates; a reserve is made only above 15. Example: join("Dronebay: ", num, "
    // / ", num, " m3") estimates 10+8+3+8+3 = 32 and reserves 40, while join(": ", num) estimates
    // 10 and reserves nothing.
    const std::size_t size = (partSize(parts) + ...);
    if (size > 15) out.reserve(size + 8);
    append(out, parts...);
    return out;
}

// A fraction shown as a percent with one decimal: 0.255 gives "25.5%".
std::string percent1(double fraction) { return join(num(fraction * 100.0, 1), "%"); }

TPanelItem& item(TPanelView& view, PanelControl control) { return view.item(control); }

void setLabel(TPanelView& view, PanelControl control, std::string text) { item(view, control).text = std::move(text); }

// The same hint on each control: copies for all but the last, which takes it.
void setHint(TPanelView& view, std::initializer_list<PanelControl> controls, std::string hint) {
    const PanelControl* last = controls.end() - 1;
    for (const PanelControl* control = controls.begin(); control != last; ++control) item(view, *control).hint = hint;
    item(view, *last).hint = std::move(hint);
}

// Shows used / output, turning red when used exceeds output, and sets the progress bar. Only when
// over the output does it ask implantSuggestion for a percent. With a character loaded, the base
// is the output with the character's implant percents removed through implantFreeOutput; without
// one, it is the output as given.
void resource(TPanelView& view, bool cpu, double used, double output, const TPanelFacts& facts) {
    const PanelControl label = cpu ? controls::Label_CPU : controls::Label_Powergrid;
    const PanelControl bar = cpu ? controls::ProgressBar_CPU : controls::ProgressBar_Powergrid;
    const PanelControl imp = cpu ? controls::Label_CPUImp : controls::Label_PGImp;
    TPanelItem& text = item(view, label);
    text.text = join(num(used, 2), " / ", num(output, 2));
    text.colour = used > output ? TTextColour::Red : TTextColour::Normal;
    item(view, bar).value = resourceBarPosition(used, output);
    int percent = 0;
    if (used > output) {
        const auto& percents = cpu ? facts.cpuImplantPercents : facts.powerImplantPercents;
        const double base = facts.hasCharacter ? implantFreeOutput(output, percents) : output;
        percent = implantSuggestion(used, output, base);
    }
    TPanelItem& suggestion = item(view, imp);
    // Percent 0 leaves the suggestion label empty, for example "+3%" or "". The view keeps the
    // percent alongside the hint, which tells the player that clicking plugs the implant in.
    suggestion.text = percent == 0 ? "" : "+" + std::to_string(percent) + "%";
    suggestion.hint = implantSuggestionHint(cpu, percent);
    (cpu ? view.cpuImplantPercent : view.powergridImplantPercent) = percent;
}

// Exactly four labels are written, from resists[0] to resists[3], in the order of the arrays in
// controls.
void layer(TPanelView& view, const std::array<PanelControl, 4>& labels, const TResists& resists) {
    for (std::size_t i = 0; i < 4; ++i) setLabel(view, labels[i], percent1(resists[i]));
}

void capacitor(TPanelView& view, const TPanelFacts& f) {
    const double C = f.ship.capacitor, T = f.ship.capRecharge;
    setLabel(view, controls::Label_Capacitor, join(": ", num(C, 0)));
    std::string hint = join("Capacitor: ", num(C, 1), "\r\nRecharge time: ", num(T, 1), " s");
    // Whole minutes of the recharge time. Example: T = 150 gives 2 minutes and a remainder of 30,
    // so the hint ends "(2m 30s)". Below 60 s the minute count is 0 and no bracket is added.
    const long double minutes = std::trunc(static_cast<long double>(T) / 60.0L);
    if (minutes > 0) {
        append(hint, " (", num(static_cast<double>(minutes), 0), "m ", num(static_cast<double>(T - 60.0L * minutes), 0),
               "s)");
    }
    setHint(view, {controls::Image_Capacitor, controls::Label_Capacitor}, std::move(hint));
    setLabel(view, controls::Label_CapConsumption, join("- ", num(f.figures.capUse, 1)));
    // The plus figure adds the capacitor's peak recharge to the fitted capacitor gain, and the
    // group caption comes from the stability that capacitorStability works out from capacity,
    // recharge time, use and gain.
    setLabel(view, controls::Label_CapAddition, join("+", num(capacitorPeakRecharge(C, T) + f.figures.capGain, 1)));
    setLabel(view, controls::GroupBox_Capacitor,
             capacitorCaption(capacitorStability(C, T, f.figures.capUse, f.figures.capGain)));
}

// Chooses among three shows: DPS when any total DPS exists, ore yield when only mining yield
// exists, and otherwise whatever the previous view showed. The first two set firepowerShowsYield
// only for yield.
void firepower(TPanelView& view, const TPanelFacts& f, const TPanelView* previous) {
    const TCalcFigures& g = f.figures;
    TPanelItem& caption = item(view, controls::GroupBox_Firepower);
    TPanelItem& image = item(view, controls::Image_DPS);
    std::string hint;
    if (g.totalDps != 0) {
        caption.text = "Firepower";
        image.icon = 17;
        setLabel(view, controls::Label_DPS, join(": ", num(g.totalDps, 0)));
        hint = join("Total DPS: ", num(g.totalDps, 1));
        if (g.turretDps > 0) append(hint, "\r\nTurret DPS: ", num(g.turretDps, 1));
        if (g.missileDps > 0) append(hint, "\r\nMissiles DPS: ", num(g.missileDps, 1));
        if (g.droneDps > 0) append(hint, "\r\nDrone DPS: ", num(g.droneDps, 1));
        std::string volley = ": 0";
        // Volley shows the first non-zero figure among turret, missile and plain volley, and ": 0"
        // when all three are zero.
        if (g.turretVolley != 0) {
            volley = join(": ", num(g.turretVolley, 0));
        } else if (g.missileVolley != 0) {
            volley = join(": ", num(g.missileVolley, 0));
        } else if (g.plainVolley != 0) {
            volley = join(": ", num(g.plainVolley, 0));
        }
        setLabel(view, controls::Label_Volley, volley);
    } else if (g.miningTotal != 0) {
        caption.text = "Ore Yield";
        view.firepowerShowsYield = true;
        image.icon = 23;
        setLabel(view, controls::Label_DPS, join(": ", num(g.miningTotal, 0)));
        hint = join("Total yield per minute: ", num(g.miningTotal, 1));
        if (g.miningModules > 0) append(hint, "\r\nMiners yield per minute: ", num(g.miningModules, 1));
        if (g.miningDrones > 0) append(hint, "\r\nDrone yield per minute: ", num(g.miningDrones, 1));
        setLabel(view, controls::Label_Volley, ": N/A");
    } else {
        // With nothing firing or mining, the caption, icon and yield flag are carried over from
        // the previous view, so a mining setup keeps "Ore Yield". Without a previous view, or an
        // item it lacks, they fall back to "Firepower" and the DPS icon. The hint stays empty and
        // clears the old one.
        const TPanelItem* oldCaption = previous ? previous->find(controls::GroupBox_Firepower) : nullptr;
        const TPanelItem* oldImage = previous ? previous->find(controls::Image_DPS) : nullptr;
        caption.text = oldCaption && oldCaption->text ? *oldCaption->text : "Firepower";
        view.firepowerShowsYield = previous != nullptr && previous->firepowerShowsYield;
        image.icon = oldImage && oldImage->icon ? *oldImage->icon : 17;
        setLabel(view, controls::Label_DPS, ": 0");
        setLabel(view, controls::Label_Volley, ": 0");
    }
    setHint(view, {controls::Image_DPS, controls::Label_DPS}, std::move(hint));
}

void targeting(TPanelView& view, const TPanelFacts& f) {
    // Adds the jam chance as a percent when it is above zero: 0.255 gives "Targeting (Jammed:
    // 25.5%)".
    setLabel(view, controls::GroupBox_Targeting,
             f.figures.jamChance > 0 ? join("Targeting (Jammed: ", num(f.figures.jamChance * 100.0, 1), "%)")
                                     : "Targeting");
    // Targeting range is shown in km and capped at 249: a range of 300000 m reads "249 km".
    setLabel(view, controls::Label_LockRange, join(": ", num(std::min(f.ship.targetingRange / 1000.0, 249.0), 2), " km"));
    std::string scan;
    // Lock time replaces the scan resolution when a signature is set, and a set lock signature
    // takes precedence over a lock target's signature. The flag records which of the two the label
    // shows.
    view.scanShowsLockTime = f.lockSignature != 0 || f.lockTargetSignature.has_value();
    if (f.lockSignature != 0) {
        scan = join(": ", num(lockTime(f.ship.scanResolution, f.lockSignature), 1), " s");
    } else if (f.lockTargetSignature) {
        scan = join(": ", num(lockTime(f.ship.scanResolution, *f.lockTargetSignature), 1), " s");
    } else {
        scan = join(": ", num(f.ship.scanResolution, 1), " mm");
    }
    setLabel(view, controls::Label_ScanResolution, scan);
    setHint(view, {controls::Image_ScanRes, controls::Label_ScanResolution},
            "Scan resolution (right-click to show lock time)");
    setLabel(view, controls::Label_TargetCount,
             ": " + std::to_string(targetCount(f.ship.maxTargets, f.hasCharacter ? f.targetingSkillLevels : 0)));
    const double strength = f.figures.sensorStrength;
    // One decimal below 100 and none from 100 up: 24.5 reads "24.5" and 120 reads "120".
    setLabel(view, controls::Label_SensorStrength, join(": ", num(strength, strength < 100 ? 1 : 0)));
}

void defence(TPanelView& view, const TPanelFacts& f, double shieldAvg, double armorAvg, double structureAvg) {
    const TCalcFigures& g = f.figures;
    // Each layer's sustained and peak tank is scaled by 1 / (1 - average resistance): a peak of
    // 100 with an average of 0.5 shows 200.
    const double sustained[3] = {g.shieldSustained / (1.0 - shieldAvg), g.armorSustained / (1.0 - armorAvg),
                                 g.hullSustained / (1.0 - structureAvg)};
    const double reinforced[3] = {g.shieldPeak / (1.0 - shieldAvg), g.armorPeak / (1.0 - armorAvg),
                                  g.hullPeak / (1.0 - structureAvg)};
    const TDefenceLayer shown = chooseDefenceLayer(f.defenceMode, reinforced[0], reinforced[1], reinforced[2]);
    const int i = static_cast<int>(shown);
    TPanelItem& image = item(view, controls::Image_Defence);
    // Shield gets one icon, while armor and structure share another.
    image.icon = shown == TDefenceLayer::Shield ? 13 : 14;
    image.hint = defenceEfficiencyTitle(shown) + " (right-click to set damage type ratio)";
    view.defenceLayer = shown;
    setLabel(view, controls::Label_SustainableTank, join(": ", num(sustained[i], 0)));
    setLabel(view, controls::Label_ReinforcedTank, join(": ", num(reinforced[i], 0)));
}

void mobility(TPanelView& view, const TPanelFacts& f) {
    const double speed = f.ship.speed;
    // Below 9999.5 m/s the speed is shown in whole m/s, because from 9999.5 up rounding would
    // print 10000. From there it switches to km/s with one decimal, so 12500 reads "12.5 km/s".
    setLabel(view, controls::Label_Speed,
             speed < 9999.5 ? join(": ", num(speed, 0), " m/s") : join(": ", num(speed / 1000.0, 1), " km/s"));
    setHint(view, {controls::Image_Speed, controls::Label_Speed}, join("Speed: ", num(speed, 0), " m/s"));
    const double align = alignTime(f.ship.agility, f.ship.mass, f.ship.advancedAgility, f.ship.advancedCapitalAgility);
    // Align time gets one decimal below 99.5 s and none above, by the same rounding reasoning as
    // speed.
    setLabel(view, controls::Label_AlignTime, join(": ", num(align, align < 99.5 ? 1 : 0), " s"));
    const double warp = f.ship.warpSpeed * 3.0;
    setLabel(view, controls::Label_WarpSpeed, join(": ", num(warp, 1), " au/s"));
    // The hint's distance is the capacitor divided by warpCapacitorNeed times mass, worked in long
    // double.
    const long double distance =
        static_cast<long double>(f.ship.capacitor) / (static_cast<long double>(f.ship.warpCapacitorNeed) * f.ship.mass);
    setHint(view, {controls::Image_WarpSpeed, controls::Label_WarpSpeed},
            join("Warp speed: ", num(warp, 3), " au/s\r\nMax warp distance: ", num(static_cast<double>(distance), 1),
                 " au"));
}

}  // namespace

TPanelView BuildParametersPanel(const TPanelFacts& f, const TPanelView* previous) {
    TPanelView view;
    const TShipFigures& s = f.ship;

    TPanelItem& marker = item(view, controls::Shape_Requirements);
    // The marker is green only with a character loaded and no unmet requirements. A setup without
    // a character is red even when nothing is unmet, and the hint text appears only when
    // requirements are unmet.
    marker.colour = f.hasCharacter && !f.unmetRequirements ? TTextColour::Green : TTextColour::Red;
    marker.hint = f.unmetRequirements ? f.requirementsText : "";

    setLabel(view, controls::Label_Turrets, join(": ", num(s.turrets, 0)));
    setLabel(view, controls::Label_Launchers, join(": ", num(s.launchers, 0)));
    TPanelItem& calibration = item(view, controls::Label_Calibration);
    calibration.text = join(": ", num(s.calibration, 0));
    // Calibration turns red only when it is negative.
    calibration.colour = s.calibration < 0 ? TTextColour::Red : TTextColour::Normal;

    resource(view, true, f.cpuUsed, s.cpu, f);
    resource(view, false, f.powerUsed, s.power, f);

    TPanelItem& drones = item(view, controls::Label_Drones);
    drones.text = join("Dronebay: ", num(f.droneVolumeUsed, 2), " / ", num(s.droneBay, 2), " m3");
    drones.colour = f.droneVolumeUsed > s.droneBay ? TTextColour::Red : TTextColour::Normal;
    TPanelItem& bandwidth = item(view, controls::Label_Bandwidth);
    bandwidth.text = join(num(f.bandwidthUsed, 2), " / ", num(s.droneBandwidth, 2));
    bandwidth.colour = f.bandwidthUsed > s.droneBandwidth ? TTextColour::Red : TTextColour::Normal;
    item(view, controls::ProgressBar_Drones).value = bandwidthBarPosition(f.bandwidthUsed, s.droneBandwidth);
    // The drone control range is rounded to a whole number of metres, and the hint is shared by
    // the bandwidth label, its bar and the drone image.
    setHint(view, {controls::Label_Bandwidth, controls::ProgressBar_Drones, controls::Image_Drones},
            join("Used bandwidth / Available bandwidth\r\nDrone control range: ", std::to_string(roundToInt(s.droneRange)),
                 " m"));

    // Average resistances over the chosen damage profile are computed once here and reused for the
    // effective HP figures and for defence().
    const double shieldAvg = averageResistance(s.shieldResists, f.profile);
    const double armorAvg = averageResistance(s.armorResists, f.profile);
    const double structureAvg = averageResistance(s.structureResists, f.profile);
    const double shieldEhp = effectiveHitPoints(s.shield, shieldAvg);
    const double armorEhp = effectiveHitPoints(s.armor, armorAvg);
    const double structureEhp = effectiveHitPoints(s.structure, structureAvg);

    setLabel(view, controls::Label_Shield, join(": ", num(s.shield, 0)));
    layer(view, controls::Label_ShieldResists, s.shieldResists);
    setHint(view, {controls::Image_Shield, controls::Label_Shield},
            join("Shield capacity: ", num(s.shield, 1), " hp\r\nRecharge time: ", num(s.shieldRecharge, 1),
                 " s\r\nPeak self-recharge: ", num(2.5 * s.shield / s.shieldRecharge, 2), " hp/s\r\nShield effective HP: ",
                 num(shieldEhp, 0)));

    setLabel(view, controls::Label_Armor, join(": ", num(s.armor, 0)));
    layer(view, controls::Label_ArmorResists, s.armorResists);
    setHint(view, {controls::Image_Armor, controls::Label_Armor},
            join("Armor: ", num(s.armor, 1), " hp\r\nArmor effective HP: ", num(armorEhp, 0)));

    setLabel(view, controls::Label_Structure, join(": ", num(s.structure, 0)));
    const TResists& r = s.structureResists;
    setHint(view, {controls::Image_Structure, controls::Label_Structure},
            join("Structure: ", num(s.structure, 1), " hp\r\nResist EM: ", num(r[0] * 100.0, 1),
                 "%\r\nResist Thermal: ", num(r[1] * 100.0, 1), "%\r\nResist Kinetic: ", num(r[2] * 100.0, 1),
                 "%\r\nResist Explosive: ", num(r[3] * 100.0, 1), "%\r\nStructure effective HP: ",
                 num(structureEhp, 0)));
    // The caption adds the three layers' effective HP and groups the digits of the trimmed whole
    // number.
    setLabel(view, controls::GroupBox_Hitpoints,
             join("Hitpoints (Effective HP: ", groupDigits(formatTrimmed(shieldEhp + armorEhp + structureEhp, 0)), ")"));

    capacitor(view, f);
    firepower(view, f, previous);
    targeting(view, f);
    defence(view, f, shieldAvg, armorAvg, structureAvg);
    mobility(view, f);

    setLabel(view, controls::Label_Signature, join("Signature: ", num(s.signatureRadius, 2), " m2"));
    setLabel(view, controls::Label_Cargohold, join("Cargohold: ", num(s.cargo, 0), " m3"));
    setLabel(view, controls::Label_Price, "Price: " + groupDigits(std::to_string(f.price)) + " isk");
    setLabel(view, controls::Label_FleetCom, commanderText(f.fleet, "FC - ", "Fleet Commander - right click to set"));
    setLabel(view, controls::Label_WingCom, commanderText(f.wing, "WC - ", "Wing Commander - right click to set"));
    setLabel(view, controls::Label_SquadCom, commanderText(f.squad, "SC - ", "Squad Commander - right click to set"));

    TPanelItem& button = item(view, controls::SpeedButton_ActiveDrones);
    // Active drones show and enable only when the ship has both a drone bay and bandwidth.
    // Otherwise the button reads 0 / 0, is disabled and released, and the view asks for the drone
    // list to be closed.
    if (s.droneBay > 0 && s.droneBandwidth > 0) {
        const std::int64_t maximum = roundToInt(s.maxDrones);
        button.text = "Active drones: " + std::to_string(f.activeDrones) + " / " + std::to_string(maximum);
        button.colour = f.activeDrones > maximum ? TTextColour::Red : TTextColour::Normal;
        button.enabled = true;
    } else {
        button.text = "Active drones: 0 / 0";
        button.colour = TTextColour::Normal;
        button.enabled = false;
        button.down = false;
        view.closeDroneList = true;
    }
    return view;
}

// The uniform entry is flagged when no profile is current and carries -1. A profile entry is
// flagged only when it is the very object current points at, by address, so a copy of a listed
// profile never matches. A profile is enabled when its four damage parts sum above zero, and it
// carries its list position.
TDamageProfileMenu damageProfileMenu(const TDamageProfileList& profiles, const TDamageProfile* current, int mode) {
    TDamageProfileMenu menu;
    menu.uniform = {"Uniform damage distribution", current == nullptr, true, -1};
    int position = 0;
    for (const auto& profile : profiles) {
        const double sum = static_cast<double>(profile.em) + profile.thermal + profile.kinetic + profile.explosive;
        menu.profiles.push_back({profile.name, &profile == current, sum > 0, position++});
    }
    static const char* const kModes[] = {"Highest", "Shield", "Armor", "Structure"};
    // Four defence modes are offered, and the one whose index equals mode is flagged.
    for (int m = 0; m < 4; ++m) menu.defence.push_back({kModes[m], m == mode, true, m});
    return menu;
}

TLockSpeedMenu lockSpeedMenu(double scanResolution, double lockSignature, bool hasLockTarget,
                             const std::vector<TLockSpeedTarget>& windows) {
    TLockSpeedMenu menu;
    menu.sensorResolution = {"Show sensor resolution", lockSignature == 0 && !hasLockTarget, true, 0};
    for (const auto& preset : lockTimePresets()) {
        // A preset is flagged only when the lock signature is non-zero and equals the preset's
        // signature, so a preset with signature 0 is never flagged.
        menu.presets.push_back({preset.caption, lockSignature != 0 && preset.signature != 0 &&
                                                    preset.signature == lockSignature,
                                true, preset.signature});
    }
    // With a scan resolution of 0, presets and setups stay disabled and no setup entries are
    // added.
    if (scanResolution == 0) return menu;
    menu.presetsEnabled = menu.setupsEnabled = true;
    int position = 0;
    for (const auto& window : windows) {
        if (window.signatureRadius > 0) {
            std::string head = window.shipName + " - ";
            // Ship name plus " - " is cut to 33 characters before the setup name is added.
            if (head.size() > 33) head.resize(33);
            menu.setups.push_back({head + window.setupName, window.current, true, position});
        }
        // Counts every window, including the ones skipped for a zero signature radius, so each
        // entry's tag is its window's index: windows A (radius 0) and B (radius 40) give B the tag
        // 1.
        ++position;
    }
    return menu;
}

}  // namespace zentyr
