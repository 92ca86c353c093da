#pragma once

// The calculation context of one setup: working copies of the fitted modules,
// loaded charges and drones, the computed ship attributes, the figures and
// the heat figures, the commanders and the projected effects. Recalculate
// rebuilds everything from the setup, its character and its commanders.
//
// Numbers: every value is stored as float; each single application of a
// modifier is computed in long double from the stored operands and stored
// back as float, in a fixed order, so two runs on the same input give the
// same bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/characters/Character.h"
#include "core/characters/SkillRecords.h"
#include "core/engine/CalcFigures.h"
#include "core/itemdb/ItemTypes.h"
#include "core/itemdb/Items.h"
#include "core/itemdb/Keywords.h"
#include "core/setups/Setup.h"

namespace zentyr {

struct TSkillDatabase;
class TNameTable;
class TEngineIndex;
class TCalcContext;
struct TSkillTouch;

// The engine's message texts, exactly as shown to the player.
inline constexpr std::string_view kEngineGroupMessage = "We are sorry, something happened.";
inline constexpr std::string_view kEngineModifierMessage = "We'are sorry, something happened.";
inline constexpr std::string_view kShipToChargeMessage = "Only \"Percent\" type allowed for ship to ammo bonuses";

// ---------------------------------------------------------------------------
// Target matching and the strongest-of rule

// Whether a modifier with `targets` reaches an item with `itemGroups`.
inline bool TargetsMatch(const TGroupKey& itemGroups, const TGroupKey& targets) {
    return GroupKeyMatches(targets, itemGroups);
}

// Strongest-of merge of v into a held value (1.0 means unset): the first
// value decides whether strongest means largest (above 1) or smallest.
inline void StrongestMerge(float& held, float v) {
    if (held == 1.0f) {
        held = v;
    } else if (held > 1.0f) {
        held = held < v ? v : held;  // std::max
    } else {
        held = v < held ? v : held;  // std::min
    }
}

// ---------------------------------------------------------------------------
// Stacking chain

inline constexpr std::size_t kStackDepth = 20;

struct TStackingChain {
    std::array<float, kStackDepth> bonus;    // values above 1, strongest first
    std::array<float, kStackDepth> penalty;  // values at or below 1, strongest first
    float factor = 1.0f;                      // valid while dirty is false
    bool dirty = true;

    TStackingChain() { bonus.fill(1.0f); penalty.fill(1.0f); }
};

void StackInit(TStackingChain& chain);
// Puts v in its place by strength (a list that is full drops its weakest).
inline void StackAdd(TStackingChain& chain, float v) {
    const bool isBonus = v > 1.0f;
    auto& list = isBonus ? chain.bonus : chain.penalty;
    std::size_t p = 0;
    for (; p < kStackDepth; ++p) {
        if (isBonus ? list[p] < v : list[p] > v) break;
    }
    if (p < kStackDepth) {
        for (std::size_t k = kStackDepth - 1; k > p; --k) list[k] = list[k - 1];
        list[p] = v;
    }
    chain.dirty = true;
}
float StackFactor(TStackingChain& chain);
// The factor the chain would have with v added; the chain is left untouched.
float StackFactorWith(const TStackingChain& chain, float v);

// ---------------------------------------------------------------------------
// Effect groups (one list per run)

struct TEffectGroup {
    std::int32_t attribute = -1;
    ModifierKind kind = ModifierKind::Plain;
    TGroupKey targets{};
    float scale = 1.0f;
    float strongest = 1.0f;  // unset while 1.0
    TStackingChain chain{};
    TEffectGroup* next = nullptr;
};

// The run's groups: new groups go to the head. Storage is kept between runs.
class TEffectGroupList {
public:
    TEffectGroupList();
    ~TEffectGroupList();
    TEffectGroupList(const TEffectGroupList&) = delete;
    TEffectGroupList& operator=(const TEffectGroupList&) = delete;

    TEffectGroup* head() const { return head_; }
    void clear();
    // Used by FindOrCreateGroup.
    TEffectGroup* push(std::int32_t attribute, const TGroupKey& targets, ModifierKind kind);

private:
    std::vector<std::unique_ptr<TEffectGroup>> pool_;
    std::size_t used_ = 0;
    TEffectGroup* head_ = nullptr;
};

// The group of (attribute, targets, kind), created at the head when none
// matches; null for Percent and Fleet, which never form groups. A group of
// StrongestModifierLink accepts StackedModifier and the reverse; a group of
// Stacked accepts StrongestLink.
TEffectGroup* FindOrCreateGroup(TEffectGroupList& groups, std::int32_t attribute, const TGroupKey& targets,
                                ModifierKind kind);

// ---------------------------------------------------------------------------
// Repair allocation

inline constexpr std::size_t kRepairEntries = 8;

struct TRepairEntry {
    float amount = 0.0f;
    float cost = 0.0f;
    float cycle = 0.0f;
    float efficiency = 0.0f;
};

struct TRepairAllocator {
    int count = 0;
    std::array<TRepairEntry, kRepairEntries> entries{};
};

void AllocReset(TRepairAllocator& alloc);
void AllocAdd(TRepairAllocator& alloc, float amount, float cost, float cycle);
float AllocPeak(const TRepairAllocator& alloc);
float AllocSustained(const TRepairAllocator& alloc, float available);

// ---------------------------------------------------------------------------
// Working copies

// The first plain entry with that identifier; null when absent or id < 0.
template <typename Entry>
const Entry* FirstPlainEntry(const std::vector<Entry>& entries, std::int32_t id) {
    if (id < 0) return nullptr;
    for (const auto& e : entries) {
        if (e.attribute == id && e.kind == ModifierKind::Plain) return &e;
    }
    return nullptr;
}
template <typename Entry>
float FirstPlainValue(const std::vector<Entry>& entries, std::int32_t id) {
    const Entry* e = FirstPlainEntry(entries, id);
    return e != nullptr ? e->value : 0.0f;
}

// Whether two entry lists hold the same bytes: equal lists for certain (a
// float compared bit for bit), though equal lists that differ in padding
// bytes are taken as different, which only costs a recomputation.
inline bool SameEntries(const std::vector<TItemAttribute>& a, const std::vector<TItemAttribute>& b) {
    static_assert(std::is_trivially_copyable_v<TItemAttribute>);
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(TItemAttribute)) == 0;
}

struct TModuleCopy {
    const TModule* module = nullptr;  // the database record; null when the slot holds none
    std::vector<TItemAttribute> entries;

    explicit operator bool() const { return module != nullptr; }
    // First plain entry with that identifier; 0.0 when absent or id < 0.
    float attribute(std::int32_t id) const { return FirstPlainValue(entries, id); }
    TItemAttribute* entry(std::int32_t id);
    const TItemAttribute* entry(std::int32_t id) const;
    // First entry with identifier and kind both equal; 0.0 when absent.
    float modifier(std::int32_t id, ModifierKind kind) const;
    // Empty groups (matched by nothing) when there is no module.
    const TGroupKey& groups() const;
};

struct TChargeCopy {
    const TCharge* charge = nullptr;  // null when the slot holds none
    std::vector<TChargeAttribute> entries;

    explicit operator bool() const { return charge != nullptr; }
    float attribute(std::int32_t id) const { return FirstPlainValue(entries, id); }
    TChargeAttribute* entry(std::int32_t id);
    float modifier(std::int32_t id, ModifierKind kind) const;
    const TGroupKey& groups() const;
};

struct TDroneCopy {
    const TDrone* drone = nullptr;  // the database drone it was made from
    std::vector<TItemAttribute> entries;
    const std::vector<TSkillTouch>* skillTouches = nullptr;  // the index's list for `drone`, once looked up

    float attribute(std::int32_t id) const { return FirstPlainValue(entries, id); }
    TItemAttribute* entry(std::int32_t id);
    float modifier(std::int32_t id, ModifierKind kind) const;
    const TGroupKey& groups() const;
};

// ---------------------------------------------------------------------------
// Commanders and projected effects

inline constexpr int kFleetCommander = 0;
inline constexpr int kWingCommander = 1;
inline constexpr int kSquadCommander = 2;
inline constexpr int kCommanderLevels = 3;

// A commander level holds a character, another context, or nothing.
struct TCommander {
    const TCharacter* character = nullptr;
    TCalcContext* context = nullptr;

    bool empty() const { return character == nullptr && context == nullptr; }
};

// An effect projected onto the ship: a database module and/or drone, or the
// module copy of a slot / a drone copy of another context (its values as of
// that context's last run).
struct TProjectedEffect {
    const TModule* module = nullptr;
    const TDrone* drone = nullptr;
    TCalcContext* source = nullptr;  // the other context, or null for database records
    int sourceSlot = -1;             // slot of the module in `source`; -1 for none
    bool switchedOn = true;
};

// ---------------------------------------------------------------------------
// Figures

// TCalcFigures and the table of its members by name: core/engine/CalcFigures.h.

// ---------------------------------------------------------------------------
// What the engine reads besides the setup: the skill database (null: no
// skills at all), the resolved keywords and the attribute-name table (for
// lookups by keyword). Holds the lookup indexes built at first use.

// Where a module's modifier entries (kind not Plain) are, in entry order:
// those aimed at items and those aimed at the ship, and its plain entries
// that the figures read, as places in TEngineData's list of entry places.
// The steps that act with modifiers pass over the plain entries (most of
// them), the figures over those of other attributes.
struct TModuleDigest {
    std::uint32_t itemFrom = 0, itemCount = 0;
    std::uint32_t shipFrom = 0, shipCount = 0;
    std::uint32_t roleFrom = 0, roleCount = 0;  // plain entries the figures read (figureRole not 0)
    bool fleetKinds = false;  // an entry of kind StrongestLink, StrongestModifierLink or StrongestRescale
    bool addsSlots = false;   // an added-slots modifier (kAddedSlotsKind) of the low, med or high slot count
};

class TEngineData {
public:
    TEngineData(const TSkillDatabase* skills, const AttributeKeywords& keywords,
                const TNameTable* attributeNames = nullptr);
    ~TEngineData();
    TEngineData(const TEngineData&) = delete;
    TEngineData& operator=(const TEngineData&) = delete;

    const TSkillDatabase* skills() const { return skills_; }
    const AttributeKeywords& keywords() const { return keywords_; }
    const TNameTable* attributeNames() const { return attributeNames_; }
    TEngineIndex& index() const { return *index_; }

    // What the figures read an attribute identifier as (bits of FigureRole;
    // 0 for none and for negative identifiers).
    enum FigureRole : std::uint16_t {
        kRoleDamage = 1,  // one of the four damage types
        kRoleDuration = 2,
        kRoleDamageMod = 4,
        kRoleActivation = 8,
        kRoleCapacity = 16,
        kRoleOreYield = 32,
        kRoleArmorRepair = 64,
        kRoleShieldBoost = 128,
        kRoleHullRepair = 256,
        kRoleRepair = kRoleArmorRepair | kRoleShieldBoost | kRoleHullRepair,
    };
    std::uint16_t figureRole(std::int32_t id) const {
        if (id < 0 || static_cast<std::size_t>(id) >= figureRoles_.size()) return 0;
        return figureRoles_[static_cast<std::size_t>(id)];
    }

    // Notes where the modifier entries of each module are, once, so that a
    // run visits only those of a noted module (a module not noted is read
    // whole). The modules must not change or move while this data is used.
    template <typename Modules>
    void noteModules(const Modules& modules) {
        std::vector<const TModule*> all;
        for (const TModule& m : modules) all.push_back(&m);
        noteModules(std::span<const TModule* const>(all));
    }
    void noteModules(std::span<const TModule* const> modules);
    // A noted module's digest, else null.
    const TModuleDigest* moduleDigest(const TModule* module) const {
        if (digestPlaces_.empty()) return nullptr;
        for (std::size_t at = digestSlot(module);; at = (at + 1) & digestMask_) {
            const DigestPlace& place = digestPlaces_[at];
            if (place.module == module) return &place.digest;
            if (place.module == nullptr) return nullptr;
        }
    }
    std::span<const std::uint32_t> itemModifierPlaces(const TModuleDigest& d) const {
        return {entryPlaces_.data() + d.itemFrom, d.itemCount};
    }
    std::span<const std::uint32_t> shipModifierPlaces(const TModuleDigest& d) const {
        return {entryPlaces_.data() + d.shipFrom, d.shipCount};
    }
    std::span<const std::uint32_t> figureEntryPlaces(const TModuleDigest& d) const {
        return {entryPlaces_.data() + d.roleFrom, d.roleCount};
    }

private:
    const TSkillDatabase* skills_;
    AttributeKeywords keywords_;
    std::vector<std::uint16_t> figureRoles_;  // by attribute identifier
    const TNameTable* attributeNames_;
    std::unique_ptr<TEngineIndex> index_;
    // The noted modules by address, open-addressed.
    struct DigestPlace {
        const TModule* module = nullptr;
        TModuleDigest digest;
    };
    std::size_t digestSlot(const TModule* module) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(module) >> 3) * 0x9E3779B97F4A7C15ull >>
                                        32) & digestMask_;
    }
    std::vector<DigestPlace> digestPlaces_;
    std::size_t digestMask_ = 0;
    std::vector<std::uint32_t> entryPlaces_;
};

// ---------------------------------------------------------------------------
// The context

class TCalcContext {
public:
    TCalcContext(const TEngineData& data, TSetup* setup, const TCharacter* character = nullptr);
    // Clears every reference other contexts hold to this one and every
    // reference this one holds to others.
    ~TCalcContext();
    TCalcContext(const TCalcContext&) = delete;
    TCalcContext& operator=(const TCalcContext&) = delete;

    const TEngineData& data() const { return *data_; }

    // Inputs (read at every run).
    TSetup* setup = nullptr;
    const TCharacter* character = nullptr;  // null: no skills, no character implants
    bool dpsIncludeReloads = false;          // the DPS-includes-reloads option

    // Results of the last run.
    std::vector<TShipAttribute> shipAttributes;  // one per ship base attribute, in its order
    std::array<TModuleCopy, kSlotCount> moduleCopies;
    std::array<TChargeCopy, kSlotCount> chargeCopies;
    std::vector<TDroneCopy> droneCopies;          // in the order they were added
    std::array<ModuleState, kSlotCount> moduleStates{};  // the setup's slot states after the run
    bool shipHasFleetBonuses = false;
    bool hasCommanders = false;  // any fleet, wing or squad commander set during the run
    TCalcFigures figures;
    std::array<float, kSlotCount> heat{};  // > 0 damage taken (burns at 40), < 0 burn-out time in seconds
    std::vector<std::string> messages;     // the run's engine messages, in the order met

    // Lookups on the computed ship attributes: first pair with the identifier; 0.0 when absent.
    float shipAttribute(std::int32_t id) const;
    float shipAttributeByName(std::string_view keyword) const;
    // The drone copy made from `drone`; null when none.
    const TDroneCopy* droneCopy(const TDrone* drone) const;

    // Commanders (level 0 fleet, 1 wing, 2 squad). A context cannot command
    // itself (refused, returns false).
    const TCommander& commander(int level) const { return commanders_[level]; }
    void setCommanderCharacter(int level, const TCharacter* character);
    bool setCommanderContext(int level, TCalcContext* context);
    void clearCommander(int level);

    // Projected effects, in the order added; each is switched on when added.
    const std::vector<TProjectedEffect>& projectedEffects() const { return projected_; }
    void addProjectedModule(const TModule* module);
    void addProjectedDrone(const TDrone* drone);
    // The module in slot `slot` of another context (refused for this context itself).
    bool addProjectedSlot(TCalcContext& source, int slot);
    // A drone copy of another context (refused for this context itself).
    bool addProjectedDroneOf(TCalcContext& source, const TDrone* drone);
    void setProjectedOn(std::size_t index, bool on);
    // Points a slot effect at another slot of its source (its module moved there).
    void retargetProjectedSlot(std::size_t index, int slot);
    void removeProjected(std::size_t index);
    // Puts an entry back at `index` (clamped to the end), as removeProjected
    // took it out; an entry naming this context itself is refused.
    bool insertProjected(std::size_t index, const TProjectedEffect& effect);
    void clearProjected();

    // Drops every reference to `character` (own character and commanders),
    // for use before a character is deleted.
    void forgetCharacter(const TCharacter* character);

    // Entries of a projected effect's module / drone: the source context's
    // copy when it still holds that item, else the database record's.
    std::span<const TItemAttribute> projectedModuleEntries(const TProjectedEffect& effect) const;
    std::span<const TItemAttribute> projectedDroneEntries(const TProjectedEffect& effect) const;

    // Run scratch (kept between runs to avoid allocations).
    TEffectGroupList groups;
    // The skill lists of the index for the module and charge of each slot
    // and the booster of each place, as last looked up; looked up again when
    // the item changes.
    struct TouchMemo {
        const void* item = nullptr;
        const std::vector<TSkillTouch>* touches = nullptr;
    };
    std::array<TouchMemo, kSlotCount> moduleTouchMemo{}, chargeTouchMemo{};
    std::array<TouchMemo, kBoosterPlaces> boosterTouchMemo{};

private:
    friend struct EngineRun;
    // The first place in shipAttributes of each attribute identifier (-1:
    // none), as the last run left it; shipAttribute checks it before use.
    std::vector<std::int32_t> shipAttributePlace;
    std::size_t shipAttributesAtPlacing = 0;  // the list's length when placed
    std::uint64_t placedPlan = 0;  // the number of the run's ship plan the places were copied from

    void addReferrer(TCalcContext* other);
    void dropReferrer(TCalcContext* other);
    void forgetContext(TCalcContext* other);

    const TEngineData* data_;
    std::array<TCommander, kCommanderLevels> commanders_{};
    std::vector<TProjectedEffect> projected_;
    std::vector<TCalcContext*> referrers_;  // contexts that name this one (may repeat)

public:
    // The ship and slot places (kinds and modules) as the last slot layout
    // refresh left them: when nothing of it changed, the refresh is skipped.
    struct LayoutMemo {
        const TShip* ship = nullptr;
        std::array<SlotKind, kSlotCount> kinds{};
        std::array<const TModule*, kSlotCount> modules{};
        bool operator==(const LayoutMemo&) const = default;
    };
    LayoutMemo layoutMemo;
};

// ---------------------------------------------------------------------------
// The run

// Runs every step over the context: slot layout, working copies, module
// states, drone copies, bonuses, effect groups, ship attributes, boosters,
// drones, figures, repairs and heat. May change the setup's slot layout,
// module states and drone activity, and booster copies' reset entries.
void Recalculate(TCalcContext& context);

// Whether the module in `slot` may be active given the other slots.
bool ModuleLimitAllows(const TCalcContext& context, int slot);

// Marks every drone of the setup inactive.
void ResetDroneActivity(TSetup& setup);

// The later steps on their own, over a context whose copies and ship
// attributes are already computed (used by Recalculate; exposed for tests
// and benchmarks).
void ComputeOffenseFigures(TCalcContext& context);
void ComputeRepairFigures(TCalcContext& context);
// Both of the above in their order, reading the modules' entries once.
// `sameEntriesAs` (when given) names for each slot an earlier slot whose
// module copy holds the same entries, or the slot itself.
void ComputeFigures(TCalcContext& context, const std::array<std::uint8_t, kSlotCount>* sameEntriesAs = nullptr);
void SimulateHeat(TCalcContext& context);

// The heat simulation over a calculated context, step by step, for the heat
// graph: the same run as SimulateHeat (the same figures, bit for bit), with
// what it had at step 0, at every step at which a cycle started and at its
// last step. The context is not changed.
struct THeatTrace {
    struct Step {
        int step = 0;                            // time = step * 0.1 s
        std::array<float, 3> rackLevel{};        // Q of the low, medium and high rack (0 = cold, 1 = full)
        std::array<float, kSlotCount> heat{};    // the heat figures after the step (< 0: burnt out)
    };
    struct BurnOut {
        int slot = 0;
        int step = 0;
        float damage = 0.0f;  // the heat damage that burnt it (40 or more)
        float time = 0.0f;    // the burn-out time in seconds, as the heat figure holds it
    };
    bool simulated = false;  // false when the ship has no rack slots: nothing ran
    int lastStep = 0;        // the step the simulation stopped after
    std::vector<Step> steps;  // in step order; the first is step 0, the last lastStep
    std::vector<BurnOut> burnOuts;  // in the order they happened
};
THeatTrace TraceHeat(const TCalcContext& context);

}  // namespace zentyr
