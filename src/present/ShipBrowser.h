#pragma once

// What the ship browser dialog shows: the ten faction buttons, the tree of
// ships by class with their setup counts, the description text and the
// faction filter kept in the options. Texts are 8-bit, lines end in CR LF.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemDatabase.h"
#include "core/options/Options.h"

namespace zentyr {

inline constexpr std::string_view kShipBrowserCaption = "Ship Browser";
inline constexpr std::string_view kShipBrowserGroupCaption = "Select a ship you want to create or modify setup for";
inline constexpr int kFactionCount = 10;
// Module icon list positions: the ship class icon, and the first faction icon.
inline constexpr int kShipClassIconIndex = 17;
inline constexpr int kFirstFactionIconIndex = 7;

// The faction of bit 2^k, k = 0..9, as the game data names it.
std::string_view FactionName(int k);
// "Show " + faction name + " ships".
std::string FactionButtonHint(int k);
// 7 + k for bit 2^k; -1 for a value that is not a faction bit.
int FactionIconIndex(std::uint32_t factionBit);

// The ship name alone, or with " (1 setup)" or " (N setups)".
std::string ShipNodeCaption(std::string_view shipName, std::int32_t setupCount);
// Description, an empty line, the second text; every "|" becomes CR LF.
std::string ShipDescriptionText(const TShip& ship);

struct ShipTreeClass {
    std::int32_t classIndex = 0;
    std::string caption;
    std::vector<const TShip*> ships;
};
using ShipTree = std::vector<ShipTreeClass>;

// One node per class name (table order) that has at least one ship of that
// first class, even when the filter hides all of them; under it the ships of
// that class whose faction bit is in `filter`, in ship-database order.
ShipTree BuildShipTree(const TShipDatabase& ships, std::uint32_t filter);
// A faction turned on: in each class, its ships (database order) go before
// the first shown ship of a greater faction bit, or at the end.
void ShowFactionInTree(ShipTree& tree, const TShipDatabase& ships, std::uint32_t factionBit);
// A faction turned off: its ships leave the tree.
void HideFactionInTree(ShipTree& tree, std::uint32_t factionBit);

// The filter of the ten buttons' down states (button k = bit 2^k).
std::uint32_t FactionFilterOf(const std::array<bool, kFactionCount>& down);
std::array<bool, kFactionCount> FactionButtonsOf(std::uint32_t filter);
// Stores the filter when it differs from the options' one (marking them
// modified); returns whether it changed.
bool StoreShipFilter(TOptions& options, std::uint32_t filter);

// OK is enabled only while a ship node is selected.
inline bool ShipBrowserCanConfirm(const TShip* selectedShip) { return selectedShip != nullptr; }

}  // namespace zentyr
