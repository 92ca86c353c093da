/*
 * Turns a calculation context's shield, armor and structure hit points and resistances into a
 * TDoomsdayShip, then runs a list of strikes through those layers, giving after each strike the
 * fraction left of each layer. TDoomsdayTest keeps the strike rows and one column per setup. Every
 * change to the strikes or to a column's ship recomputes cells from scratch, so the cells always
 * match the current strike list. The other functions supply row captions, icons, bar labels and
 * the list's pop-up menu state, and parse the calculator's comma-separated strike list.
 */
#include "present/Doomsday.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/engine/CalcContext.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

using LD = long double;

// The type indexes the four resistance columns, so only 0..3 may deal damage; a strike of any
// other type still gets a cell that repeats the previous one.
bool validType(std::uint8_t type) { return type <= kDamageExplosive; }

}  // namespace

TDoomsdayShip DoomsdayShipOf(const TCalcContext& context) {
    const AttributeKeywords& kw = context.data().keywords();
    const std::array<std::int32_t, 3> layers = {kw.shield, kw.armor, kw.structure};
    const std::array<std::array<std::int32_t, 4>, 3> resists = {{
        {kw.shieldResistEm, kw.shieldResistThermal, kw.shieldResistKinetic, kw.shieldResistExplosive},
        {kw.armorResistEm, kw.armorResistThermal, kw.armorResistKinetic, kw.armorResistExplosive},
        {kw.structureResistEm, kw.structureResistThermal, kw.structureResistKinetic, kw.structureResistExplosive},
    }};
    TDoomsdayShip ship;
    for (std::size_t l = 0; l < 3; ++l) {
        ship.hitPoints[l] = context.shipAttribute(layers[l]);
        for (std::size_t t = 0; t < 4; ++t) ship.resists[l][t] = context.shipAttribute(resists[l][t]);
    }
    return ship;
}

// Level 5 gives 46875 × 1.5 = 70312.5; level 0 gives the bare 46875.
double DoomsdayDamage(int level) { return 46875.0 * (1.0 + 0.1 * level); }

std::vector<TDoomsdayCell> DoomsdayCells(const TDoomsdayShip& ship, std::span<const TDoomsdayStrike> strikes) {
    std::vector<TDoomsdayCell> cells;
    cells.reserve(strikes.size());
    // Held in long double and carried across strikes, so damage accumulates from one row to the
    // next.
    std::array<LD, 3> left = {ship.hitPoints[0], ship.hitPoints[1], ship.hitPoints[2]};
    for (const TDoomsdayStrike& strike : strikes) {
        // Once the structure is at 0 no strike changes anything, so every later cell repeats the
        // destroyed state.
        if (left[2] > 0 && validType(strike.type)) {
            LD passing = DoomsdayDamage(strike.level);
            for (std::size_t l = 0; l < 3; ++l) {
                const LD taken = 1.0L - ship.resists[l][strike.type];
                const LD after = left[l] - taken * passing;
                // A layer that takes nothing of this type passes nothing on.
                passing = after < 0 ? -after / taken : 0.0L;
                left[l] = std::max<LD>(after, 0);
            }
        }
        TDoomsdayCell cell{};
        for (std::size_t l = 0; l < 3; ++l)
            cell[l] = ship.hitPoints[l] > 0 ? static_cast<float>(left[l] / ship.hitPoints[l]) : 0.0f;
        cells.push_back(cell);
    }
    return cells;
}

// The level is clamped, so 7 gives the caption of level 5 and 0 that of level 1.
std::string DoomsdayCaption(int level) { return "Doomsday " + romanNumeral(std::clamp(level, 1, 5)); }

int DoomsdayIcon(std::uint8_t type) {
    switch (type) {
        // The default branch covers explosive and any out-of-range type, as in DoomsdayTypeName.
        case kDamageEm: return 6;
        case kDamageThermal: return 5;
        case kDamageKinetic: return 29;
        default: return 28;
    }
}

std::string_view DoomsdayTypeName(std::uint8_t type) {
    switch (type) {
        case kDamageEm: return "EM";
        case kDamageThermal: return "Thermal";
        case kDamageKinetic: return "Kinetic";
        default: return "Explosive";
    }
}

std::string DoomsdayBarLabel(int layer, float fraction, bool abbreviated) {
    static constexpr std::array<std::string_view, 3> kLayers = {"Shield", "Armor", "Structure"};
    // Out-of-range layers clamp to the nearest end, so 5 labels Structure; the fraction is clamped
    // to 0..1 before rounding, so 1.3 shows 100%.
    const std::string_view name = kLayers[static_cast<std::size_t>(std::clamp(layer, 0, 2))];
    const long percent = std::lround(std::clamp(static_cast<double>(fraction), 0.0, 1.0) * 100.0);
    return (abbreviated ? std::string(name.substr(0, 1)) : std::string(name)) + " " + std::to_string(percent) + "%";
}

// ---------------------------------------------------------------- the table

void TDoomsdayTest::recompute(TDoomsdayColumn& column) const { column.cells = DoomsdayCells(column.ship, strikes_); }

void TDoomsdayTest::addStrike(TDoomsdayStrike strike) {
    // Every column depends on the whole strike list, so all of them are recomputed.
    strikes_.push_back(strike);
    for (TDoomsdayColumn& c : columns_) recompute(c);
}

void TDoomsdayTest::setStrike(std::size_t row, TDoomsdayStrike strike) {
    // An out-of-range row is ignored without error.
    if (row >= strikes_.size()) return;
    strikes_[row] = strike;
    for (TDoomsdayColumn& c : columns_) recompute(c);
}

void TDoomsdayTest::removeStrike(std::size_t row) {
    if (row >= strikes_.size()) return;
    strikes_.erase(strikes_.begin() + static_cast<std::ptrdiff_t>(row));
    for (TDoomsdayColumn& c : columns_) recompute(c);
}

void TDoomsdayTest::addColumn(const void* key, std::string caption, TDoomsdayShip ship) {
    // Cells are computed before the column is stored, so a new column is complete at once. Keys
    // are not checked for duplicates.
    TDoomsdayColumn column{key, std::move(caption), ship, {}};
    recompute(column);
    columns_.push_back(std::move(column));
}

void TDoomsdayTest::orderColumns(std::span<const void* const> keys) {
    std::vector<TDoomsdayColumn> ordered;
    ordered.reserve(columns_.size());
    // Each match is erased from columns_ as it moves, so a key listed twice picks up the next
    // column of that key, and unknown keys are skipped.
    for (const void* key : keys) {
        auto it = std::find_if(columns_.begin(), columns_.end(), [key](const TDoomsdayColumn& c) { return c.key == key; });
        if (it == columns_.end()) continue;
        ordered.push_back(std::move(*it));
        columns_.erase(it);
    }
    // The columns no key named follow in their earlier relative order.
    for (auto& column : columns_) ordered.push_back(std::move(column));
    columns_ = std::move(ordered);
}

bool TDoomsdayTest::removeColumn(const void* key) {
    // Removes every column with the key.
    const auto removed = std::erase_if(columns_, [key](const TDoomsdayColumn& c) { return c.key == key; });
    if (removed == 0) return false;
    for (TDoomsdayColumn& c : columns_) recompute(c);
    return true;
}

bool TDoomsdayTest::updateColumn(const void* key, const TDoomsdayShip& ship) {
    bool any = false;
    // Updates every column that shares the key, not just the first.
    for (TDoomsdayColumn& c : columns_) {
        if (c.key != key) continue;
        c.ship = ship;
        recompute(c);
        any = true;
    }
    return any;
}

void TDoomsdayTest::renameColumn(const void* key, const std::string& caption) {
    for (TDoomsdayColumn& c : columns_)
        if (c.key == key) c.caption = caption;
}

TDoomsdayMenu DoomsdayListMenu(const TDoomsdayTest& test, int selectedRow) {
    TDoomsdayMenu menu;
    // Any row outside the strike list, -1 included, means nothing is selected.
    if (selectedRow < 0 || static_cast<std::size_t>(selectedRow) >= test.strikes().size()) {
        menu.addEntries = true;
        return menu;
    }
    const TDoomsdayStrike& s = test.strikes()[static_cast<std::size_t>(selectedRow)];
    menu.rowEntries = true;
    menu.checkedType = s.type;
    menu.checkedLevel = s.level;
    return menu;
}

// Spaces anywhere in an entry are dropped and letters upper-cased, so "em 3, ki" gives EM level 3
// and KI level 5. A two-letter entry keeps the default level 5, and the code's index in kCodes
// becomes the damage type. Empty text, or a trailing comma, yields an empty entry that fails as
// bad.
TDoomsdayList ParseDoomsdayList(std::string_view text) {
    TDoomsdayList out;
    static constexpr std::array<std::string_view, 4> kCodes = {"EM", "TH", "KI", "EX"};
    std::size_t start = 0;
    // The <= lets the entry after the last comma be read; start then becomes size + 1 and the loop
    // ends.
    while (start <= text.size()) {
        // find returns npos past the last comma, and min turns that into the end of the text.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view entry = text.substr(start, comma - start);
        std::string upper;
        for (char ch : entry)
            if (ch != ' ') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        TDoomsdayStrike strike;
        bool ok = upper.size() == 2 || upper.size() == 3;
        if (ok) {
            const auto it = std::find(kCodes.begin(), kCodes.end(), std::string_view(upper).substr(0, 2));
            ok = it != kCodes.end();
            if (ok) strike.type = static_cast<std::uint8_t>(it - kCodes.begin());
            if (ok && upper.size() == 3) {
                ok = upper[2] >= '1' && upper[2] <= '5';
                strike.level = upper[2] - '0';
            }
        }
        if (!ok) {
            // One bad entry discards everything parsed so far, so the result is either all strikes
            // or none.
            out.strikes.clear();
            out.error = "bad doomsday strike \"" + std::string(entry) +
                        "\": use EM, TH, KI or EX followed by a level 1 to 5, such as EM5,TH3,KI";
            return out;
        }
        out.strikes.push_back(strike);
        start = comma + 1;
    }
    return out;
}

}  // namespace zentyr
