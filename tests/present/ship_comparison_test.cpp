/*
 * Checks the ship comparison table: cell texts computed from ship attributes, the class list that
 * picks which ships become rows, sorting by header clicks, and the column menu.
 * ShipComparisonTable reads the World's ship database, attribute names and setup cache. It writes
 * column widths into a ShipColumnWidths owned by the caller, so a later table built on the same
 * object starts from those settings. Methods such as clickHeader, hideColumn and columnMenu take a
 * position in the current order, while columns() returns the column number at each position and
 * sortKey reports a signed column number.
 */
#include <gtest/gtest.h>

#include "core/setups/Setup.h"
#include "present/ShipComparison.h"

namespace zentyr {
namespace {

// Three classes (the middle one without ships) and five ships with a few
// attributes named through a small attribute-name table.
struct World {
    TNameTable attributes;
    TShipDatabase ships;
    TSetupCache setups;
    AttributeKeywords keywords;

    // Attribute ids come from the name table: a name gets a new id on first use and the same id
    // afterwards.
    std::int32_t id(const char* name) { return attributes.findOrAdd(name); }

    TShip ship(const char* name, std::int32_t cls, std::uint16_t faction,
               std::vector<std::pair<const char*, float>> values) {
        TShip s;
        s.name = name;
        s.className = cls;
        s.factionBit = faction;
        // Every ship built here has the same two-part texts, split by |.
        s.description = "Line one|line two";
        s.secondText = "Bonus|more";
        for (auto& [k, v] : values) s.attributes.push_back({id(k), v});
        return s;
    }

    World() {
        TNameTable classes;
        classes.findOrAdd("Frigate");
        classes.findOrAdd("Empty");
        classes.findOrAdd("Cruiser");
        std::vector<TShip> list = {
            ship("kestrin", 0, 1, {{"SPEED", 320}, {"CAPACITOR", 1000}, {"CAPRECHARGE", 250}, {"CPU", 150.4f}}),
            ship("Arrow", 0, 4, {{"SPEED", 410}, {"SHIELDRESISTEM", 0.125f}, {"SHIELDRESISTKINETIC", 0.4f}}),
            ship("Bastion", 2, 2, {{"SPEED", 180}, {"AGILITY", 0.5f}, {"MASS", 10000000}, {"WARPSPEED", 3.5f}}),
            ship("Warden", 2, 2, {{"SPEED", 175}, {"WARPSPEED", 3.0f}, {"RADARSTRENGTH", 9}, {"LADARSTRENGTH", 14}}),
            ship("Zephyr", 0, 1, {{"SPEED", 410}}),
        };
        // Class 1, "Empty", has no ship.
        ships = TShipDatabase(std::move(list), std::move(classes));
    }
    // Dereferences the lookup, so it is only called with names from the list.
    const TShip& named(const char* n) const { return *ships.shipByName(n); }
};

std::vector<std::string> names(const ShipComparisonTable& t) {
    std::vector<std::string> out;
    for (const auto& r : t.rows()) out.push_back(r.ship->name);
    return out;
}

using Names = std::vector<std::string>;

TEST(ShipComparisonTest, CellValues) {
    World w;
    // Two setups of kestrin make its setup count 2, while Arrow has none.
    w.setups.createSetup("A", w.named("kestrin"), w.keywords);
    w.setups.createSetup("B", w.named("kestrin"), w.keywords);
    struct Case {
        const char* ship;
        int column;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"kestrin", 1, "kestrin"},
        {"kestrin", 2, "2"},
        {"Arrow", 2, "0"},
        {"kestrin", 3, "150"},
        {"kestrin", 13, "10"},  // 2.5 x 1000 / 250
        {"Arrow", 13, ""},      // no recharge time: nothing to divide by
        {"Arrow", 18, "12.5/0/40/0"},
        {"Bastion", 22, "7.1"},  // 1.425 x 0.5 x 10,000,000 / 1,000,000 = 7.125
        {"Bastion", 23, "3.5"},
        {"Warden", 26, "14"},
        {"Warden", 28, "0"},
    };
    // Figures round as the cases show: CPU 150.4 gives "150" and Bastion's 7.125 gives "7.1".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ship) + " column " + std::to_string(c.column));
        const TShip& s = w.named(c.ship);
        EXPECT_EQ(ShipCellText(s, c.column, w.attributes, w.setups.countSetupsOfShip(&s, false)), c.text);
    }
    // Header images and captions.
    EXPECT_EQ(ShipColumnTable().size(), 31u);
    EXPECT_EQ(ShipColumnOf(2).fixedImage, 17);
    EXPECT_EQ(ShipColumnOf(9).fixedImage, 18);
    EXPECT_EQ(ShipColumnOf(3).iconModule, "Co-Processor I");
    EXPECT_FALSE(ShipColumnOf(5).hasImage());
    // Column 18 shows shield resists in EM, thermal, kinetic and explosive order: Arrow's 0.125
    // and 0.4 become 12.5 and 40, and the two missing ones show as 0.
    EXPECT_EQ(ShipColumnOf(18).name, "S EM\\Th\\Kn\\Ex");
}

TEST(ShipComparisonTest, ClassSelectionAddsAndRemovesExactlyItsRows) {
    World w;
    ShipColumnWidths widths;
    ShipComparisonTable t(w.ships, w.attributes, w.setups, widths);
    // Only classes with ships are offered, so index 1 of the selection flags means Cruiser.
    ASSERT_EQ(t.classes().size(), 2u);  // the class without ships is not offered
    EXPECT_EQ(t.classes()[1].caption, "Cruiser");
    EXPECT_TRUE(t.rows().empty());

    t.selectClasses({false, true});
    t.selectClasses({false, true});  // selected twice: its ships once
    EXPECT_EQ(names(t), (Names{"Bastion", "Warden"}));
    // Adding Frigate appends its ships after the rows already shown, in database order.
    t.selectClasses({true, true});
    EXPECT_EQ(names(t), (Names{"Bastion", "Warden", "kestrin", "Arrow", "Zephyr"}));
    // The row's icon follows the ship's faction bit: 1 gives 7 and 4 gives 9.
    EXPECT_EQ(t.rows()[2].factionIcon, 7);
    EXPECT_EQ(t.rows()[3].factionIcon, 9);
    // Deselecting Cruiser removes only its rows.
    t.selectClasses({true, false});
    EXPECT_EQ(names(t), (Names{"kestrin", "Arrow", "Zephyr"}));
    EXPECT_EQ(t.shipAt(1), &w.named("Arrow"));
    // A position past the last row gives a null pointer.
    EXPECT_EQ(t.shipAt(3), nullptr);
    EXPECT_EQ(t.rows()[0].cells.size(), 31u);
}

TEST(ShipComparisonTest, HeaderClicksCycleTheSortAndLaterRowsAreSortedIn) {
    World w;
    ShipColumnWidths widths;
    ShipComparisonTable t(w.ships, w.attributes, w.setups, widths);
    t.selectClasses({true, false});
    // clickHeader takes a position, so the position of column number 20 is looked up first.
    const int speed = static_cast<int>(std::find(t.columns().begin(), t.columns().end(), 20) - t.columns().begin());
    // The first click sorts ascending by column 20, putting 320 before the two equal 410s.
    t.clickHeader(speed);
    EXPECT_EQ(t.sortKey(), 20);
    EXPECT_EQ(names(t), (Names{"kestrin", "Arrow", "Zephyr"}));  // equal speeds keep their order
    // Rows added while a sort is on are placed by it, so Warden's 175 and Bastion's 180 come
    // first.
    t.selectClasses({true, true});
    EXPECT_EQ(names(t), (Names{"Warden", "Bastion", "kestrin", "Arrow", "Zephyr"}));
    // The second click reverses the order and negates the key.
    t.clickHeader(speed);
    EXPECT_EQ(t.sortKey(), -20);
    EXPECT_EQ(names(t), (Names{"Arrow", "Zephyr", "kestrin", "Bastion", "Warden"}));
    // The third click turns sorting off, and the rows keep their last order.
    t.clickHeader(speed);
    EXPECT_EQ(t.sortKey(), 0);
    EXPECT_EQ(names(t), (Names{"Arrow", "Zephyr", "kestrin", "Bastion", "Warden"}));  // off: as they are

    // Warp speeds half a unit apart are still ordered; names ignore letter case.
    const int warp = static_cast<int>(std::find(t.columns().begin(), t.columns().end(), 23) - t.columns().begin());
    // Two clicks sort column 23 descending, putting Bastion's 3.5 before Warden's 3.0.
    t.clickHeader(warp);
    t.clickHeader(warp);
    EXPECT_EQ(names(t)[0], "Bastion");
    EXPECT_EQ(names(t)[1], "Warden");
    // Position 0 holds Name. Sorting by it ignores case, so kestrin falls between Bastion and
    // Warden.
    t.clickHeader(0);
    EXPECT_EQ(names(t), (Names{"Arrow", "Bastion", "kestrin", "Warden", "Zephyr"}));
}

TEST(ShipComparisonTest, ColumnMenuHideAddMoveAndWidthsOutliveTheWindow) {
    World w;
    ShipColumnWidths widths;
    {
        // The table writes its settings into widths, which outlives this block.
        ShipComparisonTable t(w.ships, w.attributes, w.setups, widths);
        t.selectClasses({true, false});
        const ShipColumnMenu first = t.columnMenu(0);
        // Position 0 cannot be hidden or moved left, and the last position, 30, cannot move right.
        EXPECT_FALSE(first.hideEnabled);
        EXPECT_FALSE(first.moveLeftEnabled);
        EXPECT_TRUE(first.moveRightEnabled);  // Name moves like the others
        EXPECT_TRUE(first.resizeChecked);
        EXPECT_FALSE(first.fixedChecked);
        EXPECT_TRUE(t.columnMenu(1).moveRightEnabled);
        EXPECT_TRUE(t.columnMenu(1).moveLeftEnabled);
        EXPECT_FALSE(t.columnMenu(30).moveRightEnabled);
        EXPECT_EQ(t.iconColumn(), 0);

        // Hide "Calibration" (5th), then add it back right of "Speed" (right-clicked).
        ASSERT_EQ(t.columns()[4], 5);
        // A hidden column gets width 0, loses its cell in each row and is listed as addable.
        t.hideColumn(4);
        EXPECT_EQ(widths.of(5), 0);
        EXPECT_EQ(t.columns().size(), 30u);
        EXPECT_EQ(t.rows()[0].cells.size(), 30u);
        EXPECT_EQ(t.columnMenu(0).addable, (std::vector<int>{5}));
        const int speed = static_cast<int>(std::find(t.columns().begin(), t.columns().end(), 20) - t.columns().begin());
        // addColumn inserts to the right of the given position and sets the width back to -1,
        // which shows as resize mode.
        t.addColumn(5, speed);
        EXPECT_EQ(t.columns()[static_cast<std::size_t>(speed + 1)], 5);
        EXPECT_EQ(t.rows()[0].cells[static_cast<std::size_t>(speed + 1)], "0");
        EXPECT_EQ(widths.of(5), -1);
        EXPECT_TRUE(t.columnMenu(speed + 1).resizeChecked);
        EXPECT_TRUE(t.columnMenu(0).addable.empty());

        // Move "Setups" right: the cells follow.
        t.moveColumn(1, +1);
        EXPECT_EQ(t.columns()[1], 3);
        EXPECT_EQ(t.columns()[2], 2);
        EXPECT_EQ(t.rows()[0].cells[1], "150");
        // "CPU" left of Name and back: the icon goes with Name.
        const std::string name = t.rows()[0].cells[0];
        // The name icon follows the Name column. With Name at position 1, hiding is enabled there,
        // so the refusal to hide goes by position, not by column.
        t.moveColumn(1, -1);
        EXPECT_EQ(t.columns()[0], 3);
        EXPECT_EQ(t.rows()[0].cells[1], name);
        EXPECT_EQ(t.iconColumn(), 1);
        EXPECT_TRUE(t.columnMenu(1).hideEnabled);
        t.moveColumn(0, +1);
        EXPECT_EQ(t.columns()[0], 1);
        // The order now starts 1, 3, 2, 4, so the next call hides position 3, which is column 4.
        t.setFixedWidth(2, 44);
        t.hideColumn(3);  // "Power"
    }
    // The settings live on: a new window starts in table order with them.
    ShipComparisonTable again(w.ships, w.attributes, w.setups, widths);
    // With column 4 hidden and 5 shown again, 30 columns remain. The moves are not kept, so column
    // 2 is back at position 1.
    EXPECT_EQ(again.columns().size(), 30u);
    EXPECT_EQ(again.columns()[1], 2);
    EXPECT_EQ(again.columnWidth(2), 44);
    EXPECT_EQ(again.columnMenu(0).addable, (std::vector<int>{4}));
}

TEST(ShipComparisonTest, DescriptionAndOptions) {
    World w;
    // Without a ship, the description is a hint.
    EXPECT_EQ(ShipComparisonDescription(nullptr, ShipDescriptionMode::Full), "Double click a ship to open setups window.");
    const TShip& k = w.named("kestrin");
    EXPECT_EQ(ShipComparisonDescription(&k, ShipDescriptionMode::Full), "Line one\r\nline two\r\n\r\nBonus\r\nmore");
    // SpecialOnly keeps the second text alone.
    EXPECT_EQ(ShipComparisonDescription(&k, ShipDescriptionMode::SpecialOnly), "Bonus\r\nmore");

    TOptions options;
    // Storing the bounds the options already hold changes nothing and reports false.
    EXPECT_FALSE(StoreBrowserBounds(options, BrowserBoundsOf(options)));
    EXPECT_FALSE(options.modified);
    EXPECT_TRUE(StoreBrowserBounds(options, {30, 40, 700, 500}));
    EXPECT_TRUE(options.modified);
    EXPECT_EQ(options.browserWidth, 700);
    // The flag is cleared so the next check shows StoreBrowserVisible setting it.
    options.modified = false;
    StoreBrowserVisible(options, true);
    EXPECT_TRUE(options.browserVisible && options.modified);
}

}  // namespace
}  // namespace zentyr
