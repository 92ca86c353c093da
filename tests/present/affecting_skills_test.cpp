#include <gtest/gtest.h>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/Items.h"
#include "present/SetupWindow.h"

namespace zentyr {
namespace {

// "Change Affecting Skill" lists: a drone is reached by skill effects aimed
// at its groups on attributes it has, and by ship bonuses aimed at it; a
// booster by skill effects on its attributes or (any attribute) its side
// effects.
TEST(AffectingSkillsTest, DronesAndBoosters) {
    constexpr std::int32_t kDamage = 5, kSpeed = 6, kArmor = 7;
    TSkillDatabase db;
    auto skill = [&](const char* name, std::int32_t attribute, TGroupKey targets) {
        TSkill s;
        s.name = name;
        TItemAttribute e;
        e.attribute = attribute;
        e.kind = ModifierKind::Percent;
        e.targets = targets;
        s.effects.push_back(e);
        db.skills.push_back(s);
    };
    skill("Drone Damage", kDamage, {20, 0, 0, 0, 0});         // 0: the drone's group, an attribute it has
    skill("Drone Armor", kArmor, {20, 0, 0, 0, 0});           // 1: an attribute the drone lacks
    skill("Turret Damage", kDamage, {30, 0, 0, 0, 0});        // 2: another group
    skill("Booster Speed", kSpeed, {40, 0, 0, 0, 0});         // 3: the booster's own attribute
    skill("Booster Handling", -1, {40, 0, 0, 0, 0});          // 4: any attribute: the side effects
    skill("Ship Bonus Skill", kSpeed, {0, 0, 0, 0, 0});       // 5: only through the ship bonus

    TDrone drone;
    drone.groups = {20, 21, 0, 0, 0};
    drone.entries.push_back({kDamage, 10.0f, ModifierKind::Plain, ModifierCondition::Online, {}});
    TShip ship;
    TShipBonus bonus;
    bonus.selector = 5;
    bonus.targets = {21, 0, 0, 0, 0};
    ship.bonuses.push_back(bonus);
    TShipBonus own;  // a bonus on the ship itself does not reach the drone
    own.selector = 2;
    ship.bonuses.push_back(own);
    EXPECT_EQ(droneAffectingSkills(db, ship, drone).skills, (std::vector<int>{0, 5}));

    TBooster record;
    record.groupKey = {40, 0, 0, 0, 0};
    record.effects.push_back({kSpeed, 1.1f, kBoosterPenaltyKind, ModifierCondition::Online, {}});
    EXPECT_EQ(boosterAffectingSkills(db, record).skills, (std::vector<int>{3, 4}));
    // A setup's copy with every side effect off is judged by its record.
    TBooster copy = BoosterStateOff(record);
    copy.source = &record;
    copy.effects.clear();
    EXPECT_EQ(boosterAffectingSkills(db, copy).skills, (std::vector<int>{3, 4}));
    TBooster unrelated;
    unrelated.groupKey = {41, 0, 0, 0, 0};
    EXPECT_TRUE(boosterAffectingSkills(db, unrelated).empty());
}

}  // namespace
}  // namespace zentyr
