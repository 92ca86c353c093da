#pragma once

// What the ship comparison window shows: the classes to choose from, one row
// per ship of the chosen classes with its base figures, the columns with their
// header images and width settings, the column menu, the header-click sort
// and the description box. Texts are 8-bit; lines of descriptions end in CR LF.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemDatabase.h"
#include "core/options/Options.h"

namespace zentyr {

class TSetupCache;

inline constexpr std::string_view kShipComparisonCaption = "Browser";
inline constexpr std::string_view kShipComparisonHint = "Double click a ship to open setups window.";
inline constexpr std::array<std::string_view, 3> kShipComparisonDescriptionButtons = {
    "Full description", "Special abilities only", "No description"};
inline constexpr int kShipComparisonColumnCount = 31;
inline constexpr int kShipNameColumn = 1;  // the column number of "Name"

// A column of the table. `number` is its 1-based place in the table; the
// header shows a fixed image (a module icon list position), the icon of the
// module of that exact name, or, with neither, the column name.
struct ShipColumn {
    int number = 0;
    std::string_view name;
    int fixedImage = -1;
    std::string_view iconModule;
    bool hasImage() const { return fixedImage >= 0 || !iconModule.empty(); }
};
std::span<const ShipColumn> ShipColumnTable();
const ShipColumn& ShipColumnOf(int number);

// Width settings of the 31 columns (index number - 1): a positive value is a
// fixed width in pixels, -1 "Resize to fit text", 0 hidden. One instance
// lives for the whole run, so the settings outlast a closed window.
struct ShipColumnWidths {
    std::array<int, kShipComparisonColumnCount> width{};
    ShipColumnWidths();
    int& of(int number) { return width[static_cast<std::size_t>(number - 1)]; }
    int of(int number) const { return width[static_cast<std::size_t>(number - 1)]; }
};
// A width setting below 1 that is not -1 is shown at this width.
inline constexpr int kShipColumnFallbackWidth = 28;

// The value of one cell: the ship attribute named by the column, written with
// the column's decimals and trailing zeros dropped; "Rech", "S Rech" and
// "Align T" computed, the resistance columns as four values joined by "/".
// A quotient whose divisor is 0 is empty.
std::string ShipCellText(const TShip& ship, int columnNumber, const TNameTable& attributeNames,
                         std::int32_t setupCount);

// The description box text of a ship: "Full description" gives the
// description, a blank line and the special abilities; "Special abilities
// only" only the latter; "|" becomes a line break. Without a ship: the hint.
enum class ShipDescriptionMode { Full = 0, SpecialOnly = 1, None = 2 };
std::string ShipComparisonDescription(const TShip* ship, ShipDescriptionMode mode);

struct ShipClassEntry {
    std::int32_t classIndex = 0;
    std::string caption;
};

struct ShipRow {
    const TShip* ship = nullptr;
    int factionIcon = -1;            // module icon list position
    std::vector<std::string> cells;  // one per shown column, the first is the name
};

// The state of the column menu for a right click on the header of a shown column.
struct ShipColumnMenu {
    bool fixedChecked = false;
    bool resizeChecked = false;
    bool hideEnabled = false;
    bool moveLeftEnabled = false;
    bool moveRightEnabled = false;
    std::vector<int> addable;  // hidden columns in table order ("Add" submenu)
};

// One window's table. Rows and columns are kept in the order shown.
class ShipComparisonTable {
public:
    ShipComparisonTable(const TShipDatabase& ships, const TNameTable& attributeNames, const TSetupCache& setups,
                        ShipColumnWidths& widths);

    // Every class with at least one ship, in class table order.
    const std::vector<ShipClassEntry>& classes() const { return classes_; }
    // One flag per entry of classes(): chosen classes gain their ships' rows
    // (ship table order, sorted in when a sort key is set), classes no longer
    // chosen lose theirs.
    void selectClasses(const std::vector<bool>& selected);

    // Column numbers in the order shown.
    const std::vector<int>& columns() const { return columns_; }
    const std::vector<ShipRow>& rows() const { return rows_; }
    int columnWidth(int number) const { return widths_.of(number); }

    // The header click: the key of that column cycles off, ascending,
    // descending, off; the rows are sorted by it (none: they stay as they are).
    void clickHeader(int position);
    // 0 unsorted, +n ascending by column n, -n descending.
    int sortKey() const { return sortKey_; }

    ShipColumnMenu columnMenu(int position) const;
    // The column at `position` is hidden (width setting 0), its cells go.
    void hideColumn(int position);
    // A hidden column is shown right of `position`, width setting -1, and filled.
    void addColumn(int number, int position);
    void moveColumn(int position, int direction);  // -1 left, +1 right
    // Where the row's faction icon shows: the Name column's position, -1
    // while it is hidden.
    int iconColumn() const;
    void setFixedWidth(int position, int currentWidth);
    void setResizeToFit(int position);

    // The ship of row `row`; null when out of range.
    const TShip* shipAt(int row) const;

private:
    ShipRow makeRow(const TShip& ship) const;
    void sortRows();

    const TShipDatabase& ships_;
    const TNameTable& attributeNames_;
    const TSetupCache& setups_;
    ShipColumnWidths& widths_;
    std::vector<ShipClassEntry> classes_;
    std::vector<bool> shown_;
    std::vector<int> columns_;
    std::vector<ShipRow> rows_;
    int sortKey_ = 0;
};

// The browser's bounds as the options keep them; marks them modified and
// returns true when anything differed.
struct BrowserBounds {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
bool StoreBrowserBounds(TOptions& options, const BrowserBounds& bounds);
BrowserBounds BrowserBoundsOf(const TOptions& options);
// The window opened or closed: BrowserVisible follows, the options are marked modified.
void StoreBrowserVisible(TOptions& options, bool visible);

}  // namespace zentyr
