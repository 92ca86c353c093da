#include <gtest/gtest.h>

#include <cstring>

#include "core/engine/CalcContext.h"

namespace zentyr {
namespace {

float factorOf(std::initializer_list<float> values) {
    TStackingChain chain;
    StackInit(chain);
    for (float v : values) StackAdd(chain, v);
    return StackFactor(chain);
}

TEST(StackingChain, FactorsFollowTheRankPenalty) {
    EXPECT_FLOAT_EQ(factorOf({1.10f}), 1.10f);
    EXPECT_NEAR(factorOf({1.10f, 1.10f}), 1.10 * (1 + 0.10 * 0.86912), 1e-6);
    // A bonus and a penalty are each first of their own list.
    EXPECT_NEAR(factorOf({1.2f, 0.8f}), 0.96, 1e-6);
    EXPECT_EQ(factorOf({1.0f}), 1.0f);
    EXPECT_EQ(factorOf({1.3f, 1.0f}), factorOf({1.3f}));
    // The stronger value counts first whatever the insertion order.
    EXPECT_EQ(factorOf({1.1f, 1.5f}), factorOf({1.5f, 1.1f}));
    EXPECT_NEAR(factorOf({1.5f, 1.1f}), 1.5 * (1 + 0.1 * 0.86912), 1e-6);
    EXPECT_NEAR(factorOf({0.5f, 0.9f, 0.7f}), 0.5 * (1 - 0.3 * 0.86912) * (1 - 0.1 * 0.57058), 1e-6);
    EXPECT_NEAR(factorOf({2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f}),
                2.0 * 1.86912 * 1.57058 * 1.28296 * 1.10599 * 1.02999, 2e-5);
}

TEST(StackingChain, KeepsOnlyTheTwentyStrongest) {
    TStackingChain twenty, twentyOne;
    StackInit(twenty);
    StackInit(twentyOne);
    for (int i = 0; i < 20; ++i) StackAdd(twenty, 1.05f);
    for (int i = 0; i < 21; ++i) StackAdd(twentyOne, 1.05f);
    EXPECT_EQ(StackFactor(twenty), StackFactor(twentyOne));
    // A stronger 21st pushes the weakest out.
    StackAdd(twentyOne, 1.5f);
    EXPECT_EQ(twentyOne.bonus[0], 1.5f);
    EXPECT_EQ(twentyOne.bonus[19], 1.05f);
}

TEST(StackingChain, FactorWithLeavesTheChainAsItWas) {
    TStackingChain chain;
    StackInit(chain);
    StackAdd(chain, 1.2f);
    const float before = StackFactor(chain);
    TStackingChain copy = chain;
    const float with = StackFactorWith(chain, 1.3f);
    EXPECT_EQ(std::memcmp(&copy.bonus, &chain.bonus, sizeof chain.bonus), 0);
    EXPECT_FALSE(chain.dirty);
    EXPECT_EQ(StackFactor(chain), before);
    EXPECT_EQ(with, factorOf({1.2f, 1.3f}));
    // The cache is refreshed after an insertion.
    StackAdd(chain, 1.3f);
    EXPECT_TRUE(chain.dirty);
    EXPECT_EQ(StackFactor(chain), with);
}

TEST(StrongestOf, FirstValueDecidesTheDirection) {
    struct Case { std::initializer_list<float> values; float expected; };
    const Case cases[] = {
        {{1.10f, 1.15f}, 1.15f},
        {{1.15f, 1.10f}, 1.15f},
        {{0.9f, 1.1f}, 0.9f},
        {{0.9f, 0.8f}, 0.8f},
        {{1.0f, 0.9f}, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        float held = 1.0f;
        for (float v : c.values) StrongestMerge(held, v);
        EXPECT_EQ(held, c.expected);
    }
}

TEST(TargetsMatch, Rules) {
    const TGroupKey item{5, 7, 0, 0, 0};
    EXPECT_TRUE(TargetsMatch(item, TGroupKey{kAllItems, 0, 0, 0, 0}));
    EXPECT_FALSE(TargetsMatch(TGroupKey{}, TGroupKey{kAllItems, 0, 0, 0, 0}));
    EXPECT_TRUE(TargetsMatch(item, TGroupKey{7, 5, 0, 0, 0}));
    EXPECT_FALSE(TargetsMatch(item, TGroupKey{7, 6, 0, 0, 0}));
    EXPECT_TRUE(TargetsMatch(item, TGroupKey{7, 0, 6, 0, 0}));  // the list ends at the first 0
    EXPECT_TRUE(TargetsMatch(item, TGroupKey{}));
}

TEST(EffectGroups, GroupingRules) {
    using enum ModifierKind;
    TEffectGroupList list;
    const TGroupKey t{3, 0, 0, 0, 0};
    EXPECT_EQ(FindOrCreateGroup(list, 1, t, Percent), nullptr);
    EXPECT_EQ(FindOrCreateGroup(list, 1, t, Fleet), nullptr);
    TEffectGroup* gModLink = FindOrCreateGroup(list, 1, t, StrongestModifierLink);
    EXPECT_EQ(FindOrCreateGroup(list, 1, t, StackedModifier), gModLink);
    TEffectGroup* gStacked = FindOrCreateGroup(list, 1, t, Stacked);
    EXPECT_NE(gStacked, gModLink);
    EXPECT_EQ(FindOrCreateGroup(list, 1, t, StrongestLink), gStacked);
    TEffectGroup* gLink = FindOrCreateGroup(list, 2, t, StrongestLink);
    EXPECT_NE(FindOrCreateGroup(list, 2, t, Stacked), gLink);  // StrongestLink does not take Stacked
    EXPECT_NE(FindOrCreateGroup(list, 1, TGroupKey{4, 0, 0, 0, 0}, Stacked), gStacked);
    EXPECT_EQ(list.head()->attribute, 1);  // the newest group is at the head
    EXPECT_EQ(list.head()->targets[0], 4u);
    TEffectGroup* gStackedMod = FindOrCreateGroup(list, 5, t, StackedModifier);
    EXPECT_EQ(FindOrCreateGroup(list, 5, t, StrongestModifierLink), gStackedMod);
    list.clear();
    EXPECT_EQ(list.head(), nullptr);
}

TEST(RepairAllocator, GreedyByEfficiency) {
    TRepairAllocator a;
    AllocReset(a);
    AllocAdd(a, 300, 200, 10);
    EXPECT_FLOAT_EQ(AllocPeak(a), 30);
    EXPECT_FLOAT_EQ(AllocSustained(a, 30), 30);
    EXPECT_FLOAT_EQ(AllocSustained(a, 10), 15);
    EXPECT_EQ(AllocSustained(a, 0), 0);
    EXPECT_EQ(AllocSustained(a, -5), 0);

    // The more efficient one first; avail just enough for it: the second yields 0.
    AllocReset(a);
    AllocAdd(a, 100, 100, 10);  // efficiency 1
    AllocAdd(a, 400, 200, 10);  // efficiency 2, served first
    EXPECT_EQ(a.entries[0].amount, 400);
    EXPECT_FLOAT_EQ(AllocSustained(a, 20), 40);
    EXPECT_FLOAT_EQ(AllocSustained(a, 25), 40 + 5);

    // Cost 0: served in full, takes nothing.
    AllocReset(a);
    AllocAdd(a, 50, 0, 5);
    AllocAdd(a, 300, 200, 10);
    EXPECT_FLOAT_EQ(AllocSustained(a, 10), 10 + 15);

    // Nine repairers: the least efficient falls off.
    AllocReset(a);
    for (int i = 1; i <= 9; ++i) AllocAdd(a, float(i * 10), 10, 1);
    EXPECT_EQ(a.count, 8);
    EXPECT_EQ(a.entries[0].amount, 90);
    EXPECT_EQ(a.entries[7].amount, 20);
    EXPECT_FLOAT_EQ(AllocPeak(a), 440);
    // Equal efficiency keeps the earlier entry in front.
    AllocReset(a);
    AllocAdd(a, 10, 10, 1);
    AllocAdd(a, 20, 20, 1);
    EXPECT_EQ(a.entries[0].amount, 10);
}

TEST(RepairAllocator, SustainedSumRoundsOnceForEachEntry) {
    // Both served in full: yields 1/1 and 2/3. The sum is 1 + 2/3 = 5/3 rounded
    // once to float (1.66666663); rounding 2/3 to float first would give
    // 1 + 0.666666686 = 1.66666675.
    TRepairAllocator a;
    AllocReset(a);
    AllocAdd(a, 1, 0.1f, 1);  // efficiency 10, served first
    AllocAdd(a, 2, 1, 3);     // efficiency 2
    EXPECT_EQ(AllocSustained(a, 100), static_cast<float>(5.0L / 3.0L));
    EXPECT_EQ(AllocPeak(a), static_cast<float>(5.0L / 3.0L));
}

}  // namespace
}  // namespace zentyr
