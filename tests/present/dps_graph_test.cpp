#include <gtest/gtest.h>

#include <cmath>

#include "present/DpsGraph.h"

namespace zentyr {
namespace {

// A turret of W = 2 * 50 / 5 = 20 DPS.
TGraphModule turret(float optimal, float falloff) {
    TGraphModule m;
    m.activatable = true;
    m.optimal = optimal;
    m.falloff = falloff;
    m.tracking = 0.1f;
    m.signature = 40;
    m.damageMod = 2;
    m.duration = 5;
    m.capacity = 1;
    m.charged = m.chargeHasEntries = true;
    m.chargeVolume = 0.1f;
    m.chargeDamage = 50;
    return m;
}

// A launcher of W = 100 / 10 = 10 DPS flying 1000 m/s for 10 s.
TGraphModule launcher() {
    TGraphModule m;
    m.activatable = true;
    m.duration = 10;
    m.charged = m.chargeHasEntries = true;
    m.chargeVolume = 1;
    m.chargeDamage = 100;
    m.explosionRadius = 100;
    m.explosionVelocity = 100;
    m.damageReductionFactor = 3;
    m.velocity = 1000;
    m.flightTime = 10;
    return m;
}

TGraphModule web(float optimal) {
    TGraphModule m;
    m.activatable = true;
    m.optimal = optimal;
    m.targetSpeed = {0.5f};
    return m;
}

TGraphShip ship(float speed, float signature, std::vector<TGraphModule> modules = {}) {
    TGraphShip s;
    s.speed = speed;
    s.signature = signature;
    s.modules = std::move(modules);
    return s;
}

TCurve curve(const TGraphShip& attacker, const TGraphShip& target, double distance, int points, double ft = 0,
             double selected = 0) {
    return ComputeCurve({&attacker, &target, distance, points, 0, ft, selected});
}

TEST(DpsGraphReach, TurretsMissilesAndDronesAndTheCapOfD) {
    EXPECT_FLOAT_EQ(AttackerReach(ship(0, 0, {turret(10000, 4000)})), 20000);
    EXPECT_FLOAT_EQ(AttackerReach(ship(0, 0, {launcher()})), 10500);
    TGraphShip drones = ship(0, 0);
    drones.droneRange = 30000;
    EXPECT_FLOAT_EQ(AttackerReach(drones), 0);  // drones that deal nothing reach nowhere
    drones.droneDps = 40;
    EXPECT_FLOAT_EQ(AttackerReach(drones), 31500);

    EXPECT_EQ(GraphDistance({}), 0);  // no attackers
    const std::vector<float> reaches = {12000, 300000};
    EXPECT_EQ(GraphDistance(reaches), 260000);
}

TEST(DpsGraphCurve, TurretDealsFullDamageInOptimalWithoutTransversalAndHalfAtOneFalloff) {
    const TGraphShip attacker = ship(0, 0, {turret(10000, 5000)});
    const TGraphShip target = ship(0, 100);
    const TCurve c = curve(attacker, target, 20000, 5);  // 0.001, 5 km, 10 km, 15 km, 20 km
    EXPECT_FLOAT_EQ(c.values[0], 20);
    EXPECT_FLOAT_EQ(c.values[1], 20);
    EXPECT_FLOAT_EQ(c.values[2], 20);
    EXPECT_FLOAT_EQ(c.values[3], 10);
    EXPECT_FLOAT_EQ(c.values[4], 20 * 0.0625f);
    EXPECT_FLOAT_EQ(c.highest, 20);

    // A moving target lowers the damage the closer it is.
    const TCurve moving = curve(attacker, ship(300, 100), 20000, 5, 1.0);
    EXPECT_LT(moving.values[1], moving.values[2]);
    EXPECT_LT(moving.values[2], 20);
}

TEST(DpsGraphCurve, MissileDealsFullDamageUpToItsFlightRangeAndNothingBeyond) {
    const TGraphShip attacker = ship(0, 0, {launcher()});
    const TCurve c = curve(attacker, ship(50, 200), 10500, 22);  // a point every 500 m
    for (int k = 0; k <= 20; ++k) EXPECT_FLOAT_EQ(c.values[static_cast<std::size_t>(k)], 10) << k;
    EXPECT_EQ(c.values[21], 0);
    // A small fast target takes less.
    const TCurve small = curve(attacker, ship(400, 50), 10500, 22);
    EXPECT_LT(small.values[0], 5);
}

TEST(DpsGraphCurve, WebOnTheAttackerSlowsTheTargetOnlyInsideItsOptimalAndNotAgainAtTheLastPoint) {
    const TGraphShip attacker = ship(0, 0, {turret(20000, 0), web(10000)});
    const TGraphShip target = ship(400, 100);
    // Points at 0.001, 5, 10, 15, 20 km; the transversal is that of the selected point.
    EXPECT_FLOAT_EQ(curve(attacker, target, 20000, 5, 1.0, 5000).transversal, -200);
    EXPECT_FLOAT_EQ(curve(attacker, target, 20000, 5, 1.0, 10000).transversal, -400);
    EXPECT_FLOAT_EQ(curve(attacker, target, 20000, 5, 1.0, 15000).transversal, -400);

    // A web of 15 km optimal: the last point lies beyond it but keeps the factor.
    const TGraphShip longWeb = ship(0, 0, {turret(20000, 0), web(15000)});
    EXPECT_FLOAT_EQ(curve(longWeb, target, 20000, 3, 1.0, 10000).transversal, -200);
    EXPECT_FLOAT_EQ(curve(longWeb, target, 20000, 3, 1.0, 20000).transversal, -200);

    // A web that cannot be activated does nothing.
    TGraphModule passive = web(10000);
    passive.activatable = false;
    EXPECT_FLOAT_EQ(curve(ship(0, 0, {turret(20000, 0), passive}), target, 20000, 5, 1.0, 5000).transversal, -400);
}

TEST(DpsGraphCurve, ModuleDpsFollowsTheReloadRuleWithTheEnergyException) {
    TGraphModule m = turret(1000, 0);
    m.damageMod = 3;
    m.chargeDamage = 100;
    EXPECT_DOUBLE_EQ(static_cast<double>(GraphModuleDps(m, false)), 60);
    m.chargeVolume = 0.25f;
    EXPECT_DOUBLE_EQ(static_cast<double>(GraphModuleDps(m, true)), 40);  // n = 4: 1200 / 30
    m.energy = true;
    EXPECT_DOUBLE_EQ(static_cast<double>(GraphModuleDps(m, true)), 60);
    m.damageMod = 0;  // counts as 1
    EXPECT_DOUBLE_EQ(static_cast<double>(GraphModuleDps(m, false)), 20);
    m.charged = false;
    EXPECT_EQ(GraphModuleDps(m, false), 0);
}

TEST(DpsGraphCurve, DronesVisitPointsUpToTheDroneRange) {
    TGraphShip attacker = ship(0, 0);
    attacker.droneRange = 5000;
    TGraphDrone fast;
    fast.count = 2;
    fast.factor = 0.5f;
    fast.damage = 10;  // W = 10
    fast.speed = 500;
    fast.mwdSpeed = 1000;
    attacker.drones = {fast};
    const TCurve c = curve(attacker, ship(300, 100), 10000, 11);
    for (int k = 0; k <= 5; ++k) EXPECT_FLOAT_EQ(c.values[static_cast<std::size_t>(k)], 10) << k;
    for (int k = 6; k <= 10; ++k) EXPECT_EQ(c.values[static_cast<std::size_t>(k)], 0) << k;
    // A target faster than the drones escapes them.
    EXPECT_EQ(curve(attacker, ship(1200, 100), 10000, 11).highest, 0);

    // A stationary drone tracks like a turret: full damage in optimal on a still target.
    TGraphDrone sentry = fast;
    sentry.speed = sentry.mwdSpeed = 0;
    sentry.optimal = 8000;
    sentry.tracking = 0.1f;
    sentry.signature = 40;
    attacker.drones = {sentry};
    EXPECT_FLOAT_EQ(curve(attacker, ship(1200, 100), 10000, 11).values[3], 10);
}

TEST(DpsGraphCurve, NoDistanceOrUnusableNumbersGiveZerosNeverNaN) {
    const TGraphShip attacker = ship(100, 0, {turret(10000, 0), launcher()});
    const TCurve none = curve(attacker, ship(100, 0), 0, 50);
    EXPECT_EQ(none.highest, 0);
    const TCurve still = curve(attacker, ship(100, 0), 20000, 50, 1.0);  // target without signature
    for (float v : still.values) EXPECT_FALSE(std::isnan(v));
}

TEST(DpsGraphPairs, RolesColoursAndTheServicesOfSetupWindows) {
    int a = 0, b = 0, c = 0;  // three setup windows
    TDpsGraph g;
    g.setPoints(100);
    g.addItem(&a, "Kestrin - Brawler", kRoleAttacker, ship(0, 0, {turret(10000, 5000)}));
    g.addItem(&b, "Osprey - Tank", kRoleTarget, ship(0, 100));
    g.addItem(&c, "Osprey - Shield", kRoleTarget, ship(0, 100));
    ASSERT_EQ(g.pairs().size(), 2u);
    EXPECT_EQ(g.pairs()[0]->colour, 0);
    EXPECT_EQ(g.pairs()[1]->colour, 1);
    EXPECT_EQ(g.distance(), 22500);
    EXPECT_FLOAT_EQ(g.highest(), 20);

    // The same window may be attacker and target in two rows, not twice either.
    g.addItem(&b, "Osprey - Tank", kRoleInactive, ship(0, 100));
    EXPECT_TRUE(g.roleAllowed(3, kRoleAttacker));
    EXPECT_FALSE(g.roleAllowed(3, kRoleTarget));
    g.setRole(3, kRoleAttacker);  // pairs with both target rows, its own window's too
    ASSERT_EQ(g.pairs().size(), 4u);
    EXPECT_EQ(g.pairs()[2]->colour, 2);
    EXPECT_EQ(g.pairs()[3]->colour, 3);

    g.setRole(1, kRoleInactive);  // the pairs against b's target row go
    EXPECT_EQ(g.pairs().size(), 2u);
    EXPECT_EQ(g.colourCounts(), (std::array<int, 6>{0, 1, 0, 1, 0, 0}));
    g.setRole(1, kRoleTarget);  // the missing combinations come back, the least used colours first
    ASSERT_EQ(g.pairs().size(), 4u);
    EXPECT_EQ(g.pairs()[2]->colour, 0);
    EXPECT_EQ(g.pairs()[3]->colour, 2);

    EXPECT_TRUE(g.IsShown(&b));
    g.selectPair(g.pairs()[0].get());
    g.MarkChanged(&a);
    EXPECT_TRUE(g.RefreshChanged([](const void*) { return ship(0, 0, {turret(40000, 0)}); }));
    EXPECT_EQ(g.distance(), 40000);
    EXPECT_FALSE(g.RefreshChanged([](const void*) { return TGraphShip{}; }));  // nothing marked

    g.RenameContext(&c, "Osprey - Armor");
    EXPECT_EQ(g.items()[2]->caption, "Osprey - Armor");
    EXPECT_TRUE(g.RemoveContext(&a));
    EXPECT_EQ(g.items().size(), 3u);
    EXPECT_EQ(g.selectedPair(), nullptr);
    ASSERT_EQ(g.pairs().size(), 2u);  // b attacks c and its own target row
    EXPECT_EQ(g.pairs()[0]->attacker->key, &b);
    EXPECT_FALSE(g.RemoveContext(&a));
    g.removeItem(2);
    EXPECT_TRUE(g.pairs().empty());
    EXPECT_EQ(g.colourCounts(), (std::array<int, 6>{}));
}

TEST(DpsGraphPairs, ColourChoiceTakesTheLeastUsedLowestIndex) {
    EXPECT_EQ(ChooseGraphColour({0, 0, 0, 0, 0, 0}), 0);
    EXPECT_EQ(ChooseGraphColour({1, 1, 0, 1, 0, 1}), 2);
    EXPECT_EQ(ChooseGraphColour({2, 1, 1, 1, 1, 1}), 1);
    EXPECT_EQ(ChooseGraphColour({1, 1, 1, 1, 1, 1}), 0);
}

TEST(DpsGraphAxes, YStepLeavesRoomForLabelsAndTheTopFits) {
    struct Case {
        double highest;
        int height, text;
        int step;
    };
    for (const Case& c : std::vector<Case>{{10, 300, 13, 1},      // 10 lines of 14 px fit in 286
                                           {100, 300, 13, 10},    // 105 / 5 = 21 lines need 294 px: too many
                                           {100, 314, 13, 5},     // ... which fit in 300
                                           {900, 214, 13, 100},   // 9 lines
                                           {50000, 214, 13, 5000}}) {
        const TGraphYAxis y = GraphYAxis(c.highest, c.height, c.text);
        EXPECT_EQ(y.step, c.step) << c.highest << " in " << c.height;
        EXPECT_GE(y.y(c.highest * 1.05), -0.5) << "the top is inside the box";
        EXPECT_EQ(y.y(0), y.usable);
    }
    EXPECT_EQ(GraphYAxis(0, 300, 13).step, 0);  // nothing but the frame
}

TEST(DpsGraphAxes, XStepIsTheFirstWhoseLabelsFitTheSpacing) {
    const auto sixPerChar = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
    // 50 lines 24 px apart: "9.8" is 18 px + 3, and "10", kept inside the
    // box, still starts 3 px after it.
    EXPECT_EQ(GraphXAxis(10000, 1200, sixPerChar).step, 200);
    // 22 px apart the middle labels fit, but "10" pushed inside the box would
    // touch "9.8".
    EXPECT_EQ(GraphXAxis(10000, 1100, sixPerChar).step, 500);
    EXPECT_EQ(GraphXAxis(10000, 600, sixPerChar).step, 500);   // 12 px apart is too narrow
    const TGraphXAxis wide = GraphXAxis(260000, 400, sixPerChar);
    EXPECT_EQ(wide.step, 25000);
    ASSERT_EQ(wide.lines.size(), 11u);
    EXPECT_EQ(wide.lines[1], (std::pair<int, std::string>{38, "25"}));
    EXPECT_TRUE(GraphXAxis(0, 400, sixPerChar).lines.empty());
    // Lines closer than the whole-box average (a distance that is no whole
    // number of steps), and the last label pushed inside the box: no two
    // labels touch in any width.
    for (int width = 120; width <= 900; width += 7) {
        SCOPED_TRACE(width);
        const TGraphXAxis x = GraphXAxis(23700, width, sixPerChar);
        ASSERT_EQ(x.labelLeft.size(), x.lines.size());
        int end = -100;
        for (std::size_t i = 0; i < x.lines.size(); ++i) {
            if (x.lines[i].second.empty()) continue;
            EXPECT_GE(x.labelLeft[i], end + 3) << x.lines[i].second;
            end = x.labelLeft[i] + sixPerChar(x.lines[i].second);
            EXPECT_LE(end, width);
        }
    }
}

TEST(DpsGraphTexts, MarkersLabelsAndSelection) {
    EXPECT_EQ(GraphDistanceText(9999), "9999m");
    EXPECT_EQ(GraphDistanceText(12500), "12.5km");
    EXPECT_EQ(GraphDpsText(81.2), "81 DPS");
    EXPECT_EQ(GraphTrackText(true, -5), "Attacker: -50% of velocity");
    EXPECT_EQ(GraphTrackText(false, 10), "Target: 100% of velocity");
    EXPECT_EQ(GraphTransversalText(0), "Transversal: 0 m/s");
    EXPECT_EQ(GraphSelectionCaption(nullptr), "No graph selected");

    int a = 0, b = 0;
    TDpsGraph g;
    g.setPoints(200);
    g.addItem(&a, "Kestrin - Brawler", kRoleAttacker, ship(300, 0, {turret(10000, 5000)}));
    g.addItem(&b, "Osprey - Tank", kRoleTarget, ship(200, 100));
    const TGraphPair* pair = g.pairs()[0].get();
    EXPECT_EQ(GraphSelectionCaption(pair), "Kestrin - Brawler vs Osprey - Tank");
    EXPECT_DOUBLE_EQ(GraphLabelTransversal(pair, 5, 10), 50);

    // Clicking on the curve selects it; a click far from it does not.
    const TGraphYAxis y = GraphYAxis(g.highest(), 300, 13);
    EXPECT_EQ(GraphHitTest(g, y, 10, static_cast<int>(y.y(pair->curve.values[10]))), pair);
    EXPECT_EQ(GraphHitTest(g, y, 10, static_cast<int>(y.y(pair->curve.values[10])) + 20), nullptr);

    // The pop-up menu.
    EXPECT_TRUE(GraphListMenu(g, -1, 0).noSetups);
    const TGraphMenu row = GraphListMenu(g, 1, 2);
    EXPECT_TRUE(row.roleEntries);
    EXPECT_EQ(row.checkedRole, kRoleTarget);
    EXPECT_TRUE(row.attackerEnabled && row.targetEnabled && row.deleteEnabled);
}

}  // namespace
}  // namespace zentyr
