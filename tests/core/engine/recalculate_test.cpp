#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace zentyr::test {
namespace {

using enum ModifierKind;
using enum ModifierCondition;

TEST(Recalculate, ResistanceModuleMultipliesTheRemainingShare) {
    EngineWorld w;
    w.shipAttr(kAttrX, 0.4f);
    const TModule& hardener = w.module({entry(kAttrX, 1.25f, InactiveScaling)});
    auto& c = w.build();
    w.fit(0, hardener);
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 0.55f);
    // Offline: nothing.
    w.setup->slots[0].moduleState = ModuleState::Offline;
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 0.4f);
}

TEST(Recalculate, ShipBonusOnModules) {
    for (bool linked : {false, true}) {
        EngineWorld w;
        const std::int32_t skill = w.skill({});
        TShipBonus b;
        b.attribute = kAttrX;
        b.value = 5;
        b.kind = Percent;
        b.selector = linked ? skill : -1;
        b.targets = key(10);
        w.ship.bonuses.push_back(b);
        const TModule& m = w.module({entry(kAttrX, 100)});
        TCharacter& pilot = w.character(4);
        auto& c = w.build(&pilot);
        w.fit(0, m);
        Recalculate(c);
        EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrX), linked ? 120.0f : 105.0f);
        // Without a character only the fixed bonus applies.
        c.character = nullptr;
        Recalculate(c);
        EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrX), linked ? 100.0f : 105.0f);
        // The database record is never changed.
        EXPECT_EQ(m.entries[0].value, 100.0f);
    }
}

TEST(Recalculate, SkillsImplantsAndChargesOnModules) {
    EngineWorld w;
    w.skill({entry(kAttrX, 5, Percent, Online, key(10))});    // +5 % per level
    w.skill({entry(kAttrY, 2, Plain, Online, key(10))});    // +2 per level
    const TModule& m = w.module({entry(kAttrX, 100), entry(kAttrY, 10), entry(w.kw.cpu, 50, Plain, Overload)});
    const TCharge& ammo = w.charge({{kAttrX, 2.0f, AddOrMultiply}});
    TCharacter& pilot = w.character(5);
    const TImplant& imp = w.implant(1, {entry(kAttrX, 10, Percent, Online, key(10))});
    pilot.implants[0] = &imp;
    auto& c = w.build(&pilot);
    w.fit(0, m, ModuleState::Active, &ammo);
    Recalculate(c);
    // 100 * 1.25 = 125; * 1.10 = 137.5; * 2 (charge) = 275.
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrX), 275.0f);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrY), 20.0f);
    // The setup's own implant in that place replaces the character's when its flag is set.
    const TImplant& own = w.implant(1, {entry(kAttrX, 20, Percent, Online, key(10))});
    w.setup->implants[0] = &own;
    w.setup->implantActive[0] = true;
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrX), 300.0f);
}

TEST(Recalculate, ImplantSetFactorScalesPercentModifiers) {
    EngineWorld w;
    w.shipAttr(kAttrX, 100);
    const TGroupKey set = key(50);
    const TImplant& a = w.implant(1, {entry(kAttrY, 15, Percent, Online, set), entry(kAttrX, 10, Percent)}, set);
    const TImplant& b = w.implant(2, {entry(kAttrY, 15, Percent, Online, set)}, set);
    const TImplant& d = w.implant(3, {entry(kAttrY, 15, Percent, Online, set)}, set);
    auto& c = w.build();
    for (int k = 0; k < 3; ++k) w.setup->implantActive[k] = true;
    w.setup->implants = {&a, &b, &d};
    Recalculate(c);
    EXPECT_NEAR(w.shipValue(kAttrX), 100 * (1 + 0.10 * 1.15 * 1.15 * 1.15), 1e-3);
}

TEST(Recalculate, FleetBonusesStrongestOfAcrossCommanders) {
    struct Case { float fleet, wing, expected; };
    const Case cases[] = {{10, 15, 115}, {15, 10, 115}, {-10, 10, 90}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "fleet " << k.fleet << ", wing " << k.wing);
        EngineWorld w;
        w.shipAttr(kAttrX, 100);
        w.skill({entry(kAttrX, k.fleet, Fleet)});
        w.skill({entry(kAttrX, k.wing, Fleet)});
        TCharacter& fleet = w.character();
        fleet.skillLevels = {1, 0};
        TCharacter& wing = w.character();
        wing.skillLevels = {0, 1};
        auto& c = w.build();
        c.setCommanderCharacter(kFleetCommander, &fleet);
        c.setCommanderCharacter(kWingCommander, &wing);
        Recalculate(c);
        EXPECT_FLOAT_EQ(w.shipValue(kAttrX), k.expected);
    }
    // Without commanders the own kind-8 skills leave the ship alone.
    EngineWorld w;
    w.shipAttr(kAttrX, 100);
    w.skill({entry(kAttrX, 10, Fleet)});
    TCharacter& pilot = w.character(5);
    auto& c = w.build(&pilot);
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 100);
}

TEST(Recalculate, CommanderContextLinksAndDangling) {
    EngineWorld w;
    w.shipAttr(kAttrX, 100);
    const TModule& link =
        w.module({entry(kAttrX, 1.2f, StrongestLink), entry(kAttrY, 1.1f, StrongestLink, Online, key(10))});
    const TModule& target = w.module({entry(kAttrY, 50)});
    auto& c = w.build();
    w.fit(0, target);
    std::unique_ptr<TSetup> otherSetup;
    auto commander = w.otherContext(otherSetup);
    otherSetup->slots[0].module = &link;
    otherSetup->slots[0].moduleState = ModuleState::Active;
    Recalculate(*commander);
    ASSERT_TRUE(c.setCommanderContext(kFleetCommander, commander.get()));
    EXPECT_FALSE(c.setCommanderContext(kWingCommander, &c));
    c.addProjectedSlot(*commander, 0);
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 120);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrY), 55);
    EXPECT_TRUE(commander->shipHasFleetBonuses);
    // Removing the commander context clears every reference to it.
    commander.reset();
    EXPECT_TRUE(c.commander(kFleetCommander).empty());
    EXPECT_TRUE(c.projectedEffects().empty());
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 100);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrY), 50);
}

TEST(Recalculate, ModuleModifiersAndConditions) {
    EngineWorld w;
    w.shipAttr(kAttrX, 100);
    // A kind-2 modifier aimed at its own group changes the source too; condition 2
    // acts on items while active but on the ship only while online.
    const TModule& m = w.module({entry(kAttrY, 10), entry(kAttrY, 1.5f, Percent, Online, key(10)),
                                 entry(kAttrX, 2.0f, Percent, Inactive)});
    const TModule& other = w.module({entry(kAttrY, 4)});
    auto& c = w.build();
    w.fit(0, m);
    w.fit(1, other);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrY), 15);
    EXPECT_FLOAT_EQ(c.moduleCopies[1].attribute(kAttrY), 6);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 100);
    w.setup->slots[0].moduleState = ModuleState::Online;
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 200);
}

TEST(Recalculate, ProjectedMultiplierRewritesOnlyTheFirstModifierEntry) {
    EngineWorld w;
    // x2 on X: the plain value is not a target; the first modifier entry of X
    // becomes 1.5 * 2 = 3 and the second stays 1.5.
    const TModule& target = w.module({entry(kAttrX, 10), entry(kAttrX, 1.5f, Stacked, Online, key(99)),
                                      entry(kAttrX, 1.5f, Stacked, Online, key(98))});
    // Here the first modifier entry of X is an overload entry (condition 4),
    // which nothing rewrites: the entry after it stays as it is too.
    const TModule& overload =
        w.module({entry(kAttrX, 1.2f, OverloadScaling, Overload), entry(kAttrX, 1.5f, Stacked, Online, key(99))});
    const TModule& projected = w.module({entry(kAttrX, 2.0f, Percent, Projected, key(10))});
    auto& c = w.build();
    w.fit(0, target);
    w.fit(1, overload);
    c.addProjectedModule(&projected);
    Recalculate(c);
    EXPECT_EQ(c.moduleCopies[0].entries[0].value, 10.0f);
    EXPECT_EQ(c.moduleCopies[0].entries[1].value, 3.0f);
    EXPECT_EQ(c.moduleCopies[0].entries[2].value, 1.5f);
    EXPECT_EQ(c.moduleCopies[1].entries[0].value, 1.2f);
    EXPECT_EQ(c.moduleCopies[1].entries[1].value, 1.5f);
}

TEST(Recalculate, StackedModulesFormOnePenalisedGroup) {
    EngineWorld w;
    const TModule& target = w.module({entry(kAttrX, 100)}, key(11));
    const TModule& booster = w.module({entry(kAttrX, 1.10f, Stacked, Online, key(11))});
    auto& c = w.build();
    w.fit(0, target);
    w.fit(1, booster);
    w.fit(2, booster);
    Recalculate(c);
    EXPECT_NEAR(c.moduleCopies[0].attribute(kAttrX), 100 * 1.10 * (1 + 0.10 * 0.86912), 1e-3);
    // An overloaded module's kind-17 bonus ranks among the group's bonuses.
    const TModule& over = w.module({entry(kAttrX, 100), entry(kAttrX, 1.2f, OverloadStacked)}, key(11),
                                   kCanActivate | kCanOverload);
    w.fit(0, over, ModuleState::Overloaded);
    Recalculate(c);
    EXPECT_NEAR(c.moduleCopies[0].attribute(kAttrX), 100 * 1.2 * (1 + 0.10 * 0.86912) * (1 + 0.10 * 0.57058), 1e-3);
}

TEST(Recalculate, OverloadChargeAndGroupRewritesOfModifierEntries) {
    EngineWorld w;
    // Overloaded: kind 15 x1.5 on the plain X (100 -> 150), kind 16 x2 on the modifier
    // Y ((1.1 - 1) * 2 + 1 = 1.2); the condition-2 X entry is left alone.
    const TModule& hot = w.module({entry(kAttrX, 100), entry(kAttrX, 1.5f, OverloadMultiplier, Overload),
                                   entry(kAttrY, 1.1f, Stacked, Online, key(99)),
                                   entry(kAttrY, 2.0f, OverloadScaling, Overload), entry(kAttrX, 7, Plain, Inactive)},
                                  key(10), kCanActivate | kCanOverload);
    // Charge kind 3 on X: (1.2 - 1) * 0.5 + 1 = 1.1. Kind 10 x0.5 from slot 2 on Y:
    // 0.8 -> 1 - (1 - 0.8) * 0.5 = 0.9, before the kind 14 group of slot 5 below.
    const TModule& tuned = w.module(
        {entry(kAttrX, 1.2f, Stacked, Online, key(99)), entry(kAttrY, 0.8f, Stacked, Online, key(99))}, key(11));
    const TCharge& ammo = w.charge({{kAttrX, 0.5f, Stacked}});
    const TModule& rescaler = w.module({entry(kAttrY, 0.5f, Rescale, Online, key(11))}, key(12));
    // Kinds 9 and 13 share one chain on X: strongest 2.0 first, then 1.5:
    // 1.1 * 2 * (1 + 0.5 * 0.86912). Kind 14 on Y: (0.9 - 1) * 1.5 + 1 = 0.85.
    const TModule& s9 = w.module({entry(kAttrX, 1.5f, StackedModifier, Online, key(11))}, key(12));
    const TModule& s13 = w.module({entry(kAttrX, 2.0f, StrongestModifierLink, Online, key(11))}, key(12));
    const TModule& s14 = w.module({entry(kAttrY, 1.5f, StrongestRescale, Online, key(11))}, key(12));
    auto& c = w.build();
    w.fit(0, hot, ModuleState::Overloaded);
    w.fit(1, tuned, ModuleState::Active, &ammo);
    w.fit(2, rescaler);
    w.fit(3, s9);
    w.fit(4, s13);
    w.fit(5, s14);
    Recalculate(c);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].entries[0].value, 150);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].entries[2].value, 1.2f);
    EXPECT_FLOAT_EQ(c.moduleCopies[0].entries[4].value, 7);
    EXPECT_NEAR(c.moduleCopies[1].entries[0].value, 1.1 * 2.0 * (1 + 0.5 * 0.86912), 1e-5);
    EXPECT_FLOAT_EQ(c.moduleCopies[1].entries[1].value, 0.85f);
}

TEST(Recalculate, PropulsionLinksBoosterSkillsAndDrones) {
    EngineWorld w;
    w.shipAttr(w.kw.mass, 1000);
    w.shipAttr(w.kw.velocity, 200);
    w.shipAttr(kAttrX, 0.4f);
    w.shipAttr(kAttrY, 100);
    w.shipAttr(w.kw.droneBay, 10);
    w.shipAttr(w.kw.droneBandwidth, 10);
    // Kind 11 on booster side effects at level 5, every attribute: (0.9 - 1) * 1.5 + 1 = 0.85.
    w.skill({entry(-1, 10, StrongestLink, Online, key(60))});
    // +5 % per level on the drones' X; the ship adds a fixed 10 %: 100 * 1.25 * 1.1 = 137.5.
    w.skill({entry(kAttrX, 5, Percent, Online, key(30))});
    TShipBonus b;
    b.attribute = kAttrX;
    b.value = 10;
    b.kind = Percent;
    b.targets = key(30);
    w.ship.bonuses.push_back(b);
    // Propulsion: 200 * (1 + (50 / 100) * 2000 / 1000) = 400.
    const TModule& ab = w.module({entry(w.kw.thrust, 2000), entry(w.kw.velocity, 50, ModifierScaling, Active)});
    // A commander's kind-12 links: the larger (1.25) joins the resistance chain as 0.75:
    // 1 - 0.6 * 0.75 = 0.55.
    const TModule& link =
        w.module({entry(kAttrX, 1.1f, StrongestResistLink), entry(kAttrX, 1.25f, StrongestResistLink)});
    const TDrone& d = w.drone({entry(kAttrX, 100)});
    TCharacter& pilot = w.character(5);
    TBooster record;
    record.name = "Boost";
    record.groupKey = key(60);
    record.effects = {entry(kAttrY, 1.2f, StackedModifier), entry(kAttrY, 0.9f, Rescale)};
    auto& c = w.build(&pilot);
    w.fit(0, ab);
    w.setup->boosters[0] = std::make_unique<TBooster>(CopyBooster(record));
    w.setup->boosterActive[0] = true;
    w.setup->addDrones(&d, nullptr, 2, true);
    std::unique_ptr<TSetup> otherSetup;
    auto commander = w.otherContext(otherSetup);
    otherSetup->slots[0].module = &link;
    otherSetup->slots[0].moduleState = ModuleState::Active;
    Recalculate(*commander);
    c.setCommanderContext(kWingCommander, commander.get());
    for (int run = 0; run < 2; ++run) {  // the booster is reset from its record each run
        Recalculate(c);
        EXPECT_FLOAT_EQ(w.shipValue(w.kw.velocity), 400);
        EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 0.55f);
        EXPECT_FLOAT_EQ(w.shipValue(kAttrY), 85);  // the kind-9 main bonus is not applied by itself
        EXPECT_FLOAT_EQ(c.droneCopies[0].attribute(kAttrX), 137.5f);
    }
}

TEST(Recalculate, LimitedModulesKeepTheLowestActive) {
    EngineWorld w(4, 0, 0);
    const TModule& lim = w.module({entry(w.kw.moduleLimit, -1, Plain, Online, key(77))}, key(10),
                                  kCanActivate | kLimitedActive);
    auto& c = w.build();
    for (int i = 0; i < 3; ++i) w.fit(i, lim);
    Recalculate(c);
    EXPECT_EQ(w.setup->slots[0].moduleState, ModuleState::Active);
    EXPECT_EQ(w.setup->slots[1].moduleState, ModuleState::Online);
    EXPECT_EQ(w.setup->slots[2].moduleState, ModuleState::Online);
    EXPECT_TRUE(ModuleLimitAllows(c, 0));
    EXPECT_FALSE(ModuleLimitAllows(c, 1));
    // A limit-raising ship bonus allows one more.
    TShipBonus raise;
    raise.attribute = w.kw.moduleLimitBonus;
    raise.value = 1;
    raise.targets = key(77);
    w.ship.bonuses.push_back(raise);
    for (int i = 0; i < 3; ++i) w.setup->slots[i].moduleState = ModuleState::Active;
    Recalculate(c);
    EXPECT_EQ(w.setup->slots[1].moduleState, ModuleState::Active);
    EXPECT_EQ(w.setup->slots[2].moduleState, ModuleState::Online);
    // A limited module without a limit entry is not limited.
    const TModule& free = w.module({}, key(10), kCanActivate | kLimitedActive);
    w.fit(3, free);
    Recalculate(c);
    EXPECT_EQ(w.setup->slots[3].moduleState, ModuleState::Active);
}

TEST(Recalculate, BoostersAndDrones) {
    EngineWorld w;
    w.shipAttr(kAttrX, 100);
    w.shipAttr(w.kw.droneBay, 0);
    TBooster record;
    record.name = "Boost";
    record.groupKey = key(60);
    record.effects = {entry(kAttrX, 0.9f, Rescale)};
    auto& c = w.build();
    w.setup->boosters[0] = std::make_unique<TBooster>(CopyBooster(record));
    w.setup->boosterActive[0] = true;
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 90);
    // Switched off by the user (value 1.0): stays off across runs.
    w.setup->boosters[0]->effects[0].value = 1.0f;
    Recalculate(c);
    Recalculate(c);
    EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 100);

    // A ship without a drone bay launches no drones.
    const TDrone& d = w.drone({entry(w.kw.emDamage, 10)});
    w.setup->addDrones(&d, nullptr, 5, true);
    Recalculate(c);
    EXPECT_EQ(w.setup->activeDroneCount(), 0);
    ASSERT_EQ(c.droneCopies.size(), 1u);
    w.setup->drones.clear();
    Recalculate(c);
    EXPECT_TRUE(c.droneCopies.empty());
}

// Slots holding the same module share its skill and implant work; each still
// takes its own charge and state.
TEST(Recalculate, TheSameModuleInSeveralSlotsKeepsEachSlotsChargeAndState) {
    EngineWorld w(4, 0, 0);
    w.skill({entry(kAttrX, 5, Percent, Online, key(10))});  // +25 % at level 5
    const TModule& m = w.module({entry(kAttrX, 100), entry(kAttrX, 1.5f, OverloadMultiplier)});
    const TCharge& ammo = w.charge({{kAttrX, 2.0f, AddOrMultiply}});
    TCharacter& pilot = w.character(5);
    auto& c = w.build(&pilot);
    w.fit(0, m, ModuleState::Active, &ammo);
    w.fit(1, m, ModuleState::Active);
    w.fit(2, m, ModuleState::Overloaded);
    w.fit(3, m, ModuleState::Overloaded, &ammo);
    for (int run = 0; run < 2; ++run) {
        Recalculate(c);
        EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrX), 250.0f);
        EXPECT_FLOAT_EQ(c.moduleCopies[1].attribute(kAttrX), 125.0f);
        EXPECT_FLOAT_EQ(c.moduleCopies[2].attribute(kAttrX), 187.5f);
        EXPECT_FLOAT_EQ(c.moduleCopies[3].attribute(kAttrX), 375.0f);
    }
}

// A ship attribute nothing acts on keeps its base value through the
// composition formula: -0 comes out as +0, an infinity as not-a-number. An
// attribute the base list names twice is changed in both places and read
// from the first.
TEST(Recalculate, ShipAttributesNothingActsOn) {
    EngineWorld w;
    constexpr std::int32_t kAttrZ = kAttrY + 1, kAttrW = kAttrY + 2;
    w.shipAttr(kAttrX, -0.0f);
    w.shipAttr(kAttrY, std::numeric_limits<float>::infinity());
    w.shipAttr(kAttrZ, std::numeric_limits<float>::quiet_NaN());
    w.shipAttr(kAttrW, 7);
    w.shipAttr(kAttrW, 9);
    TBooster record;
    record.name = "Boost";
    record.groupKey = key(60);
    record.effects = {entry(kAttrW, 2.0f, AddOrMultiply)};
    auto& c = w.build();
    w.setup->boosters[0] = std::make_unique<TBooster>(CopyBooster(record));
    w.setup->boosterActive[0] = true;
    Recalculate(c);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(w.shipValue(kAttrX)), 0u);
    EXPECT_TRUE(std::isnan(w.shipValue(kAttrY)));
    EXPECT_TRUE(std::isnan(w.shipValue(kAttrZ)));
    EXPECT_EQ(w.shipValue(kAttrW), 14.0f);
    EXPECT_EQ(c.shipAttributes.back().value, 18.0f);
    EXPECT_EQ(w.shipValue(kAttrW + 1), 0.0f);
    EXPECT_EQ(w.shipValue(-1), 0.0f);
}

TEST(Recalculate, MessagesAreCollectedPerRun) {
    EngineWorld w;
    TShipBonus b;
    b.attribute = kAttrX;
    b.value = 5;
    b.kind = Plain;
    b.targets = key(20);
    w.ship.bonuses.push_back(b);
    const TModule& odd = w.module({entry(kAttrY, 3, ModifierPercent, Online, key(10))});
    const TCharge& ammo = w.charge({{kAttrX, 7, Plain}});
    auto& c = w.build();
    w.fit(0, odd, ModuleState::Active, &ammo);
    Recalculate(c);
    ASSERT_EQ(c.messages.size(), 2u);
    EXPECT_EQ(c.messages[0], "Only \"Percent\" type allowed for ship to ammo bonuses");
    EXPECT_EQ(c.messages[1], "We'are sorry, something happened.");
    EXPECT_FLOAT_EQ(c.chargeCopies[0].attribute(kAttrX), 7);
    Recalculate(c);
    EXPECT_EQ(c.messages.size(), 2u);
}

// The engine data may note where the modules' modifiers are (the batch
// calculator does): the slot layout and the results stay those of a run that
// reads every entry.
TEST(Recalculate, NotedModulesGiveTheSameLayoutAndResults) {
    for (const bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "noted" : "not noted");
        EngineWorld w(2, 2, 2);
        w.shipAttr(kAttrX, 10);
        // Two more high slots, and modifiers on the ship and on other modules.
        const TModule& expander = w.module({entry(kAttrY, 5), entry(w.kw.hiSlots, 2, AddOrMultiply),
                                            entry(kAttrX, 1.5f, Percent), entry(kAttrY, 2, Percent, Online, key(10))});
        // An AddOrMultiply of another attribute adds no slot.
        const TModule& plain = w.module({entry(kAttrY, 4), entry(kAttrX, 3, AddOrMultiply)});
        auto& c = w.build();
        if (noted) w.data->noteModules(w.modules);
        w.fit(0, expander);
        w.fit(1, plain);
        Recalculate(c);
        int high = 0;
        for (const TSlot& s : w.setup->slots) high += s.slotKind == SlotKind::High ? 1 : 0;
        EXPECT_EQ(high, 4);
        EXPECT_FLOAT_EQ(w.shipValue(kAttrX), 19.5f);  // (10 + 3) * 1.5
        EXPECT_FLOAT_EQ(c.moduleCopies[0].attribute(kAttrY), 10);
        EXPECT_FLOAT_EQ(c.moduleCopies[1].attribute(kAttrY), 8);
    }
}

TEST(Recalculate, TwoRunsGiveTheSameBits) {
    EngineWorld w;
    w.shipAttr(kAttrX, 0.37f);
    w.shipAttr(w.kw.mass, 1000);
    w.skill({entry(kAttrY, 3.3f, Percent, Online, key(10))});
    const TModule& a = w.module(
        {entry(kAttrY, 13.7f), entry(kAttrX, 1.13f, InactiveScaling), entry(kAttrY, 1.07f, Stacked, Online, key(10))});
    TCharacter& pilot = w.character(3);
    auto& c = w.build(&pilot);
    w.fit(0, a);
    w.fit(1, a);
    Recalculate(c);
    const auto attrs = c.shipAttributes;
    const auto entries = c.moduleCopies[1].entries;
    const TCalcFigures figures = c.figures;
    Recalculate(c);
    ASSERT_EQ(attrs.size(), c.shipAttributes.size());
    EXPECT_EQ(std::memcmp(attrs.data(), c.shipAttributes.data(), attrs.size() * sizeof attrs[0]), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(std::memcmp(&entries[i].value, &c.moduleCopies[1].entries[i].value, sizeof(float)), 0);
    }
    EXPECT_EQ(std::memcmp(&figures, &c.figures, sizeof figures), 0);
}

}  // namespace
}  // namespace zentyr::test

namespace zentyr::test {
namespace {

TEST(Recalculate, ContextsOfOneEngineDataRunOnSeveralThreads) {
    // The batch calculator runs contexts of one TEngineData on several
    // threads; the skill lookups each first sight of a module, charge or drone
    // builds must neither lose a skill nor break.
    EngineWorld w;
    w.skill({entry(kAttrX, 10.0f, ModifierKind::Percent, ModifierCondition::Online, key(10))});
    w.skill({entry(kAttrY, 2.0f, ModifierKind::Plain, ModifierCondition::Online, key(10))});
    // Skills that reach no test module make every first lookup long.
    for (int i = 0; i < 500; ++i) w.skill({entry(kAttrY, 1.0f, ModifierKind::Plain, ModifierCondition::Online, key(11))});
    constexpr int kThreads = 4, kModules = 300;
    for (int i = 0; i < kModules; ++i) w.module({entry(kAttrX, 100.0f), entry(kAttrY, 1.0f)});
    const TCharacter& pilot = w.character(5);
    w.build(&pilot);
    std::vector<std::unique_ptr<TSetup>> setups(kThreads);
    std::vector<std::unique_ptr<TCalcContext>> contexts;
    for (auto& setup : setups) contexts.push_back(w.otherContext(setup, &pilot));
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TCalcContext& c = *contexts[static_cast<std::size_t>(t)];
            // Every thread fits the same modules in the same order: each one's
            // first lookups meet.
            for (int i = 0; i < kModules; ++i) {
                const TModule& m = w.modules[static_cast<std::size_t>(i)];
                c.setup->slots[static_cast<std::size_t>(i % 2)].module = &m;
                Recalculate(c);
                const TModuleCopy& copy = c.moduleCopies[static_cast<std::size_t>(i % 2)];
                if (copy.attribute(kAttrX) != 150.0f || copy.attribute(kAttrY) != 11.0f) ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

}  // namespace
}  // namespace zentyr::test
