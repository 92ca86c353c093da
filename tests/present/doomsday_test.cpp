/*
 * Tests the Doomsday presenter, which tracks how a ship's shield, armor and structure wear down
 * under a list of strikes and how a table keeps that view current. DoomsdayCells returns one cell
 * per strike, holding the fraction of each layer left after all strikes up to and including that
 * one. TDoomsdayTest keeps setup-window columns and a shared strike list in step and recomputes
 * every column on each change. The captions, icons, bar labels, list menu and strike-list parser
 * are tested as pure functions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "present/Doomsday.h"

namespace zentyr {
namespace {

// Fills hitPoints in the order shield, armor, structure, the same order as a cell's three
// fractions.
TDoomsdayShip layers(float shield, float armor, float structure) {
    TDoomsdayShip s;
    s.hitPoints = {shield, armor, structure};
    return s;
}

TEST(Doomsday, StrikeOverflowsFromShieldToArmorToStructureAndDestructionSticks) {
    // Level 5: 46875 * 1.5 = 70312.5 raw damage.
    EXPECT_DOUBLE_EQ(DoomsdayDamage(5), 70312.5);
    // The 50000 shield absorbs 50000 of the 70312.5 raw damage, so the rest passes on to the
    // armor.
    TDoomsdayShip ship = layers(50000, 80000, 40000);
    ship.resists[1][kDamageEm] = 0.5f;  // the armor halves what passes on: 20312.5 raw, 10156.25 taken
    const std::vector<TDoomsdayStrike> strikes = {{kDamageEm, 5}, {kDamageEm, 5}, {kDamageEm, 5}, {kDamageKinetic, 1}};
    const auto cells = DoomsdayCells(ship, strikes);
    ASSERT_EQ(cells.size(), 4u);
    // Cells are cumulative, so cells[1] shows the ship after two strikes, not after the second
    // strike alone.
    EXPECT_EQ(cells[0][0], 0.0f);
    EXPECT_FLOAT_EQ(cells[0][1], (80000 - 10156.25f) / 80000);
    EXPECT_EQ(cells[0][2], 1.0f);
    // Each further EM strike takes 35156.25 of the armor; the third runs out of
    // armor 468.75 short, which is 937.5 raw damage on the structure.
    EXPECT_FLOAT_EQ(cells[1][1], (80000 - 45312.5f) / 80000);
    EXPECT_EQ(cells[2][1], 0.0f);
    EXPECT_FLOAT_EQ(cells[2][2], (40000 - 937.5f) / 40000);
    EXPECT_FALSE(DoomsdayDestroyed(cells[2]));
    // The level-1 kinetic strike deals 51562.5 raw, well beyond the 39062.5 structure left, so the
    // last cell shows a destroyed ship.
    EXPECT_TRUE(DoomsdayDestroyed(cells[3]));

    // A 500-point ship is gone after the first strike, and every later cell stays all zero.
    const TDoomsdayShip frigate = layers(500, 500, 500);
    const auto gone = DoomsdayCells(frigate, strikes);
    for (const TDoomsdayCell& c : gone) {
        EXPECT_TRUE(DoomsdayDestroyed(c));
        EXPECT_EQ(c, (TDoomsdayCell{0, 0, 0}));
    }
}

TEST(Doomsday, FullResistanceAndEmptyLayersNeverDivideByZero) {
    TDoomsdayShip ship = layers(1000, 0, 5000);
    ship.resists[0] = {1.0f, 0, 0, 0};  // the shield takes no EM at all
    const std::vector<TDoomsdayStrike> em = {{kDamageEm, 5}};
    const auto cells = DoomsdayCells(ship, em);
    EXPECT_EQ(cells[0], (TDoomsdayCell{1, 0, 1}));  // nothing passed on; no armor shows as empty

    const std::vector<TDoomsdayStrike> thermal = {{kDamageThermal, 1}};
    const auto hit = DoomsdayCells(ship, thermal);  // 51562.5 raw: through 1000 shield and no armor
    EXPECT_EQ(hit[0][0], 0.0f);
    EXPECT_EQ(hit[0][1], 0.0f);
    EXPECT_TRUE(DoomsdayDestroyed(hit[0]));
    // A layer with zero hit points must still give a number, never NaN.
    for (float f : hit[0]) EXPECT_FALSE(std::isnan(f));

    const auto none = DoomsdayCells(layers(0, 0, 0), em);
    EXPECT_TRUE(DoomsdayDestroyed(none[0]));
}

TEST(Doomsday, TableColumnsFollowTheSetupWindowsAndEveryChangeRecomputes) {
    // a and b only serve as keys naming setup windows, and columns are looked up by these
    // pointers.
    int a = 0, b = 0;
    TDoomsdayTest test;
    test.addColumn(&a, "Kestrin - Brawler", layers(500, 500, 500));
    // A column added after a strike still gets one cell for each strike already listed.
    test.addStrike({kDamageEm, 5});
    test.addColumn(&b, "Osprey - Tank", layers(100000, 100000, 100000));
    ASSERT_EQ(test.columns().size(), 2u);
    EXPECT_TRUE(DoomsdayDestroyed(test.columns()[0].cells[0]));
    EXPECT_EQ(test.columns()[1].cells.size(), 1u);

    test.setStrike(0, {kDamageEm, 1});
    // Changing the strike recomputes every column: 51562.5 is taken from the 100000 shield.
    EXPECT_FLOAT_EQ(test.columns()[1].cells[0][0], (100000 - 51562.5f) / 100000);
    EXPECT_TRUE(test.updateColumn(&a, layers(100000, 1, 1)));
    EXPECT_FALSE(DoomsdayDestroyed(test.columns()[0].cells[0]));

    // A key that names no column is refused.
    EXPECT_FALSE(test.removeColumn(&test));
    EXPECT_TRUE(test.removeColumn(&a));
    ASSERT_EQ(test.columns().size(), 1u);
    EXPECT_EQ(test.columns()[0].caption, "Osprey - Tank");
    test.removeStrike(0);
    EXPECT_TRUE(test.columns()[0].cells.empty());

    // A row of -1 means no strike is selected, so the menu offers adding strikes; a row index
    // checks that strike's type and level.
    EXPECT_TRUE(DoomsdayListMenu(test, -1).addEntries);
    test.addStrike({kDamageKinetic, 3});
    const TDoomsdayMenu menu = DoomsdayListMenu(test, 0);
    EXPECT_TRUE(menu.rowEntries);
    EXPECT_EQ(menu.checkedType, kDamageKinetic);
    EXPECT_EQ(menu.checkedLevel, 3);
}

TEST(Doomsday, CaptionsIconsAndStrikeLists) {
    EXPECT_EQ(DoomsdayCaption(1), "Doomsday I");
    EXPECT_EQ(DoomsdayCaption(5), "Doomsday V");
    EXPECT_EQ(DoomsdayIcon(kDamageEm), 6);
    EXPECT_EQ(DoomsdayIcon(kDamageThermal), 5);
    EXPECT_EQ(DoomsdayIcon(kDamageKinetic), 29);
    EXPECT_EQ(DoomsdayIcon(kDamageExplosive), 28);
    // The bars' labels, in the order of the cell: shield, armor, structure.
    EXPECT_EQ(DoomsdayBarLabel(0, 0.804f, false), "Shield 80%");
    EXPECT_EQ(DoomsdayBarLabel(1, 1.0f, false), "Armor 100%");
    EXPECT_EQ(DoomsdayBarLabel(2, -0.5f, true), "S 0%");

    // Type codes ignore case, and a code with no level defaults to level 5.
    const TDoomsdayList list = ParseDoomsdayList("EM5,th3,KI,EX1");
    ASSERT_TRUE(list.error.empty()) << list.error;
    EXPECT_EQ(list.strikes, (std::vector<TDoomsdayStrike>{{kDamageEm, 5}, {kDamageThermal, 3}, {kDamageKinetic, 5},
                                                          {kDamageExplosive, 1}}));
    // Each bad list yields an error and no strikes, not a partial list.
    for (const char* bad : {"", "EM6", "EM0", "XX", "EM,", "EM55", "E"}) {
        const TDoomsdayList r = ParseDoomsdayList(bad);
        EXPECT_TRUE(r.strikes.empty()) << bad;
        EXPECT_FALSE(r.error.empty()) << bad;
    }
}

}  // namespace
}  // namespace zentyr
