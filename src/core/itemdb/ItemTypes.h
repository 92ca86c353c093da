#pragma once

// Entry types shared by every item record: group keys, attribute/modifier
// entries and skill requirements; the slot kinds and module states.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/util/Bytes.h"

namespace zentyr {

struct TSkill;

// The kind of a slot, and of the slot a module fits. None is a place of a
// setup that is not a slot. The values are the codes the data and setups
// files store.
enum class SlotKind : std::uint8_t { None = 0, Low = 1, Medium = 2, High = 3, Rig = 4, Subsystem = 5 };
inline constexpr std::size_t kSlotKindCount = 6;  // None..Subsystem

// The kinds a module can have, in file order.
inline constexpr std::array<SlotKind, 5> kModuleSlotKinds{SlotKind::Low, SlotKind::Medium, SlotKind::High,
                                                          SlotKind::Rig, SlotKind::Subsystem};

constexpr std::uint8_t SlotKindCode(SlotKind kind) { return static_cast<std::uint8_t>(kind); }
// An index of arrays over every kind (None included).
constexpr std::size_t SlotKindIndex(SlotKind kind) { return static_cast<std::size_t>(kind); }
// The five kinds a module can have (None is not one).
constexpr bool IsModuleSlotKind(SlotKind kind) { return kind >= SlotKind::Low && kind <= SlotKind::Subsystem; }
// An index of arrays over the five module kinds, kModuleSlotKinds' order.
constexpr std::size_t ModuleSlotIndex(SlotKind kind) { return static_cast<std::size_t>(kind) - 1; }
// A stored code; nullopt when it names no kind.
constexpr std::optional<SlotKind> SlotKindFromCode(std::uint32_t code) {
    if (code >= kSlotKindCount) return std::nullopt;
    return static_cast<SlotKind>(code);
}

// The state of a fitted module. The values are the codes the setups files store.
enum class ModuleState : std::uint8_t { Active = 0, Online = 1, Overloaded = 2, Offline = 3 };
inline constexpr std::size_t kModuleStateCount = 4;

constexpr std::uint8_t ModuleStateCode(ModuleState state) { return static_cast<std::uint8_t>(state); }
// A stored code; nullopt when it names no state.
constexpr std::optional<ModuleState> ModuleStateFromCode(std::uint32_t code) {
    if (code >= kModuleStateCount) return std::nullopt;
    return static_cast<ModuleState>(code);
}

// Five item-group identifiers. As an item's groups: the groups it belongs to
// (unused places 0). As a modifier's targets: first place 0 targets the ship,
// first place kAllItems targets every item, otherwise the groups an item must
// all belong to (the list ends at the first 0).
using TGroupKey = GroupIds;

inline constexpr std::uint32_t kAllItems = 0xFFFFFFFFu;

// Whether `group` is one of the five places of `groups`. Inline: the engine
// asks it for every module, charge and drone a modifier may reach.
inline bool GroupKeyHas(const TGroupKey& groups, std::uint32_t group) {
    return groups[0] == group || groups[1] == group || groups[2] == group || groups[3] == group ||
           groups[4] == group;
}

// Whether a modifier with `targets` applies to an item with `groups`.
inline bool GroupKeyMatches(const TGroupKey& targets, const TGroupKey& groups) {
    if (groups[0] == 0) return false;
    if (targets[0] == kAllItems) return true;
    for (std::uint32_t target : targets) {
        if (target == 0) break;
        if (!GroupKeyHas(groups, target)) return false;
    }
    return true;
}

// What an entry is: the owner's own value (Plain) or a modifier whose
// arithmetic depends on the source that applies it. The names give the main
// use; the engine's comments give the arithmetic per source. The files store
// the number; ModifierKindFromByte/ToByte convert at the file boundary and keep
// every byte, including numbers without a name here.
enum class ModifierKind : std::uint8_t {
    Plain = 0,                  // the owner's own value; from skills and ship bonuses an addition t + s*v
    AddOrMultiply = 1,          // from modules t + v; from skills, ship bonuses t*s*v; from charges, boosters t*v
    Percent = 2,                // from skills, implants, ship bonuses t*(1 + s*v/100); from modules and charges t*v
    Stacked = 3,                // a multiplier entered into a stacking chain; from charges a change of modifiers
    BonusScaling = 4,           // on modifier entries (t - 1)*(1 + s*v/100) + 1; on the ship a second chain
    ModifierPercent = 5,        // on modifier entries t*(1 + s*v/100); on the ship an unstacked resistance (2 - v)
    InactiveScaling = 6,        // from skills on "when inactive" modifiers s*(t - 1)*v + 1; on the ship stacked resist
    ModifierScaling = 7,        // on modifier entries s*(t - 1)*v + 1; on the ship the propulsion bonus
    Fleet = 8,                  // a fleet percentage merged strongest-of; from modules t*v on modifier entries
    StackedModifier = 9,        // a multiplier of modifier entries in an effect group's chain; a booster's main bonus
    Rescale = 10,               // from modules 1 - (1 - t)*v or 1 + (t - 1)*v; a booster's side effect
    StrongestLink = 11,         // strongest-of, then joins the chain of Stacked; from skills scales booster penalties
    StrongestResistLink = 12,   // the largest wins, then joins the resistance chain as (2 - v)
    StrongestModifierLink = 13, // strongest-of, then joins the chain of StackedModifier
    StrongestRescale = 14,      // strongest-of, then rescales modifier entries to (t - 1)*F + 1
    OverloadMultiplier = 15,    // while overloaded, multiplies the module's own entries of the attribute
    OverloadScaling = 16,       // while overloaded, (t - 1)*v + 1 on the module's own entries of the attribute
    OverloadStacked = 17,       // while overloaded, joins the effect group chain of the attribute for the own entries
};

// The module state in which a module's modifier acts.
enum class ModifierCondition : std::uint8_t {
    Online = 0,     // while the module is not offline
    Active = 1,     // while active or overloaded
    Inactive = 2,   // on items while not offline, on the ship while online and not active
    Projected = 3,  // only on a ship the module or drone is projected onto
    Overload = 4,   // on items while active or overloaded, never on the ship; never rewritten by modifiers
};

constexpr ModifierKind ModifierKindFromByte(std::uint8_t byte) { return static_cast<ModifierKind>(byte); }
constexpr std::uint8_t ToByte(ModifierKind kind) { return static_cast<std::uint8_t>(kind); }
constexpr ModifierCondition ModifierConditionFromByte(std::uint8_t byte) {
    return static_cast<ModifierCondition>(byte);
}
constexpr std::uint8_t ToByte(ModifierCondition condition) { return static_cast<std::uint8_t>(condition); }

// Attribute or modifier entry of modules, drones, skills, implants and boosters.
struct TItemAttribute {
    std::int32_t attribute = -1;  // attribute identifier; negative names no attribute
    float value = 0.0f;
    ModifierKind kind = ModifierKind::Plain;
    ModifierCondition condition = ModifierCondition::Online;  // modules and drones only
    TGroupKey targets{};
};

struct TSkillRequirement {
    const TSkill* skill = nullptr;  // null for none
    std::int32_t level = 0;
};

}  // namespace zentyr
