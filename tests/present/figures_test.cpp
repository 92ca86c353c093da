#include "present/Figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/options/DamageProfiles.h"
#include "core/util/Numbers.h"

namespace zentyr {
namespace {

TEST(CapacitorModel, RechargeCurveAndPeak) {
    // Empty and full capacitors recharge nothing; the peak 2.5 C / T lies at
    // c = (1 - 1/sqrt 2) C.
    EXPECT_DOUBLE_EQ(capacitorRecharge(1000, 100, 0), 0.0);
    EXPECT_DOUBLE_EQ(capacitorRecharge(1000, 100, 1000), 0.0);
    EXPECT_NEAR(capacitorRecharge(1000, 100, 500), 5.0 * 500 / 100 * std::sqrt(0.75), 1e-12);
    EXPECT_DOUBLE_EQ(capacitorPeakRecharge(1000, 100), 25.0);
    EXPECT_NEAR(capacitorRecharge(1000, 100, 1000 * (1 - 1 / std::sqrt(2.0))), 25.0, 1e-9);
    // No capacity or no recharge time: nothing recharges, nothing divides by zero.
    EXPECT_DOUBLE_EQ(capacitorRecharge(0, 100, 0), 0.0);
    EXPECT_DOUBLE_EQ(capacitorRecharge(1000, 0, 10), 0.0);
    EXPECT_DOUBLE_EQ(capacitorPeakRecharge(1000, 0), 0.0);
}

TEST(CapacitorModel, StabilityCases) {
    struct Case {
        double capacity, recharge, use, gain;
        const char* caption;
    };
    const Case cases[] = {
        {1000, 100, 20, 0, "Capacitor (Stable at: 55%)"},
        {1000, 100, 30, 0, "Capacitor (Lasts: 1m 43s)"},
        {1000, 100, 40, 0, "Capacitor (Lasts: 47s)"},
        // Use at or below gain is stable whatever the capacitor.
        {1000, 100, 50, 50, "Capacitor (Stable at 100%)"},
        {0, 0, 5, 10, "Capacitor (Stable at 100%)"},
            // Net use exactly the peak recharge: stable at the peak's level 1 - 1/sqrt 2.
        {1000, 100, 35, 10, "Capacitor (Stable at: 29%)"},
        // Barely beyond the peak: drains too slowly to empty within the hour.
        {1000, 100, 25.001, 0, "Capacitor (Lasts: > 1 h)"},
        // Nothing recharges: 100 per second from 1000 lasts 10 s.
        {1000, 0, 100, 0, "Capacitor (Lasts: 10s)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(capacitorCaption(capacitorStability(c.capacity, c.recharge, c.use, c.gain)), c.caption);
    }
}

TEST(CapacitorModel, StableLevelIsWhereRechargeMeetsTheUse) {
    const auto stability = capacitorStability(1000, 100, 20, 0);
    ASSERT_EQ(stability.kind, TCapacitorStability::Kind::StableAt);
    EXPECT_NEAR(stability.level, 0.5528, 1e-4);
    EXPECT_NEAR(capacitorRecharge(1000, 100, stability.level * 1000), 20.0, 1e-3);
}

TEST(CapacitorModel, SimulationStepCounts) {
    EXPECT_EQ(simulateCapacitor(1000, 100, 30, 0), 103);
    EXPECT_EQ(simulateCapacitor(1000, 100, 40, 0), 47);
    // Gains count against the use step by step.
    EXPECT_EQ(simulateCapacitor(1000, 100, 40, 10), 103);
    EXPECT_EQ(simulateCapacitor(1000, 100, 25.001, 0), 3601);
}

// Every step of the hour, one after the other, as the simulation is defined.
int capacitorStepByStep(double capacity, double rechargeTime, double use, double gain) {
    const double k = 5.0 / rechargeTime, drift = (gain - use) / capacity;
    double y = 0.0;
    for (int n = 1; n <= 3601; ++n) {
        y = (y - drift) - k * y * std::sqrt(std::max(0.0, 1.0 - y * y));
        if (y >= 1.0) return n;
    }
    return 3601;
}

TEST(CapacitorModel, SimulationMatchesPlainSteppingWhereItSkipsSteps) {
    // Slow drains that outlast the hour are answered without stepping, and a
    // level that settles stops the steps: the counts must be those of plain
    // stepping, above all where the capacitor empties just before or after
    // the hour ends.
    std::mt19937_64 rng(11);
    auto uniform = [&] { return static_cast<double>(rng() >> 11) * 0x1p-53; };
    int outlasting = 0, near = 0;
    for (int i = 0; i < 4000; ++i) {
        const double capacity = std::pow(10.0, 1.0 + 4.0 * uniform());
        const double rechargeTime = std::pow(10.0, 4.0 * uniform() - 0.3);
        const double peak = 2.5 * capacity / rechargeTime;
        const double gain = i % 4 == 0 ? peak * 0.1 * uniform() : 0.0;
        // Use around the peak recharge: from 1e-9 below to 1e-1 above, and some far off.
        double use = peak * (1.0 + std::pow(10.0, -9.0 * uniform()) * (i % 5 == 0 ? -1.0 : 1.0)) + gain;
        if (i % 17 == 0) use = 3.0 * peak * uniform();
        SCOPED_TRACE(::testing::Message() << "C " << capacity << " T " << rechargeTime << " use " << use << " gain "
                                          << gain);
        const int expected = capacitorStepByStep(capacity, rechargeTime, use, gain);
        ASSERT_EQ(simulateCapacitor(capacity, rechargeTime, use, gain), expected);
        outlasting += expected == 3601;
        near += expected > 2000 && expected < 3601;
    }
    // The table reaches both sides of the hour's end.
    EXPECT_GT(outlasting, 500);
    EXPECT_GT(near, 50);
}

TEST(CapacitorModel, LastsCaptionParts) {
    using K = TCapacitorStability::Kind;
    EXPECT_EQ(capacitorCaption({K::Lasts, 0, 120}), "Capacitor (Lasts: 2m)");
    EXPECT_EQ(capacitorCaption({K::Lasts, 0, 59}), "Capacitor (Lasts: 59s)");
    EXPECT_EQ(capacitorCaption({K::Lasts, 0, 3600}), "Capacitor (Lasts: 60m)");
}

TEST(Defence, AverageResistanceAndEffectiveHitPoints) {
    const TResists resists{0.0, 0.2, 0.4, 0.6};
    const double uniform = averageResistance(resists, nullptr);
    EXPECT_NEAR(uniform, 0.3, 1e-12);
    EXPECT_EQ(formatTrimmed(effectiveHitPoints(1000, uniform), 0), "1429");

    const TDamageProfile explosiveKinetic{"KE", 0, 0, 1, 1};
    const double weighted = averageResistance(resists, &explosiveKinetic);
    EXPECT_NEAR(weighted, 0.5, 1e-12);
    EXPECT_EQ(formatTrimmed(effectiveHitPoints(1000, weighted), 0), "2000");
}

TEST(Defence, LayerChoice) {
    using L = TDefenceLayer;
    EXPECT_EQ(chooseDefenceLayer(0, 10, 10, 1), L::Shield);  // ties go to the shield
    EXPECT_EQ(chooseDefenceLayer(0, 5, 10, 10), L::Armor);   // then to the armor
    EXPECT_EQ(chooseDefenceLayer(0, 5, 6, 7), L::Structure);
    EXPECT_EQ(chooseDefenceLayer(1, 0, 10, 10), L::Shield);
    EXPECT_EQ(chooseDefenceLayer(2, 10, 0, 10), L::Armor);
    EXPECT_EQ(chooseDefenceLayer(3, 10, 10, 0), L::Structure);
}

TEST(FittingResources, ImplantSuggestionTable) {
    struct Case {
        double used, output, base;
        int percent;
    };
    const Case cases[] = {
        {331.25, 330, 330, 1},  // within 333.3
        {336, 330, 330, 3},
        {340, 330, 330, 5},     // above 339.9, within 346.5
        {347, 330, 330, 0},     // beyond any implant
        {330, 330, 330, 0},     // fits
        // An implant of +3% is already plugged: suggest against the bare output.
        {343, 339.9, 330, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        EXPECT_EQ(implantSuggestion(c.used, c.output, c.base), c.percent);
    }
    const std::vector<float> three{3.0f};
    EXPECT_NEAR(implantFreeOutput(339.9, three), 330.0, 1e-4);
    EXPECT_DOUBLE_EQ(implantFreeOutput(330, {}), 330.0);
}

TEST(FittingResources, BarPositions) {
    EXPECT_EQ(resourceBarPosition(331.25, 330), 100);
    EXPECT_EQ(resourceBarPosition(400, 330), 100);  // a bar is never more than full
    EXPECT_EQ(resourceBarPosition(165, 330), 50);
    EXPECT_EQ(resourceBarPosition(5, 0), 100);
    EXPECT_EQ(resourceBarPosition(0, 0), 100);
    EXPECT_EQ(bandwidthBarPosition(10, 0), 0);
    EXPECT_EQ(bandwidthBarPosition(25, 100), 25);
    EXPECT_EQ(bandwidthBarPosition(12.5, 100), 12);  // halves go to even
}

TEST(Targeting, LockTimes) {
    EXPECT_EQ(formatTrimmed(lockTime(250, 40), 1), "8.3");
    EXPECT_EQ(formatTrimmed(lockTime(250, 400), 1), "3.6");
    EXPECT_DOUBLE_EQ(lockTime(250, 1), 180.0);  // 206 s, capped
    EXPECT_DOUBLE_EQ(lockTime(0, 40), 180.0);
    EXPECT_DOUBLE_EQ(lockTime(250, 0), 180.0);
}

TEST(Targeting, TargetCount) {
    EXPECT_EQ(targetCount(7, 9), 7);
    EXPECT_EQ(targetCount(12, 9), 11);
    EXPECT_EQ(targetCount(12, 0), 2);
    EXPECT_EQ(targetCount(6.5, 9), 6);  // halves to even
}

TEST(Mobility, AlignTime) {
    EXPECT_NEAR(alignTime(0.5, 1000000, 0, 0), 0.7125, 1e-12);
    EXPECT_NEAR(alignTime(0.5, 1000000, 0.8, 0.5), 0.285, 1e-12);
}

TEST(Targeting, PresetsListTheMenuInOrder) {
    const auto presets = lockTimePresets();
    ASSERT_EQ(presets.size(), 19u);
    EXPECT_STREQ(presets[0].caption, "Light drone (25)");
    EXPECT_EQ(presets[3].signature, 0);
    EXPECT_STREQ(presets[18].control, "LockTime_BattleshipMWD");
    EXPECT_EQ(presets[18].signature, 2100);
}

}  // namespace
}  // namespace zentyr
