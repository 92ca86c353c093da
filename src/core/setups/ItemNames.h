#pragma once

// Name lookups of the setups code with the item databases' rule (first record
// in file order whose name is equal ignoring letter case), answered from hash
// tables built once instead of a scan per lookup. The tables key on the
// records' own names and hash and compare them case-folded, so a lookup
// allocates nothing. The databases must outlive the index and must not change
// while it is used.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/setups/Setup.h"

namespace zentyr {

// Hash and equality of names ignoring letter case (upperChar folding).
std::uint64_t FoldedNameHash(std::string_view name);
bool FoldedNameEqual(std::string_view a, std::string_view b);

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
    // An open-addressed table of records by folded name; each place keeps the
    // name's hash, so a probe reads a record's name only on an equal hash.
    class Table {
    public:
        template <typename Records>
        void fill(const Records& records);
        const void* find(std::string_view name) const;

    private:
        struct Place {
            std::uint64_t hash = 0;
            std::string_view name;
            const void* record = nullptr;
        };
        std::vector<Place> places_;
        std::size_t mask_ = 0;
    };
    Table ships_, modules_, drones_, charges_;
};

// Lookups through context.names when it is set, else through the databases.
const TShip* findShip(const SetupsContext& context, std::string_view name);
const TModule* findModule(const SetupsContext& context, std::string_view name);
const TDrone* findDrone(const SetupsContext& context, std::string_view name);
const TCharge* findCharge(const SetupsContext& context, std::string_view name);

}  // namespace zentyr
