#pragma once

// The records of the item database: ships, modules, charges and drones with
// their entries. Every file field is kept at its file width; class and group
// names are indexes into the owning database's name tables; skill references
// point into the skill database's array (null for none).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

class TNameTable;

// Longest names the loaders accept.
inline constexpr std::size_t kModuleNameMax = 60;
inline constexpr std::size_t kDroneNameMax = 60;
inline constexpr std::size_t kChargeNameMax = 50;
inline constexpr std::size_t kShipNameMax = 30;


// The kind of a module's (a subsystem's) entries on LOWSLOTS, MEDSLOTS,
// HISLOTS and RIGSLOTS that add that many slots to the ship.
inline constexpr ModifierKind kAddedSlotsKind = ModifierKind::AddOrMultiply;

// Capability flags of modules and drones.
inline constexpr std::uint32_t kCanActivate = 1;
inline constexpr std::uint32_t kCanProject = 2;
inline constexpr std::uint32_t kLimitedActive = 4;
inline constexpr std::uint32_t kCanOverload = 8;
inline constexpr std::uint32_t kGivesFleetBonus = 16;

// The type identifier of an item that has none (never priced).
inline constexpr std::uint32_t kNoTypeId = 0xFFFFFFFFu;

// Ship attribute entry.
struct TShipAttribute {
    std::int32_t attribute = -1;
    float value = 0.0f;
};

// Ship bonus: selector is a skill index whose trained level scales the bonus,
// or -1 for a fixed bonus.
struct TShipBonus {
    std::int32_t attribute = -1;
    float value = 0.0f;
    ModifierKind kind = ModifierKind::Plain;
    std::int32_t selector = -1;
    TGroupKey targets{};
};

// Charge entry (no condition, no targets).
struct TChargeAttribute {
    std::int32_t attribute = -1;
    float value = 0.0f;
    ModifierKind kind = ModifierKind::Plain;
};

using TSkillRequirements = std::array<TSkillRequirement, 3>;

struct TModule {
    std::uint32_t typeId = kNoTypeId;
    std::string name{};                  // at most 60 characters
    std::string description{};           // empty: no description
    std::uint32_t marketGroup = 0;
    std::int32_t favoritesFolder = 0;  // not in the file; 0 when in no folder
    std::uint32_t iconIndex = 0;
    SlotKind slotKind = SlotKind::Low;
    std::uint8_t categoryBits = 0;
    std::uint32_t capabilities = 0;
    TGroupKey groups{};
    std::vector<TItemAttribute> entries{};
    TSkillRequirements requirements{};

    // First kind-0 entry with that identifier; 0.0 when absent or id < 0.
    float attribute(std::int32_t id) const;
    float attributeByName(const TNameTable& attributeNames, std::string_view name) const;
    // First entry with both identifier and kind equal; 0.0 when absent or id < 0.
    float modifier(std::int32_t id, ModifierKind kind) const;
    bool hasCapability(std::uint32_t mask) const { return (capabilities & mask) == mask; }
    bool inGroup(std::uint32_t group) const { return GroupKeyHas(groups, group); }
};

struct TDrone {
    std::uint32_t typeId = kNoTypeId;
    std::string name{};                  // at most 60 characters
    std::string description{};           // not in the file; always empty
    std::uint32_t marketGroup = 0;
    std::uint32_t capabilities = 0;
    TGroupKey groups{};
    std::vector<TItemAttribute> entries{};
    TSkillRequirements requirements{};

    float attribute(std::int32_t id) const;
    float attributeByName(const TNameTable& attributeNames, std::string_view name) const;
    float modifier(std::int32_t id, ModifierKind kind) const;
    bool hasCapability(std::uint32_t mask) const { return (capabilities & mask) == mask; }
    bool inGroup(std::uint32_t group) const { return GroupKeyHas(groups, group); }
};

struct TCharge {
    std::string name{};                  // at most 50 characters
    float volume = 0.0f;
    std::uint32_t secondValue = 0;     // kept and written back unchanged
    std::uint32_t chargeGroup = 0;     // equals the CHARGEGROUP attribute of the modules that take it
    std::int32_t groupName = 0;        // index into TChargeDatabase::groupNames()
    TGroupKey groups{};
    std::vector<TChargeAttribute> entries{};
    TSkillRequirements requirements{};

    float attribute(std::int32_t id) const;
    float modifier(std::int32_t id, ModifierKind kind) const;
    bool inGroup(std::uint32_t group) const { return GroupKeyHas(groups, group); }
};

struct TShip {
    std::uint32_t typeId = kNoTypeId;
    std::string name{};                  // at most 30 characters; also the setups file name
    std::int32_t className = 0;        // index into TShipDatabase::classNames()
    std::int32_t secondClassName = 0;  // index into the same table
    std::uint16_t factionBit = 1;      // one of 1, 2, 4, ... 512
    std::string description{};
    std::string secondText{};
    // The counts as stored. The lists are the truth; a stored count <= 0 with an
    // empty list is written back as stored.
    std::int32_t attributeCount = 0;
    std::int32_t bonusCount = 0;
    std::vector<TShipAttribute> attributes{};
    std::vector<TShipBonus> bonuses{};
    TSkillRequirements requirements{};

    // First entry with that identifier; 0.0 / false when absent or id < 0.
    float attribute(std::int32_t id) const;
    bool hasAttribute(std::int32_t id) const;
    // The name is resolved through the attribute-name table (exact match).
    float attributeByName(const TNameTable& attributeNames, std::string_view name) const;
};

// Whether `bit` is a faction bit: one of 1, 2, 4, ... 512.
constexpr bool isFactionBit(std::uint32_t bit) { return bit != 0 && bit <= 512 && (bit & (bit - 1)) == 0; }

}  // namespace zentyr
