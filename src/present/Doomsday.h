#pragma once

// The doomsday test as plain data: strikes (damage type and skill level), what
// a setup brings (its three layers and their resistances), the table of what
// is left after each strike, the row captions and icons, the list's pop-up
// menu and the strike list of the calculator. The doomsday window and the
// calculator's --doomsday share it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

class TCalcContext;

inline constexpr std::uint8_t kDamageEm = 0;
inline constexpr std::uint8_t kDamageThermal = 1;
inline constexpr std::uint8_t kDamageKinetic = 2;
inline constexpr std::uint8_t kDamageExplosive = 3;

struct TDoomsdayStrike {
    std::uint8_t type = kDamageEm;
    std::int32_t level = 5;  // 1..5
    bool operator==(const TDoomsdayStrike&) const = default;
};

// The hit points and resisted fractions (EM, thermal, kinetic, explosive) of
// shield, armor and structure, in that order.
struct TDoomsdayShip {
    std::array<float, 3> hitPoints{};
    std::array<std::array<float, 4>, 3> resists{};
};
TDoomsdayShip DoomsdayShipOf(const TCalcContext& context);

// What is left of shield, armor and structure, as fractions of the start.
using TDoomsdayCell = std::array<float, 3>;

// The raw damage of a strike: 46875 (1 + 0.1 level).
double DoomsdayDamage(int level);
// One cell per strike, in order. Damage the shield cannot take passes to the
// armor and on to the structure; a destroyed ship stays destroyed. A layer of
// 0 hit points shows as empty (fraction 0).
std::vector<TDoomsdayCell> DoomsdayCells(const TDoomsdayShip& ship, std::span<const TDoomsdayStrike> strikes);
// Whether a cell shows "Ship destroyed".
inline bool DoomsdayDestroyed(const TDoomsdayCell& cell) { return cell[2] <= 0.0f; }

// "Doomsday I" .. "Doomsday V"
std::string DoomsdayCaption(int level);
// The row icon in the main window's small image list: EM 6, thermal 5, kinetic 29, explosive 28.
int DoomsdayIcon(std::uint8_t type);
// "EM", "Thermal", "Kinetic", "Explosive"
std::string_view DoomsdayTypeName(std::uint8_t type);
// The label of a cell's bar for layer 0 shield, 1 armor, 2 structure (the
// bars' order, left to right, and the hint's): "Shield 80%", or with
// `abbreviated` "S 80%" where the whole word does not fit.
std::string DoomsdayBarLabel(int layer, float fraction, bool abbreviated);

inline constexpr std::string_view kDoomsdayCaption = "Doomsday test";
inline constexpr std::string_view kDoomsdayDestroyed = "Ship destroyed";
inline constexpr std::string_view kDoomsdayEventColumn = "Event";

// A setup's column.
struct TDoomsdayColumn {
    const void* key = nullptr;  // the setup window's calculation context
    std::string caption;        // "ship - setup"
    TDoomsdayShip ship;
    std::vector<TDoomsdayCell> cells;
};

// The rows and columns of one doomsday window, recomputed after every change.
class TDoomsdayTest {
public:
    const std::vector<TDoomsdayStrike>& strikes() const { return strikes_; }
    const std::vector<TDoomsdayColumn>& columns() const { return columns_; }

    void addStrike(TDoomsdayStrike strike);
    void setStrike(std::size_t row, TDoomsdayStrike strike);
    void removeStrike(std::size_t row);
    void addColumn(const void* key, std::string caption, TDoomsdayShip ship);
    // Returns whether a column of the key was removed.
    bool removeColumn(const void* key);
    // New layers for the key's column (its setup changed); false when none shows it.
    bool updateColumn(const void* key, const TDoomsdayShip& ship);
    void renameColumn(const void* key, const std::string& caption);
    // Puts the columns of `keys` first, in that order; the others follow in
    // the order they had.
    void orderColumns(std::span<const void* const> keys);

private:
    void recompute(TDoomsdayColumn& column) const;
    std::vector<TDoomsdayStrike> strikes_;
    std::vector<TDoomsdayColumn> columns_;
};

// The pop-up menu of the list: with no row selected "Add doomsday"; with
// one, the type and level of the row checked and "Remove event".
struct TDoomsdayMenu {
    bool addEntries = false;
    bool rowEntries = false;
    int checkedType = -1;
    int checkedLevel = 0;
};
TDoomsdayMenu DoomsdayListMenu(const TDoomsdayTest& test, int selectedRow);

// A strike list such as "EM5,TH3,KI,EX1": type EM, TH, KI or EX (any letter
// case), then a level 1..5 (5 when left out). Empty with an error on a bad entry.
struct TDoomsdayList {
    std::vector<TDoomsdayStrike> strikes;
    std::string error;
};
TDoomsdayList ParseDoomsdayList(std::string_view text);

}  // namespace zentyr
