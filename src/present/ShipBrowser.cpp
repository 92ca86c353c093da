/*
 * Turns the ship database and a faction filter into what the ship browser shows: faction names,
 * button hints, icon positions, node captions, description text and a tree of class nodes holding
 * ship pointers. The filter is a bitmask in which bit 2^k stands for faction k. FactionFilterOf
 * and FactionButtonsOf convert it to and from the ten button states, and StoreShipFilter writes it
 * to the options. BuildShipTree builds the tree once; ShowFactionInTree and HideFactionInTree then
 * adjust it in place as single buttons toggle.
 */
#include "present/ShipBrowser.h"

#include <algorithm>

#include "core/util/Text.h"

namespace zentyr {

namespace {

// The ten factions of the bundled universe (data/factions.json), in
// faction-bit order. The data files carry no faction names.
constexpr std::array<std::string_view, kFactionCount> kFactionNames = {
    "Tessaran Union",  "Voss Hegemony", "Korrin Free Clans", "Ilmari Concord",     "Sable Syndicate",
    "Drevin Reach",    "Orun Collective", "Kaeth Wardens",   "Serenth Ascendancy", "Vey Nomads",
};

}  // namespace

std::string_view FactionName(int k) {
    // An index outside 0..9 gives an empty view, so FactionButtonHint(-1) yields "Show  ships"
    // with two spaces.
    if (k < 0 || k >= kFactionCount) return {};
    return kFactionNames[static_cast<std::size_t>(k)];
}

std::string FactionButtonHint(int k) { return "Show " + std::string(FactionName(k)) + " ships"; }

int FactionIconIndex(std::uint32_t factionBit) {
    if (!isFactionBit(factionBit)) return -1;
    // Counts up to the k whose 2^k equals the bit; for 8 it stops at k = 3, giving icon 7 + 3 =
    // 10.
    int k = 0;
    while ((1u << k) != factionBit) ++k;
    return kFirstFactionIconIndex + k;
}

std::string ShipNodeCaption(std::string_view shipName, std::int32_t setupCount) {
    std::string caption(shipName);
    // A count of 0 or below adds nothing; 3 gives "Name (3 setups)".
    if (setupCount == 1) caption += " (1 setup)";
    else if (setupCount > 1) caption += " (" + std::to_string(setupCount) + " setups)";
    return caption;
}

std::string ShipDescriptionText(const TShip& ship) {
    return replaceAll(ship.description + "\r\n\r\n" + ship.secondText, "|", "\r\n");
}

ShipTree BuildShipTree(const TShipDatabase& ships, std::uint32_t filter) {
    ShipTree tree;
    const TNameTable& classes = ships.classNames();
    for (std::int32_t c = 0; c < classes.count(); ++c) {
        // Only classes with no ships at all are skipped; a class whose ships the filter hides
        // still gets an empty node, which ShowFactionInTree can fill later.
        if (ships.shipsOfClass(c) == 0) continue;
        ShipTreeClass node;
        node.classIndex = c;
        node.caption = classes.name(c);
        for (const TShip& ship : ships.ships())
            if (ship.className == c && (ship.factionBit & filter) != 0) node.ships.push_back(&ship);
        tree.push_back(std::move(node));
    }
    return tree;
}

void ShowFactionInTree(ShipTree& tree, const TShipDatabase& ships, std::uint32_t factionBit) {
    for (ShipTreeClass& node : tree) {
        auto shown = [&](const TShip* s) { return s->factionBit == factionBit; };
        // Skipping a faction the class already lists keeps a repeated call from adding its ships
        // twice.
        if (std::any_of(node.ships.begin(), node.ships.end(), shown)) continue;  // already there
        // In a node listing bits 1 then 8, showing bit 4 inserts its ships before the first bit-8
        // ship; with no greater bit listed they go at the end.
        auto at = std::find_if(node.ships.begin(), node.ships.end(),
                               [&](const TShip* s) { return s->factionBit > factionBit; });
        std::vector<const TShip*> added;
        for (const TShip& ship : ships.ships())
            if (ship.className == node.classIndex && ship.factionBit == factionBit) added.push_back(&ship);
        node.ships.insert(at, added.begin(), added.end());
    }
}

void HideFactionInTree(ShipTree& tree, std::uint32_t factionBit) {
    for (ShipTreeClass& node : tree)
        std::erase_if(node.ships, [&](const TShip* s) { return s->factionBit == factionBit; });
}

std::uint32_t FactionFilterOf(const std::array<bool, kFactionCount>& down) {
    std::uint32_t filter = 0;
    for (int k = 0; k < kFactionCount; ++k)
        if (down[static_cast<std::size_t>(k)]) filter |= 1u << k;
    return filter;
}

std::array<bool, kFactionCount> FactionButtonsOf(std::uint32_t filter) {
    std::array<bool, kFactionCount> down{};
    for (int k = 0; k < kFactionCount; ++k) down[static_cast<std::size_t>(k)] = (filter & (1u << k)) != 0;
    return down;
}

bool StoreShipFilter(TOptions& options, std::uint32_t filter) {
    const auto value = static_cast<std::int32_t>(filter);
    // An equal filter leaves the options untouched, so a click that changes nothing does not set
    // modified.
    if (options.shipFilter == value) return false;
    options.shipFilter = value;
    options.modified = true;
    return true;
}

}  // namespace zentyr
