#include "core/setups/ItemNames.h"

#include "core/itemdb/ItemDatabase.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

template <typename Map, typename Records>
void fill(Map& map, const Records& records) {
    map.reserve(records.size());
    for (const auto& r : records) map.emplace(upperText(r.name), &r);  // the first of equal names stays
}

template <typename Map>
auto lookup(const Map& map, std::string_view name) -> typename Map::mapped_type {
    auto it = map.find(upperText(name));
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

ItemNameIndex::ItemNameIndex(const TShipDatabase& ships, const TModuleDatabase& modules,
                             const TChargeDatabase& charges) {
    fill(ships_, ships.ships());
    fill(modules_, modules.modules());
    fill(drones_, modules.drones());
    fill(charges_, charges.charges());
}

const TShip* ItemNameIndex::ship(std::string_view name) const { return lookup(ships_, name); }
const TModule* ItemNameIndex::module(std::string_view name) const { return lookup(modules_, name); }
const TDrone* ItemNameIndex::drone(std::string_view name) const { return lookup(drones_, name); }
const TCharge* ItemNameIndex::charge(std::string_view name) const { return lookup(charges_, name); }

const TShip* findShip(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->ship(name) : c.ships.shipByName(name);
}
const TModule* findModule(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->module(name) : c.modules.moduleByName(name);
}
const TDrone* findDrone(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->drone(name) : c.modules.droneByName(name);
}
const TCharge* findCharge(const SetupsContext& c, std::string_view name) {
    return c.names ? c.names->charge(name) : c.charges.chargeByName(name);
}

}  // namespace zentyr
