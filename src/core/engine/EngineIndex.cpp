/*
 * Indexes a skill database's effects and answers, per module, charge, drone or booster, which
 * skill effects apply to which of its entries. The constructor sorts each effect into independent
 * buckets: fleet-kind effects, module-limit effects, untargeted effects grouped by attribute id,
 * and targeted ("aimed") effects. Each touch query scans the aimed effects whose group key matches
 * the item and records the effect, its skill index and the matching entry index. Results are
 * cached by the item's address under one mutex, so only the first query for an item does the scan.
 */
#include "core/engine/EngineIndex.h"

#include <atomic>

#include "core/characters/SkillDatabase.h"

namespace zentyr {

namespace {
// Shared by every index; the pre-increment in the constructor makes the first serial 1 and gives
// each index a distinct one.
std::atomic<std::uint64_t> indexSerials{0};
}  // namespace

TEngineIndex::TEngineIndex(const TSkillDatabase* skills, const AttributeKeywords& keywords)
    : serial_(++indexSerials), skills_(skills) {
    // With no database all buckets stay empty, so every touch query returns an empty list.
    if (skills == nullptr) return;
    for (std::size_t i = 0; i < skills->skills.size(); ++i) {
        const auto skillIndex = static_cast<std::int32_t>(i);
        for (const TItemAttribute& effect : skills->skills[i].effects) {
            const TSkillRef ref{&effect, skillIndex};
            if (effect.kind == ModifierKind::Fleet) fleet_.push_back(ref);
            // A negative keyword turns the limit bucket off; the checks are independent, so one
            // effect can sit in several buckets.
            if (keywords.moduleLimitBonus >= 0 && effect.attribute == keywords.moduleLimitBonus) limit_.push_back(ref);
            // A zero first target marks an untargeted effect, bucketed by attribute: attribute 7
            // grows ship_ to at least 8 slots. Untargeted effects with a negative attribute are
            // dropped.
            if (effect.targets[0] == 0) {
                if (effect.attribute >= 0) {
                    const auto a = static_cast<std::size_t>(effect.attribute);
                    if (ship_.size() <= a) ship_.resize(a + 1);
                    ship_[a].push_back(ref);
                }
            } else {
                aimed_.push_back(ref);
            }
        }
    }
}

bool ModuleEntryTakes(ModifierKind kind, const TItemAttribute& target) {
    using enum ModifierKind;
    // Overload-conditioned entries never take any skill effect.
    if (target.condition == ModifierCondition::Overload) return false;
    const bool plain = target.kind == Plain;
    switch (kind) {
        case Plain:
        case AddOrMultiply:
        case Percent:
            return plain;
        case BonusScaling:
        case ModifierPercent:
            return !plain;
        case InactiveScaling:
            // Inactive scaling reaches only non-plain entries conditioned on being inactive.
            return !plain && target.condition == ModifierCondition::Inactive;
        case ModifierScaling:
            return !plain && target.kind != AddOrMultiply;
        default:
            return false;
    }
}

bool DroneEntryTakes(ModifierKind kind, const TItemAttribute& target) {
    using enum ModifierKind;
    const bool plain = target.kind == Plain;
    switch (kind) {
        case Plain:
        case Percent:
            return plain;
        case BonusScaling:
        case ModifierPercent:
            return !plain;
        default:
            return false;
    }
}

// Boosters accept just two pairings, Percent onto StackedModifier and StrongestLink onto Rescale.
bool BoosterEntryTakes(ModifierKind kind, const TItemAttribute& target) {
    return (kind == ModifierKind::Percent && target.kind == ModifierKind::StackedModifier) ||
           (kind == ModifierKind::StrongestLink && target.kind == ModifierKind::Rescale);
}

const std::vector<TSkillTouch>& TEngineIndex::moduleTouches(const TModule& module) {
    const std::lock_guard lock(mutex_);
    // The vector is created only the first time this address is seen, so an item with no matches
    // still caches an empty list and is not rescanned.
    auto [it, added] = modules_.try_emplace(&module);
    if (added) {
        for (const TSkillRef& ref : aimed_) {
            const TItemAttribute& e = *ref.effect;
            if (e.attribute < 0 || !GroupKeyMatches(e.targets, module.groups)) continue;
            for (std::size_t k = 0; k < module.entries.size(); ++k) {
                const TItemAttribute& t = module.entries[k];
                if (t.attribute == e.attribute && ModuleEntryTakes(e.kind, t)) {
                    it->second.push_back({ref.effect, ref.skillIndex, static_cast<std::uint32_t>(k)});
                }
            }
        }
    }
    return it->second;
}

const std::vector<TSkillTouch>& TEngineIndex::chargeTouches(const TCharge& charge) {
    const std::lock_guard lock(mutex_);
    auto [it, added] = charges_.try_emplace(&charge);
    if (added) {
        for (const TSkillRef& ref : aimed_) {
            const TItemAttribute& e = *ref.effect;
            // Charges take only Percent effects, and only onto Plain entries with the same
            // attribute.
            if (e.kind != ModifierKind::Percent || e.attribute < 0 || !GroupKeyMatches(e.targets, charge.groups)) {
                continue;
            }
            for (std::size_t k = 0; k < charge.entries.size(); ++k) {
                const TChargeAttribute& t = charge.entries[k];
                if (t.attribute == e.attribute && t.kind == ModifierKind::Plain) {
                    it->second.push_back({ref.effect, ref.skillIndex, static_cast<std::uint32_t>(k)});
                }
            }
        }
    }
    return it->second;
}

const std::vector<TSkillTouch>& TEngineIndex::droneTouches(const TDrone& drone) {
    const std::lock_guard lock(mutex_);
    auto [it, added] = drones_.try_emplace(&drone);
    if (added) {
        for (const TSkillRef& ref : aimed_) {
            const TItemAttribute& e = *ref.effect;
            if (e.attribute < 0 || !GroupKeyMatches(e.targets, drone.groups)) continue;
            for (std::size_t k = 0; k < drone.entries.size(); ++k) {
                const TItemAttribute& t = drone.entries[k];
                if (t.attribute == e.attribute && DroneEntryTakes(e.kind, t)) {
                    it->second.push_back({ref.effect, ref.skillIndex, static_cast<std::uint32_t>(k)});
                }
            }
        }
    }
    return it->second;
}

const std::vector<TSkillTouch>& TEngineIndex::boosterTouches(const TBooster& record) {
    const std::lock_guard lock(mutex_);
    auto [it, added] = boosters_.try_emplace(&record);
    if (added) {
        for (const TSkillRef& ref : aimed_) {
            const TItemAttribute& e = *ref.effect;
            if ((e.kind != ModifierKind::Percent && e.kind != ModifierKind::StrongestLink) ||
                !GroupKeyMatches(e.targets, record.groupKey)) {
                continue;
            }
            for (std::size_t k = 0; k < record.effects.size(); ++k) {
                const TItemAttribute& t = record.effects[k];
                // Unlike the other queries, a booster effect with a negative attribute is not
                // skipped and is tested against every entry.
                if (e.attribute >= 0 && t.attribute != e.attribute) continue;
                if (BoosterEntryTakes(e.kind, t)) {
                    it->second.push_back({ref.effect, ref.skillIndex, static_cast<std::uint32_t>(k)});
                }
            }
        }
    }
    return it->second;
}

}  // namespace zentyr
