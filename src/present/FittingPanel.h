#pragma once

// What the fitting panel shows and decides: the category tree, the item rows
// of a category, a search or the recent list, the four filter buttons, the
// search box rule, shortcut prefixes, sorting, row colours and the enabled
// state of its menus. No widget here: the panel's window only shows this.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/Categories.h"
#include "core/itemdb/Items.h"
#include "core/online/PriceDatabase.h"

namespace zentyr {

struct TImplant;
struct TBooster;
struct TOptions;
struct TSkillDatabase;
class TModuleDatabase;

inline constexpr std::string_view kSearchPlaceholder = "<Enter text to search>";
inline constexpr std::string_view kFavoritesNodeText = "Favorites";
inline constexpr std::string_view kRecentNodeText = "Recently Used";
inline constexpr std::string_view kFilterButtonHint = "Hold <Ctrl> down to select multiple categories";
inline constexpr std::int32_t kFavoritesRootValue = -1;
// The caption of the fitting panel's own window while it floats.
inline constexpr std::string_view kFittingPanelWindowCaption = "Fitting Panel";
inline constexpr std::size_t kRecentItemsMax = 25;
inline constexpr std::size_t kSearchTextMax = 255;
inline constexpr int kShortcutRows = 10;

// The filter buttons in their order, with their values.
struct FilterButton {
    std::string_view name;     // component name
    std::string_view caption;
    std::int32_t value;
};
std::span<const FilterButton> FilterButtons();

// ---------------------------------------------------------------- tree

enum class FittingNodeKind { Market, FavoritesRoot, FavoritesGroup, Recent };

struct FittingTreeNode {
    FittingNodeKind kind = FittingNodeKind::Market;
    std::string text;
    std::int32_t value = 0;  // category line, -1 for the favourites root, the group's ID; 0 for the recent node
    bool expanded = false;
    std::vector<FittingTreeNode> children;
};

// The tree in its order: market categories (a line's path is placed under the
// node found by matching its leading names level by level, at the top when
// none matches), "Favorites" with one child per group (expanded), "Recently Used".
std::vector<FittingTreeNode> BuildFittingTree(const TCategoryList& categories, const std::list<TFavoriteGroup>& groups,
                                              bool showMarket, bool showFavorites, bool showRecent);

struct TreeMenuState {
    bool addGroup = false;
    bool renameGroup = false;
    bool deleteGroup = false;
};
// "Add Group" for a node with a negative value; rename and delete only for a
// group node (negative and not at the top level).
TreeMenuState FittingTreeMenuState(const FittingTreeNode* selected, bool topLevel);

// Whether a dragged module row may be dropped onto a node.
bool FavoritesDropAccepted(const FittingTreeNode* node, bool draggedIsModule);

// ---------------------------------------------------------------- rows

enum class FittingItemKind : char { Module = 'M', Drone = 'D', Implant = 'I', Booster = 'B' };

// One item of the panel: exactly one pointer is set.
struct FittingItem {
    const TModule* module = nullptr;
    const TDrone* drone = nullptr;
    const TImplant* implant = nullptr;
    const TBooster* booster = nullptr;

    FittingItemKind kind() const;
    std::string_view name() const;
    // The market category; -1 when the item has none.
    std::int64_t marketGroup() const;
    bool operator==(const FittingItem&) const = default;
};

struct FittingRow {
    FittingItem item;
    std::string caption;  // the name, with a shortcut prefix while searching
    std::string cpu;      // modules: CPU with at most 2 decimals; empty otherwise
    std::string power;    // modules: POWER likewise
    std::string kindCode; // "M", "D", "I", "B"
    int icon = -1;        // module icon list index; -1: none
    std::size_t order = 0;  // position in adding order
};

// The databases the rows come from.
struct FittingSources {
    const TModuleDatabase& modules;
    const TSkillDatabase& skills;
    std::int32_t cpuId = -1;
    std::int32_t powerId = -1;
};

enum class FittingListMode { None = 0, Search = 1, Category = 2, Recent = 3 };

// Whether the filter lets a module with these category bits through: every
// bit lies within the filter.
bool ModuleFilterAllows(std::uint8_t categoryBits, std::int32_t moduleFilter);

// Category: modules of that category or of that (negative) favourites group
// that pass the filter, then drones, implants and boosters of the category.
std::vector<FittingRow> CategoryRows(const FittingSources& sources, std::int32_t value, std::int32_t moduleFilter);
// Search: drones, implants, boosters and modules (filtered) whose upper-cased
// name holds the upper-cased text.
std::vector<FittingRow> SearchRows(const FittingSources& sources, std::string_view text, std::int32_t moduleFilter);
std::vector<FittingRow> RecentRows(const FittingSources& sources, std::span<const TModule* const> recent);

// "1) " .. "9) ", "0) " on the first ten rows (adding order).
void ApplyShortcutPrefixes(std::vector<FittingRow>& rows);
// The row index Ctrl+digit adds: 1..9 give 0..8, 0 gives 9.
int ShortcutRowIndex(int digit);

// Sorts by ModuleSort: 0 adding order, 1 caption ignoring case, 2 CPU, 3
// power grid (rows that are not modules first; values compare by their
// difference rounded to a whole number). Stable.
void SortFittingRows(std::vector<FittingRow>& rows, std::uint8_t moduleSort, std::int32_t cpuId, std::int32_t powerId);
// -1, 0, 1 as the sort compares two rows.
int CompareFittingRows(const FittingRow& a, const FittingRow& b, std::uint8_t moduleSort, std::int32_t cpuId,
                       std::int32_t powerId);
// A click on column 0, 1 or 2: toggles between that column's sort and 0.
std::uint8_t ModuleSortAfterColumnClick(std::uint8_t moduleSort, int column);

// The row's background (red + 256·green + 65536·blue) when module colours
// are on; nullopt: the default.
std::optional<std::int32_t> FittingRowColour(const TOptions& options, const FittingRow& row);

// A click on a filter button: without Ctrl the others are released; with
// none pressed afterwards the clicked one stays pressed. Returns ModuleFilter.
std::int32_t FilterAfterClick(std::int32_t moduleFilter, std::int32_t clickedValue, bool ctrl);

// The search box after a change or click.
struct SearchBoxOutcome {
    bool removePlaceholder = false;  // the text was the placeholder: empty it, normal colour
    bool clearList = false;          // long enough: the list is cleared
    bool runSearch = false;          // ... and searched with `text`
    std::string text;                // cut to 255 characters
};
SearchBoxOutcome SearchBoxChanged(std::string_view text, std::int32_t minSearchStringLen);

// The row menu.
struct RowMenuState {
    bool showInfoEnabled = false;
    bool openMarketGroupVisible = false;
    bool removeFromFavoritesVisible = false;
};
RowMenuState FittingRowMenuState(const FittingRow* selected, FittingListMode mode, bool showingFavoritesGroup);

// The recent list: the module to the front, an older occurrence removed, at
// most 25 kept.
void PushRecentItem(std::vector<const TModule*>& recent, const TModule* module);

}  // namespace zentyr
