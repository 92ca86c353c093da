/*
 * Exercises the free helpers behind the fitting panel, each called on plain data with its result
 * compared. They cover the category tree with its favorite groups and fixed nodes, the
 * context-menu and drop rules on tree nodes, the filter buttons kept as a bitmask, and search-box
 * handling. They also cover the row lists built from modules, drones, implants and boosters, with
 * sorting, colouring, row menus and the recent-items list. No panel object or state is shared
 * between tests: each one builds its own category list or Universe fixture.
 */
#include <gtest/gtest.h>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/options/Options.h"
#include "present/FittingPanel.h"

namespace zentyr {
namespace {

// Flattens one tree level to its captions so a whole level compares as one vector; children are
// not included.
std::vector<std::string> texts(const std::vector<FittingTreeNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n.text);
    return out;
}

TEST(FittingPanelTree, PathsNestUnderExistingNodesOnlyAndGroupsFollow) {
    // A node's value is its category's index in this list, so B (index 1) holds value 1 and D, the
    // fourth path nested under A\B, holds value 3.
    TCategoryList categories({"A", "A\\B", "X\\C", "A\\B\\D"});
    // Favorite groups carry negative values, which is what the menu and drop rules below key on.
    std::list<TFavoriteGroup> groups{{"Guns", -2}, {"Tank", -4}};
    // The last three flags choose which top-level nodes appear; the second call below turns the
    // first two off and is left with only "Recently Used".
    auto tree = BuildFittingTree(categories, groups, true, true, true);
    // "X\C" has no line X: C sits at the top level.
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"A", "C", "Favorites", "Recently Used"}));
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].text, "B");
    EXPECT_EQ(tree[0].children[0].value, 1);
    EXPECT_EQ(tree[0].children[0].children[0].value, 3);
    // The Favorites root has value -1 and starts expanded; its children are the groups in list
    // order, so the second child carries Tank's -4.
    EXPECT_EQ(tree[2].value, -1);
    EXPECT_TRUE(tree[2].expanded);
    EXPECT_EQ(tree[2].children[1].value, -4);
    EXPECT_EQ(texts(BuildFittingTree(categories, groups, false, false, true)),
              (std::vector<std::string>{"Recently Used"}));

    // Menu: add on negative nodes, rename/delete only on groups.
    auto root = FittingTreeMenuState(&tree[2], true);
    EXPECT_TRUE(root.addGroup);
    EXPECT_FALSE(root.deleteGroup);
    // The Favorites root offers adding a group but not deleting it, a group node offers rename,
    // delete and add, and a category node with a non-negative value offers no add.
    auto group = FittingTreeMenuState(&tree[2].children[0], false);
    EXPECT_TRUE(group.renameGroup && group.deleteGroup && group.addGroup);
    EXPECT_FALSE(FittingTreeMenuState(&tree[0], true).addGroup);
    // A drop lands only on a group node and only when the second argument is true; a category node
    // refuses it even then.
    EXPECT_TRUE(FavoritesDropAccepted(&tree[2].children[0], true));
    EXPECT_FALSE(FavoritesDropAccepted(&tree[2].children[0], false));
    EXPECT_FALSE(FavoritesDropAccepted(&tree[0], true));
}

TEST(FittingPanelFilter, ButtonsAndCategoryBits) {
    // Only Faction pressed hides a module with bits 1 and 2; Market + Faction shows it.
    EXPECT_FALSE(ModuleFilterAllows(3, 2));
    EXPECT_TRUE(ModuleFilterAllows(3, 3));
    // Each case holds the pressed-buttons mask before the click, the clicked button's bit, whether
    // Ctrl is held, and the mask expected after. For example {15, 4, false}: a plain click with
    // four buttons pressed leaves only bit 4; {3, 2, true}: Ctrl on the pressed bit 2 clears it,
    // so 3 becomes 1.
    struct Case { std::int32_t filter, clicked; bool ctrl; std::int32_t expected; };
    for (const Case& c : std::vector<Case>{
             {1, 2, false, 2},   // a plain click releases the others
             {1, 2, true, 3},    // Ctrl adds
             {3, 2, true, 1},    // Ctrl releases one
             {1, 1, false, 1},   // the only pressed button stays pressed
             {1, 1, true, 1},
             {15, 4, false, 4},
         })
        EXPECT_EQ(FilterAfterClick(c.filter, c.clicked, c.ctrl), c.expected) << c.filter << " " << c.clicked;
}

TEST(FittingPanelSearch, MinimumLengthAndPlaceholder) {
    // Two characters under a minimum length of 3 leave the list untouched.
    EXPECT_FALSE(SearchBoxChanged("ab", 3).clearList);
    auto three = SearchBoxChanged("abc", 3);
    EXPECT_TRUE(three.clearList && three.runSearch);
    EXPECT_EQ(three.text, "abc");
    // The placeholder text itself only asks for the placeholder to be removed; it neither clears
    // the list nor searches.
    auto placeholder = SearchBoxChanged(kSearchPlaceholder, 3);
    EXPECT_TRUE(placeholder.removePlaceholder);
    EXPECT_FALSE(placeholder.clearList);
    // With a minimum of 0 an empty box clears the list but starts no search, so emptying the box
    // blanks the results.
    auto empty = SearchBoxChanged("", 0);
    EXPECT_TRUE(empty.clearList);
    EXPECT_FALSE(empty.runSearch);
    // Input longer than 255 characters is cut to 255 before it is used.
    EXPECT_EQ(SearchBoxChanged(std::string(300, 'x'), 3).text.size(), 255u);
    // Key 1 selects row 0 and key 0 selects row 9, so the digits 1 to 9 and then 0 address the
    // first ten rows.
    EXPECT_EQ(ShortcutRowIndex(1), 0);
    EXPECT_EQ(ShortcutRowIndex(0), 9);
}

// Fixture with CPU and POWER as attributes 0 and 1, three modules, one drone, one implant and one
// booster. Everything except Armor is in market group 5; Armor is in market group 6 and favorites
// folder -2. The entries use attribute 0 for CPU and 1 for power, which is why the first row shows
// "10.4" and "3" in those columns.
struct Universe {
    Universe() {
        names.findOrAdd("CPU");
        names.findOrAdd("POWER");
        std::vector<TModule> mods;
        mods.push_back(TModule{.typeId = 1, .name = "Gun Big", .marketGroup = 5, .categoryBits = 1,
                               .entries = {{.attribute = 0, .value = 10.4f}, {.attribute = 1, .value = 3}}});
        mods.push_back(TModule{.typeId = 2, .name = "gun small", .marketGroup = 5, .categoryBits = 2,
                               .entries = {{.attribute = 0, .value = 10.0f}}});
        mods.push_back(TModule{.typeId = 3, .name = "Armor", .marketGroup = 6, .favoritesFolder = -2, .categoryBits = 1,
                               .entries = {{.attribute = 0, .value = 2.0f}}});
        std::vector<TDrone> drones{TDrone{.typeId = 9, .name = "Gun Drone", .marketGroup = 5}};
        modules = TModuleDatabase(std::move(mods), std::move(drones));
        TImplant implant;
        implant.name = "Gunnery Implant";
        implant.marketGroup = 5;
        implant.slot = 6;
        skills.implants.push_back(implant);
        TBooster booster;
        booster.name = "Gun Booster";
        booster.marketGroup = 5;
        booster.slot = 1;
        skills.boosters.push_back(booster);
    }
    TNameTable names;
    TModuleDatabase modules;
    TSkillDatabase skills;
    FittingSources sources() const { return {modules, skills, 0, 1}; }
};

std::vector<std::string> captions(const std::vector<FittingRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.caption + "/" + r.kindCode);
    return out;
}

TEST(FittingPanelRows, CategorySearchSortAndShortcuts) {
    Universe u;
    // "gun small" is in group 5 but is missing here: its category bits are 2, and the third
    // argument 1 filters it out. The modules come first, then the drone, implant and booster.
    auto rows = CategoryRows(u.sources(), 5, 1);
    EXPECT_EQ(captions(rows), (std::vector<std::string>{"Gun Big/M", "Gun Drone/D", "Gunnery Implant/I", "Gun Booster/B"}));
    EXPECT_EQ(rows[0].cpu, "10.4");
    EXPECT_EQ(rows[0].power, "3");
    // Drone rows leave the CPU column empty.
    EXPECT_EQ(rows[1].cpu, "");
    // A negative group lists the favorites folder with that number, so Armor appears although its
    // market group is 6.
    EXPECT_EQ(captions(CategoryRows(u.sources(), -2, 1)), (std::vector<std::string>{"Armor/M"}));

    // Matching ignores letter case, so "gun small" is found; search results put the drone, implant
    // and booster ahead of the modules.
    auto found = SearchRows(u.sources(), "gun", 3);
    EXPECT_EQ(captions(found), (std::vector<std::string>{"Gun Drone/D", "Gunnery Implant/I", "Gun Booster/B",
                                                         "Gun Big/M", "gun small/M"}));
    // Prefixes number the rows from 1 in their current order.
    ApplyShortcutPrefixes(found);
    EXPECT_EQ(found[0].caption, "1) Gun Drone");
    EXPECT_EQ(found[4].caption, "5) gun small");

    // CPU sort: other kinds first; 10.4 vs 10.0 differ by less than 0.5 and stay in order.
    auto byCpu = SearchRows(u.sources(), "gun", 3);
    SortFittingRows(byCpu, kModuleSortCpu, 0, 1);
    EXPECT_EQ(byCpu[3].caption, "Gun Big");
    EXPECT_EQ(byCpu[4].caption, "gun small");
    EXPECT_EQ(byCpu[0].kindCode, "D");
    // Name sort ignores case: a case-sensitive order would put "gun small" last, but "Gunnery
    // Implant" ends the list because a space sorts before 'n'.
    SortFittingRows(byCpu, kModuleSortName, 0, 1);
    EXPECT_EQ(captions(byCpu).front(), "Gun Big/M");
    EXPECT_EQ(captions(byCpu).back(), "Gunnery Implant/I");
    // The default sort restores the search order, with the drone first again.
    SortFittingRows(byCpu, kModuleSortDefault, 0, 1);
    EXPECT_EQ(byCpu[0].caption, "Gun Drone");
    auto byPower = CategoryRows(u.sources(), 5, 3);
    // With filter 3 "gun small" is listed too, and it has no power entry; Gun Big, with power 3,
    // sorts last.
    SortFittingRows(byPower, kModuleSortPowergrid, 0, 1);
    EXPECT_EQ(byPower.back().caption, "Gun Big");

    // A click on the column of the active sort returns to the default sort, and a click on another
    // column picks that column's sort. Column 0 maps to name, column 1 to CPU, and column 2
    // toggles the power sort.
    EXPECT_EQ(ModuleSortAfterColumnClick(0, 0), kModuleSortName);
    EXPECT_EQ(ModuleSortAfterColumnClick(kModuleSortName, 0), kModuleSortDefault);
    EXPECT_EQ(ModuleSortAfterColumnClick(kModuleSortName, 1), kModuleSortCpu);
    EXPECT_EQ(ModuleSortAfterColumnClick(kModuleSortPowergrid, 2), kModuleSortDefault);
}

TEST(FittingPanelRows, ColoursMenusAndRecentList) {
    Universe u;
    TOptions options;
    auto rows = CategoryRows(u.sources(), 5, 1);
    // Colours are off by default, so no colour is returned at all.
    EXPECT_FALSE(FittingRowColour(options, rows[0]));
    options.enableModuleColors = true;
    // Once colours are on, Gun Big (category bits 1) gets the options' lowColor.
    EXPECT_EQ(FittingRowColour(options, rows[0]), options.lowColor);
    EXPECT_FALSE(FittingRowColour(options, rows[1]));  // a drone keeps the default

    // With no row under the cursor, Show Info is disabled.
    EXPECT_FALSE(FittingRowMenuState(nullptr, FittingListMode::Search, false).showInfoEnabled);
    // Open Market Group shows only for search results, not while a category is already being
    // listed.
    EXPECT_TRUE(FittingRowMenuState(&rows[0], FittingListMode::Search, false).openMarketGroupVisible);
    EXPECT_FALSE(FittingRowMenuState(&rows[0], FittingListMode::Category, false).openMarketGroupVisible);
    auto fav = CategoryRows(u.sources(), -2, 1);
    // Remove from Favorites shows for a favorites-folder row when the third argument is true, and
    // not for a market row with false.
    EXPECT_TRUE(FittingRowMenuState(&fav[0], FittingListMode::Category, true).removeFromFavoritesVisible);
    EXPECT_FALSE(FittingRowMenuState(&rows[0], FittingListMode::Category, false).removeFromFavoritesVisible);

    // Only the pointers matter here, so 30 default modules are enough. The list keeps the 25
    // newest, newest first, and pushing a listed item moves it to the front without duplicating it
    // or growing the list.
    std::vector<const TModule*> recent;
    std::vector<TModule> many(30);
    for (auto& m : many) PushRecentItem(recent, &m);
    EXPECT_EQ(recent.size(), 25u);
    EXPECT_EQ(recent.front(), &many[29]);
    PushRecentItem(recent, &many[10]);
    EXPECT_EQ(recent.front(), &many[10]);
    EXPECT_EQ(recent.size(), 25u);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), &many[10]), 1);
}

}  // namespace
}  // namespace zentyr
