#pragma once

// Name lookups of the setups code with the item databases' rule (first record
// in file order whose name is equal ignoring letter case), answered from hash
// tables built once instead of a scan per lookup. The databases must outlive
// the index and must not change while it is used.

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/setups/Setup.h"

namespace zentyr {

class ItemNameIndex {
public:
    ItemNameIndex(const TShipDatabase& ships, const TModuleDatabase& modules, const TChargeDatabase& charges);
    explicit ItemNameIndex(const SetupsContext& context)
        : ItemNameIndex(context.ships, context.modules, context.charges) {}

    const TShip* ship(std::string_view name) const;
    const TModule* module(std::string_view name) const;
    const TDrone* drone(std::string_view name) const;
    const TCharge* charge(std::string_view name) const;

private:
    std::unordered_map<std::string, const TShip*> ships_;
    std::unordered_map<std::string, const TModule*> modules_;
    std::unordered_map<std::string, const TDrone*> drones_;
    std::unordered_map<std::string, const TCharge*> charges_;
};

// Lookups through context.names when it is set, else through the databases.
const TShip* findShip(const SetupsContext& context, std::string_view name);
const TModule* findModule(const SetupsContext& context, std::string_view name);
const TDrone* findDrone(const SetupsContext& context, std::string_view name);
const TCharge* findCharge(const SetupsContext& context, std::string_view name);

}  // namespace zentyr
