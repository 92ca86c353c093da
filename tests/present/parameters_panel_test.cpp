/*
 * Checks BuildParametersPanel, which turns one TPanelFacts (ship figures, fitting usage,
 * calculated figures and character facts) into a TPanelView. The view holds per-control texts,
 * hints, colours, values and enabled flags, plus a few flags the window acts on. The cruiser()
 * facts are the shared base; each test changes a few fields and reads results back by control
 * through the text, hint and colour helpers. A previous view can be passed where a group keeps its
 * caption or icon from the last build. Later tests cover the control-name list and the pure
 * builders for the ship hint and the damage-profile and lock-speed menus.
 */
#include "present/ParametersPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/options/DamageProfiles.h"
#include "present/PanelControls.h"

namespace zentyr {
namespace {

// A plain cruiser-sized ship: every figure hand-picked so the texts can be
// worked out on paper.
TPanelFacts cruiser() {
    TPanelFacts f;
    TShipFigures& s = f.ship;
    s.turrets = 4;
    s.launchers = 2;
    s.calibration = 350;
    s.cpu = 330;
    s.power = 900;
    s.shield = 1000;
    s.shieldRecharge = 1000;
    // The four shield resists average 0.3, so 1000 shield hp counts as 1000 / 0.7 ≈ 1429 effective
    // hp; the armor's flat 0.5 gives exactly 2000.
    s.shieldResists = {0.0, 0.2, 0.4, 0.6};
    s.armor = 1000;
    s.armorResists = {0.5, 0.5, 0.5, 0.5};
    s.structure = 1000;
    s.capacitor = 1000;
    s.capRecharge = 100;
    s.targetingRange = 300000;
    s.scanResolution = 250;
    s.signatureRadius = 135.5;
    s.maxTargets = 7;
    // 9999.4 sits just under the point where speed switches to km/s; MobilityAndOtherLines moves
    // it across.
    s.speed = 9999.4;
    s.agility = 0.5;
    s.mass = 10000000;
    s.warpSpeed = 1;
    s.warpCapacitorNeed = 0.000001;
    s.cargo = 450;
    // 200 of 330 CPU is used, so the CPU implant label stays empty in the base case.
    f.cpuUsed = 200;
    f.powerUsed = 800;
    f.price = 12345678;
    return f;
}

std::string text(const TPanelView& view, PanelControl control) {
    const TPanelItem* item = view.find(control);
    return item && item->text ? *item->text : "<none>";
}

std::string hint(const TPanelView& view, PanelControl control) {
    const TPanelItem* item = view.find(control);
    return item && item->hint ? *item->hint : "<none>";
}

// Falls back to Normal when no colour is set, so a test cannot tell an unset colour from an
// explicit Normal one.
TTextColour colour(const TPanelView& view, PanelControl control) {
    const TPanelItem* item = view.find(control);
    return item && item->colour ? *item->colour : TTextColour::Normal;
}

TEST(ParametersPanel, ResourcesAndHitPoints) {
    TPanelFacts f = cruiser();
    const TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_Turrets), ": 4");
    EXPECT_EQ(text(view, controls::Label_CPU), "200 / 330");
    EXPECT_EQ(colour(view, controls::Label_CPU), TTextColour::Normal);
    // 200 / 330 is 60.6%, rounded to 61 on the bar.
    EXPECT_EQ(view.find(controls::ProgressBar_CPU)->value, 61);
    EXPECT_EQ(text(view, controls::Label_CPUImp), "");
    EXPECT_EQ(text(view, controls::Label_ShieldEM), "0%");
    EXPECT_EQ(text(view, controls::Label_ShieldExplosive), "60%");
    EXPECT_EQ(text(view, controls::Label_Shield), ": 1000");
    // The peak self-recharge of 2.5 hp/s equals 2.5 × 1000 hp / 1000 s.
    EXPECT_EQ(hint(view, controls::Image_Shield),
              "Shield capacity: 1000 hp\r\nRecharge time: 1000 s\r\nPeak self-recharge: 2.5 hp/s\r\n"
              "Shield effective HP: 1429");
    EXPECT_EQ(hint(view, controls::Label_Armor), "Armor: 1000 hp\r\nArmor effective HP: 2000");
    // 1428.57 + 2000 + 1000
    EXPECT_EQ(text(view, controls::GroupBox_Hitpoints), "Hitpoints (Effective HP: 4,429)");
    EXPECT_EQ(text(view, controls::Label_Price), "Price: 12,345,678 isk");
    // No character: the marker is red even without unmet requirements.
    EXPECT_EQ(colour(view, controls::Shape_Requirements), TTextColour::Red);
    f.hasCharacter = true;
    EXPECT_EQ(colour(BuildParametersPanel(f), controls::Shape_Requirements), TTextColour::Green);
}

TEST(ParametersPanel, OverfittedCpuSuggestsAnImplant) {
    TPanelFacts f = cruiser();
    // 331.25 over 330 overshoots by about 0.4%, so the smallest offer, +1%, is suggested and the
    // bar is clamped at 100.
    f.cpuUsed = 331.25;
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_CPU), "331.25 / 330");
    EXPECT_EQ(colour(view, controls::Label_CPU), TTextColour::Red);
    EXPECT_EQ(view.find(controls::ProgressBar_CPU)->value, 100);
    EXPECT_EQ(text(view, controls::Label_CPUImp), "+1%");
    // cpuImplantPercent and powergridImplantPercent carry the suggested percentages outside the
    // texts, with 0 meaning no suggestion.
    EXPECT_EQ(view.cpuImplantPercent, 1);
    EXPECT_EQ(view.powergridImplantPercent, 0);
    EXPECT_EQ(hint(view, controls::Label_CPUImp),
              "Can be fitted with Hardwiring - Quorath 'Wenlow' KMB-25 implant giving +1% to ship CPU "
              "output\r\nClick to plug this implant in");

    // A pilot with +3% on CPU already: the shown 339.9 is 330 bare, so 343 needs 5%.
    f.hasCharacter = true;
    f.cpuImplantPercents = {3.0f};
    f.ship.cpu = 339.9;
    f.cpuUsed = 343;
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_CPUImp), "+5%");
    EXPECT_EQ(view.cpuImplantPercent, 5);

    f = cruiser();
    // A need of exactly 4% over the powergrid is answered with a +5% implant, and the CPU
    // suggestion stays 0.
    f.powerUsed = 936;  // 1.04 x 900
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_PGImp), "+5%");
    EXPECT_EQ(view.powergridImplantPercent, 5);
    EXPECT_EQ(view.cpuImplantPercent, 0);
    EXPECT_EQ(hint(view, controls::Label_PGImp),
              "Can be fitted with Hardwiring - Brisolt Implants 'Talvek' PG8 implant giving +5% to ship "
              "powergrid output\r\nClick to plug this implant in");
}

// With no bay the drone line, bar and button all read zero, the button is disabled and the view
// asks for the drone list to close.
TEST(ParametersPanel, DronesWithoutABay) {
    TPanelFacts f = cruiser();
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_Drones), "Dronebay: 0 / 0 m3");
    EXPECT_EQ(colour(view, controls::Label_Drones), TTextColour::Normal);
    EXPECT_EQ(view.find(controls::ProgressBar_Drones)->value, 0);
    const TPanelItem* button = view.find(controls::SpeedButton_ActiveDrones);
    EXPECT_EQ(*button->text, "Active drones: 0 / 0");
    EXPECT_FALSE(*button->enabled);
    EXPECT_TRUE(view.closeDroneList);

    f.ship.droneBay = 25;
    f.ship.droneBandwidth = 25;
    f.ship.maxDrones = 5;
    f.ship.droneRange = 20000.5;
    // 30 m3 of drones in a 25 m3 bay turns the line red, the bar follows bandwidth at 20 / 25 =
    // 80%, and six active drones over a limit of five turn the button red.
    f.droneVolumeUsed = 30;
    f.bandwidthUsed = 20;
    f.activeDrones = 6;
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_Drones), "Dronebay: 30 / 25 m3");
    EXPECT_EQ(colour(view, controls::Label_Drones), TTextColour::Red);
    EXPECT_EQ(text(view, controls::Label_Bandwidth), "20 / 25");
    // The drone range of 20000.5 m is shown without decimals.
    EXPECT_EQ(hint(view, controls::Image_Drones), "Used bandwidth / Available bandwidth\r\nDrone control range: 20000 m");
    EXPECT_EQ(view.find(controls::ProgressBar_Drones)->value, 80);
    button = view.find(controls::SpeedButton_ActiveDrones);
    EXPECT_EQ(*button->text, "Active drones: 6 / 5");
    EXPECT_EQ(*button->colour, TTextColour::Red);
    EXPECT_TRUE(*button->enabled);
    EXPECT_FALSE(view.closeDroneList);
}

TEST(ParametersPanel, CapacitorLines) {
    TPanelFacts f = cruiser();
    // The addition line starts from the capacitor's peak recharge, 2.5 × 1000 / 100 s = 25, plus
    // capGain; with use above gain the group caption says how long the capacitor lasts.
    f.figures.capUse = 30;
    f.figures.capGain = 0;
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_Capacitor), ": 1000");
    // A 100 s recharge is also written as minutes and seconds.
    EXPECT_EQ(hint(view, controls::Image_Capacitor), "Capacitor: 1000\r\nRecharge time: 100 s (1m 40s)");
    EXPECT_EQ(text(view, controls::Label_CapConsumption), "- 30");
    EXPECT_EQ(text(view, controls::Label_CapAddition), "+25");
    EXPECT_EQ(text(view, controls::GroupBox_Capacitor), "Capacitor (Lasts: 1m 43s)");

    // 45.5 s is under a minute, so the hint below has no minutes form; with no use the caption
    // reports stable at 100%.
    f.ship.capRecharge = 45.5;
    f.figures.capUse = 0;
    f.figures.capGain = 2.25;
    view = BuildParametersPanel(f);
    EXPECT_EQ(hint(view, controls::Label_Capacitor), "Capacitor: 1000\r\nRecharge time: 45.5 s");
    EXPECT_EQ(text(view, controls::Label_CapAddition), "+57.2");  // 54.945 + 2.25
    EXPECT_EQ(text(view, controls::GroupBox_Capacitor), "Capacitor (Stable at 100%)");
}

TEST(ParametersPanel, FirepowerAndYield) {
    TPanelFacts f = cruiser();
    f.figures.totalDps = 250;
    f.figures.turretDps = 150;
    f.figures.missileDps = 100;
    f.figures.turretVolley = 900;
    f.figures.missileVolley = 600;
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::GroupBox_Firepower), "Firepower");
    // With turret and missile figures only, the box keeps the Firepower caption and the volley
    // line takes the turret volley.
    EXPECT_EQ(view.find(controls::Image_DPS)->icon, 17);
    EXPECT_EQ(text(view, controls::Label_DPS), ": 250");
    EXPECT_EQ(hint(view, controls::Label_DPS), "Total DPS: 250\r\nTurret DPS: 150\r\nMissiles DPS: 100");
    EXPECT_EQ(text(view, controls::Label_Volley), ": 900");  // turrets first
    EXPECT_FALSE(view.firepowerShowsYield);

    TPanelFacts miner = cruiser();
    miner.figures.miningTotal = 1000;
    miner.figures.miningModules = 1000;
    // The previous view is passed so the build can keep state from it; here mining figures switch
    // the box to yield, set firepowerShowsYield and report the volley as N/A.
    const TPanelView yield = BuildParametersPanel(miner, &view);
    EXPECT_EQ(text(yield, controls::GroupBox_Firepower), "Ore Yield");
    EXPECT_TRUE(yield.firepowerShowsYield);
    EXPECT_EQ(yield.find(controls::Image_DPS)->icon, 23);
    EXPECT_EQ(text(yield, controls::Label_Volley), ": N/A");
    EXPECT_EQ(hint(yield, controls::Image_DPS), "Total yield per minute: 1000\r\nMiners yield per minute: 1000");

    // Neither: caption and icon stay as they were, hints are emptied.
    const TPanelView idle = BuildParametersPanel(cruiser(), &yield);
    EXPECT_EQ(text(idle, controls::GroupBox_Firepower), "Ore Yield");
    EXPECT_TRUE(idle.firepowerShowsYield);
    // Kept state comes only from the previous view: an earlier firepower view, or none at all,
    // gives no yield flag.
    EXPECT_FALSE(BuildParametersPanel(cruiser(), &view).firepowerShowsYield);
    EXPECT_FALSE(BuildParametersPanel(cruiser()).firepowerShowsYield);
    EXPECT_EQ(idle.find(controls::Image_DPS)->icon, 23);
    // With no firepower or mining figures, DPS and volley read 0.
    EXPECT_EQ(text(idle, controls::Label_DPS), ": 0");
    EXPECT_EQ(text(idle, controls::Label_Volley), ": 0");
    EXPECT_EQ(hint(idle, controls::Label_DPS), "");
}

TEST(ParametersPanel, TargetingLines) {
    TPanelFacts f = cruiser();
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::GroupBox_Targeting), "Targeting");
    EXPECT_EQ(text(view, controls::Label_LockRange), ": 249 km");
    EXPECT_EQ(text(view, controls::Label_ScanResolution), ": 250 mm");
    EXPECT_FALSE(view.scanShowsLockTime);
    // Without a character two targets can be locked; with a character the cases here fit the
    // smaller of the ship's maximum and the skill levels plus two, min(7, 11) = 7 and min(12, 11)
    // = 11.
    EXPECT_EQ(text(view, controls::Label_TargetCount), ": 2");

    // 0.4375 appears as 43.8% in the caption, and a lock signature turns the scan resolution line
    // into a lock time in seconds with scanShowsLockTime set.
    f.figures.jamChance = 0.4375;
    f.figures.sensorStrength = 12;
    f.lockSignature = 40;
    f.hasCharacter = true;
    f.targetingSkillLevels = 9;
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::GroupBox_Targeting), "Targeting (Jammed: 43.8%)");
    EXPECT_EQ(text(view, controls::Label_ScanResolution), ": 8.3 s");
    EXPECT_TRUE(view.scanShowsLockTime);
    EXPECT_EQ(text(view, controls::Label_TargetCount), ": 7");
    EXPECT_EQ(text(view, controls::Label_SensorStrength), ": 12");

    // A zero lockSignature with lockTargetSignature set still yields a lock time rather than the
    // resolution.
    f.lockSignature = 0;
    f.lockTargetSignature = 1.0;
    f.ship.maxTargets = 12;
    f.figures.sensorStrength = 123.45;
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_ScanResolution), ": 180 s");
    EXPECT_TRUE(view.scanShowsLockTime);
    EXPECT_EQ(text(view, controls::Label_TargetCount), ": 11");
    // Sensor strength 123.45 is shown without decimals.
    EXPECT_EQ(text(view, controls::Label_SensorStrength), ": 123");
}

TEST(ParametersPanel, DefenceBox) {
    TPanelFacts f = cruiser();
    f.figures.shieldSustained = 30;
    f.figures.shieldPeak = 30;
    f.figures.armorSustained = 20;
    f.figures.armorPeak = 60;  // /0.5 = 120, beats the shield's 42.9
    // Armor's 20 sustained and 60 peak through 0.5 resists become 40 and 120, so the armor layer
    // and its icon are chosen.
    TPanelView view = BuildParametersPanel(f);
    EXPECT_EQ(view.find(controls::Image_Defence)->icon, 14);
    EXPECT_EQ(hint(view, controls::Image_Defence), "Armor defence efficiency (right-click to set damage type ratio)");
    EXPECT_EQ(view.defenceLayer, TDefenceLayer::Armor);
    EXPECT_EQ(text(view, controls::Label_SustainableTank), ": 40");
    EXPECT_EQ(text(view, controls::Label_ReinforcedTank), ": 120");

    // defenceMode 1 pins the shield layer: its peak 30 / 0.7 shows as 43, and the hint is
    // defenceEfficiencyTitle plus the right-click note.
    f.defenceMode = 1;
    view = BuildParametersPanel(f);
    EXPECT_EQ(view.find(controls::Image_Defence)->icon, 13);
    EXPECT_EQ(text(view, controls::Label_ReinforcedTank), ": 43");
    EXPECT_EQ(view.defenceLayer, TDefenceLayer::Shield);
    EXPECT_EQ(hint(view, controls::Image_Defence), defenceEfficiencyTitle(TDefenceLayer::Shield) +
                                               " (right-click to set damage type ratio)");
    EXPECT_EQ(defenceEfficiencyTitle(TDefenceLayer::Structure), "Structure defence efficiency");
}

TEST(ParametersPanel, MobilityAndOtherLines) {
    TPanelFacts f = cruiser();
    TPanelView view = BuildParametersPanel(f);
    // 9999.4 rounds to 9999 m/s, while 9999.6 rounds to 10000 and switches to km/s.
    EXPECT_EQ(text(view, controls::Label_Speed), ": 9999 m/s");
    // 1.425 x 0.5 x 1e7 / 1e6 = 7.125 -> 7.1
    EXPECT_EQ(text(view, controls::Label_AlignTime), ": 7.1 s");
    EXPECT_EQ(text(view, controls::Label_WarpSpeed), ": 3 au/s");
    EXPECT_EQ(hint(view, controls::Label_WarpSpeed), "Warp speed: 3 au/s\r\nMax warp distance: 100 au");
    EXPECT_EQ(text(view, controls::Label_Signature), "Signature: 135.5 m2");
    EXPECT_EQ(text(view, controls::Label_Cargohold), "Cargohold: 450 m3");

    f.ship.speed = 9999.6;
    // An align time of 99.4 s keeps its decimal, but 99.6 s is shown as a whole 100 s.
    f.ship.mass = 139508772;  // align 99.4 s
    view = BuildParametersPanel(f);
    EXPECT_EQ(text(view, controls::Label_Speed), ": 10 km/s");
    EXPECT_EQ(text(view, controls::Label_AlignTime), ": 99.4 s");
    f.ship.mass = 139789474;  // align 99.6 s
    EXPECT_EQ(text(BuildParametersPanel(f), controls::Label_AlignTime), ": 100 s");
}

TEST(ParametersPanel, CommanderLines) {
    TPanelFacts f = cruiser();
    f.fleet = {TCommanderLine::Kind::Setup, "Averylongshipnamethatgoesonandon", "Links", std::nullopt};
    f.wing = {TCommanderLine::Kind::Character, "", "", std::string("Ada")};
    const TPanelView view = BuildParametersPanel(f);
    // A setup line joins the ship name cut to 30 characters, the setup name and "[Without skills]"
    // with backslashes; a character line shows only the name, and an unset role shows its
    // right-click prompt.
    EXPECT_EQ(text(view, controls::Label_FleetCom), "FC - Averylongshipnamethatgoesonand\\Links\\[Without skills]");
    EXPECT_EQ(text(view, controls::Label_WingCom), "WC - Ada");
    EXPECT_EQ(text(view, controls::Label_SquadCom), "Squad Commander - right click to set");
}

// The pass writes only controls named in PanelControls.h (the window test
// checks that each of those is a widget), and writes each once.
TEST(ParametersPanel, WritesOnlyNamedControls) {
    // The pass runs both with and without a drone bay, so both drone cases are covered.
    TPanelFacts noDrones = cruiser();
    TPanelFacts drones = cruiser();
    drones.ship.droneBay = 25;
    drones.ship.droneBandwidth = 25;
    for (const TPanelFacts& f : {noDrones, drones}) {
        const TPanelView view = BuildParametersPanel(f);
        std::set<std::string> seen;
        for (const TPanelItem& item : view.items()) {
            const std::string name = item.name();
            EXPECT_NE(std::find(std::begin(kPanelControlNames), std::end(kPanelControlNames), name),
                      std::end(kPanelControlNames))
                << name;
            // Inserting a name already in the set fails, which catches a control written twice.
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
    // The name list holds no duplicates: as a set it keeps exactly kPanelControlCount entries.
    const std::set<std::string> unique(std::begin(kPanelControlNames), std::end(kPanelControlNames));
    EXPECT_EQ(unique.size(), kPanelControlCount);
}

TEST(ParametersPanel, ShipDescriptionHint) {
    // Each '|' becomes "\r\n", so "||" yields an empty line.
    EXPECT_EQ(shipDescriptionHint("Fast.|Fragile.||End"), "Fast.\r\nFragile.\r\n\r\nEnd");
}

TEST(ParametersPanelMenus, DamageProfilesAndLockSpeed) {
    TDamageProfileList profiles;
    profiles.AddDamageProfile("Empty", 0, 0, 0, 0);
    const TDamageProfile* kinetic = profiles.AddDamageProfile("Kinetic", 0, 0, 1, 0);
    // The all-zero profile cannot be chosen, so its entry is disabled; the current profile is
    // checked instead of the uniform entry, and defence mode 2 checks entry 2.
    const TDamageProfileMenu menu = damageProfileMenu(profiles, kinetic, 2);
    EXPECT_FALSE(menu.uniform.checked);
    ASSERT_EQ(menu.profiles.size(), 2u);
    EXPECT_FALSE(menu.profiles[0].enabled);
    EXPECT_TRUE(menu.profiles[1].checked);
    EXPECT_TRUE(menu.defence[2].checked);

    // With both numbers zero, the presets are disabled, the setup list is empty and the
    // sensor-resolution entry is checked.
    const TLockSpeedMenu none = lockSpeedMenu(0, 0, false, {{"Ship", "Setup", 100, false}});
    EXPECT_FALSE(none.presetsEnabled);
    EXPECT_TRUE(none.setups.empty());
    EXPECT_TRUE(none.sensorResolution.checked);

    // The 420 value checks the Battleship preset in place of sensor resolution; the Pod entry with
    // 0 is left out, and the kept caption joins the full ship and setup names with a space.
    const TLockSpeedMenu preset = lockSpeedMenu(250, 420, false,
                                                {{"Averylongshipnamethatgoesonandon", "Setup", 100, true},
                                                 {"Pod", "Setup", 0, false}});
    EXPECT_FALSE(preset.sensorResolution.checked);
    EXPECT_TRUE(preset.presets[8].checked);  // Battleship (420)
    ASSERT_EQ(preset.setups.size(), 1u);
    EXPECT_EQ(preset.setups[0].caption, "Averylongshipnamethatgoesonandon Setup");
    EXPECT_TRUE(preset.setups[0].checked);
}

}  // namespace
}  // namespace zentyr
