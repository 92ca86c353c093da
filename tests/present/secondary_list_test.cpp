/*
 * Exercises the side list of a setup (drone stacks, boosters, implants and fleet commanders) and
 * the preferences values. DroneSetup builds a ship, a setup and a name table whose first three
 * names are VOLUME, EFFECTCHANCE and SPEED. Its rows() flattens SecondaryRows in drone mode into
 * "caption on/off" strings, so a test can compare the whole list after each edit. The drone
 * functions take the setup plus a stack pointer into its drones list. The remaining tests call the
 * booster, implant, commander and preferences functions directly.
 */
#include <gtest/gtest.h>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/NameTable.h"
#include "present/Preferences.h"
#include "present/SecondaryList.h"

namespace zentyr {
namespace {

struct DroneSetup {
    // The names are added in this order so that attribute 0 is VOLUME, which the drone entries use
    // for their size, and attribute 2 is SPEED, which the booster test shows.
    DroneSetup() : setup("S", &ship) {
        names.findOrAdd("VOLUME");
        names.findOrAdd("EFFECTCHANCE");
        names.findOrAdd("SPEED");
        k = ResolveDroneKeywords(names);
        light.name = "Light";
        // Light takes 5 m3 and heavy 25 m3, so a 30 m3 bay holds exactly one of each.
        light.entries = {{.attribute = 0, .value = 5}};
        heavy.name = "Heavy";
        heavy.entries = {{.attribute = 0, .value = 25}};
    }
    TShip ship;
    TSetup setup;
    TNameTable names;
    DroneKeywords k;
    TDrone light, heavy;

    std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (const auto& r : SecondaryRows(setup, SecondaryMode::Drones, nullptr, names))
            out.push_back(r.caption + (r.checked ? " on" : " off"));
        return out;
    }
};

TEST(SecondaryDrones, OneDroneMovesBetweenActiveAndInactiveStacks) {
    DroneSetup d;
    d.setup.drones.push_back({&d.light, 5, true});
    TSetupDrone* active = &d.setup.drones.front();
    // Each move takes one drone from the active five-stack into an inactive stack, which is
    // created on the first move and grown on the second.
    ASSERT_TRUE(MoveOneDrone(d.setup, active));
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"Light x4 on", "Light x1 off"}));
    ASSERT_TRUE(MoveOneDrone(d.setup, active));
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"Light x3 on", "Light x2 off"}));

    // An active stack of several drones offers to deactivate one and uses the plural remove
    // caption; a lone inactive drone gets a disabled activate entry, and a null stack disables the
    // menu.
    auto many = DroneMenuStateOf(active);
    EXPECT_EQ(many.activateCaption, "Deactivate One Drone");
    EXPECT_TRUE(many.activateEnabled);
    EXPECT_EQ(many.removeCaption, "Remove Drones");
    TSetupDrone single{&d.light, 1, false};
    auto one = DroneMenuStateOf(&single);
    EXPECT_EQ(one.activateCaption, "Activate One Drone");
    EXPECT_FALSE(one.activateEnabled);
    EXPECT_EQ(one.removeCaption, "Remove Drone");
    EXPECT_FALSE(MoveOneDrone(d.setup, &single));
    auto none = DroneMenuStateOf(nullptr);
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.removeCaption, "Remove Drone");
}

TEST(SecondaryDrones, PanelChecksTheBayAndMaxActiveDropsDoNot) {
    DroneSetup d;
    // Bay 30: heavy (25) fits, light (5) fits, a second light does not.
    EXPECT_TRUE(AddDroneFromPanel(d.setup, d.heavy, 30.0f, 1.0f, d.k));
    EXPECT_TRUE(AddDroneFromPanel(d.setup, d.light, 30.0f, 1.0f, d.k));
    // The third add fails because 25 + 5 already fill the 30 m3 bay.
    EXPECT_FALSE(AddDroneFromPanel(d.setup, d.light, 30.0f, 1.0f, d.k));
    // The status bar says why.
    EXPECT_EQ(DroneBayFullText(d.setup, d.light, 30.0f, d.k),
              "No room for " + d.light.name + " in the drone bay (0 m3 free, it needs 5 m3)");
    EXPECT_EQ(DroneBayFullText(d.setup, d.light, 0.0f, d.k), "The ship has no drone bay");
    // Only one may be active.
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"Heavy x1 on", "Light x1 off"}));
    // A drop performs no room check; onto a stack it grows, onto space a new stack.
    DropDroneOnList(d.setup, d.light, &d.setup.drones.back(), 1.0f);
    DropDroneOnList(d.setup, d.light, nullptr, 5.0f);
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"Heavy x1 on", "Light x2 off", "Light x1 on"}));
    // Merging stacks of one drone; other drones refuse.
    auto it = d.setup.drones.begin();
    TSetupDrone* heavy = &*it++;
    TSetupDrone* lightOff = &*it++;
    TSetupDrone* lightOn = &*it;
    EXPECT_FALSE(MergeDroneStacks(d.setup, heavy, lightOff));
    // The merged stack keeps the target's inactive state, so the single active Light joins it as
    // x3 off.
    EXPECT_TRUE(MergeDroneStacks(d.setup, lightOn, lightOff));
    EXPECT_EQ(d.rows(), (std::vector<std::string>{"Heavy x1 on", "Light x3 off"}));
}

TEST(SecondaryBoosters, PenaltiesSwitchRandomizeAndStayOffAcrossRuns) {
    DroneSetup d;
    TBooster record;
    record.name = "Blue Pill";
    record.slot = 1;
    record.effects = {{.attribute = 2, .value = 1.2f, .kind = ModifierKind::AddOrMultiply},
                      {.attribute = 2, .value = 0.9f, .kind = kBoosterPenaltyKind},
                      {.attribute = 1, .value = 0.3f, .kind = ModifierKind::StackedModifier}};
    PutBooster(d.setup, record);
    TBooster& copy = *d.setup.boosters[0];
    // Only the kBoosterPenaltyKind effect is listed as a penalty, and its caption names attribute
    // 2, SPEED.
    auto items = BoosterPenaltyItems(copy, d.names);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].caption, "Penalty: SPEED");
    EXPECT_FALSE(items[0].checked);  // a new booster starts with every side effect off
    // Toggling on restores the 0.9 factor, shown in the row as SPEED -10%, and toggling off stores
    // 1.0.
    ToggleBoosterPenalty(copy, items[0].entry);
    EXPECT_FLOAT_EQ(copy.effects[1].value, 0.9f);
    EXPECT_TRUE(BoosterPenaltyItems(copy, d.names)[0].checked);
    EXPECT_EQ(SecondaryRows(d.setup, SecondaryMode::BoostersAndImplants, nullptr, d.names)[0].penaltyText, "SPEED -10%");
    ToggleBoosterPenalty(copy, items[0].entry);
    EXPECT_FLOAT_EQ(copy.effects[1].value, 1.0f);

    // Chance 0.3: on whenever the draw is above 0.3.
    for (double drawn : {0.1, 0.3, 0.31, 0.99}) {
        // The chance comes from the EFFECTCHANCE entry, 0.3: draws of 0.1 and exactly 0.3 leave
        // the penalty off, while 0.31 and 0.99 turn it on.
        RandomizeBoosterPenalties(copy, 1, [&] { return drawn; });
        EXPECT_EQ(copy.effects[1].value != 1.0f, drawn > 0.3) << drawn;
    }
    // Captions follow the slot: 11 gives booster words, 6 gives implant words and -1 gives the
    // bare caption.
    EXPECT_EQ(BoosterMenuCaptionsOf(11).remove, "Remove Booster");
    EXPECT_EQ(BoosterMenuCaptionsOf(6).showInfo, "Show Implant Info");
    EXPECT_EQ(BoosterMenuCaptionsOf(-1).remove, "Remove");
}

TEST(SecondaryImplants, ReplaceAsksUnlessDroppedOnTheOwnRow) {
    DroneSetup d;
    TImplant a, b;
    a.name = "Old Six";
    b.name = "New Six";
    a.slot = b.slot = 6;
    // An empty slot 6 does not ask; once it is taken, a drop asks unless it lands on row 6, the
    // implant's own slot.
    EXPECT_FALSE(PlacementAsks(d.setup, &a, nullptr, -1));
    PutImplant(d.setup, a);
    EXPECT_TRUE(PlacementAsks(d.setup, &b, nullptr, -1));
    EXPECT_FALSE(PlacementAsks(d.setup, &b, nullptr, 6));
    EXPECT_TRUE(PlacementAsks(d.setup, &b, nullptr, 5));
    EXPECT_EQ(ReplaceQuestion("Old Six"), "Replace Old Six?");
    // "Replace " and "?" add 9 characters, so an 80-character name is cut to 60 to give 69.
    EXPECT_EQ(ReplaceQuestion(std::string(80, 'x')).size(), 69u);
    auto rows = SecondaryRows(d.setup, SecondaryMode::BoostersAndImplants, nullptr, d.names);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, "Slot 6: Old Six");
    // The row's data is the slot number, which RemoveImplantOrBooster takes.
    EXPECT_EQ(rows[0].data, 6);
    RemoveImplantOrBooster(d.setup, 6);
    EXPECT_TRUE(SecondaryRows(d.setup, SecondaryMode::BoostersAndImplants, nullptr, d.names).empty());
}

TEST(SecondaryCommanders, OneRoleAtATimeAndCaption) {
    TEngineData data(nullptr, AttributeKeywords{});
    TShip ship;
    TSetup a("A", &ship), b("B", &ship);
    TCalcContext ca(data, &a), cb(data, &b);
    TCharacter pilot;
    // A character holds one commander role at a time, so naming the pilot wing commander clears
    // the fleet seat; a setup context likewise moves from squad to fleet and cannot command
    // itself.
    ChooseCommanderCharacter(ca, kFleetCommander, &pilot);
    ChooseCommanderCharacter(ca, kWingCommander, &pilot);
    EXPECT_EQ(ca.commander(kFleetCommander).character, nullptr);
    EXPECT_EQ(ca.commander(kWingCommander).character, &pilot);
    EXPECT_TRUE(ChooseCommanderContext(ca, kSquadCommander, &cb));
    EXPECT_TRUE(ChooseCommanderContext(ca, kFleetCommander, &cb));
    EXPECT_EQ(ca.commander(kSquadCommander).context, nullptr);
    EXPECT_EQ(ca.commander(kFleetCommander).context, &cb);
    EXPECT_FALSE(ChooseCommanderContext(ca, kSquadCommander, &ca));
    EXPECT_EQ(CommanderSetupCaption("Rifter", "PvP"), "Rifter (PvP)");
    EXPECT_EQ(CommanderSetupCaption(std::string(40, 'S'), "x"), std::string(32, 'S') + "x)");
}

TEST(PreferencesValuesTest, RateListColoursAndOk) {
    TOptions options;
    options.priceUpdateRate = 4;
    options.proxyEnable = true;
    options.proxyServer = "proxy";
    auto v = PreferencesFromOptions(options);
    // The stored rate of 4 shows as the last of seven entries, "4 days", at index 6.
    ASSERT_EQ(v.rateEntries.size(), 7u);
    EXPECT_EQ(v.rateEntries.back(), "4 days");
    EXPECT_EQ(v.rateIndex, 6);
    v.proxyEnable = false;
    // Turning the proxy off keeps the server text, and applying marks the options modified.
    ApplyPreferences(v, options);
    EXPECT_EQ(options.priceUpdateRate, 4);
    EXPECT_EQ(options.proxyServer, "proxy");
    EXPECT_TRUE(options.modified);
    v.rateIndex = 4;
    v.disableNotification = true;
    ApplyPreferences(v, options);
    // Index 4 stores a rate of 5, and ticking disableNotification clears connectionNotification.
    EXPECT_EQ(options.priceUpdateRate, 5);
    EXPECT_FALSE(options.connectionNotification);
    EXPECT_EQ(DefaultSlotColour(3), rgbColour(190, 100, 100));
    EXPECT_EQ(PriceLineText(1234567), "Price: 1,234,567 isk");
}

}  // namespace
}  // namespace zentyr
