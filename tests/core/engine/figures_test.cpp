/*
 * Checks Recalculate against hand-worked numbers. The figures covered are weapon damage, capacitor
 * gain and use, mining, drone damage, projected jammers and transfers, and armor and shield repair
 * limited by the capacitor. The overload heat result is compared with a 0.1 s step reference
 * simulation. Each case builds an EngineWorld, fits modules by slot index, recalculates and reads
 * c.figures or c.heat. The heat tests also trace a run and check it ends where Recalculate does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.h"

namespace zentyr::test {
namespace {

using enum ModifierKind;
using enum ModifierCondition;

// Ammo deals 60 + 40 = 100. With damage modifier 3 a volley is 300, and one every 5 s gives 60.
// With reloads, capacity 1 / volume 0.1 = 10 shots give 3000 over 60 s: ten 5 s cycles plus 10 s.
// A damage modifier of 0 marks a launcher, 100 per 5 s = 20.
TEST(OffenseFigures, TurretsLaunchersAndReloads) {
    struct Case { bool reloads; bool energy; float damageMod; float dps; float volley; };
    const Case cases[] = {
        {false, false, 3, 60, 300},   // 300 per 5 s
        {true, false, 3, 50, 300},    // n = 10: 3000 / 60
        {true, true, 3, 60, 300},     // energy turrets ignore reloads
        {false, false, 0, 20, 100},   // a launcher: the charge's damage as is
    };
    for (const auto& k : cases) {
        // The row number is the offset of k within cases.
        SCOPED_TRACE(testing::Message() << "row " << (&k - cases));
        EngineWorld w;
        // Adding kw.energyGroup (90) in second place makes the turret an energy turret, which
        // ignores the reload setting.
        const TGroupKey groups = k.energy ? key(10, 90) : key(10);
        const TModule& gun = w.module({entry(w.kw.damageMod, k.damageMod), entry(w.kw.duration, 5),
                                       entry(w.kw.capacity, 1)}, groups);
        const TCharge& ammo = w.charge({{w.kw.emDamage, 60, Plain}, {w.kw.kineticDamage, 40, Plain}}, 0.1f);
        auto& c = w.build();
        c.dpsIncludeReloads = k.reloads;
        w.fit(0, gun, ModuleState::Active, &ammo);
        Recalculate(c);
        // A module with damage modifier 0 is counted under the missile figures, any other under
        // the turret figures.
        const float dps = k.damageMod == 0 ? c.figures.missileDps : c.figures.turretDps;
        const float volley = k.damageMod == 0 ? c.figures.missileVolley : c.figures.turretVolley;
        EXPECT_FLOAT_EQ(dps, k.dps);
        EXPECT_FLOAT_EQ(volley, k.volley);
        // With one weapon fitted, the total equals that weapon's figure.
        EXPECT_FLOAT_EQ(c.figures.totalDps, k.dps);
    }
}

TEST(OffenseFigures, CapacitorMiningAndDrones) {
    // Ten low slots take the ten miners at 0 to 9. Slots 10 to 12 hold the other modules.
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
    w.fit(10, injector, ModuleState::Active, &booster);
    w.fit(11, hungry);
    w.fit(12, noCharge);  // a capacity but no charge: gains nothing
    w.setup->addDrones(&d, nullptr, 5, true);
    Recalculate(c);
    // 1500 / 70 fits 5 whole charges (64 / 12 = 5.33) of 300 each, over five 12 s cycles plus 10
    // s.
    EXPECT_FLOAT_EQ(c.figures.capGain, 1500.0f / 70.0f);
    // Only the hungry module draws: 10 per 4 s = 2.5. The capacitor-gaining modules are not
    // counted as use.
    EXPECT_FLOAT_EQ(c.figures.capUse, 2.5f);
    // Ten miners at 100 each give 1000. The drones' ore yield is 0, so the total is the same.
    EXPECT_FLOAT_EQ(c.figures.miningModules, 1000);
    EXPECT_FLOAT_EQ(c.figures.miningTotal, 1000);
    // Five drones, each doing 20 x 2 per 4 s, make 50. That is also the total, since nothing else
    // fires.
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
    // Each jammer has strength 3 against sensor strength 12, a 0.25 chance. Two give 1 - 0.75 x
    // 0.75 = 0.4375.
    EXPECT_FLOAT_EQ(c.figures.jamChance, 0.4375f);
    EXPECT_FLOAT_EQ(c.figures.capGain, 0);
    // The remote repairer's -50 per 10 s counts as 5 of use, and its 200 armor per 10 s gives 20
    // peak and sustained.
    EXPECT_FLOAT_EQ(c.figures.capUse, 5);
    EXPECT_FLOAT_EQ(c.figures.armorPeak, 20);
    EXPECT_FLOAT_EQ(c.figures.armorSustained, 20);
    // A jammer stronger than the sensors always jams; switched off it does nothing.
    const TModule& strong = w.module({entry(w.kw.gravimetricJamStrength, 30)});
    c.addProjectedModule(&strong);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.figures.jamChance, 1);
    // Projected modules are numbered in the order added, so 4 is the strong jammer and 0 the first
    // weak one. One weak jammer remains: 0.25.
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
        SCOPED_TRACE(testing::Message() << "capacitor " << k.capacitor);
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
        // Shield regeneration does not depend on the capacitor here. It stays at 2.5 x 200 / 100 =
        // 5 in every row.
        EXPECT_FLOAT_EQ(c.figures.shieldSustained, k.shieldSustained);  // passive 2.5 * 200 / 100
        EXPECT_FLOAT_EQ(c.figures.shieldPeak, 5);
    }
}

// The heat simulation stepped 0.1 s at a time exactly as described, to check
// the engine's event-driven version against it bit for bit.
std::array<float, kSlotCount> steppedHeat(const TCalcContext& c) {
    using LD = long double;
    const auto& kw = c.data().keywords();
    const TSetup& s = *c.setup;
    std::array<float, kSlotCount> heat{};
    // N is the rounded total of low, medium and high slots. F below divides by it, so a ship with
    // none returns all zeros first.
    const int N = roundValue(float(LD(c.shipAttribute(kw.lowSlots)) + c.shipAttribute(kw.medSlots) +
                                   c.shipAttribute(kw.hiSlots)));
    if (N == 0) return heat;
    float E[3] = {0, 0, 0}, B[3] = {0, 0, 0}, Q[3] = {0, 0, 0};
    int s0[3] = {0, 0, 0};
    const float a[3] = {c.shipAttribute(kw.heatAttenuationLow), c.shipAttribute(kw.heatAttenuationMed),
                        c.shipAttribute(kw.heatAttenuationHi)};
    const LD g = c.shipAttribute(kw.heatGenerationMultiplier);
    float em[kSlotCount]{}, dmg[kSlotCount]{}, cyc[kSlotCount]{};
    long counter[kSlotCount]{};
    float F = 0;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& sl = s.slots[i];
        // Only low, medium and high slots take part in heat. Their racks are indexed by
        // ModuleSlotIndex.
        const bool rack = sl.slotKind >= SlotKind::Low && sl.slotKind <= SlotKind::High;
        if (sl.moduleState == ModuleState::Overloaded && sl.module) {
            em[i] = c.moduleCopies[i].attribute(kw.heatEmission);
            dmg[i] = c.moduleCopies[i].attribute(kw.heatDamage);
            cyc[i] = c.moduleCopies[i].attribute(kw.duration);
            if (rack) E[ModuleSlotIndex(sl.slotKind)] = float(LD(E[ModuleSlotIndex(sl.slotKind)]) + em[i]);
        }
        // F counts fitted rack modules that are not offline. After the loop it becomes that count
        // divided by N.
        if (sl.module && sl.moduleState != ModuleState::Offline && rack) F = float(LD(F) + 1);
    }
    F = float(LD(F) / N);
    for (int t = 0; t < 36000; ++t) {
        // Q is the rack's heat level: the level held at the last burn-out, B, plus 1 - exp(-g x
        // 0.1 x E x steps since then), where E is the rack's remaining emission.
        for (int r = 0; r < 3; ++r) Q[r] = float(LD(B[r]) + 1 - std::exp(-g * 0.1L * E[r] * LD(t - s0[r])));
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const TSlot& sl = s.slots[i];
            if (!sl.module || sl.moduleState != ModuleState::Overloaded || sl.slotKind < SlotKind::Low || sl.slotKind > SlotKind::High) continue;
            // A module starts a cycle while its started count is below elapsed seconds / cycle
            // time. With a 1 s cycle, step 0 gives 0 < 0 and step 1 gives 0 < 0.1, so cycles start
            // at 0.1, 1.1 and so on. Burnt slots, marked by negative heat, stop.
            if (!(cyc[i] > 0) || !(LD(counter[i]) < LD(t) * 0.1L / cyc[i]) || heat[i] < 0) continue;
            const int r = static_cast<int>(ModuleSlotIndex(sl.slotKind));
            ++counter[i];
            for (std::size_t j = 0; j < kSlotCount; ++j) {
                if (s.slots[j].slotKind != sl.slotKind || heat[j] < 0) continue;
                const LD d = i > j ? i - j : j - i;
                // Each cycle adds Q squared x heat damage x attenuation raised to the slot
                // distance x F to every unburnt slot in the same rack.
                heat[j] = float(LD(heat[j]) + LD(Q[r]) * Q[r] * dmg[i] * std::pow(LD(a[r]), d) * F);
            }
            for (std::size_t j = 0; j < kSlotCount; ++j) {
                // A slot burns out once its heat reaches 40. Its heat is replaced by minus the
                // burn time in seconds. A burnt module lowers F if it was online, and if it was
                // overloaded its emission leaves the rack. The rack's Q is then held in B and its
                // exponential restarts from this step.
                if (s.slots[j].slotKind != sl.slotKind || !(heat[j] >= 40.0f)) continue;
                heat[j] = float(-(LD(t) * 0.1L));
                if (s.slots[j].module && s.slots[j].moduleState != ModuleState::Offline) F = float(LD(F) - 1.0L / N);
                if (s.slots[j].module && s.slots[j].moduleState == ModuleState::Overloaded) {
                    E[r] = float(LD(E[r]) - em[j]);
                    B[r] = Q[r];
                    s0[r] = t;
                }
            }
        }
        // The loop ends when no rack has emission left, or after 36000 steps (3600 s).
        if (E[0] == 0 && E[1] == 0 && E[2] == 0) break;
    }
    return heat;
}

TEST(HeatSimulation, MatchesTheStepByStepSimulation) {
    // Layout: low slots 0 to 3, medium 4 to 7, high 8 to 13. The module at 12 is only active: it
    // adds to F but emits no heat. The one at 2 is offline and counts for nothing.
    EngineWorld w(4, 4, 6);
    w.shipAttr(w.kw.heatAttenuationLow, 0.3f);
    w.shipAttr(w.kw.heatAttenuationMed, 0.45f);
    w.shipAttr(w.kw.heatAttenuationHi, 0.6f);
    w.shipAttr(w.kw.heatGenerationMultiplier, 0.013f);
    auto heater = [&](float emission, float damage, float cycle, SlotKind kind) -> const TModule& {
        return w.module({entry(w.kw.heatEmission, emission), entry(w.kw.heatDamage, damage),
                         entry(w.kw.duration, cycle)}, key(10), kCanActivate | kCanOverload, kind);
    };
    const TModule& hot = heater(0.7f, 4.3f, 3.7f, SlotKind::High);
    const TModule& mild = heater(0.2f, 0.9f, 5.0f, SlotKind::High);
    const TModule& low = heater(0.35f, 1.7f, 11.3f, SlotKind::Low);
    const TModule& med = heater(0.5f, 0.0004f, 2.9f, SlotKind::Medium);
    auto& c = w.build();
    w.fit(8, hot, ModuleState::Overloaded);
    w.fit(9, mild, ModuleState::Overloaded);
    w.fit(11, hot, ModuleState::Overloaded);
    w.fit(12, hot, ModuleState::Active);
    w.fit(0, low, ModuleState::Overloaded);
    w.fit(2, low, ModuleState::Offline);
    w.fit(5, med, ModuleState::Overloaded);
    Recalculate(c);
    const auto expected = steppedHeat(c);
    int burnt = 0;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        EXPECT_EQ(c.heat[i], expected[i]) << "slot " << i;
        if (expected[i] < 0) ++burnt;
    }
    EXPECT_GT(burnt, 2);
    // The medium module's tiny heat damage keeps its slot below 40, so its figure stays positive.
    EXPECT_GT(c.heat[5], 0);

    // The traced run is the same run: its last step holds the same figures,
    // each burn-out is kept with its time, and the context is left as it was.
    const auto before = c.heat;
    const THeatTrace trace = TraceHeat(c);
    // Tracing must not change the context's heat figures.
    EXPECT_EQ(c.heat, before);
    ASSERT_TRUE(trace.simulated);
    ASSERT_GE(trace.steps.size(), 2u);
    EXPECT_EQ(trace.steps.front().step, 0);
    EXPECT_EQ(trace.steps.back().step, trace.lastStep);
    EXPECT_EQ(trace.steps.back().heat, c.heat);
    EXPECT_EQ(static_cast<int>(trace.burnOuts.size()), burnt);
    for (const auto& b : trace.burnOuts) {
        // Each burn-out time is the negative heat left in its slot, and the heat that burnt it is
        // at least 40.
        EXPECT_EQ(b.time, -c.heat[static_cast<std::size_t>(b.slot)]);
        EXPECT_GE(b.damage, 40.0f);
    }
    for (std::size_t k = 1; k < trace.steps.size(); ++k) EXPECT_LT(trace.steps[k - 1].step, trace.steps[k].step);
}

TEST(HeatSimulation, NeighboursAndBurnOut) {
    // Three high slots, the middle one overloaded: 10 damage per cycle to itself
    // (30 x Q^2 x F with Q = 1, F = 1/3), 5 to each neighbour (attenuation 0.5).
    EngineWorld w(0, 0, 3);
    w.shipAttr(w.kw.heatAttenuationHi, 0.5f);
    w.shipAttr(w.kw.heatGenerationMultiplier, 1);
    const TModule& gun = w.module({entry(w.kw.heatEmission, 1000), entry(w.kw.heatDamage, 30),
                                   entry(w.kw.duration, 1)}, key(10), kCanActivate | kCanOverload, SlotKind::High);
    auto& c = w.build();
    w.fit(1, gun, ModuleState::Overloaded);
    Recalculate(c);
    // Cycles start at 0.1, 1.1, 2.1 and 3.1 s; the fourth reaches 40.
    EXPECT_FLOAT_EQ(c.heat[1], -3.1f);
    // The neighbours took four cycles of 5. The burn-out removed the only emission, so the run
    // stops there with 20 each.
    EXPECT_FLOAT_EQ(c.heat[0], 20);
    EXPECT_FLOAT_EQ(c.heat[2], 20);

    // A module that never burns keeps a positive figure; neighbours get half,
    // two slots away a quarter.
    EngineWorld v(0, 0, 5);
    v.shipAttr(v.kw.heatAttenuationHi, 0.5f);
    v.shipAttr(v.kw.heatGenerationMultiplier, 0.01f);
    const TModule& cool = v.module({entry(v.kw.heatEmission, 1), entry(v.kw.heatDamage, 0.0001f),
                                    entry(v.kw.duration, 10)}, key(10), kCanActivate | kCanOverload, SlotKind::High);
    auto& d = v.build();
    v.fit(2, cool, ModuleState::Overloaded);
    Recalculate(d);
    EXPECT_GT(d.heat[2], 0);
    EXPECT_LT(d.heat[2], 40);
    // Attenuation 0.5 halves the damage per slot of distance: half next door, a quarter two slots
    // away.
    EXPECT_FLOAT_EQ(d.heat[1], d.heat[2] / 2);
    EXPECT_FLOAT_EQ(d.heat[3], d.heat[2] / 2);
    EXPECT_FLOAT_EQ(d.heat[0], d.heat[2] / 4);

    // Nothing overloaded: all zero.
    v.setup->slots[2].moduleState = ModuleState::Active;
    Recalculate(d);
    for (float h : d.heat) EXPECT_EQ(h, 0.0f);
}

}  // namespace
}  // namespace zentyr::test
