// The engine run: every step in its fixed order over one calculation context.

#include <algorithm>
#include <cmath>

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/engine/EngineIndex.h"
#include "core/setups/FittingRules.h"

namespace zentyr {

namespace {

using LD = long double;
constexpr LD kPercent = 0.01L;

inline float toF(LD x) { return static_cast<float>(x); }

bool isShipTargets(const TGroupKey& targets) { return targets[0] == 0; }

// Which module modifiers act on items (and for commander modules): cond is
// the entry's condition, st the slot's state.
bool itemConditionPasses(std::uint8_t cond, std::uint8_t st) {
    if (st == kStateOffline || cond == 3) return false;
    return cond == 0 || (cond == 2 && st == kStateOnline) || st == kStateActive || st == kStateOverloaded;
}

// Which module modifiers act on the ship.
bool shipConditionPasses(std::uint8_t cond, std::uint8_t st) {
    if (st == kStateOffline || cond == 3 || cond == 4) return false;
    return cond == 0 || (cond == 1 && (st == kStateActive || st == kStateOverloaded)) ||
           (cond == 2 && st == kStateOnline);
}

bool isActiveState(std::uint8_t st) { return st == kStateActive || st == kStateOverloaded; }

std::int32_t skillLevel(const TCharacter* character, std::int32_t skillIndex) {
    if (character == nullptr || skillIndex < 0) return 0;
    const auto i = static_cast<std::size_t>(skillIndex);
    return i < character->skillLevels.size() ? character->skillLevels[i] : 0;
}

using ImplantSet = std::array<const TImplant*, kImplantSlots>;

// The effective implants of a setup: its own where the override flag is set,
// else the character's.
ImplantSet effectiveImplants(const TSetup* setup, const TCharacter* character) {
    ImplantSet out{};
    for (std::size_t k = 0; k < kImplantSlots; ++k) {
        if (setup != nullptr && setup->implants[k] != nullptr && setup->implantActive[k]) {
            out[k] = setup->implants[k];
        } else if (character != nullptr) {
            out[k] = character->implants[k];
        }
    }
    return out;
}

// The set factor of each effective implant (1 for implants outside a set).
std::array<float, kImplantSlots> implantSetFactors(const ImplantSet& implants) {
    std::array<float, kImplantSlots> factors{};
    for (std::size_t k = 0; k < kImplantSlots; ++k) {
        factors[k] = 1.0f;
        const TImplant* imp = implants[k];
        if (imp == nullptr || imp->groupKey[0] == 0) continue;
        const std::uint32_t g = imp->groupKey[0];
        float f = 1.0f;
        for (const TImplant* other : implants) {
            if (other == nullptr) continue;
            for (const auto& e : other->effects) {
                if (e.targets[0] == g) f = toF(static_cast<LD>(f) * (1.0L + kPercent * e.value));
            }
        }
        factors[k] = f;
    }
    return factors;
}

// One contribution to the composition of a ship attribute.
enum class Op : std::uint8_t { AddScaled, MulPercentDiv, MulPercentCent, Mul, S3, S4, S6, R, Thrust, G, L11, L12 };

struct Contribution {
    Op op;
    float v;
    float s;  // scale, set factor or the module's thrust
};

}  // namespace

// The state of one run.
struct EngineRun {
    TCalcContext& c;
    TSetup& setup;
    const TEngineData& data;
    const AttributeKeywords& kw;
    TEngineIndex& index;
    const TSkillDatabase* skillDb;
    const TCharacter* character;
    ImplantSet implants{};
    std::array<float, kImplantSlots> setFactors{};
    std::vector<std::vector<Contribution>>& buckets;
    std::vector<std::uint8_t>& marks;  // 1: a base attribute, 2: its own skills gathered

    EngineRun(TCalcContext& context, std::vector<std::vector<Contribution>>& b, std::vector<std::uint8_t>& mk)
        : c(context),
          setup(*context.setup),
          data(context.data()),
          kw(context.data().keywords()),
          index(context.data().index()),
          skillDb(context.data().skills()),
          character(skillDb != nullptr ? context.character : nullptr),
          buckets(b),
          marks(mk) {}

    const std::vector<TSkill>* skills() const { return skillDb != nullptr ? &skillDb->skills : nullptr; }

    void message(std::string_view text) { c.messages.emplace_back(text); }

    // ---- steps 2 to 4 ----

    void buildCopies() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const TSlot& slot = setup.slots[i];
            TModuleCopy& m = c.moduleCopies[i];
            m.module = slot.module;
            if (slot.module != nullptr) {
                m.entries.assign(slot.module->entries.begin(), slot.module->entries.end());
            } else {
                m.entries.clear();
            }
            TChargeCopy& ch = c.chargeCopies[i];
            ch.charge = slot.charge;
            if (slot.charge != nullptr) {
                ch.entries.assign(slot.charge->entries.begin(), slot.charge->entries.end());
            } else {
                ch.entries.clear();
            }
        }
    }

    void normaliseStates() {
        for (int i = static_cast<int>(kSlotCount) - 1; i >= 0; --i) {
            TSlot& slot = setup.slots[static_cast<std::size_t>(i)];
            if (slot.moduleState != kStateActive && slot.moduleState != kStateOverloaded) continue;
            if (slot.module == nullptr || !slot.module->hasCapability(kCanActivate) ||
                (slot.module->hasCapability(kLimitedActive) && !ModuleLimitAllows(c, i))) {
                slot.moduleState = kStateOnline;
            }
        }
    }

    void buildDroneCopies() {
        auto inSetup = [&](const TDrone* d) {
            for (const auto& sd : setup.drones) {
                if (sd.drone == d) return true;
            }
            return false;
        };
        auto& copies = c.droneCopies;
        copies.erase(std::remove_if(copies.begin(), copies.end(),
                                    [&](const TDroneCopy& copy) { return !inSetup(copy.drone); }),
                     copies.end());
        for (const auto& sd : setup.drones) {
            if (sd.drone != nullptr && c.droneCopy(sd.drone) == nullptr) {
                copies.push_back(TDroneCopy{sd.drone, {}});
            }
        }
        for (auto& copy : copies) copy.entries.assign(copy.drone->entries.begin(), copy.drone->entries.end());
    }

    // ---- step 6: skills and implants onto charges ----

    void chargesFromSkillsAndImplants() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (c.moduleCopies[i].module == nullptr || c.chargeCopies[i].charge == nullptr) continue;
            TChargeCopy& ch = c.chargeCopies[i];
            if (character != nullptr) {
                for (const TSkillTouch& t : index.chargeTouches(*ch.charge)) {
                    const LD s = skillLevel(character, t.skillIndex);
                    float& v = ch.entries[t.entry].value;
                    v = toF(v * (1.0L + s * kPercent * t.effect->value));
                }
            }
            for (std::size_t k = 0; k < kImplantSlots; ++k) {
                const TImplant* imp = implants[k];
                if (imp == nullptr) continue;
                for (const auto& e : imp->effects) {
                    if (e.kind != 2 || isShipTargets(e.targets) || !TargetsMatch(ch.charge->groups, e.targets)) {
                        continue;
                    }
                    for (auto& t : ch.entries) {
                        if (t.attribute == e.attribute && t.kind == 0) {
                            t.value = toF(t.value * (1.0L + kPercent * e.value * setFactors[k]));
                        }
                    }
                }
            }
        }
    }

    // ---- step 7: ship bonuses onto modules and charges ----

    void shipBonusesOntoItems() {
        const TShip* ship = setup.ship;
        for (const TShipBonus& b : ship->bonuses) {
            if (b.kind == 8) c.shipHasFleetBonuses = true;
            if (isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const LD s = linked ? skillLevel(character, b.selector) : 1;
            const LD v = b.value;
            for (std::size_t i = 0; i < kSlotCount; ++i) {
                TModuleCopy& m = c.moduleCopies[i];
                if (m.module == nullptr || !TargetsMatch(m.module->groups, b.targets)) continue;
                for (auto& t : m.entries) {
                    if (t.attribute != b.attribute || t.condition == 4) continue;
                    const LD tv = t.value;
                    const bool plain = t.kind == 0;
                    switch (b.kind) {
                        case 0:
                            if (plain) t.value = toF(tv + s * v);
                            break;
                        case 1:
                            if (!plain) t.value = linked ? toF(s * tv * v) : toF(tv * v);
                            break;
                        case 2:
                            if (plain) t.value = toF(tv * (1.0L + s * v / 100.0L));
                            break;
                        case 3:
                            if (!plain) t.value = toF(tv + s * v);
                            break;
                        case 4:
                            if (!plain) t.value = toF((tv - 1.0L) * (1.0L + s * kPercent * v) + 1.0L);
                            break;
                        case 5:
                            if (!plain) t.value = toF(tv * (1.0L + s * kPercent * v));
                            break;
                        case 7:
                            if (!plain) t.value = toF((tv - 1.0L) * v * s + 1.0L);
                            break;
                        default:
                            break;
                    }
                }
            }
            for (std::size_t i = 0; i < kSlotCount; ++i) {
                TChargeCopy& ch = c.chargeCopies[i];
                if (c.moduleCopies[i].module == nullptr || ch.charge == nullptr ||
                    !TargetsMatch(ch.charge->groups, b.targets)) {
                    continue;
                }
                for (auto& t : ch.entries) {
                    if (t.attribute != b.attribute) continue;
                    if (b.kind == 2) {
                        t.value = toF(t.value * (1.0L + s * v / 100.0L));
                    } else {
                        message(kShipToChargeMessage);
                    }
                }
            }
        }
    }

    // ---- fleet bonuses onto effect groups (steps 8 and 11) ----

    void mergeFleet(const TItemAttribute& e, float value) {
        if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, 11)) StrongestMerge(g->strongest, value);
    }

    void characterFleetSkills(const TCharacter* who, bool onlyWithTargets) {
        if (who == nullptr || skillDb == nullptr) return;
        for (const TSkillRef& ref : index.fleetEffects()) {
            const TItemAttribute& e = *ref.effect;
            if (onlyWithTargets && isShipTargets(e.targets)) continue;
            const LD s = skillLevel(who, ref.skillIndex);
            mergeFleet(e, toF(1.0L + s * kPercent * e.value));
        }
    }

    void implantFleet(const ImplantSet& set) {
        for (const TImplant* imp : set) {
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (e.kind == 8) mergeFleet(e, toF(1.0L + kPercent * e.value));
            }
        }
    }

    void fleetFromCharacters() {
        for (int level = 0; level < kCommanderLevels; ++level) {
            const TCommander& cmd = c.commander(level);
            if (cmd.character == nullptr) continue;
            characterFleetSkills(cmd.character, false);
            implantFleet(cmd.character->implants);
        }
    }

    void fleetFromCommanderContexts() {
        for (int level = 0; level < kCommanderLevels; ++level) {
            const TCommander& cmd = c.commander(level);
            if (cmd.context == nullptr) continue;
            const TCalcContext& other = *cmd.context;
            for (std::size_t i = 0; i < kSlotCount; ++i) {
                const TModuleCopy& m = other.moduleCopies[i];
                if (m.module == nullptr) continue;
                const std::uint8_t st = other.setup != nullptr ? other.setup->slots[i].moduleState : kStateOffline;
                for (const auto& e : m.entries) {
                    if (isShipTargets(e.targets) || (e.kind != 11 && e.kind != 13 && e.kind != 14)) continue;
                    if (!itemConditionPasses(e.condition, st)) continue;
                    if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, e.kind)) {
                        StrongestMerge(g->strongest, e.value);
                    }
                }
            }
            const TCharacter* who = skillDb != nullptr ? other.character : nullptr;
            characterFleetSkills(who, true);
            implantFleet(effectiveImplants(other.setup, other.character));
        }
    }

    // ---- step 9: skills, implants, charge and overload onto each module ----

    void modulesFromOwnSources() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            TModuleCopy& m = c.moduleCopies[i];
            if (m.module == nullptr) continue;
            if (character != nullptr) {
                for (const TSkillTouch& t : index.moduleTouches(*m.module)) {
                    const std::int32_t level = skillLevel(character, t.skillIndex);
                    const LD s = level;
                    const LD v = t.effect->value;
                    TItemAttribute& target = m.entries[t.entry];
                    const LD tv = target.value;
                    switch (t.effect->kind) {
                        case 0: target.value = toF(tv + s * v); break;
                        case 1: target.value = toF(s * tv * v); break;
                        case 2: target.value = toF(tv * (1.0L + s * kPercent * v)); break;
                        case 4: target.value = toF((tv - 1.0L) * (1.0L + s * kPercent * v) + 1.0L); break;
                        case 5: target.value = toF(tv * (1.0L + s * kPercent * v)); break;
                        case 6:
                            if (level > 0) target.value = toF(s * (tv - 1.0L) * v + 1.0L);
                            break;
                        case 7: target.value = toF(s * (tv - 1.0L) * v + 1.0L); break;
                        default: break;
                    }
                }
            }
            for (std::size_t k = 0; k < kImplantSlots; ++k) {
                const TImplant* imp = implants[k];
                if (imp == nullptr) continue;
                const LD f = setFactors[k];
                for (const auto& e : imp->effects) {
                    if (e.kind != 0 && e.kind != 2 && e.kind != 4 && e.kind != 5) continue;
                    if (isShipTargets(e.targets) || !TargetsMatch(m.module->groups, e.targets)) continue;
                    const LD v = e.value;
                    for (auto& t : m.entries) {
                        if (t.attribute != e.attribute || t.condition == 4) continue;
                        const LD tv = t.value;
                        const bool plain = t.kind == 0;
                        switch (e.kind) {
                            case 0:
                                if (plain) t.value = toF(tv + v);
                                break;
                            case 2:
                                if (plain) t.value = toF(tv * (1.0L + kPercent * v * f));
                                break;
                            case 4:
                                if (!plain) t.value = toF((tv - 1.0L) * (1.0L + kPercent * v * f) + 1.0L);
                                break;
                            case 5:
                                if (!plain) t.value = toF(tv * (1.0L + kPercent * v * f));
                                break;
                            default:
                                break;
                        }
                    }
                }
            }
            const TChargeCopy& ch = c.chargeCopies[i];
            for (const auto& ce : ch.entries) {
                if (ce.kind != 1 && ce.kind != 3) continue;
                const LD v = ce.value;
                for (auto& t : m.entries) {
                    if (t.attribute != ce.attribute) continue;
                    if (ce.kind == 1 && t.kind == 0) {
                        t.value = toF(t.value * v);
                    } else if (ce.kind == 3 && t.kind != 0) {
                        t.value = ce.value == 0.0f ? 1.0f : toF((t.value - 1.0L) * v + 1.0L);
                    }
                }
            }
            if (setup.slots[i].moduleState == kStateOverloaded) {
                const auto& base = m.module->entries;
                for (std::size_t e = 0; e < base.size(); ++e) {
                    const TItemAttribute& E = base[e];
                    if (E.kind != 15 && E.kind != 16) continue;
                    const LD v = E.value;
                    for (std::size_t k = 0; k < m.entries.size(); ++k) {
                        TItemAttribute& T = m.entries[k];
                        if (k == e || T.attribute != E.attribute || T.condition == 2) continue;
                        if (E.kind == 15) {
                            if (T.kind == 0 || T.kind == 6 || T.kind == 7) T.value = toF(T.value * v);
                        } else {
                            T.value = toF((T.value - 1.0L) * v + 1.0L);
                        }
                    }
                }
            }
        }
    }

    // ---- step 10: module modifiers aimed at items ----

    static float rescale(float t, LD v) {
        return t <= 1.0f ? toF(1.0L - (1.0L - t) * v) : toF(1.0L + (t - 1.0L) * v);
    }

    void moduleModifiersOntoItems() {
        for (std::size_t src = 0; src < kSlotCount; ++src) {
            if (c.moduleCopies[src].module == nullptr) continue;
            const std::uint8_t st = setup.slots[src].moduleState;
            if (st == kStateOffline) continue;
            for (std::size_t n = 0; n < c.moduleCopies[src].entries.size(); ++n) {
                const TItemAttribute e = c.moduleCopies[src].entries[n];  // a copy: the pass may rewrite it
                if (e.kind >= 11 && e.kind <= 14) c.shipHasFleetBonuses = true;
                if (e.kind == 0 || isShipTargets(e.targets) || !itemConditionPasses(e.condition, st)) continue;
                const LD v = e.value;
                switch (e.kind) {
                    case 1:
                    case 2:
                    case 8:
                    case 10:
                        applyModuleModifier(e, v);
                        break;
                    case 3:
                    case 9:
                        if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, e.kind)) {
                            StackAdd(g->chain, e.value);
                        }
                        break;
                    case 11:
                    case 13:
                    case 14:
                        if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, e.kind)) {
                            StrongestMerge(g->strongest, e.value);
                        }
                        break;
                    default:
                        message(kEngineModifierMessage);
                        break;
                }
            }
        }
    }

    void applyModuleModifier(const TItemAttribute& e, LD v) {
        for (std::size_t j = 0; j < kSlotCount; ++j) {
            TModuleCopy& m = c.moduleCopies[j];
            if (m.module == nullptr) continue;
            if (TargetsMatch(m.module->groups, e.targets)) {
                for (auto& t : m.entries) {
                    if (t.attribute != e.attribute || t.condition == 4) continue;
                    switch (e.kind) {
                        case 1: t.value = toF(t.value + v); break;
                        case 2:
                            if (t.kind == 0) t.value = toF(t.value * v);
                            break;
                        case 8:
                            if (t.kind != 0) t.value = toF(t.value * v);
                            break;
                        case 10:
                            if (t.kind != 0) t.value = rescale(t.value, v);
                            break;
                        default: break;
                    }
                }
            }
            TChargeCopy& ch = c.chargeCopies[j];
            if (ch.charge != nullptr && TargetsMatch(ch.charge->groups, e.targets)) {
                for (auto& t : ch.entries) {
                    if (t.attribute != e.attribute) continue;
                    switch (e.kind) {
                        case 1: t.value = toF(t.value + v); break;
                        case 2:
                        case 8: t.value = toF(t.value * v); break;
                        case 10: t.value = rescale(t.value, v); break;
                        default: break;
                    }
                }
            }
        }
        if (e.kind == 2 || e.kind == 10) {
            for (auto& d : c.droneCopies) {
                if (!TargetsMatch(d.drone->groups, e.targets)) continue;
                for (auto& t : d.entries) {
                    if (t.attribute != e.attribute) continue;
                    if (e.kind == 2 && t.kind == 0) t.value = toF(t.value * v);
                    if (e.kind == 10 && t.kind != 0 && t.condition != 4) t.value = rescale(t.value, v);
                }
            }
        }
    }

    // ---- step 12: projected effects aimed at items ----

    void projectedOntoItems() {
        for (const TProjectedEffect& p : c.projectedEffects()) {
            if (!p.switchedOn) continue;
            for (const auto& e : c.projectedModuleEntries(p)) {
                if (e.condition != 3 || isShipTargets(e.targets)) continue;
                if (e.kind == 2) {
                    for (auto& m : c.moduleCopies) {
                        if (m.module == nullptr || !TargetsMatch(m.module->groups, e.targets)) continue;
                        // The first modifier entry of the attribute; an overload entry
                        // (condition 4) found there is never rewritten.
                        for (auto& t : m.entries) {
                            if (t.attribute == e.attribute && t.kind != 0) {
                                if (t.condition != 4) t.value = toF(static_cast<LD>(t.value) * e.value);
                                break;
                            }
                        }
                    }
                } else if (e.kind == 3) {
                    if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, 3)) StackAdd(g->chain, e.value);
                }
            }
            for (const auto& e : c.projectedDroneEntries(p)) {
                if (e.condition != 3 || isShipTargets(e.targets) || e.kind != 3) continue;
                if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, 3)) StackAdd(g->chain, e.value);
            }
        }
    }

    // ---- step 13: overload kind 17 ----

    void overloadStacked() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            TModuleCopy& m = c.moduleCopies[i];
            if (m.module == nullptr || setup.slots[i].moduleState != kStateOverloaded) continue;
            const auto& base = m.module->entries;
            for (std::size_t e = 0; e < base.size(); ++e) {
                const TItemAttribute& E = base[e];
                if (E.kind != 17) continue;
                for (std::size_t k = 0; k < m.entries.size(); ++k) {
                    TItemAttribute& T = m.entries[k];
                    if (k == e || T.attribute != E.attribute || T.condition == 2) continue;
                    TEffectGroup* found = nullptr;
                    for (TEffectGroup* g = c.groups.head(); g != nullptr; g = g->next) {
                        if (g->strongest != 1.0f) {
                            StackAdd(g->chain, g->strongest);
                            g->strongest = 1.0f;
                        }
                        if (g->attribute == E.attribute && TargetsMatch(m.module->groups, g->targets)) {
                            found = g;
                            break;
                        }
                    }
                    if (found != nullptr) {
                        T.value = toF(static_cast<LD>(StackFactorWith(found->chain, E.value)) * T.value);
                    } else {
                        T.value = toF(static_cast<LD>(T.value) * E.value);
                    }
                }
            }
        }
    }

    // ---- step 14: effect groups onto modules and charges ----

    void applyGroups() {
        for (TEffectGroup* g = c.groups.head(); g != nullptr; g = g->next) {
            if (g->strongest != 1.0f) {
                StackAdd(g->chain, g->strongest);
                g->strongest = 1.0f;
            }
            const LD F = static_cast<LD>(StackFactor(g->chain)) * g->scale;
            for (std::size_t i = 0; i < kSlotCount; ++i) {
                TModuleCopy& m = c.moduleCopies[i];
                if (m.module == nullptr || !TargetsMatch(m.module->groups, g->targets)) continue;
                if (setup.slots[i].moduleState == kStateOverloaded) {
                    bool skip = false;
                    for (const auto& t : m.entries) {
                        if (t.kind == 17 && t.attribute == g->attribute && t.value != 0.0f) {
                            skip = true;
                            break;
                        }
                    }
                    if (skip) continue;
                }
                for (auto& t : m.entries) {
                    if (t.attribute != g->attribute || t.condition == 4) continue;
                    switch (g->kind) {
                        case 2:
                        case 3:
                        case 11:
                            if (t.kind == 0) t.value = toF(t.value * F);
                            break;
                        case 9:
                        case 13:
                            if (t.kind != 0) t.value = toF(t.value * F);
                            break;
                        case 14:
                            if (t.kind != 0) t.value = toF((t.value - 1.0L) * F + 1.0L);
                            break;
                        default:
                            message(kEngineGroupMessage);
                            break;
                    }
                }
            }
            if (!isShipTargets(g->targets)) {
                for (auto& ch : c.chargeCopies) {
                    if (ch.charge == nullptr || !TargetsMatch(ch.charge->groups, g->targets)) continue;
                    for (auto& t : ch.entries) {
                        if (t.attribute == g->attribute) t.value = toF(t.value * F);
                    }
                }
            }
        }
    }

    // ---- step 15: ship attributes ----

    void push(std::int32_t a, Op op, float v, float s = 1.0f) {
        if (a < 0 || static_cast<std::size_t>(a) >= buckets.size()) return;
        if (marks[static_cast<std::size_t>(a)] == 0) return;  // not a base attribute of this ship
        buckets[static_cast<std::size_t>(a)].push_back(Contribution{op, v, s});
    }

    void gatherCharacterFleet(const TCharacter* who) {
        if (who == nullptr || skillDb == nullptr) return;
        for (const TSkillRef& ref : index.fleetEffects()) {
            const TItemAttribute& e = *ref.effect;
            if (!isShipTargets(e.targets)) continue;
            const LD s = skillLevel(who, ref.skillIndex);
            push(e.attribute, Op::G, toF(1.0L + s * e.value / 100.0L));
        }
    }

    void gatherImplantFleet(const ImplantSet& set) {
        for (const TImplant* imp : set) {
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (e.kind == 8) push(e.attribute, Op::G, toF(1.0L + static_cast<LD>(e.value) / 100.0L));
            }
        }
    }

    void gatherShipSources() {
        // 1. commanders
        for (int level = 0; level < kCommanderLevels; ++level) {
            const TCommander& cmd = c.commander(level);
            if (cmd.character != nullptr) {
                gatherCharacterFleet(cmd.character);
                gatherImplantFleet(cmd.character->implants);
            } else if (cmd.context != nullptr) {
                const TCalcContext& other = *cmd.context;
                const TCharacter* who = skillDb != nullptr ? other.character : nullptr;
                gatherCharacterFleet(who);
                gatherImplantFleet(effectiveImplants(other.setup, other.character));
                if (other.setup != nullptr && other.setup->ship != nullptr) {
                    for (const TShipBonus& b : other.setup->ship->bonuses) {
                        if (b.kind != 8 || !isShipTargets(b.targets)) continue;
                        if (b.selector < 0) {
                            push(b.attribute, Op::G, toF(1.0L + static_cast<LD>(b.value) / 100.0L));
                        } else if (who != nullptr) {
                            const LD s = skillLevel(who, b.selector);
                            push(b.attribute, Op::G, toF(1.0L + s * b.value / 100.0L));
                        }
                    }
                }
                for (std::size_t i = 0; i < kSlotCount; ++i) {
                    const TModuleCopy& m = other.moduleCopies[i];
                    if (m.module == nullptr) continue;
                    const std::uint8_t st = other.setup != nullptr ? other.setup->slots[i].moduleState : kStateOffline;
                    for (const auto& e : m.entries) {
                        if (!isShipTargets(e.targets) || !shipConditionPasses(e.condition, st)) continue;
                        if (e.kind == 11) push(e.attribute, Op::L11, e.value);
                        if (e.kind == 12) push(e.attribute, Op::L12, e.value);
                    }
                }
            }
        }
        // 2. projected effects
        for (const TProjectedEffect& p : c.projectedEffects()) {
            if (!p.switchedOn) continue;
            auto gather = [&](std::span<const TItemAttribute> entries) {
                for (const auto& e : entries) {
                    if (e.condition != 3 || !isShipTargets(e.targets)) continue;
                    if (e.kind == 1) push(e.attribute, Op::AddScaled, e.value);
                    if (e.kind == 2) push(e.attribute, Op::Mul, e.value);
                    if (e.kind == 3) push(e.attribute, Op::S3, e.value);
                }
            };
            gather(c.projectedModuleEntries(p));
            gather(c.projectedDroneEntries(p));
        }
        // 3. own skills
        if (character != nullptr) {
            gatherOwnSkills();
        }
        // 4. own implants
        for (std::size_t k = 0; k < kImplantSlots; ++k) {
            const TImplant* imp = implants[k];
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (!isShipTargets(e.targets)) continue;
                if (e.kind == 2) push(e.attribute, Op::MulPercentCent, e.value, setFactors[k]);
                if (e.kind == 8) push(e.attribute, Op::G, toF(1.0L + static_cast<LD>(e.value) / 100.0L));
            }
        }
        // 5. own ship bonuses
        for (const TShipBonus& b : setup.ship->bonuses) {
            if (!isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const float s = linked ? static_cast<float>(skillLevel(character, b.selector)) : 1.0f;
            if (b.kind == 0) push(b.attribute, Op::AddScaled, b.value, s);
            if (b.kind == 2) push(b.attribute, Op::MulPercentDiv, b.value, s);
            if (b.kind == 8) push(b.attribute, Op::G, toF(1.0L + static_cast<LD>(s) * b.value / 100.0L));
        }
        // 6. own modules and charges
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const TModuleCopy& m = c.moduleCopies[i];
            if (m.module == nullptr) continue;
            const std::uint8_t st = setup.slots[i].moduleState;
            if (st == kStateOffline) continue;
            for (const auto& e : m.entries) {
                if (!isShipTargets(e.targets) || !shipConditionPasses(e.condition, st)) continue;
                switch (e.kind) {
                    case 1: push(e.attribute, Op::AddScaled, e.value); break;
                    case 2: push(e.attribute, Op::Mul, e.value); break;
                    case 3: push(e.attribute, Op::S3, e.value); break;
                    case 4: push(e.attribute, Op::S4, e.value); break;
                    case 5: push(e.attribute, Op::R, e.value); break;
                    case 6: push(e.attribute, Op::S6, e.value); break;
                    case 7: push(e.attribute, Op::Thrust, e.value, m.attribute(kw.thrust)); break;
                    case 11: push(e.attribute, Op::L11, e.value); break;
                    case 12: push(e.attribute, Op::L12, e.value); break;
                    default: break;
                }
            }
            for (const auto& ce : c.chargeCopies[i].entries) {
                if (ce.kind == 2) push(ce.attribute, Op::Mul, ce.value);
            }
        }
    }

    void gatherOwnSkills() {
        // Per attribute the skill order is kept by the index; across attributes
        // the order does not matter (each attribute is composed on its own).
        for (const TShipAttribute& base : setup.ship->attributes) {
            if (base.attribute < 0) continue;
            const auto a = static_cast<std::size_t>(base.attribute);
            if (marks[a] != 1) continue;  // a base list may name an attribute twice: gathered once
            marks[a] = 2;
            auto& bucket = buckets[a];
            for (const TSkillRef& ref : index.shipEffects(base.attribute)) {
                const TItemAttribute& e = *ref.effect;
                const std::int32_t level = skillLevel(character, ref.skillIndex);
                if (level == 0) continue;  // adds 0, multiplies by 1
                if (e.kind == 0) bucket.push_back({Op::AddScaled, e.value, static_cast<float>(level)});
                if (e.kind == 2) bucket.push_back({Op::MulPercentDiv, e.value, static_cast<float>(level)});
                if (e.kind == 8) bucket.push_back({Op::G, toF(1.0L + static_cast<LD>(level) * e.value / 100.0L), 1.0f});
            }
        }
    }

    void composeShip() {
        const TShip& ship = *setup.ship;
        // Buckets: one per attribute identifier of the base list (capacity marks them).
        std::int32_t maxId = -1;
        for (const auto& base : ship.attributes) maxId = std::max(maxId, base.attribute);
        if (buckets.size() < static_cast<std::size_t>(maxId + 1)) {
            buckets.resize(static_cast<std::size_t>(maxId + 1));
            marks.resize(static_cast<std::size_t>(maxId + 1), 0);
        }
        std::fill(marks.begin(), marks.end(), 0);
        for (const auto& base : ship.attributes) {
            if (base.attribute < 0) continue;
            buckets[static_cast<std::size_t>(base.attribute)].clear();
            marks[static_cast<std::size_t>(base.attribute)] = 1;
        }
        gatherShipSources();

        c.shipAttributes.resize(ship.attributes.size());
        float mass = ship.attribute(kw.mass);
        TStackingChain s3, s4, s6;
        for (std::size_t k = 0; k < ship.attributes.size(); ++k) {
            const TShipAttribute& base = ship.attributes[k];
            float A = 0.0f, M = 1.0f, R = 1.0f, G = 1.0f, L11 = 1.0f, L12 = 1.0f;
            bool used3 = false, used4 = false, used6 = false;
            if (base.attribute >= 0) {
                for (const Contribution& x : buckets[static_cast<std::size_t>(base.attribute)]) {
                    const LD v = x.v;
                    switch (x.op) {
                        case Op::AddScaled: A = toF(A + static_cast<LD>(x.s) * v); break;
                        case Op::MulPercentDiv: M = toF(M * (1.0L + static_cast<LD>(x.s) * v / 100.0L)); break;
                        case Op::MulPercentCent: M = toF(M * (1.0L + kPercent * v * x.s)); break;
                        case Op::Mul: M = toF(M * v); break;
                        case Op::S3:
                            if (!used3) StackInit(s3), used3 = true;
                            StackAdd(s3, x.v);
                            break;
                        case Op::S4:
                            if (!used4) StackInit(s4), used4 = true;
                            StackAdd(s4, x.v);
                            break;
                        case Op::S6:
                            if (!used6) StackInit(s6), used6 = true;
                            StackAdd(s6, toF(2.0L - v));
                            break;
                        case Op::R: R = toF(R * (2.0L - v)); break;
                        case Op::Thrust:
                            // Without a mass the propulsion bonus does nothing.
                            if (mass != 0.0f) M = toF(M * (1.0L + (v / 100.0L) * x.s / mass));
                            break;
                        case Op::G: StrongestMerge(G, x.v); break;
                        case Op::L11: StrongestMerge(L11, x.v); break;
                        case Op::L12: L12 = std::max(L12, x.v); break;
                    }
                }
            }
            if (c.hasCommanders) {
                if (L11 != 1.0f) {
                    if (!used3) StackInit(s3), used3 = true;
                    StackAdd(s3, L11);
                }
                if (L12 != 1.0f) {
                    if (!used6) StackInit(s6), used6 = true;
                    StackAdd(s6, toF(2.0L - L12));
                }
                M = toF(static_cast<LD>(M) * G);
            }
            const LD f3 = used3 ? StackFactor(s3) : 1.0f;
            const LD f4 = used4 ? StackFactor(s4) : 1.0f;
            const LD f6 = used6 ? StackFactor(s6) : 1.0f;
            float v = toF((static_cast<LD>(base.value) + A) * M * f3 * f4);
            v = toF((1.0L - v) * (1.0L - f6 * R) + v);
            c.shipAttributes[k] = TShipAttribute{base.attribute, v};
            if (base.attribute == kw.mass && kw.mass >= 0) mass = v;
        }
    }

    // ---- step 16: boosters ----

    void boosters() {
        for (std::size_t k = 0; k < kBoosterPlaces; ++k) {
            TBooster* booster = setup.boosters[k].get();
            if (booster == nullptr) continue;
            const TBooster& record = booster->source != nullptr ? *booster->source : *booster;
            if (&record != booster) {
                std::vector<TItemAttribute>& entries = booster->effects;
                const std::size_t old = entries.size();
                std::vector<bool> keepOff(record.effects.size(), false);
                for (std::size_t n = 0; n < record.effects.size() && n < old; ++n) {
                    keepOff[n] = record.effects[n].kind == kBoosterPenaltyKind && entries[n].kind == kBoosterPenaltyKind &&
                                 entries[n].value == 1.0f;
                }
                entries = record.effects;
                for (std::size_t n = 0; n < entries.size(); ++n) {
                    if (keepOff[n]) entries[n].value = 1.0f;
                }
            }
            auto& entries = booster->effects;
            if (character != nullptr) {
                for (const TSkillTouch& t : index.boosterTouches(record)) {
                    const std::int32_t level = skillLevel(character, t.skillIndex);
                    if (level <= 0 || t.entry >= entries.size()) continue;
                    const LD s = level;
                    float& tv = entries[t.entry].value;
                    if (t.effect->kind == 2) {
                        tv = toF(tv * (1.0L + s * kPercent * t.effect->value));
                    } else {
                        tv = toF((tv - 1.0L) * (1.0L + s * kPercent * t.effect->value) + 1.0L);
                    }
                }
            }
            for (std::size_t n = 0; n < kImplantSlots; ++n) {
                const TImplant* imp = implants[n];
                if (imp == nullptr) continue;
                const LD f = setFactors[n];
                for (const auto& e : imp->effects) {
                    if ((e.kind != 2 && e.kind != 11) || isShipTargets(e.targets) ||
                        !TargetsMatch(record.groupKey, e.targets)) {
                        continue;
                    }
                    for (auto& t : entries) {
                        if (e.attribute >= 0 && t.attribute != e.attribute) continue;
                        if (e.kind == 2 && t.kind == 9) t.value = toF(t.value * (1.0L + kPercent * e.value * f));
                        if (e.kind == 11 && t.kind == 10) {
                            t.value = toF((t.value - 1.0L) * (1.0L + kPercent * e.value * f) + 1.0L);
                        }
                    }
                }
            }
            if (!setup.boosterActive[k]) continue;
            for (const auto& e : entries) {
                if (e.kind == 9 || (e.kind != 1 && e.kind != 10)) continue;
                const LD v = e.value;
                if (isShipTargets(e.targets)) {
                    for (auto& a : c.shipAttributes) {
                        if (a.attribute == e.attribute) a.value = toF(a.value * v);
                    }
                    continue;
                }
                for (std::size_t i = 0; i < kSlotCount; ++i) {
                    TModuleCopy& m = c.moduleCopies[i];
                    if (m.module == nullptr) continue;
                    if (TargetsMatch(m.module->groups, e.targets)) {
                        for (auto& t : m.entries) {
                            if (t.attribute == e.attribute && t.kind == 0 && t.condition != 4) t.value = toF(t.value * v);
                        }
                    }
                    TChargeCopy& ch = c.chargeCopies[i];
                    if (ch.charge != nullptr && TargetsMatch(ch.charge->groups, e.targets)) {
                        for (auto& t : ch.entries) {
                            if (t.attribute == e.attribute && t.kind == 0) t.value = toF(t.value * v);
                        }
                    }
                }
            }
        }
    }

    // ---- step 17: drones ----

    void drones() {
        if (c.droneCopies.empty()) return;
        for (auto& d : c.droneCopies) {
            if (character != nullptr) {
                for (const TSkillTouch& t : index.droneTouches(*d.drone)) {
                    const LD s = skillLevel(character, t.skillIndex);
                    const LD v = t.effect->value;
                    float& tv = d.entries[t.entry].value;
                    switch (t.effect->kind) {
                        case 0: tv = toF(tv + s * v); break;
                        case 2: tv = toF(tv * (1.0L + s * kPercent * v)); break;
                        case 4: tv = toF((tv - 1.0L) * (1.0L + s * kPercent * v) + 1.0L); break;
                        case 5: tv = toF(tv * (1.0L + s * kPercent * v)); break;
                        default: break;
                    }
                }
            }
        }
        for (const TShipBonus& b : setup.ship->bonuses) {
            if (b.kind != 2 || isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const LD s = linked ? skillLevel(character, b.selector) : 1;
            for (auto& d : c.droneCopies) {
                if (!TargetsMatch(d.drone->groups, b.targets)) continue;
                for (auto& t : d.entries) {
                    if (t.attribute == b.attribute && t.kind == 0) t.value = toF(t.value * (1.0L + s * b.value / 100.0L));
                }
            }
        }
        if (c.shipAttribute(kw.droneBay) == 0.0f || c.shipAttribute(kw.droneBandwidth) == 0.0f) {
            ResetDroneActivity(setup);
        }
    }

    static TCalcContext::LayoutMemo layoutOf(const TSetup& s) {
        TCalcContext::LayoutMemo memo;
        memo.ship = s.ship;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            memo.kinds[i] = s.slots[i].slotKind;
            memo.modules[i] = s.slots[i].module;
        }
        return memo;
    }

    void refreshLayout() {
        // The relayout depends only on the ship and the places' kinds and
        // modules, and leaves a layout it would not change again.
        if (c.layoutMemo.ship != nullptr && c.layoutMemo == layoutOf(setup)) return;
        RelayoutSlots(setup, kw);
        c.layoutMemo = layoutOf(setup);
    }

    void run() {
        c.messages.clear();
        c.groups.clear();
        refreshLayout();                                  // 1
        buildCopies();                                    // 2
        normaliseStates();                                // 3
        buildDroneCopies();                               // 4
        c.shipHasFleetBonuses = false;                    // 5
        c.hasCommanders = false;
        for (int level = 0; level < kCommanderLevels; ++level) {
            if (!c.commander(level).empty()) c.hasCommanders = true;
        }
        implants = effectiveImplants(&setup, character);
        setFactors = implantSetFactors(implants);
        chargesFromSkillsAndImplants();                   // 6
        shipBonusesOntoItems();                           // 7
        fleetFromCharacters();                            // 8
        modulesFromOwnSources();                          // 9
        moduleModifiersOntoItems();                       // 10
        fleetFromCommanderContexts();                     // 11
        projectedOntoItems();                             // 12
        overloadStacked();                                // 13
        applyGroups();                                    // 14
        composeShip();                                    // 15
        boosters();                                       // 16
        drones();                                         // 17
        for (std::size_t i = 0; i < kSlotCount; ++i) c.moduleStates[i] = setup.slots[i].moduleState;
        ComputeOffenseFigures(c);                         // 18
        ComputeRepairFigures(c);                          // 19
        SimulateHeat(c);                                  // 20
        c.groups.clear();
    }
};

void Recalculate(TCalcContext& context) {
    context.messages.clear();
    if (context.setup == nullptr || context.setup->ship == nullptr) return;
    static thread_local std::vector<std::vector<Contribution>> buckets;
    static thread_local std::vector<std::uint8_t> marks;
    EngineRun run(context, buckets, marks);
    run.run();
}

// ---------------------------------------------------------------------------

bool ModuleLimitAllows(const TCalcContext& context, int slot) {
    if (context.setup == nullptr || slot < 0 || slot >= static_cast<int>(kSlotCount)) return false;
    const TSetup& setup = *context.setup;
    const TModuleCopy& own = context.moduleCopies[static_cast<std::size_t>(slot)];
    const TModule* module = setup.slots[static_cast<std::size_t>(slot)].module;
    if (module == nullptr) return false;
    const AttributeKeywords& kw = context.data().keywords();
    // The copy when it is current, else the database record.
    const std::vector<TItemAttribute>& ownEntries = own.module == module ? own.entries : module->entries;
    const TItemAttribute* e = nullptr;
    if (kw.moduleLimit >= 0) {
        for (const auto& x : ownEntries) {
            if (x.attribute == kw.moduleLimit && x.kind == 0) {
                e = &x;
                break;
            }
        }
    }
    if (e == nullptr) return true;  // a limited module without a limit entry is not limited
    std::int64_t n = roundValue(e->value);
    const std::uint32_t g = e->targets[0];
    const TSkillDatabase* skills = context.data().skills();
    const TCharacter* character = skills != nullptr ? context.character : nullptr;
    const std::int32_t bonusId = kw.moduleLimitBonus;
    if (bonusId >= 0) {
        if (character != nullptr) {
            for (const TSkillRef& ref : context.data().index().limitEffects()) {
                if (ref.effect->targets[0] != g) continue;
                n += static_cast<std::int64_t>(roundValue(ref.effect->value)) * skillLevel(character, ref.skillIndex);
            }
        }
        for (const TShipBonus& b : setup.ship->bonuses) {
            if (b.attribute != bonusId || b.targets[0] != g) continue;
            if (b.selector >= 0) {
                if (character == nullptr) continue;
                n += static_cast<std::int64_t>(roundValue(b.value)) * skillLevel(character, b.selector);
            } else {
                n += roundValue(b.value);
            }
        }
    }
    for (std::size_t j = 0; j < kSlotCount; ++j) {
        if (static_cast<int>(j) == slot) continue;
        const TSlot& other = setup.slots[j];
        if (other.module == nullptr) continue;
        const bool canActivate = other.module->hasCapability(kCanActivate);
        const bool counted = canActivate ? isActiveState(other.moduleState) : other.moduleState != kStateOffline;
        if (!counted) continue;
        const TModuleCopy& copy = context.moduleCopies[j];
        const std::vector<TItemAttribute>& entries = copy.module == other.module ? copy.entries : other.module->entries;
        for (const auto& x : entries) {
            if (x.attribute == kw.moduleLimit && kw.moduleLimit >= 0 && x.condition != 3 && x.targets[0] == g) {
                n += roundValue(x.value);
                break;
            }
        }
    }
    if (bonusId >= 0) {
        for (const TProjectedEffect& p : context.projectedEffects()) {
            if (!p.switchedOn) continue;
            for (const auto& x : context.projectedModuleEntries(p)) {
                if (x.condition == 3 && x.attribute == bonusId && TargetsMatch(e->targets, x.targets)) {
                    n += roundValue(x.value);
                }
            }
        }
    }
    return n >= -1;
}

}  // namespace zentyr
