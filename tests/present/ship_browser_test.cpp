/*
 * Checks the ship browser's tree, which groups ships under their class and filters them by a bit
 * mask of factions, along with its captions, icons, hints and stored filter. BuildShipTree takes
 * the whole mask. HideFactionInTree and ShowFactionInTree then change one faction in place, the
 * latter reading the database again to find the ships to put back. Faction buttons map to mask
 * bits by index, and StoreShipFilter writes the mask into the options only when it differs.
 */
#include <gtest/gtest.h>

#include "core/itemdb/ItemDatabase.h"
#include "present/ShipBrowser.h"

namespace zentyr {
namespace {

// Makes a ship with only its name, class index and faction bit set.
TShip ship(const char* name, std::int32_t cls, std::uint16_t bit) {
    TShip s;
    s.name = name;
    s.className = cls;
    s.factionBit = bit;
    return s;
}

// Two classes with ships of several factions in a mixed database order, and a
// class that only appears as a second class name.
TShipDatabase shipDatabase() {
    TNameTable classes;
    classes.findOrAdd("Frigate");
    classes.findOrAdd("Tech I");
    classes.findOrAdd("Cruiser");
    // The frigates come in the mixed bit order 4, 1, 2, 1, 4, so the checks can tell database
    // order from bit order.
    std::vector<TShip> ships = {
        ship("F4a", 0, 4), ship("F1a", 0, 1), ship("C2", 2, 2), ship("F2", 0, 2),
        ship("F1b", 0, 1), ship("F4b", 0, 4), ship("C512", 2, 512),
    };
    return TShipDatabase(std::move(ships), std::move(classes));
}

std::vector<std::string> names(const ShipTreeClass& node) {
    std::vector<std::string> out;
    for (const TShip* s : node.ships) out.push_back(s->name);
    return out;
}

using Names = std::vector<std::string>;

TEST(ShipBrowserTest, TreeListsFilteredShipsByClassAndKeepsEmptyClasses) {
    const TShipDatabase db = shipDatabase();
    // 1023 sets all ten faction bits, so every ship passes and each class lists its ships in
    // database order.
    ShipTree tree = BuildShipTree(db, 1023);
    ASSERT_EQ(tree.size(), 2u);  // "Tech I" has no ship of that first class
    EXPECT_EQ(tree[0].caption, "Frigate");
    EXPECT_EQ(names(tree[0]), (Names{"F4a", "F1a", "F2", "F1b", "F4b"}));
    EXPECT_EQ(tree[1].caption, "Cruiser");
    EXPECT_EQ(tree[1].classIndex, 2);

    tree = BuildShipTree(db, 1 | 512);
    EXPECT_EQ(names(tree[0]), (Names{"F1a", "F1b"}));
    EXPECT_EQ(names(tree[1]), (Names{"C512"}));
    // A mask of 0 leaves both classes as empty nodes.
    tree = BuildShipTree(db, 0);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree[0].ships.empty());
}

TEST(ShipBrowserTest, TogglingAFactionRestoresItsShipsBeforeHigherFactions) {
    const TShipDatabase db = shipDatabase();
    ShipTree tree = BuildShipTree(db, 1023);
    // Hiding bit 2 removes F2 and C2 and leaves the rest in place.
    HideFactionInTree(tree, 2);
    EXPECT_EQ(names(tree[0]), (Names{"F4a", "F1a", "F1b", "F4b"}));
    EXPECT_TRUE(names(tree[1]) == (Names{"C512"}));
    // Ships of bit 2 go back in before the first shown ship with a greater bit; in the Cruiser
    // node that ship is C512.
    ShowFactionInTree(tree, db, 2);
    // Inserted before the first shown ship with a greater bit (F4a).
    EXPECT_EQ(names(tree[0]), (Names{"F2", "F4a", "F1a", "F1b", "F4b"}));
    EXPECT_EQ(names(tree[1]), (Names{"C2", "C512"}));

    HideFactionInTree(tree, 512);
    ShowFactionInTree(tree, db, 512);  // nothing greater: appended
    EXPECT_EQ(names(tree[1]), (Names{"C2", "C512"}));

    // Starting from one faction and adding the others in turn groups by bit.
    tree = BuildShipTree(db, 4);
    ShowFactionInTree(tree, db, 1);
    ShowFactionInTree(tree, db, 2);
    EXPECT_EQ(names(tree[0]), (Names{"F1a", "F1b", "F2", "F4a", "F4b"}));
    ShowFactionInTree(tree, db, 2);  // already shown: no duplicates
    EXPECT_EQ(tree[0].ships.size(), 5u);
}

TEST(ShipBrowserTest, CaptionsHintsIconsAndDescription) {
    EXPECT_EQ(ShipNodeCaption("Rifter", 0), "Rifter");
    EXPECT_EQ(ShipNodeCaption("Rifter", 1), "Rifter (1 setup)");
    EXPECT_EQ(ShipNodeCaption("Rifter", 2), "Rifter (2 setups)");
    EXPECT_EQ(ShipNodeCaption("Rifter", 12), "Rifter (12 setups)");

    // A value that is not a single faction bit, such as 3 or 1024, has no icon.
    EXPECT_EQ(FactionIconIndex(1), 7);
    EXPECT_EQ(FactionIconIndex(512), 16);
    EXPECT_EQ(FactionIconIndex(3), -1);
    EXPECT_EQ(FactionIconIndex(1024), -1);
    for (int k = 0; k < kFactionCount; ++k) {
        const std::string hint = FactionButtonHint(k);
        EXPECT_EQ(hint, "Show " + std::string(FactionName(k)) + " ships");
        EXPECT_FALSE(FactionName(k).empty());
    }

    TShip s = ship("Rifter", 0, 8);
    s.description = "Fast.|Cheap.";
    s.secondText = "Bonus: 5%|Role: tackle";
    // Each | becomes CRLF, and a blank line separates the description from the second text.
    EXPECT_EQ(ShipDescriptionText(s), "Fast.\r\nCheap.\r\n\r\nBonus: 5%\r\nRole: tackle");
}

TEST(ShipBrowserTest, FilterFromButtonsIsStoredOnlyWhenItChanges) {
    std::array<bool, kFactionCount> down{};
    down[0] = down[3] = down[9] = true;
    // Button k stands for bit 1 << k, so buttons 0, 3 and 9 give 1 | 8 | 512.
    EXPECT_EQ(FactionFilterOf(down), 1u | 8u | 512u);
    EXPECT_EQ(FactionButtonsOf(1u | 8u | 512u), down);
    // Bits beyond the ten buttons are dropped.
    EXPECT_EQ(FactionFilterOf(FactionButtonsOf(0xFFFFFFFFu)), 1023u);

    TOptions options;
    // Storing 1023 over fresh options is no change, so nothing is marked modified.
    EXPECT_FALSE(StoreShipFilter(options, 1023));
    EXPECT_FALSE(options.modified);
    EXPECT_TRUE(StoreShipFilter(options, 1 | 8));
    EXPECT_EQ(options.shipFilter, 9);
    EXPECT_TRUE(options.modified);
}

}  // namespace
}  // namespace zentyr
