/*
 * Builds the ship comparison table: per-ship rows of cell texts computed from ship attributes, the
 * set and order of shown columns, header-click sorting and the column menu state, plus helpers
 * that store the browser window's bounds and visibility in the options. ShipComparisonTable keeps
 * columns_ and each row's cells in step, one cell per shown column in the same order, so hiding,
 * adding and moving a column change both together. Width settings live in a ShipColumnWidths the
 * table only references, so hidden (0), fitted (-1) and fixed widths persist after the table is
 * gone.
 */
#include "present/ShipComparison.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/setups/Setup.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"
#include "present/ShipBrowser.h"

namespace zentyr {

namespace {

// Module icon list positions of the fixed header images.
constexpr int kLowImage = 0;
constexpr int kMedImage = 1;
constexpr int kHighImage = 2;
constexpr int kClassImage = 17;
constexpr int kRigImage = 18;

// Entry i must carry number i + 1, since ShipColumnOf indexes by number - 1 and the constructor
// relies on this order to put Name first.
constexpr std::array<ShipColumn, kShipComparisonColumnCount> kColumns = {{
    {1, "Name", -1, ""},
    {2, "Setups", kClassImage, ""},
    {3, "CPU", -1, "Co-Processor I"},
    {4, "Power", -1, "Reactor Control Unit I"},
    {5, "Calibration", -1, ""},
    {6, "High", kHighImage, ""},
    {7, "Med", kMedImage, ""},
    {8, "Low", kLowImage, ""},
    {9, "Rigs", kRigImage, ""},
    {10, "Turrets", -1, "Dual 150mm Railgun I"},
    {11, "Launchers", -1, "Standard Missile Launcher I"},
    {12, "Cap", -1, "Capacitor Power Relay I"},
    {13, "Rech", -1, ""},
    {14, "S Rech", -1, "Shield Power Relay I"},
    {15, "Shield", -1, "Small Shield Booster I"},
    {16, "Armor", -1, "Armor EM Hardener I"},
    {17, "Structure", -1, "Nanofiber Internal Structure I"},
    {18, "S EM\\Th\\Kn\\Ex", -1, ""},
    {19, "A EM\\Th\\Kn\\Ex", -1, ""},
    {20, "Speed", -1, "1MN Afterburner I"},
    {21, "Signature", -1, "Prototype Cloaking Device I"},
    {22, "Align T", -1, "Inertia Stabilizers I"},
    {23, "Warp Speed", -1, "Warp Disruptor I"},
    {24, "Lock Range", -1, ""},
    {25, "Scan Res", -1, ""},
    {26, "Sensor Str", -1, ""},
    {27, "Max Targets", -1, "ECM Burst I"},
    {28, "Mass", -1, ""},
    {29, "Cargo", -1, ""},
    {30, "Drone bay", -1, ""},
    {31, "Bandwidth", -1, ""},
}};

// Columns that show one attribute: its keyword and decimals.
struct PlainValue {
    int number;
    std::string_view keyword;
    int decimals;
};
// Columns the switch in ShipCellText does not handle are looked up here by number; only Warp Speed
// keeps 2 decimals.
constexpr PlainValue kPlainValues[] = {
    {3, "CPU", 0},           {4, "POWER", 0},          {5, "CALIBRATION", 0},      {6, "HISLOTS", 0},
    {7, "MEDSLOTS", 0},      {8, "LOWSLOTS", 0},       {9, "RIGSLOTS", 0},         {10, "TURRETS", 0},
    {11, "LAUNCHERS", 0},    {12, "CAPACITOR", 0},     {15, "SHIELD", 0},          {16, "ARMOR", 0},
    {17, "STRUCTURE", 0},    {20, "SPEED", 0},         {21, "SIGNATURERADIUS", 0}, {23, "WARPSPEED", 2},
    {24, "TARGETINGRANGE", 0}, {25, "SCANRESOLUTION", 0}, {27, "MAXTARGETS", 0},   {28, "MASS", 0},
    {29, "CARGO", 0},        {30, "DRONEBAY", 0},      {31, "DRONEBANDWIDTH", 0},
};

constexpr std::string_view kShieldResists[] = {"SHIELDRESISTEM", "SHIELDRESISTTHERMAL", "SHIELDRESISTKINETIC",
                                               "SHIELDRESISTEXPLOSIVE"};
constexpr std::string_view kArmorResists[] = {"ARMORRESISTEM", "ARMORRESISTTHERMAL", "ARMORRESISTKINETIC",
                                              "ARMORRESISTEXPLOSIVE"};
constexpr std::string_view kSensors[] = {"RADARSTRENGTH", "LADARSTRENGTH", "GRAVIMETRICSTRENGTH",
                                         "MAGNETOMETRICSTRENGTH"};

// A cell read as numbers, one per "/"-separated part; a part that is not a
// number reads as 0.
std::vector<double> cellNumbers(std::string_view cell) {
    std::vector<double> out;
    for (std::string_view part : splitFields(cell, '/')) out.push_back(parseDecimal(part).value_or(0.0));
    return out;
}

}  // namespace

// Every column starts fitted to its text, so that no value is cut at first start.
ShipColumnWidths::ShipColumnWidths() { width.fill(-1); }

std::span<const ShipColumn> ShipColumnTable() { return kColumns; }

const ShipColumn& ShipColumnOf(int number) {
    // Numbers outside 1..31 throw std::out_of_range instead of returning a column.
    if (number < 1 || number > kShipComparisonColumnCount) throw std::out_of_range("ship column number");
    return kColumns[static_cast<std::size_t>(number - 1)];
}

std::string ShipCellText(const TShip& ship, int columnNumber, const TNameTable& attributeNames,
                         std::int32_t setupCount) {
    auto value = [&](std::string_view keyword) -> double { return ship.attributeByName(attributeNames, keyword); };
    auto quotient = [](double a, double b, int decimals) -> std::string {
        // A zero divisor gives an empty cell instead of a division.
        if (b == 0.0) return {};
        return formatTrimmed(a / b, decimals);
    };
    auto resists = [&](const std::string_view(&keywords)[4]) {
        std::string out;
        for (std::size_t i = 0; i < 4; ++i) {
            if (i > 0) out += '/';
            // Each fraction is scaled to percent with up to 2 decimals; e.g. 0.25, 0.4, 0.6 and
            // 0.8 give "25/40/60/80".
            out += formatTrimmed(value(keywords[i]) * 100.0, 2);
        }
        return out;
    };
    switch (columnNumber) {
        case 1: return ship.name;
        case 2: return std::to_string(setupCount);
        // E.g. CAPACITOR 500 and CAPRECHARGE 250 give 2.5 * 500 / 250 = 5.
        case 13: return quotient(2.5 * value("CAPACITOR"), value("CAPRECHARGE"), 1);
        case 14: return quotient(2.5 * value("SHIELD"), value("SHIELDRECHARGE"), 1);
        case 18: return resists(kShieldResists);
        case 19: return resists(kArmorResists);
        // E.g. AGILITY 2 and MASS 2000000 give 1.425 * 2 * 2000000 / 1000000 = 5.7.
        case 22: return formatTrimmed(1.425 * value("AGILITY") * value("MASS") / 1000000.0, 1);
        case 26: {
            // Taking the max over all four sensor strengths yields the strongest one, written with
            // no decimals.
            double best = value(kSensors[0]);
            for (std::string_view k : kSensors) best = std::max(best, value(k));
            return formatTrimmed(best, 0);
        }
        default: break;
    }
    for (const PlainValue& p : kPlainValues)
        if (p.number == columnNumber) return formatTrimmed(value(p.keyword), p.decimals);
    // The switch and kPlainValues together cover 1..31, so only an out-of-range number reaches
    // here and gets an empty cell.
    return {};
}

std::string ShipComparisonDescription(const TShip* ship, ShipDescriptionMode mode) {
    // Without a ship the hint shows, whatever the mode.
    if (ship == nullptr) return std::string(kShipComparisonHint);
    switch (mode) {
        case ShipDescriptionMode::Full: return ShipDescriptionText(*ship);
        case ShipDescriptionMode::SpecialOnly: return replaceAll(ship->secondText, "|", "\r\n");
        case ShipDescriptionMode::None: break;
    }
    return {};
}

ShipComparisonTable::ShipComparisonTable(const TShipDatabase& ships, const TNameTable& attributeNames,
                                         const TSetupCache& setups, ShipColumnWidths& widths)
    : ships_(ships), attributeNames_(attributeNames), setups_(setups), widths_(widths) {
    const TNameTable& names = ships.classNames();
    for (std::int32_t c = 0; c < names.count(); ++c)
        if (ships.shipsOfClass(c) > 0) classes_.push_back({c, names.name(c)});
    shown_.assign(classes_.size(), false);
    for (const ShipColumn& column : kColumns)
        if (widths_.of(column.number) != 0) columns_.push_back(column.number);
    // The first column holds the row captions: it is always shown.
    if (columns_.empty() || columns_.front() != 1) {
        // Only reached when Name's setting is 0, so it becomes -1 and Name goes back in front.
        widths_.of(1) = widths_.of(1) == 0 ? -1 : widths_.of(1);
        columns_.insert(columns_.begin(), 1);
    }
}

ShipRow ShipComparisonTable::makeRow(const TShip& ship) const {
    ShipRow row;
    row.ship = &ship;
    row.factionIcon = FactionIconIndex(ship.factionBit);
    // The setup count is computed once per ship and passed to every cell; only the Setups column
    // uses it.
    const std::int32_t setups = setups_.countSetupsOfShip(&ship, false);
    for (int number : columns_) row.cells.push_back(ShipCellText(ship, number, attributeNames_, setups));
    return row;
}

void ShipComparisonTable::selectClasses(const std::vector<bool>& selected) {
    bool added = false;
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        // A selected vector shorter than classes_ counts the missing flags as false.
        const bool want = i < selected.size() && selected[i];
        if (want == shown_[i]) continue;
        const std::int32_t cls = classes_[i].classIndex;
        if (want) {
            // New rows are appended in ship database order and sorted in below; removals keep the
            // remaining order, so only additions re-sort.
            for (const TShip& ship : ships_.ships())
                if (ship.className == cls) rows_.push_back(makeRow(ship));
            added = true;
        } else {
            std::erase_if(rows_, [&](const ShipRow& r) { return r.ship->className == cls; });
        }
        shown_[i] = want;
    }
    if (added) sortRows();
}

void ShipComparisonTable::clickHeader(int position) {
    if (position < 0 || position >= static_cast<int>(columns_.size())) return;
    const int number = columns_[static_cast<std::size_t>(position)];
    // Another column's key or 0 becomes +n, +n becomes -n, -n becomes 0; clicking Speed three
    // times gives 20, -20, 0.
    if (sortKey_ == number) sortKey_ = -number;
    else if (sortKey_ == -number) sortKey_ = 0;
    else sortKey_ = number;
    // With key 0 sortRows returns at once, so rows keep their last sorted order rather than going
    // back to insertion order.
    sortRows();
}

// Rows compare by the cells of the key column read as numbers (the name
// column by name, ignoring letter case). Equal rows keep their order.
void ShipComparisonTable::sortRows() {
    if (sortKey_ == 0) return;
    const int number = std::abs(sortKey_);
    auto at = std::find(columns_.begin(), columns_.end(), number);
    // A key whose column has been hidden leaves the rows unsorted.
    if (at == columns_.end()) return;
    const auto index = static_cast<std::size_t>(at - columns_.begin());
    const bool descending = sortKey_ < 0;
    if (number == 1) {
        std::vector<std::pair<std::string, ShipRow>> keyed;
        // Each row is moved out next to its key, so the comparator never recomputes it; rows_
        // keeps its size and is refilled by index below.
        for (auto& row : rows_) keyed.emplace_back(upperText(row.cells[index]), std::move(row));
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            // Swapping the operands for descending keeps stable_sort's tie handling, so equal rows
            // keep their relative order in both directions.
            return descending ? b.first < a.first : a.first < b.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = std::move(keyed[i].second);
        return;
    }
    std::vector<std::pair<std::vector<double>, ShipRow>> keyed;
    for (auto& row : rows_) keyed.emplace_back(cellNumbers(row.cells[index]), std::move(row));
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        // Keys compare part by part: "50/40" sorts before "50/45", and "50" before "50/40".
        return descending ? b.first < a.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) rows_[i] = std::move(keyed[i].second);
}

ShipColumnMenu ShipComparisonTable::columnMenu(int position) const {
    ShipColumnMenu menu;
    const int count = static_cast<int>(columns_.size());
    if (position < 0 || position >= count) return menu;
    const int width = widths_.of(columns_[static_cast<std::size_t>(position)]);
    // Only -1 checks Resize; any other setting, including ones shown at the fallback width, checks
    // Fixed.
    menu.resizeChecked = width == -1;
    menu.fixedChecked = !menu.resizeChecked;
    // Position 0 can never be hidden, whichever column has been moved there.
    menu.hideEnabled = position > 0;
    // Every column moves, the Name column too, while it has a neighbour on that side.
    menu.moveLeftEnabled = position > 0;
    menu.moveRightEnabled = position + 1 < count;
    for (const ShipColumn& column : kColumns)
        if (std::find(columns_.begin(), columns_.end(), column.number) == columns_.end())
            menu.addable.push_back(column.number);
    return menu;
}

void ShipComparisonTable::hideColumn(int position) {
    if (!columnMenu(position).hideEnabled) return;
    const auto index = static_cast<std::size_t>(position);
    // Setting 0 in the shared widths keeps the column hidden in tables built later.
    widths_.of(columns_[index]) = 0;
    columns_.erase(columns_.begin() + position);
    for (ShipRow& row : rows_) row.cells.erase(row.cells.begin() + position);
}

void ShipComparisonTable::addColumn(int number, int position) {
    if (number < 1 || number > kShipComparisonColumnCount) return;
    if (std::find(columns_.begin(), columns_.end(), number) != columns_.end()) return;
    // An out-of-range position appends: with 4 columns, position 9 becomes 3 and the column goes
    // in at 4.
    if (position < 0 || position >= static_cast<int>(columns_.size())) position = static_cast<int>(columns_.size()) - 1;
    widths_.of(number) = -1;
    const int at = position + 1;
    columns_.insert(columns_.begin() + at, number);
    // Each existing row gets the new cell at the same index, keeping cells aligned with columns_;
    // rows are not re-sorted.
    for (ShipRow& row : rows_)
        row.cells.insert(row.cells.begin() + at,
                         ShipCellText(*row.ship, number, attributeNames_, setups_.countSetupsOfShip(row.ship, false)));
}

void ShipComparisonTable::moveColumn(int position, int direction) {
    const ShipColumnMenu menu = columnMenu(position);
    // Only the sign of direction counts, moving one step; 0 does nothing.
    if ((direction < 0 && !menu.moveLeftEnabled) || (direction > 0 && !menu.moveRightEnabled) || direction == 0) return;
    const auto a = static_cast<std::size_t>(position);
    const auto b = static_cast<std::size_t>(position + (direction < 0 ? -1 : 1));
    std::swap(columns_[a], columns_[b]);
    for (ShipRow& row : rows_) std::swap(row.cells[a], row.cells[b]);
}

void ShipComparisonTable::setFixedWidth(int position, int currentWidth) {
    if (position < 0 || position >= static_cast<int>(columns_.size())) return;
    // At least 1, because 0 would mark the column hidden.
    widths_.of(columns_[static_cast<std::size_t>(position)]) = std::max(1, currentWidth);
}

void ShipComparisonTable::setResizeToFit(int position) {
    if (position < 0 || position >= static_cast<int>(columns_.size())) return;
    widths_.of(columns_[static_cast<std::size_t>(position)]) = -1;
}

int ShipComparisonTable::iconColumn() const {
    // Name can be moved away from position 0, so its position is searched for.
    const auto at = std::find(columns_.begin(), columns_.end(), kShipNameColumn);
    return at == columns_.end() ? -1 : static_cast<int>(at - columns_.begin());
}

const TShip* ShipComparisonTable::shipAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(row)].ship;
}

bool StoreBrowserBounds(TOptions& options, const BrowserBounds& b) {
    // Unchanged bounds return false without marking the options modified.
    if (options.browserX == b.x && options.browserY == b.y && options.browserWidth == b.width &&
        options.browserHeight == b.height)
        return false;
    options.browserX = b.x;
    options.browserY = b.y;
    options.browserWidth = b.width;
    options.browserHeight = b.height;
    options.modified = true;
    return true;
}

BrowserBounds BrowserBoundsOf(const TOptions& options) {
    return {options.browserX, options.browserY, options.browserWidth, options.browserHeight};
}

void StoreBrowserVisible(TOptions& options, bool visible) {
    // Unlike the bounds, visibility marks the options modified even when the value is unchanged.
    options.browserVisible = visible;
    options.modified = true;
}

}  // namespace zentyr
