// The engine run: every step in its fixed order over one calculation context.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/engine/EngineIndex.h"
#include "core/setups/FittingRules.h"

namespace zentyr {

namespace {

using LD = long double;
using enum ModifierKind;
constexpr LD kPercent = 0.01L;

inline float toF(LD x) { return static_cast<float>(x); }

bool isShipTargets(const TGroupKey& targets) { return targets[0] == 0; }
template <typename Entry>
bool isPlain(const Entry& e) {
    return e.kind == Plain;
}
bool isOverloadEntry(const TItemAttribute& e) { return e.condition == ModifierCondition::Overload; }

// The percentage factors. The three forms are equal but round differently in
// the last bit; each source keeps the form it has always used, so results
// stay the same bit for bit.
// Skills on items, fleet skills: 1 + s * 0.01 * v.
LD skillPercent(LD level, LD v) { return 1.0L + level * kPercent * v; }
// Implants (f their set factor): 1 + 0.01 * v * f.
LD implantPercent(LD v, LD setFactor) { return 1.0L + kPercent * v * setFactor; }
// Ship bonuses and every source on ship attributes: 1 + s * v / 100.
LD bonusPercent(LD scale, LD v) { return 1.0L + scale * v / 100.0L; }

// A modifier's distance from 1 scaled by a factor: (t - 1) * factor + 1.
float scaledBonus(LD t, LD factor) { return toF((t - 1.0L) * factor + 1.0L); }

// Which module modifiers act on items (and for commander modules), by the
// entry's condition and the slot's state.
bool itemConditionPasses(ModifierCondition cond, ModuleState st) {
    using enum ModifierCondition;
    if (st == ModuleState::Offline || cond == Projected) return false;
    return cond == Online || (cond == Inactive && st == ModuleState::Online) || st == ModuleState::Active ||
           st == ModuleState::Overloaded;
}

// Which module modifiers act on the ship.
bool shipConditionPasses(ModifierCondition cond, ModuleState st) {
    using enum ModifierCondition;
    if (st == ModuleState::Offline || cond == Projected || cond == Overload) return false;
    return cond == Online || (cond == Active && (st == ModuleState::Active || st == ModuleState::Overloaded)) ||
           (cond == Inactive && st == ModuleState::Online);
}

bool isActiveState(ModuleState st) { return st == ModuleState::Active || st == ModuleState::Overloaded; }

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
        // Implants of one set share its factor.
        std::size_t same = 0;
        while (same < k && (implants[same] == nullptr || implants[same]->groupKey[0] != g)) ++same;
        if (same < k) {
            factors[k] = factors[same];
            continue;
        }
        float f = 1.0f;
        for (const TImplant* other : implants) {
            if (other == nullptr) continue;
            for (const auto& e : other->effects) {
                if (e.targets[0] == g) f = toF(static_cast<LD>(f) * implantPercent(e.value, 1.0L));
            }
        }
        factors[k] = f;
    }
    return factors;
}

// A skill or implant modifier aimed at an item entry the index or
// ModuleEntryTakes selected: s is the skill level (1 for implants), percent
// the source's percentage factor of v.
[[gnu::always_inline]] inline void applyAimedModifier(ModifierKind kind, LD s, LD v, LD percent, float& target) {
    const LD t = target;
    switch (kind) {
        case Plain: target = toF(t + s * v); break;
        case AddOrMultiply: target = toF(s * t * v); break;
        case Percent:
        case ModifierPercent: target = toF(t * percent); break;
        case BonusScaling: target = scaledBonus(t, percent); break;
        case InactiveScaling:
            if (s > 0.0L) target = toF(s * (t - 1.0L) * v + 1.0L);
            break;
        case ModifierScaling: target = toF(s * (t - 1.0L) * v + 1.0L); break;
        default: break;
    }
}

// One contribution to the composition of a ship attribute.
enum class Op : std::uint8_t {
    Add,               // added + scale * v
    BonusPercent,      // multiplier * (1 + scale * v / 100)
    ImplantPercent,    // multiplier * (1 + 0.01 * v * set factor)
    Multiply,          // multiplier * v
    StackBonus,        // v into the first stacking chain (Stacked, fleet links)
    StackSecond,       // v into the second stacking chain (BonusScaling)
    StackResist,       // (2 - v) into the resistance chain
    Resist,            // unstacked resistance factor * (2 - v)
    Propulsion,        // multiplier * (1 + (v / 100) * thrust / mass)
    FleetFactor,       // strongest-of into the fleet factor
    FleetLink,         // strongest-of into the fleet link
    ResistLink,        // the largest into the resistance link
};

struct Contribution {
    Op op;
    float v;
    float s;  // scale, set factor or the module's thrust
};

// An effective implant's effect aimed at items, with its implant's set factor.
struct ImplantOnItems {
    const TItemAttribute* effect;
    float setFactor;
};

// The layout of a ship's attribute list: each identifier's places in it
// (the first, then each next one; -1: none), which places skills act on and
// where the mass is. It depends only on the ship's identifiers and the skill
// index, so a thread keeps the ones it made, by ship.
struct ShipPlan {
    const TShip* ship = nullptr;
    std::uint64_t index = 0;   // the serial of the index it was made with
    std::uint64_t number = 0;  // no other plan of the process has it
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> place;      // by identifier: the first place
    std::vector<std::int32_t> nextPlace;  // by place
    std::vector<std::int32_t> massPlaces;  // in list order
    bool skillsPlaced = false;             // the two below are made at the first run with a character
    std::vector<std::uint8_t> skilled;     // by place: whether skills act on it
    std::vector<std::int32_t> skilledPlaces;  // in list order
};
std::atomic<std::uint64_t> planNumbers{0};

struct SlotContribution {
    std::int32_t attribute;
    Contribution contribution;
};

// Buffers a run fills and empties, kept per thread so that a run allocates
// nothing once they have grown.
struct RunScratch {
    // Per attribute identifier: its contributions, valid only where stamp
    // holds this run's number (the run's first contribution clears it).
    std::vector<std::vector<Contribution>> buckets;
    std::vector<std::uint32_t> stamp;
    std::uint32_t run = 0;
    std::vector<std::uint32_t> ownSkillsAt;  // per attribute: where in its bucket its own skills go
    std::vector<std::int32_t> touched;       // the identifiers with a bucket this run, in order of first use
    std::vector<std::int32_t> places;        // the ship attribute places the composition works on
    std::vector<std::uint32_t> acting;       // entry positions the module modifier step acts with
    std::vector<SlotContribution> given;     // what each worked slot gave to the ship attributes
    std::vector<ImplantOnItems> implantOnItems;
    // The plans by ship (checked against the ship's identifiers before use)
    // and the one of this run.
    std::unordered_map<const TShip*, std::unique_ptr<ShipPlan>> plans;
    ShipPlan* plan = nullptr;
};
// More ships than this in one thread's plans start the collection anew.
constexpr std::size_t kKeptShipPlans = 1024;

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
    RunScratch& scratch;
    std::vector<std::vector<Contribution>>& buckets;
    // The effective implants' effects aimed at items (not the ship), in
    // implant order, then effect order.
    std::vector<ImplantOnItems>& implantOnItems;
    // Per slot: the slot worked on for it (itself, or an earlier slot of its class).
    std::array<std::uint8_t, kSlotCount> same{};
    std::array<std::uint8_t, kSlotCount> workedSlots{};
    std::size_t workedCount = 0;
    std::array<std::uint8_t, kSlotCount> fittedSlots{};  // every slot holding a module, in slot order
    std::size_t fittedCount = 0;
    // Per worked slot holding a module: the first worked slot of that module,
    // and the next one after it (kNoSlot: none), in slot order.
    static constexpr std::uint8_t kNoSlot = 0xff;
    std::array<std::uint8_t, kSlotCount> firstOfModule{};
    std::array<std::uint8_t, kSlotCount> nextOfModule{};
    // Per slot holding a module: where its modifier entries are, when the
    // engine data noted its module (else null: its entries are read whole).
    std::array<const TModuleDigest*, kSlotCount> digests{};

    EngineRun(TCalcContext& context, RunScratch& s)
        : c(context),
          setup(*context.setup),
          data(context.data()),
          kw(context.data().keywords()),
          index(context.data().index()),
          skillDb(context.data().skills()),
          character(skillDb != nullptr ? context.character : nullptr),
          scratch(s),
          buckets(s.buckets),
          implantOnItems(s.implantOnItems) {}

    const std::vector<TSkill>* skills() const { return skillDb != nullptr ? &skillDb->skills : nullptr; }

    void message(std::string_view text) { c.messages.emplace_back(text); }

    // The index's skill lists for the module and the charge of a slot,
    // looked up only when the slot's item changed since the last run.
    const std::vector<TSkillTouch>& moduleTouches(std::size_t slot, const TModule& module) {
        TCalcContext::TouchMemo& memo = c.moduleTouchMemo[slot];
        if (memo.item != &module) memo = {&module, &index.moduleTouches(module)};
        return *memo.touches;
    }
    const std::vector<TSkillTouch>& chargeTouches(std::size_t slot, const TCharge& charge) {
        TCalcContext::TouchMemo& memo = c.chargeTouchMemo[slot];
        if (memo.item != &charge) memo = {&charge, &index.chargeTouches(charge)};
        return *memo.touches;
    }

    // ---- steps 2 to 4 ----

    void buildCopies() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const TSlot& slot = setup.slots[i];
            TModuleCopy& m = c.moduleCopies[i];
            m.module = slot.module;
            if (slot.module != nullptr) {
                m.entries.assign(slot.module->entries.begin(), slot.module->entries.end());
                digests[i] = data.moduleDigest(slot.module);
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
            if (slot.moduleState != ModuleState::Active && slot.moduleState != ModuleState::Overloaded) continue;
            if (slot.module == nullptr || !slot.module->hasCapability(kCanActivate) ||
                (slot.module->hasCapability(kLimitedActive) && !ModuleLimitAllows(c, i))) {
                slot.moduleState = ModuleState::Online;
            }
        }
    }

    // Slots holding the same module with the same charge in the same state
    // come out of every step below with the same entries: each step rewrites
    // a slot's module and charge by what they are and by the state alone.
    // The first such slot (its class's own) is worked on for all of them;
    // the others read its entries and take a copy of them before the figures.
    void classifySlots() {
        // The worked slots by module: an open table on the module's address
        // leads to the first, and each leads to the next of that module.
        constexpr std::size_t kTable = 2 * kSlotCount;
        constexpr std::uint8_t kNone = kNoSlot;
        std::array<std::uint8_t, kTable> first;
        first.fill(kNone);
        std::array<std::uint8_t, kSlotCount>& next = nextOfModule;
        workedCount = 0;
        fittedCount = 0;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            same[i] = static_cast<std::uint8_t>(i);
            const TModule* module = c.moduleCopies[i].module;
            if (module == nullptr) continue;
            fittedSlots[fittedCount++] = static_cast<std::uint8_t>(i);
            std::size_t h = static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(module) >> 4) *
                                                     0x9E3779B97F4A7C15ull >> 58) % kTable;
            while (first[h] != kNone && c.moduleCopies[first[h]].module != module) h = (h + 1) % kTable;
            std::uint8_t* link = &first[h];
            while (*link != kNone) {
                const std::size_t j = *link;
                if (c.chargeCopies[j].charge == c.chargeCopies[i].charge &&
                    setup.slots[j].moduleState == setup.slots[i].moduleState) {
                    same[i] = static_cast<std::uint8_t>(j);
                    break;
                }
                link = &next[j];
            }
            if (same[i] != i) continue;
            *link = static_cast<std::uint8_t>(i);
            next[i] = kNone;
            firstOfModule[i] = first[h];
            workedSlots[workedCount++] = static_cast<std::uint8_t>(i);
        }
    }
    // The worked slots holding a module, in slot order.
    std::span<const std::uint8_t> workedModules() const { return {workedSlots.data(), workedCount}; }
    // Every slot holding a module, in slot order.
    std::span<const std::uint8_t> fittedModules() const { return {fittedSlots.data(), fittedCount}; }
    bool worked(std::size_t i) const { return same[i] == i; }

    void copyClassEntries() {
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (worked(i)) continue;
            c.moduleCopies[i].entries = c.moduleCopies[same[i]].entries;
            if (c.chargeCopies[i].charge != nullptr) c.chargeCopies[i].entries = c.chargeCopies[same[i]].entries;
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
                copies.push_back(TDroneCopy{sd.drone, {}, nullptr});
            }
        }
        for (auto& copy : copies) copy.entries.assign(copy.drone->entries.begin(), copy.drone->entries.end());
    }

    // ---- step 6: skills and implants onto charges ----

    // Every charge copy still holds its record's entries here, so a charge
    // loaded in several slots comes out the same in each: the first computes.
    void chargesFromSkillsAndImplants() {
        std::array<std::size_t, kSlotCount> done{};  // the slots computed so far
        std::size_t doneCount = 0;
        // The others of a class take their class's entries at the end.
        for (const std::size_t i : workedModules()) {
            TChargeCopy& ch = c.chargeCopies[i];
            if (ch.charge == nullptr) continue;
            std::size_t n = 0;
            while (n < doneCount && c.chargeCopies[done[n]].charge != ch.charge) ++n;
            if (n < doneCount) {
                ch.entries = c.chargeCopies[done[n]].entries;
                continue;
            }
            done[doneCount++] = i;
            if (character != nullptr) {
                for (const TSkillTouch& t : chargeTouches(i, *ch.charge)) {
                    const LD s = skillLevel(character, t.skillIndex);
                    float& v = ch.entries[t.entry].value;
                    v = toF(v * skillPercent(s, t.effect->value));
                }
            }
            for (const ImplantOnItems& x : implantOnItems) {
                const TItemAttribute& e = *x.effect;
                if (e.kind != Percent || !TargetsMatch(ch.charge->groups, e.targets)) continue;
                for (auto& t : ch.entries) {
                    if (t.attribute == e.attribute && t.kind == Plain) {
                        t.value = toF(t.value * implantPercent(e.value, x.setFactor));
                    }
                }
            }
        }
    }

    // ---- step 7: ship bonuses onto modules and charges ----

    // Ship bonuses pick their target entries themselves and differ from
    // skills onto modules: AddOrMultiply rewrites modifiers, Stacked adds
    // s * v to modifiers, Percent uses bonusPercent and ModifierScaling
    // multiplies as (t - 1) * v * s.
    void shipBonusesOntoItems() {
        const TShip* ship = setup.ship;
        for (const TShipBonus& b : ship->bonuses) {
            if (b.kind == Fleet) c.shipHasFleetBonuses = true;
            if (isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const LD s = linked ? skillLevel(character, b.selector) : 1;
            const LD v = b.value;
            for (const std::size_t i : workedModules()) {
                TModuleCopy& m = c.moduleCopies[i];
                if (!TargetsMatch(m.module->groups, b.targets)) continue;
                for (auto& t : m.entries) {
                    if (t.attribute != b.attribute || isOverloadEntry(t)) continue;
                    const LD tv = t.value;
                    const bool plain = isPlain(t);
                    switch (b.kind) {
                        case Plain:
                            if (plain) t.value = toF(tv + s * v);
                            break;
                        case AddOrMultiply:
                            if (!plain) t.value = linked ? toF(s * tv * v) : toF(tv * v);
                            break;
                        case Percent:
                            if (plain) t.value = toF(tv * bonusPercent(s, v));
                            break;
                        case Stacked:
                            if (!plain) t.value = toF(tv + s * v);
                            break;
                        case BonusScaling:
                            if (!plain) t.value = scaledBonus(tv, skillPercent(s, v));
                            break;
                        case ModifierPercent:
                            if (!plain) t.value = toF(tv * skillPercent(s, v));
                            break;
                        case ModifierScaling:
                            if (!plain) t.value = toF((tv - 1.0L) * v * s + 1.0L);
                            break;
                        default:
                            break;
                    }
                }
            }
            for (std::size_t i = 0; i < kSlotCount; ++i) {
                TChargeCopy& ch = c.chargeCopies[i];
                // Only Percent changes a charge (any other kind is told, each
                // slot for itself).
                if (c.moduleCopies[i].module == nullptr || ch.charge == nullptr || (b.kind == Percent && !worked(i)) ||
                    !TargetsMatch(ch.charge->groups, b.targets)) {
                    continue;
                }
                for (auto& t : ch.entries) {
                    if (t.attribute != b.attribute) continue;
                    if (b.kind == Percent) {
                        t.value = toF(t.value * bonusPercent(s, v));
                    } else {
                        message(kShipToChargeMessage);
                    }
                }
            }
        }
    }

    // ---- fleet bonuses onto effect groups (steps 8 and 11) ----

    void mergeFleet(const TItemAttribute& e, float value) {
        if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, StrongestLink)) {
            StrongestMerge(g->strongest, value);
        }
    }

    void characterFleetSkills(const TCharacter* who, bool onlyWithTargets) {
        if (who == nullptr || skillDb == nullptr) return;
        for (const TSkillRef& ref : index.fleetEffects()) {
            const TItemAttribute& e = *ref.effect;
            if (onlyWithTargets && isShipTargets(e.targets)) continue;
            const LD s = skillLevel(who, ref.skillIndex);
            mergeFleet(e, toF(skillPercent(s, e.value)));
        }
    }

    void implantFleet(const ImplantSet& set) {
        for (const TImplant* imp : set) {
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (e.kind == Fleet) mergeFleet(e, toF(implantPercent(e.value, 1.0L)));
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
                const ModuleState st = other.setup != nullptr ? other.setup->slots[i].moduleState : ModuleState::Offline;
                for (const auto& e : m.entries) {
                    if (isShipTargets(e.targets) ||
                        (e.kind != StrongestLink && e.kind != StrongestModifierLink && e.kind != StrongestRescale)) {
                        continue;
                    }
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

    // Each source rewrites only its own slot's entries, so the skills and
    // implants can go first over every slot and the charges and overloads
    // after. Skills and implants depend only on the module and its entries: a
    // slot whose module and entries equal an earlier slot's before them (the
    // same module fitted several times) takes that slot's result.
    void modulesFromOwnSources() {
        // Only worked slots holding a module take part (the others take their
        // class's entries at the end), in slot order.
        std::array<std::size_t, kSlotCount> sameAs{};  // the slot whose result a slot takes (itself: its own)
        for (const std::size_t i : workedModules()) {
            sameAs[i] = i;
            const TModuleCopy& m = c.moduleCopies[i];
            // The first earlier worked slot of the same module that computes
            // its own and has the same entries.
            for (std::size_t j = firstOfModule[i]; j != i; j = nextOfModule[j]) {
                if (sameAs[j] == j && SameEntries(c.moduleCopies[j].entries, m.entries)) {
                    sameAs[i] = j;
                    break;
                }
            }
        }
        for (const std::size_t i : workedModules()) {
            TModuleCopy& m = c.moduleCopies[i];
            if (sameAs[i] == i) {
                skillsAndImplantsOntoModule(i, m);
            } else {
                m.entries = c.moduleCopies[sameAs[i]].entries;
            }
        }
        for (const std::size_t i : workedModules()) {
            TModuleCopy& m = c.moduleCopies[i];
            chargeOntoModule(c.chargeCopies[i], m);
            if (setup.slots[i].moduleState == ModuleState::Overloaded) overloadOntoOwnEntries(m);
        }
    }

    void skillsAndImplantsOntoModule(std::size_t slot, TModuleCopy& m) {
        if (character != nullptr) {
            for (const TSkillTouch& t : moduleTouches(slot, *m.module)) {
                const LD level = skillLevel(character, t.skillIndex);
                const LD v = t.effect->value;
                applyAimedModifier(t.effect->kind, level, v, skillPercent(level, v), m.entries[t.entry].value);
            }
        }
        for (const ImplantOnItems& x : implantOnItems) {
            const TItemAttribute& e = *x.effect;
            if (e.kind != Plain && e.kind != Percent && e.kind != BonusScaling && e.kind != ModifierPercent) continue;
            if (!TargetsMatch(m.module->groups, e.targets)) continue;
            const LD v = e.value;
            const LD setFactor = x.setFactor;
            for (auto& t : m.entries) {
                if (t.attribute != e.attribute || !ModuleEntryTakes(e.kind, t)) continue;
                applyAimedModifier(e.kind, 1.0L, v, implantPercent(v, setFactor), t.value);
            }
        }
    }

    // The loaded charge's AddOrMultiply entries multiply the module's plain
    // values; its Stacked entries scale the module's modifiers (0 sets them to 1).
    static void chargeOntoModule(const TChargeCopy& charge, TModuleCopy& m) {
        for (const auto& ce : charge.entries) {
            if (ce.kind != AddOrMultiply && ce.kind != Stacked) continue;
            const LD v = ce.value;
            for (auto& t : m.entries) {
                if (t.attribute != ce.attribute) continue;
                if (ce.kind == AddOrMultiply && isPlain(t)) {
                    t.value = toF(t.value * v);
                } else if (ce.kind == Stacked && !isPlain(t)) {
                    t.value = ce.value == 0.0f ? 1.0f : scaledBonus(t.value, v);
                }
            }
        }
    }

    // An overloaded module's OverloadMultiplier and OverloadScaling entries
    // (from the record) onto its own other entries of the same attribute,
    // "when inactive" entries excepted.
    static void overloadOntoOwnEntries(TModuleCopy& m) {
        const auto& record = m.module->entries;
        for (std::size_t n = 0; n < record.size(); ++n) {
            const TItemAttribute& bonus = record[n];
            if (bonus.kind != OverloadMultiplier && bonus.kind != OverloadScaling) continue;
            const LD v = bonus.value;
            for (std::size_t k = 0; k < m.entries.size(); ++k) {
                TItemAttribute& t = m.entries[k];
                if (k == n || t.attribute != bonus.attribute || t.condition == ModifierCondition::Inactive) continue;
                if (bonus.kind == OverloadMultiplier) {
                    if (t.kind == Plain || t.kind == InactiveScaling || t.kind == ModifierScaling) {
                        t.value = toF(t.value * v);
                    }
                } else {
                    t.value = scaledBonus(t.value, v);
                }
            }
        }
    }

    // ---- step 10: module modifiers aimed at items ----

    static float rescale(float t, LD v) {
        return t <= 1.0f ? toF(1.0L - (1.0L - t) * v) : toF(1.0L + (t - 1.0L) * v);
    }

    // Which entries of a slot act here depends on their kinds, targets and
    // conditions and on the slot's state: the worked slot of a class notes
    // them, the other slots of the class act with the same ones.
    void moduleModifiersOntoItems() {
        std::vector<std::uint32_t>& acting = scratch.acting;
        acting.clear();
        std::array<std::uint32_t, kSlotCount> actingFrom{}, actingEnd{};
        for (const std::size_t src : fittedModules()) {
            const ModuleState st = setup.slots[src].moduleState;
            if (st == ModuleState::Offline) continue;
            const std::vector<TItemAttribute>& entries = c.moduleCopies[same[src]].entries;
            if (!worked(src)) {
                for (std::uint32_t k = actingFrom[same[src]]; k < actingEnd[same[src]]; ++k) {
                    moduleModifierOntoItems(entries[acting[k]]);
                }
                continue;
            }
            actingFrom[src] = static_cast<std::uint32_t>(acting.size());
            if (const TModuleDigest* d = digests[src]) {
                // The same entries as the loop below acts with: modifiers aimed at items.
                if (d->fleetKinds) c.shipHasFleetBonuses = true;
                for (const std::uint32_t n : data.itemModifierPlaces(*d)) {
                    const TItemAttribute& entry = entries[n];
                    if (!itemConditionPasses(entry.condition, st)) continue;
                    acting.push_back(n);
                    moduleModifierOntoItems(entry);
                }
                actingEnd[src] = static_cast<std::uint32_t>(acting.size());
                continue;
            }
            for (std::size_t n = 0; n < entries.size(); ++n) {
                const TItemAttribute& entry = entries[n];
                if (entry.kind >= StrongestLink && entry.kind <= StrongestRescale) c.shipHasFleetBonuses = true;
                if (isPlain(entry) || isShipTargets(entry.targets) || !itemConditionPasses(entry.condition, st)) {
                    continue;
                }
                acting.push_back(static_cast<std::uint32_t>(n));
                moduleModifierOntoItems(entry);
            }
            actingEnd[src] = static_cast<std::uint32_t>(acting.size());
        }
    }

    void moduleModifierOntoItems(const TItemAttribute& entry) {
        const TItemAttribute e = entry;  // a copy: the pass may rewrite the entry
        const LD v = e.value;
        switch (e.kind) {
            case AddOrMultiply:
            case Percent:
            case Fleet:
            case Rescale:
                applyModuleModifier(e, v);
                break;
            case Stacked:
            case StackedModifier:
                if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, e.kind)) {
                    StackAdd(g->chain, e.value);
                }
                break;
            case StrongestLink:
            case StrongestModifierLink:
            case StrongestRescale:
                if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, e.kind)) {
                    StrongestMerge(g->strongest, e.value);
                }
                break;
            default:
                message(kEngineModifierMessage);
                break;
        }
    }

    void applyModuleModifier(const TItemAttribute& e, LD v) {
        for (const std::size_t j : workedModules()) {
            TModuleCopy& m = c.moduleCopies[j];
            if (TargetsMatch(m.module->groups, e.targets)) {
                for (auto& t : m.entries) {
                    if (t.attribute != e.attribute || isOverloadEntry(t)) continue;
                    switch (e.kind) {
                        case AddOrMultiply: t.value = toF(t.value + v); break;
                        case Percent:
                            if (isPlain(t)) t.value = toF(t.value * v);
                            break;
                        case Fleet:
                            if (!isPlain(t)) t.value = toF(t.value * v);
                            break;
                        case Rescale:
                            if (!isPlain(t)) t.value = rescale(t.value, v);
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
                        case AddOrMultiply: t.value = toF(t.value + v); break;
                        case Percent:
                        case Fleet: t.value = toF(t.value * v); break;
                        case Rescale: t.value = rescale(t.value, v); break;
                        default: break;
                    }
                }
            }
        }
        if (e.kind == Percent || e.kind == Rescale) {
            for (auto& d : c.droneCopies) {
                if (!TargetsMatch(d.drone->groups, e.targets)) continue;
                for (auto& t : d.entries) {
                    if (t.attribute != e.attribute) continue;
                    if (e.kind == Percent && isPlain(t)) t.value = toF(t.value * v);
                    if (e.kind == Rescale && !isPlain(t) && !isOverloadEntry(t)) t.value = rescale(t.value, v);
                }
            }
        }
    }

    // ---- step 12: projected effects aimed at items ----

    void projectedOntoItems() {
        for (const TProjectedEffect& p : c.projectedEffects()) {
            if (!p.switchedOn) continue;
            for (const auto& e : c.projectedModuleEntries(p)) {
                if (e.condition != ModifierCondition::Projected || isShipTargets(e.targets)) continue;
                if (e.kind == Percent) {
                    for (const std::size_t i : workedModules()) {
                        TModuleCopy& m = c.moduleCopies[i];
                        if (!TargetsMatch(m.module->groups, e.targets)) continue;
                        // The first modifier entry of the attribute; an overload entry
                        // found there is never rewritten.
                        for (auto& t : m.entries) {
                            if (t.attribute == e.attribute && !isPlain(t)) {
                                if (!isOverloadEntry(t)) t.value = toF(static_cast<LD>(t.value) * e.value);
                                break;
                            }
                        }
                    }
                } else if (e.kind == Stacked) {
                    stackProjected(e);
                }
            }
            // A projected drone's only modifiers aimed at items are Stacked ones.
            for (const auto& e : c.projectedDroneEntries(p)) {
                if (e.condition != ModifierCondition::Projected || isShipTargets(e.targets) || e.kind != Stacked)
                    continue;
                stackProjected(e);
            }
        }
    }

    void stackProjected(const TItemAttribute& e) {
        if (TEffectGroup* g = FindOrCreateGroup(c.groups, e.attribute, e.targets, Stacked)) {
            StackAdd(g->chain, e.value);
        }
    }

    // ---- step 13: overload kind OverloadStacked ----

    void overloadStacked() {
        for (const std::size_t i : workedModules()) {
            TModuleCopy& m = c.moduleCopies[i];
            if (setup.slots[i].moduleState != ModuleState::Overloaded) continue;
            const auto& record = m.module->entries;
            for (std::size_t n = 0; n < record.size(); ++n) {
                const TItemAttribute& bonus = record[n];
                if (bonus.kind != OverloadStacked) continue;
                for (std::size_t k = 0; k < m.entries.size(); ++k) {
                    TItemAttribute& t = m.entries[k];
                    if (k == n || t.attribute != bonus.attribute || t.condition == ModifierCondition::Inactive)
                        continue;
                    TEffectGroup* found = nullptr;
                    for (TEffectGroup* g = c.groups.head(); g != nullptr; g = g->next) {
                        if (g->strongest != 1.0f) {
                            StackAdd(g->chain, g->strongest);
                            g->strongest = 1.0f;
                        }
                        if (g->attribute == bonus.attribute && TargetsMatch(m.module->groups, g->targets)) {
                            found = g;
                            break;
                        }
                    }
                    if (found != nullptr) {
                        t.value = toF(static_cast<LD>(StackFactorWith(found->chain, bonus.value)) * t.value);
                    } else {
                        t.value = toF(static_cast<LD>(t.value) * bonus.value);
                    }
                }
            }
        }
    }

    // ---- step 14: effect groups onto modules and charges ----

    void applyGroups() {
        // The worked slots holding a charge, in slot order: the charges a
        // group aimed at items may reach.
        std::array<std::uint8_t, kSlotCount> chargeSlots;
        std::size_t chargeCount = 0;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (c.chargeCopies[i].charge != nullptr && worked(i)) chargeSlots[chargeCount++] = static_cast<std::uint8_t>(i);
        }
        for (TEffectGroup* g = c.groups.head(); g != nullptr; g = g->next) {
            if (g->strongest != 1.0f) {
                StackAdd(g->chain, g->strongest);
                g->strongest = 1.0f;
            }
            const LD factor = static_cast<LD>(StackFactor(g->chain)) * g->scale;
            auto onModule = [&](std::size_t i, TModuleCopy& m) {
                if (!TargetsMatch(m.module->groups, g->targets)) return;
                if (setup.slots[i].moduleState == ModuleState::Overloaded) {
                    bool skip = false;
                    for (const auto& t : m.entries) {
                        if (t.kind == OverloadStacked && t.attribute == g->attribute && t.value != 0.0f) {
                            skip = true;
                            break;
                        }
                    }
                    if (skip) return;
                }
                for (auto& t : m.entries) {
                    if (t.attribute != g->attribute || isOverloadEntry(t)) continue;
                    switch (g->kind) {
                        case Percent:
                        case Stacked:
                        case StrongestLink:
                            if (isPlain(t)) t.value = toF(t.value * factor);
                            break;
                        case StackedModifier:
                        case StrongestModifierLink:
                            if (!isPlain(t)) t.value = toF(t.value * factor);
                            break;
                        case StrongestRescale:
                            if (!isPlain(t)) t.value = scaledBonus(t.value, factor);
                            break;
                        default:
                            message(kEngineGroupMessage);
                            break;
                    }
                }
            };
            // A kind without arithmetic here changes nothing and is told for
            // every entry it meets, in every slot (of a class: as its worked
            // slot's entries are).
            const bool told = g->kind != Percent && g->kind != Stacked && g->kind != StrongestLink &&
                              g->kind != StackedModifier && g->kind != StrongestModifierLink &&
                              g->kind != StrongestRescale;
            if (told) {
                for (std::size_t i = 0; i < kSlotCount; ++i) {
                    if (c.moduleCopies[i].module != nullptr) onModule(i, c.moduleCopies[same[i]]);
                }
            } else {
                for (const std::size_t i : workedModules()) onModule(i, c.moduleCopies[i]);
            }
            if (!isShipTargets(g->targets)) {
                for (std::size_t n = 0; n < chargeCount; ++n) {
                    TChargeCopy& ch = c.chargeCopies[chargeSlots[n]];
                    if (!TargetsMatch(ch.charge->groups, g->targets)) continue;
                    for (auto& t : ch.entries) {
                        if (t.attribute == g->attribute) t.value = toF(t.value * factor);
                    }
                }
            }
        }
    }

    // ---- step 15: ship attributes ----

    void push(std::int32_t a, Op op, float v, float s = 1.0f) {
        const std::vector<std::int32_t>& place = scratch.plan->place;
        if (a < 0 || static_cast<std::size_t>(a) >= place.size()) return;
        const auto i = static_cast<std::size_t>(a);
        if (place[i] < 0) return;  // not a base attribute of this ship
        if (scratch.stamp[i] != scratch.run) {
            scratch.stamp[i] = scratch.run;
            buckets[i].clear();
            scratch.ownSkillsAt[i] = 0;  // set when the own skills' place is reached
            scratch.touched.push_back(a);
        }
        buckets[i].push_back(Contribution{op, v, s});
    }

    void gatherCharacterFleet(const TCharacter* who) {
        if (who == nullptr || skillDb == nullptr) return;
        for (const TSkillRef& ref : index.fleetEffects()) {
            const TItemAttribute& e = *ref.effect;
            if (!isShipTargets(e.targets)) continue;
            const LD s = skillLevel(who, ref.skillIndex);
            push(e.attribute, Op::FleetFactor, toF(bonusPercent(s, e.value)));
        }
    }

    void gatherImplantFleet(const ImplantSet& set) {
        for (const TImplant* imp : set) {
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (e.kind == Fleet) push(e.attribute, Op::FleetFactor, toF(bonusPercent(1.0L, e.value)));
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
                        if (b.kind != Fleet || !isShipTargets(b.targets)) continue;
                        if (b.selector < 0) {
                            push(b.attribute, Op::FleetFactor, toF(bonusPercent(1.0L, b.value)));
                        } else if (who != nullptr) {
                            const LD s = skillLevel(who, b.selector);
                            push(b.attribute, Op::FleetFactor, toF(bonusPercent(s, b.value)));
                        }
                    }
                }
                for (std::size_t i = 0; i < kSlotCount; ++i) {
                    const TModuleCopy& m = other.moduleCopies[i];
                    if (m.module == nullptr) continue;
                    const ModuleState st = other.setup != nullptr ? other.setup->slots[i].moduleState : ModuleState::Offline;
                    for (const auto& e : m.entries) {
                        if (!isShipTargets(e.targets) || !shipConditionPasses(e.condition, st)) continue;
                        if (e.kind == StrongestLink) push(e.attribute, Op::FleetLink, e.value);
                        if (e.kind == StrongestResistLink) push(e.attribute, Op::ResistLink, e.value);
                    }
                }
            }
        }
        // 2. projected effects
        for (const TProjectedEffect& p : c.projectedEffects()) {
            if (!p.switchedOn) continue;
            auto gather = [&](std::span<const TItemAttribute> entries) {
                for (const auto& e : entries) {
                    if (e.condition != ModifierCondition::Projected || !isShipTargets(e.targets)) continue;
                    if (e.kind == AddOrMultiply) push(e.attribute, Op::Add, e.value);
                    if (e.kind == Percent) push(e.attribute, Op::Multiply, e.value);
                    if (e.kind == Stacked) push(e.attribute, Op::StackBonus, e.value);
                }
            };
            gather(c.projectedModuleEntries(p));
            gather(c.projectedDroneEntries(p));
        }
        // 3. own skills: composeShip reads them from the index at this point
        // of each bucket (they are many, and a bucket copy of each costs); a
        // bucket begun after this point has them first.
        for (const std::int32_t a : scratch.touched) {
            scratch.ownSkillsAt[static_cast<std::size_t>(a)] =
                static_cast<std::uint32_t>(buckets[static_cast<std::size_t>(a)].size());
        }
        // 4. own implants
        for (std::size_t k = 0; k < kImplantSlots; ++k) {
            const TImplant* imp = implants[k];
            if (imp == nullptr) continue;
            for (const auto& e : imp->effects) {
                if (!isShipTargets(e.targets)) continue;
                if (e.kind == Percent) push(e.attribute, Op::ImplantPercent, e.value, setFactors[k]);
                if (e.kind == Fleet) push(e.attribute, Op::FleetFactor, toF(bonusPercent(1.0L, e.value)));
            }
        }
        // 5. own ship bonuses
        for (const TShipBonus& b : setup.ship->bonuses) {
            if (!isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const float s = linked ? static_cast<float>(skillLevel(character, b.selector)) : 1.0f;
            if (b.kind == Plain) push(b.attribute, Op::Add, b.value, s);
            if (b.kind == Percent) push(b.attribute, Op::BonusPercent, b.value, s);
            if (b.kind == Fleet) push(b.attribute, Op::FleetFactor, toF(bonusPercent(s, b.value)));
        }
        // 6. own modules and charges; the other slots of a class give what
        // its worked slot gave.
        std::vector<SlotContribution>& given = scratch.given;
        given.clear();
        std::array<std::uint32_t, kSlotCount> givenFrom{}, givenEnd{};
        auto give = [&](std::int32_t a, Op op, float v, float s = 1.0f) {
            given.push_back({a, Contribution{op, v, s}});
            push(a, op, v, s);
        };
        for (const std::size_t i : fittedModules()) {
            const TModuleCopy& m = c.moduleCopies[i];
            const ModuleState st = setup.slots[i].moduleState;
            if (st == ModuleState::Offline) continue;
            if (!worked(i)) {
                for (std::uint32_t k = givenFrom[same[i]]; k < givenEnd[same[i]]; ++k) {
                    const SlotContribution& x = given[k];
                    push(x.attribute, x.contribution.op, x.contribution.v, x.contribution.s);
                }
                continue;
            }
            givenFrom[i] = static_cast<std::uint32_t>(given.size());
            const TModuleDigest* d = digests[i];
            const std::size_t modifierCount = d != nullptr ? d->shipCount : m.entries.size();
            for (std::size_t x = 0; x < modifierCount; ++x) {
                // Plain entries (most of them) contribute nothing; a noted
                // module's list names only its modifiers aimed at the ship.
                const TItemAttribute& e = m.entries[d != nullptr ? data.shipModifierPlaces(*d)[x] : x];
                if (isPlain(e) || !isShipTargets(e.targets) || !shipConditionPasses(e.condition, st)) continue;
                // The kinds are named for what they do to other items' modifier entries;
                // aimed at the ship, several mean something else, and this is the one
                // place that reads them so: BonusScaling a second stacking chain,
                // ModifierPercent an unstacked resistance, InactiveScaling a stacked
                // resistance, ModifierScaling the propulsion bonus, StrongestLink a fleet link.
                switch (e.kind) {
                    case AddOrMultiply: give(e.attribute, Op::Add, e.value); break;
                    case Percent: give(e.attribute, Op::Multiply, e.value); break;
                    case Stacked: give(e.attribute, Op::StackBonus, e.value); break;
                    case BonusScaling: give(e.attribute, Op::StackSecond, e.value); break;
                    case ModifierPercent: give(e.attribute, Op::Resist, e.value); break;
                    case InactiveScaling: give(e.attribute, Op::StackResist, e.value); break;
                    case ModifierScaling: give(e.attribute, Op::Propulsion, e.value, m.attribute(kw.thrust)); break;
                    case StrongestLink: give(e.attribute, Op::FleetLink, e.value); break;
                    case StrongestResistLink: give(e.attribute, Op::ResistLink, e.value); break;
                    default: break;
                }
            }
            for (const auto& ce : c.chargeCopies[i].entries) {
                if (ce.kind == Percent) give(ce.attribute, Op::Multiply, ce.value);
            }
            givenEnd[i] = static_cast<std::uint32_t>(given.size());
        }
    }

    // The thread's ship plan for this ship, made again when its identifiers
    // or the index differ; the context keeps a copy of the places for its
    // lookups after the run.
    const ShipPlan& planShip(const TShip& ship) {
        auto& plans = scratch.plans;
        auto found = plans.find(&ship);
        if (found == plans.end()) {
            if (plans.size() >= kKeptShipPlans) plans.clear();
            found = plans.emplace(&ship, std::make_unique<ShipPlan>()).first;
        }
        scratch.plan = found->second.get();
        ShipPlan& plan = *scratch.plan;
        const std::vector<TShipAttribute>& list = ship.attributes;
        bool same = plan.ship == &ship && plan.index == index.serial() && plan.ids.size() == list.size();
        if (same) {
            std::int32_t differ = 0;
            for (std::size_t k = 0; k < list.size(); ++k) differ |= plan.ids[k] ^ list[k].attribute;
            same = differ == 0;
        }
        if (!same) {
            std::int32_t maxId = -1;
            for (const auto& base : list) maxId = std::max(maxId, base.attribute);
            plan.place.assign(static_cast<std::size_t>(maxId + 1), -1);
            plan.nextPlace.assign(list.size(), -1);
            plan.massPlaces.clear();
            plan.ids.resize(list.size());
            for (std::size_t k = list.size(); k-- > 0;) {
                const std::int32_t id = list[k].attribute;
                plan.ids[k] = id;
                if (id < 0) continue;
                const auto a = static_cast<std::size_t>(id);
                plan.nextPlace[k] = plan.place[a];
                plan.place[a] = static_cast<std::int32_t>(k);
            }
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (list[k].attribute == kw.mass && kw.mass >= 0) plan.massPlaces.push_back(static_cast<std::int32_t>(k));
            }
            plan.skillsPlaced = false;
            plan.ship = &ship;
            plan.index = index.serial();
            plan.number = ++planNumbers;
        }
        if (character != nullptr && !plan.skillsPlaced) {
            plan.skilled.assign(list.size(), 0);
            plan.skilledPlaces.clear();
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (list[k].attribute < 0 || index.shipEffects(list[k].attribute).empty()) continue;
                plan.skilled[k] = 1;
                plan.skilledPlaces.push_back(static_cast<std::int32_t>(k));
            }
            plan.skillsPlaced = true;
        }
        if (c.placedPlan != plan.number) {
            c.shipAttributePlace = plan.place;
            c.placedPlan = plan.number;
        }
        return plan;
    }

    void composeShip() {
        const TShip& ship = *setup.ship;
        // Until the list is composed, shipAttribute does not trust the places.
        c.shipAttributesAtPlacing = static_cast<std::size_t>(-1);
        const ShipPlan& plan = planShip(ship);
        // Buckets: one per attribute identifier, current where stamped with this run.
        const std::size_t ids = plan.place.size();
        if (buckets.size() < ids) {
            buckets.resize(ids);
            scratch.stamp.resize(ids, 0);
            scratch.ownSkillsAt.resize(ids, 0);
        }
        if (++scratch.run == 0) {
            std::fill(scratch.stamp.begin(), scratch.stamp.end(), 0);
            scratch.run = 1;
        }
        scratch.touched.clear();
        gatherShipSources();

        // First every attribute as if nothing acted on it: the formula below
        // gives the base value itself (-0 as +0) when it is finite. Then, in
        // list order, the places something acts on and those not finite.
        const std::size_t count = ship.attributes.size();
        c.shipAttributes.resize(count);
        std::vector<std::int32_t>& work = scratch.places;
        work.clear();
        bool allFinite = true;
        const TShipAttribute* const from = ship.attributes.data();
        TShipAttribute* const to = c.shipAttributes.data();
        for (std::size_t k = 0; k < count; ++k) {
            const float v = from[k].value;
            to[k] = TShipAttribute{from[k].attribute, v == 0.0f ? 0.0f : v};
            allFinite = allFinite & std::isfinite(v);
        }
        for (std::size_t k = 0; !allFinite && k < count; ++k) {
            if (!std::isfinite(ship.attributes[k].value)) work.push_back(static_cast<std::int32_t>(k));
        }
        if (character != nullptr) work.insert(work.end(), plan.skilledPlaces.begin(), plan.skilledPlaces.end());
        for (const std::int32_t a : scratch.touched) {
            for (std::int32_t k = plan.place[static_cast<std::size_t>(a)]; k >= 0;
                 k = plan.nextPlace[static_cast<std::size_t>(k)]) {
                work.push_back(k);
            }
        }
        std::sort(work.begin(), work.end());
        work.erase(std::unique(work.begin(), work.end()), work.end());
        // The mass as the propulsion bonus reads it: the first base value,
        // then each mass place's result once the list has passed it.
        float mass = ship.attribute(kw.mass);
        std::size_t massesPassed = 0;
        TStackingChain bonusChain, secondChain, resistChain;
        for (const std::int32_t place : work) {
            const auto k = static_cast<std::size_t>(place);
            for (; massesPassed < plan.massPlaces.size() && plan.massPlaces[massesPassed] < place; ++massesPassed) {
                mass = c.shipAttributes[static_cast<std::size_t>(plan.massPlaces[massesPassed])].value;
            }
            const TShipAttribute& base = ship.attributes[k];
            const bool inBucket =
                base.attribute >= 0 && scratch.stamp[static_cast<std::size_t>(base.attribute)] == scratch.run;
            const bool skilled = character != nullptr && plan.skilled[k] != 0;
            const std::vector<TSkillRef>* ownSkills = skilled ? &index.shipEffects(base.attribute) : nullptr;
            float added = 0.0f, multiplier = 1.0f, resist = 1.0f;
            float fleetFactor = 1.0f, fleetLink = 1.0f, resistLink = 1.0f;
            bool bonusUsed = false, secondUsed = false, resistUsed = false;
            auto stack = [](TStackingChain& chain, bool& used, float v) {
                if (!used) StackInit(chain), used = true;
                StackAdd(chain, v);
            };
            auto apply = [&](const Contribution& x) {
                const LD v = x.v;
                switch (x.op) {
                    case Op::Add: added = toF(added + static_cast<LD>(x.s) * v); break;
                    case Op::BonusPercent: multiplier = toF(multiplier * bonusPercent(x.s, v)); break;
                    case Op::ImplantPercent: multiplier = toF(multiplier * implantPercent(v, x.s)); break;
                    case Op::Multiply: multiplier = toF(multiplier * v); break;
                    case Op::StackBonus: stack(bonusChain, bonusUsed, x.v); break;
                    case Op::StackSecond: stack(secondChain, secondUsed, x.v); break;
                    case Op::StackResist: stack(resistChain, resistUsed, toF(2.0L - v)); break;
                    case Op::Resist: resist = toF(resist * (2.0L - v)); break;
                    case Op::Propulsion:
                        // Without a mass the propulsion bonus does nothing.
                        if (mass != 0.0f) multiplier = toF(multiplier * (1.0L + (v / 100.0L) * x.s / mass));
                        break;
                    case Op::FleetFactor: StrongestMerge(fleetFactor, x.v); break;
                    case Op::FleetLink: StrongestMerge(fleetLink, x.v); break;
                    case Op::ResistLink: resistLink = std::max(resistLink, x.v); break;
                }
            };
            if (base.attribute >= 0) {
                // The bucket, with the own skills in their place (the index
                // keeps their order).
                const auto a = static_cast<std::size_t>(base.attribute);
                const std::span<const Contribution> bucket =
                    inBucket ? std::span<const Contribution>(buckets[a]) : std::span<const Contribution>();
                const std::size_t split = ownSkills != nullptr && inBucket ? scratch.ownSkillsAt[a] : bucket.size();
                for (std::size_t n = 0; n < split; ++n) apply(bucket[n]);
                if (ownSkills != nullptr) {
                    for (const TSkillRef& ref : *ownSkills) {
                        const std::int32_t level = skillLevel(character, ref.skillIndex);
                        if (level == 0) continue;  // adds 0, multiplies by 1
                        const TItemAttribute& e = *ref.effect;
                        if (e.kind == Plain) apply({Op::Add, e.value, static_cast<float>(level)});
                        if (e.kind == Percent) apply({Op::BonusPercent, e.value, static_cast<float>(level)});
                        if (e.kind == Fleet) apply({Op::FleetFactor, toF(bonusPercent(level, e.value)), 1.0f});
                    }
                }
                for (std::size_t n = split; n < bucket.size(); ++n) apply(bucket[n]);
            }
            if (c.hasCommanders) {
                if (fleetLink != 1.0f) stack(bonusChain, bonusUsed, fleetLink);
                if (resistLink != 1.0f) stack(resistChain, resistUsed, toF(2.0L - resistLink));
                multiplier = toF(static_cast<LD>(multiplier) * fleetFactor);
            }
            const LD bonusFactor = bonusUsed ? StackFactor(bonusChain) : 1.0f;
            const LD secondFactor = secondUsed ? StackFactor(secondChain) : 1.0f;
            const LD resistFactor = resistUsed ? StackFactor(resistChain) : 1.0f;
            float v = toF((static_cast<LD>(base.value) + added) * multiplier * bonusFactor * secondFactor);
            v = toF((1.0L - v) * (1.0L - resistFactor * resist) + v);
            c.shipAttributes[k] = TShipAttribute{base.attribute, v};
            if (base.attribute == kw.mass && kw.mass >= 0) mass = v;
        }
        c.shipAttributesAtPlacing = c.shipAttributes.size();
    }

    // ---- step 16: boosters ----

    void boosters() {
        for (std::size_t k = 0; k < kBoosterPlaces; ++k) {
            TBooster* booster = setup.boosters[k].get();
            if (booster == nullptr) continue;
            const TBooster& record = booster->source != nullptr ? *booster->source : *booster;
            if (&record != booster) {
                // The record's entries again; a side effect switched off (1.0) stays off.
                std::vector<TItemAttribute>& entries = booster->effects;
                const std::size_t old = entries.size();
                entries.resize(record.effects.size());
                for (std::size_t n = 0; n < entries.size(); ++n) {
                    const bool keepOff = n < old && record.effects[n].kind == kBoosterPenaltyKind &&
                                         entries[n].kind == kBoosterPenaltyKind && entries[n].value == 1.0f;
                    entries[n] = record.effects[n];
                    if (keepOff) entries[n].value = 1.0f;
                }
            }
            auto& entries = booster->effects;
            if (character != nullptr) {
                TCalcContext::TouchMemo& memo = c.boosterTouchMemo[k];
                if (memo.item != &record) memo = {&record, &index.boosterTouches(record)};
                for (const TSkillTouch& t : *memo.touches) {
                    const std::int32_t level = skillLevel(character, t.skillIndex);
                    if (level <= 0 || t.entry >= entries.size()) continue;
                    float& tv = entries[t.entry].value;
                    boosterEntryScaled(t.effect->kind, skillPercent(level, t.effect->value), tv);
                }
            }
            for (const ImplantOnItems& x : implantOnItems) {
                const TItemAttribute& e = *x.effect;
                if ((e.kind != Percent && e.kind != StrongestLink) || !TargetsMatch(record.groupKey, e.targets)) {
                    continue;
                }
                for (auto& t : entries) {
                    if (e.attribute >= 0 && t.attribute != e.attribute) continue;
                    if (BoosterEntryTakes(e.kind, t)) {
                        boosterEntryScaled(e.kind, implantPercent(e.value, x.setFactor), t.value);
                    }
                }
            }
            if (!setup.boosterActive[k]) continue;
            // The main bonus (StackedModifier) is not applied by itself.
            for (const auto& e : entries) {
                if (e.kind != AddOrMultiply && e.kind != Rescale) continue;
                const LD v = e.value;
                if (isShipTargets(e.targets)) {
                    // Every place of the attribute (a base list may name one twice).
                    const ShipPlan& plan = *scratch.plan;
                    if (e.attribute < 0 || static_cast<std::size_t>(e.attribute) >= plan.place.size()) {
                        continue;
                    }
                    for (std::int32_t k = plan.place[static_cast<std::size_t>(e.attribute)]; k >= 0;
                         k = plan.nextPlace[static_cast<std::size_t>(k)]) {
                        TShipAttribute& a = c.shipAttributes[static_cast<std::size_t>(k)];
                        a.value = toF(a.value * v);
                    }
                    continue;
                }
                for (const std::size_t i : workedModules()) {
                    TModuleCopy& m = c.moduleCopies[i];
                    if (TargetsMatch(m.module->groups, e.targets)) {
                        for (auto& t : m.entries) {
                            if (t.attribute == e.attribute && isPlain(t) && !isOverloadEntry(t))
                                t.value = toF(t.value * v);
                        }
                    }
                    TChargeCopy& ch = c.chargeCopies[i];
                    if (ch.charge != nullptr && TargetsMatch(ch.charge->groups, e.targets)) {
                        for (auto& t : ch.entries) {
                            if (t.attribute == e.attribute && isPlain(t)) t.value = toF(t.value * v);
                        }
                    }
                }
            }
        }
    }

    // A skill's or implant's Percent on a booster's main bonus multiplies it;
    // its StrongestLink on a side effect scales the side effect's distance from 1.
    static void boosterEntryScaled(ModifierKind kind, LD percent, float& target) {
        target = kind == Percent ? toF(target * percent) : scaledBonus(target, percent);
    }

    // ---- step 17: drones ----

    void drones() {
        if (c.droneCopies.empty()) return;
        for (auto& d : c.droneCopies) {
            if (character != nullptr) {
                if (d.skillTouches == nullptr) d.skillTouches = &index.droneTouches(*d.drone);
                for (const TSkillTouch& t : *d.skillTouches) {
                    const LD level = skillLevel(character, t.skillIndex);
                    const LD v = t.effect->value;
                    applyAimedModifier(t.effect->kind, level, v, skillPercent(level, v), d.entries[t.entry].value);
                }
            }
        }
        for (const TShipBonus& b : setup.ship->bonuses) {
            if (b.kind != Percent || isShipTargets(b.targets)) continue;
            const bool linked = b.selector >= 0;
            if (linked && character == nullptr) continue;
            const LD s = linked ? skillLevel(character, b.selector) : 1;
            for (auto& d : c.droneCopies) {
                if (!TargetsMatch(d.drone->groups, b.targets)) continue;
                for (auto& t : d.entries) {
                    if (t.attribute == b.attribute && isPlain(t)) t.value = toF(t.value * bonusPercent(s, b.value));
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
        // A noted module without an added-slots modifier need not be read.
        std::array<bool, kSlotCount> mayAddSlots;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const TModule* module = setup.slots[i].module;
            const TModuleDigest* d = module != nullptr ? data.moduleDigest(module) : nullptr;
            mayAddSlots[i] = d == nullptr || d->addsSlots;
        }
        RelayoutSlots(setup, kw, mayAddSlots);
        c.layoutMemo = layoutOf(setup);
    }

    void run() {
        c.messages.clear();
        c.groups.clear();
        refreshLayout();                                  // 1
        buildCopies();                                    // 2
        normaliseStates();                                // 3
        classifySlots();
        buildDroneCopies();                               // 4
        c.shipHasFleetBonuses = false;                    // 5
        c.hasCommanders = false;
        for (int level = 0; level < kCommanderLevels; ++level) {
            if (!c.commander(level).empty()) c.hasCommanders = true;
        }
        implants = effectiveImplants(&setup, character);
        setFactors = implantSetFactors(implants);
        implantOnItems.clear();
        for (std::size_t k = 0; k < kImplantSlots; ++k) {
            if (implants[k] == nullptr) continue;
            for (const auto& e : implants[k]->effects) {
                if (!isShipTargets(e.targets)) implantOnItems.push_back({&e, setFactors[k]});
            }
        }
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
        copyClassEntries();
        for (std::size_t i = 0; i < kSlotCount; ++i) c.moduleStates[i] = setup.slots[i].moduleState;
        ComputeFigures(c, &same);                         // 18, 19
        SimulateHeat(c);                                  // 20
        c.groups.clear();
    }
};

void Recalculate(TCalcContext& context) {
    context.messages.clear();
    if (context.setup == nullptr || context.setup->ship == nullptr) return;
    static thread_local RunScratch scratch;
    EngineRun run(context, scratch);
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
            if (x.attribute == kw.moduleLimit && isPlain(x)) {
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
        const bool counted = canActivate ? isActiveState(other.moduleState) : other.moduleState != ModuleState::Offline;
        if (!counted) continue;
        const TModuleCopy& copy = context.moduleCopies[j];
        const std::vector<TItemAttribute>& entries = copy.module == other.module ? copy.entries : other.module->entries;
        for (const auto& x : entries) {
            if (x.attribute == kw.moduleLimit && kw.moduleLimit >= 0 && x.condition != ModifierCondition::Projected &&
                x.targets[0] == g) {
                n += roundValue(x.value);
                break;
            }
        }
    }
    if (bonusId >= 0) {
        for (const TProjectedEffect& p : context.projectedEffects()) {
            if (!p.switchedOn) continue;
            for (const auto& x : context.projectedModuleEntries(p)) {
                if (x.condition == ModifierCondition::Projected && x.attribute == bonusId &&
                    TargetsMatch(e->targets, x.targets)) {
                    n += roundValue(x.value);
                }
            }
        }
    }
    return n >= -1;
}

}  // namespace zentyr
