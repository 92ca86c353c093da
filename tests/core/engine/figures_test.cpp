#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace zentyr::test {
namespace {

TEST(OffenseFigures, TurretsLaunchersAndReloads) {
    struct Case { bool reloads; bool energy; float damageMod; float dps; float volley; };
    const Case cases[] = {
        {false, false, 3, 60, 300},   // 300 per 5 s
        {true, false, 3, 50, 300},    // n = 10: 3000 / 60
        {true, true, 3, 60, 300},     // energy turrets ignore reloads
        {false, false, 0, 20, 100},   // a launcher: the charge's damage as is
    };
    for (const auto& k : cases) {
        EngineWorld w;
        const TGroupKey groups = k.energy ? key(10, 90) : key(10);
        const TModule& gun = w.module({entry(w.kw.damageMod, k.damageMod), entry(w.kw.duration, 5),
                                       entry(w.kw.capacity, 1)}, groups);
        const TCharge& ammo = w.charge({{w.kw.emDamage, 60, 0}, {w.kw.kineticDamage, 40, 0}}, 0.1f);
        auto& c = w.build();
        c.dpsIncludeReloads = k.reloads;
        w.fit(0, gun, kStateActive, &ammo);
        Recalculate(c);
        const float dps = k.damageMod == 0 ? c.figures.missileDps : c.figures.turretDps;
        const float volley = k.damageMod == 0 ? c.figures.missileVolley : c.figures.turretVolley;
        EXPECT_FLOAT_EQ(dps, k.dps);
        EXPECT_FLOAT_EQ(volley, k.volley);
        EXPECT_FLOAT_EQ(c.figures.totalDps, k.dps);
    }
}

TEST(OffenseFigures, CapacitorMiningAndDrones) {
    EngineWorld w(10, 2, 2);
    w.shipAttr(w.kw.droneBay, 100);
    w.shipAttr(w.kw.droneBandwidth, 100);
    const TModule& injector = w.module({entry(w.kw.activation, -300), entry(w.kw.duration, 12),
                                        entry(w.kw.capacity, 64)});
    const TCharge& booster = w.charge({}, 12);
    const TModule& miner = w.module({entry(w.kw.oreYield, 100), entry(w.kw.duration, 60)});
    const TModule& hungry = w.module({entry(w.kw.activation, 10), entry(w.kw.duration, 4)});
    const TModule& noCharge = w.module({entry(w.kw.activation, -300), entry(w.kw.duration, 12),
                                        entry(w.kw.capacity, 64)});
    const TDrone& d = w.drone({entry(w.kw.thermalDamage, 20), entry(w.kw.damageMod, 2), entry(w.kw.duration, 4),
                               entry(w.kw.oreYield, 0)});
    auto& c = w.build();
    for (int i = 0; i < 10; ++i) w.fit(i, miner);
    w.fit(10, injector, kStateActive, &booster);
    w.fit(11, hungry);
    w.fit(12, noCharge);  // a capacity but no charge: gains nothing
    w.setup->addDrones(&d, nullptr, 5, true);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.figures.capGain, 1500.0f / 70.0f);
    EXPECT_FLOAT_EQ(c.figures.capUse, 2.5f);
    EXPECT_FLOAT_EQ(c.figures.miningModules, 1000);
    EXPECT_FLOAT_EQ(c.figures.miningTotal, 1000);
    EXPECT_FLOAT_EQ(c.figures.droneDps, 5 * 20 * 2 / 4.0f);
    EXPECT_FLOAT_EQ(c.figures.totalDps, 50);
}

TEST(ProjectedFigures, JammersTransfersAndRepairs) {
    EngineWorld w;
    w.shipAttr(w.kw.ladarStrength, 12);
    w.shipAttr(w.kw.gravimetricStrength, 12);  // ties keep the first: ladar comes later
    const TModule& jammer = w.module({entry(w.kw.gravimetricJamStrength, 3), entry(w.kw.duration, 20)});
    const TModule& transfer = w.module({entry(w.kw.targetCapBonus, 100), entry(w.kw.duration, 0),
                                        entry(w.kw.armorBonus, 0)});
    const TModule& remote = w.module({entry(w.kw.armorBonus, 200), entry(w.kw.duration, 10),
                                      entry(w.kw.targetCapBonus, -50)});
    auto& c = w.build();
    c.addProjectedModule(&jammer);
    c.addProjectedModule(&jammer);
    c.addProjectedModule(&transfer);  // no duration: gives nothing
    c.addProjectedModule(&remote);
    Recalculate(c);
    EXPECT_EQ(c.figures.sensorType, 1);
    EXPECT_FLOAT_EQ(c.figures.jamChance, 0.4375f);
    EXPECT_FLOAT_EQ(c.figures.capGain, 0);
    EXPECT_FLOAT_EQ(c.figures.capUse, 5);
    EXPECT_FLOAT_EQ(c.figures.armorPeak, 20);
    EXPECT_FLOAT_EQ(c.figures.armorSustained, 20);
    // A jammer stronger than the sensors always jams; switched off it does nothing.
    const TModule& strong = w.module({entry(w.kw.gravimetricJamStrength, 30)});
    c.addProjectedModule(&strong);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.figures.jamChance, 1);
    c.setProjectedOn(4, false);
    c.setProjectedOn(0, false);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.figures.jamChance, 0.25f);
}

TEST(RepairFigures, CapacitorLimitsTheOwnRepairers) {
    struct Case { float capacitor; float armorSustained; float shieldSustained; };
    // avail = 2.5 * capacitor / 100 + 0 - 20 + 20; the repairer costs 200 per 10 s.
    const Case cases[] = {{1200, 30, 5}, {400, 15, 5}, {0, 0, 5}};
    for (const auto& k : cases) {
        EngineWorld w;
        w.shipAttr(w.kw.capacitor, k.capacitor);
        w.shipAttr(w.kw.capRecharge, 100);
        w.shipAttr(w.kw.shield, 200);
        w.shipAttr(w.kw.shieldRecharge, 100);
        const TModule& rep = w.module({entry(w.kw.armorRepair, 300), entry(w.kw.activation, 200),
                                       entry(w.kw.duration, 10)});
        auto& c = w.build();
        w.fit(0, rep);
        Recalculate(c);
        EXPECT_FLOAT_EQ(c.figures.armorPeak, 30);
        EXPECT_FLOAT_EQ(c.figures.armorSustained, k.armorSustained);
        EXPECT_FLOAT_EQ(c.figures.shieldSustained, k.shieldSustained);  // passive 2.5 * 200 / 100
        EXPECT_FLOAT_EQ(c.figures.shieldPeak, 5);
    }
}

TEST(HeatSimulation, NeighboursAndBurnOut) {
    // Three high slots, the middle one overloaded: 10 damage per cycle to itself
    // (30 x Q^2 x F with Q = 1, F = 1/3), 5 to each neighbour (attenuation 0.5).
    EngineWorld w(0, 0, 3);
    w.shipAttr(w.kw.heatAttenuationHi, 0.5f);
    w.shipAttr(w.kw.heatGenerationMultiplier, 1);
    const TModule& gun = w.module({entry(w.kw.heatEmission, 1000), entry(w.kw.heatDamage, 30),
                                   entry(w.kw.duration, 1)}, key(10), kCanActivate | kCanOverload, kSlotHigh);
    auto& c = w.build();
    w.fit(1, gun, kStateOverloaded);
    Recalculate(c);
    // Cycles start at 0.1, 1.1, 2.1 and 3.1 s; the fourth reaches 40.
    EXPECT_FLOAT_EQ(c.heat[1], -3.1f);
    EXPECT_FLOAT_EQ(c.heat[0], 20);
    EXPECT_FLOAT_EQ(c.heat[2], 20);

    // A module that never burns keeps a positive figure; neighbours get half,
    // two slots away a quarter.
    EngineWorld v(0, 0, 5);
    v.shipAttr(v.kw.heatAttenuationHi, 0.5f);
    v.shipAttr(v.kw.heatGenerationMultiplier, 0.01f);
    const TModule& cool = v.module({entry(v.kw.heatEmission, 1), entry(v.kw.heatDamage, 0.0001f),
                                    entry(v.kw.duration, 10)}, key(10), kCanActivate | kCanOverload, kSlotHigh);
    auto& d = v.build();
    v.fit(2, cool, kStateOverloaded);
    Recalculate(d);
    EXPECT_GT(d.heat[2], 0);
    EXPECT_LT(d.heat[2], 40);
    EXPECT_FLOAT_EQ(d.heat[1], d.heat[2] / 2);
    EXPECT_FLOAT_EQ(d.heat[3], d.heat[2] / 2);
    EXPECT_FLOAT_EQ(d.heat[0], d.heat[2] / 4);

    // Nothing overloaded: all zero.
    v.setup->slots[2].moduleState = kStateActive;
    Recalculate(d);
    for (float h : d.heat) EXPECT_EQ(h, 0.0f);
}

}  // namespace
}  // namespace zentyr::test
