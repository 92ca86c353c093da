#pragma once

// The three item databases and their file formats (Modules.dat, Drones.dat,
// Charges.dat, Ships.dat). Loading is a pure parse into a local object that is
// handed over only when complete; every malformed byte is a FileError naming
// the file and the byte offset. Records sit in vectors that are filled once
// and never resized, so a pointer to a record stays valid for the database's
// life (moving a database keeps the addresses too).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/Items.h"
#include "core/itemdb/NameTable.h"

namespace zentyr {

struct TSkill;

// What the loaders check references against.
struct ItemLoadContext {
    // Stored skill index i resolves to &skills[i]; -1 to null; anything else is
    // an error. Ship bonus selectors are checked against the same span.
    std::span<const TSkill> skills;
    // When given, attribute identifiers must be negative or a position in the
    // table, and non-zero group identifiers a position in the item-group table.
    const TNameTable* attributeNames = nullptr;
    const TNameTable* itemGroups = nullptr;
    // When given, module icon indexes must be below it.
    std::optional<std::size_t> iconCount;
};

class TModuleDatabase {
public:
    TModuleDatabase() = default;
    TModuleDatabase(std::vector<TModule> modules, std::vector<TDrone> drones)
        : modules_(std::move(modules)), drones_(std::move(drones)) {}

    static TModuleDatabase parse(std::span<const std::uint8_t> modulesDat, std::string modulesName,
                                 std::span<const std::uint8_t> dronesDat, std::string dronesName,
                                 const ItemLoadContext& context);
    static TModuleDatabase load(const std::filesystem::path& modulesDat, const std::filesystem::path& dronesDat,
                                const ItemLoadContext& context);
    // Skill pointers are written as their position in `skills` (null as -1); a
    // pointer outside it throws std::invalid_argument, a name over its limit
    // std::length_error.
    std::vector<std::uint8_t> serializeModules(std::span<const TSkill> skills) const;
    std::vector<std::uint8_t> serializeDrones(std::span<const TSkill> skills) const;

    // Elements may change (the favourites folder); the arrays never resize.
    std::span<TModule> modules() { return modules_; }
    std::span<const TModule> modules() const { return modules_; }
    std::span<const TDrone> drones() const { return drones_; }

    // Linear scans in file order, first match; null when nothing matches.
    // Names: same length, then equal ignoring letter case.
    const TModule* moduleByName(std::string_view name) const;
    TModule* moduleByName(std::string_view name);
    const TModule* moduleByTypeId(std::uint32_t typeId) const;
    TModule* moduleByTypeId(std::uint32_t typeId);
    const TDrone* droneByName(std::string_view name) const;
    const TDrone* droneByTypeId(std::uint32_t typeId) const;

private:
    std::vector<TModule> modules_;
    std::vector<TDrone> drones_;
};

class TChargeDatabase {
public:
    TChargeDatabase() = default;
    // `groupNames` is frozen by the constructor.
    TChargeDatabase(std::vector<TCharge> charges, TNameTable groupNames);

    static TChargeDatabase parse(std::span<const std::uint8_t> chargesDat, std::string chargesName,
                                 const ItemLoadContext& context);
    static TChargeDatabase load(const std::filesystem::path& chargesDat, const ItemLoadContext& context);
    std::vector<std::uint8_t> serialize(std::span<const TSkill> skills) const;

    std::span<const TCharge> charges() const { return charges_; }
    const TNameTable& groupNames() const { return groupNames_; }

    const TCharge* chargeByName(std::string_view name) const;

private:
    std::vector<TCharge> charges_;
    TNameTable groupNames_;
};

class TShipDatabase {
public:
    TShipDatabase() = default;
    // `classNames` is frozen by the constructor.
    TShipDatabase(std::vector<TShip> ships, TNameTable classNames);

    static TShipDatabase parse(std::span<const std::uint8_t> shipsDat, std::string shipsName,
                               const ItemLoadContext& context);
    static TShipDatabase load(const std::filesystem::path& shipsDat, const ItemLoadContext& context);
    std::vector<std::uint8_t> serialize(std::span<const TSkill> skills) const;

    std::span<const TShip> ships() const { return ships_; }
    const TNameTable& classNames() const { return classNames_; }

    const TShip* shipByName(std::string_view name) const;
    const TShip* shipByTypeId(std::uint32_t typeId) const;
    // Number of ships whose first class name has this index.
    std::int32_t shipsOfClass(std::int32_t classIndex) const;

private:
    std::vector<TShip> ships_;
    TNameTable classNames_;
};

}  // namespace zentyr
