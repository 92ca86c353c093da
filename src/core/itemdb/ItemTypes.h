#pragma once

// Entry types shared by every item record: group keys, attribute/modifier
// entries and skill requirements.

#include <array>
#include <cstdint>

#include "core/util/Bytes.h"

namespace zentyr {

struct TSkill;

// Five item-group identifiers. As an item's groups: the groups it belongs to
// (unused places 0). As a modifier's targets: first place 0 targets the ship,
// first place kAllItems targets every item, otherwise the groups an item must
// all belong to (the list ends at the first 0).
using TGroupKey = GroupIds;

inline constexpr std::uint32_t kAllItems = 0xFFFFFFFFu;

// Whether a modifier with `targets` applies to an item with `groups`.
bool GroupKeyMatches(const TGroupKey& targets, const TGroupKey& groups);
// Whether `group` is one of the five places of `groups`.
bool GroupKeyHas(const TGroupKey& groups, std::uint32_t group);

// Attribute or modifier entry of modules, drones, skills, implants and boosters.
struct TItemAttribute {
    std::int32_t attribute = -1;  // attribute identifier; negative names no attribute
    float value = 0.0f;
    std::uint8_t kind = 0;        // 0: the item's own value; otherwise a modifier
    std::uint8_t condition = 0;   // module state in which a modifier acts
    TGroupKey targets{};
};

struct TSkillRequirement {
    const TSkill* skill = nullptr;  // null for none
    std::int32_t level = 0;
};

}  // namespace zentyr
