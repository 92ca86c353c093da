#pragma once

// Lookup lists over the skill database, built once (per item type at first
// use) so that a run visits only the skill effects that can reach an item or
// a ship attribute. Every list keeps the order of application: skill order,
// then effect order, then the target item's entry order.

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/characters/SkillRecords.h"
#include "core/itemdb/Items.h"
#include "core/itemdb/Keywords.h"

namespace zentyr {

struct TSkillDatabase;

// A skill effect and the position of an entry of the target item it rewrites.
struct TSkillTouch {
    const TItemAttribute* effect;
    std::int32_t skillIndex;
    std::uint32_t entry;
};

// A skill effect with its skill.
struct TSkillRef {
    const TItemAttribute* effect;
    std::int32_t skillIndex;
};

// Which entry of an item a skill or implant modifier of `kind` rewrites (the
// attribute identifiers being equal). On modules: plain values for Plain,
// AddOrMultiply and Percent; modifiers for BonusScaling and ModifierPercent;
// "when inactive" modifiers for InactiveScaling; modifiers other than
// AddOrMultiply for ModifierScaling; overload entries never.
bool ModuleEntryTakes(ModifierKind kind, const TItemAttribute& target);
// On drones: plain values for Plain and Percent; modifiers for BonusScaling and ModifierPercent.
bool DroneEntryTakes(ModifierKind kind, const TItemAttribute& target);
// On boosters: Percent on the main bonus (StackedModifier), StrongestLink on the side effects (Rescale).
bool BoosterEntryTakes(ModifierKind kind, const TItemAttribute& target);

// The per-item lists are built at first use; the lookups may come from
// several threads at once (contexts of one TEngineData calculated in
// parallel) and lock. A returned list stays valid and unchanged for the
// index's life, so callers may keep it.
class TEngineIndex {
public:
    TEngineIndex(const TSkillDatabase* skills, const AttributeKeywords& keywords);

    // Module entries rewritten by skills onto modules (ModuleEntryTakes).
    const std::vector<TSkillTouch>& moduleTouches(const TModule& module);
    // Plain charge entries rewritten by skill effects of kind Percent.
    const std::vector<TSkillTouch>& chargeTouches(const TCharge& charge);
    // Drone entries rewritten by skills (DroneEntryTakes).
    const std::vector<TSkillTouch>& droneTouches(const TDrone& drone);
    // Booster entries rewritten by skills (BoosterEntryTakes; a negative
    // attribute reaches every entry). `record` is the database booster.
    const std::vector<TSkillTouch>& boosterTouches(const TBooster& record);

    // Effects with empty targets (the ship) of one attribute, in skill order.
    const std::vector<TSkillRef>& shipEffects(std::int32_t attribute) const {
        if (attribute < 0 || static_cast<std::size_t>(attribute) >= ship_.size()) return none_;
        return ship_[static_cast<std::size_t>(attribute)];
    }
    // Every effect of kind Fleet, whatever its targets, in skill order.
    const std::vector<TSkillRef>& fleetEffects() const { return fleet_; }
    // Every effect on the limit-raising attribute, in skill order.
    const std::vector<TSkillRef>& limitEffects() const { return limit_; }

    // A number no other index of this process has (an address may be reused).
    std::uint64_t serial() const { return serial_; }

private:
    std::uint64_t serial_;
    const TSkillDatabase* skills_;
    std::vector<std::vector<TSkillRef>> ship_;  // by attribute identifier
    std::vector<TSkillRef> none_;
    std::vector<TSkillRef> fleet_;
    std::vector<TSkillRef> limit_;
    std::vector<TSkillRef> aimed_;  // effects with targets (first place not 0)
    std::mutex mutex_;  // guards the four maps below
    std::unordered_map<const void*, std::vector<TSkillTouch>> modules_, charges_, drones_, boosters_;
};

}  // namespace zentyr
