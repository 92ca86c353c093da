#pragma once

// Records of the skill database: skills, implants and boosters. The item
// loaders resolve stored skill indexes against a span of TSkill.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

// Training attribute codes of TSkill::primary / secondary.
enum class TrainingAttribute : std::uint8_t { Intelligence = 0, Perception = 1, Charisma = 2, Willpower = 3, Memory = 4 };

struct TSkill {
    std::uint32_t typeId = 0;
    std::string name;             // at most 40 characters; key in .chr files
    std::int32_t group = 0;       // index into the skill database's group table
    std::string description;      // "|" stands for a line break
    std::int32_t rank = 0;
    std::uint8_t primary = 0;
    std::uint8_t secondary = 0;
    std::vector<TItemAttribute> effects;
    std::array<TSkillRequirement, 6> prerequisites{};
};

struct TImplant {
    std::string name;             // at most 60 characters; key in .chr files
    std::int32_t marketGroup = 0;
    TGroupKey groupKey{};
    std::int32_t slot = 0;        // 1 to 10
    std::int32_t icon = 0;        // index in the module icon list
    std::string description;
    std::vector<TItemAttribute> effects;
    std::array<TSkillRequirement, 3> requirements{};
};

struct TBooster {
    std::uint32_t typeId = 0;
    std::string name;             // at most 60 characters
    const TBooster* source = nullptr;  // in a setup's copy: the database record it came from
    std::int32_t marketGroup = 0;
    TGroupKey groupKey{};
    std::int32_t slot = 0;
    std::int32_t icon = 0;
    std::vector<TItemAttribute> effects;  // side effects are the entries of kind 10
    std::array<TSkillRequirement, 3> requirements{};
};

}  // namespace zentyr
