/*
 * Supports a calculation context's bookkeeping: lookups in the per-slot working copies of modules,
 * charges and drones, the engine data's role bits by attribute identifier, and its per-module
 * digests of where modifier entries sit. A context that names another as commander or projection
 * source registers with it through addReferrer, and each removal calls dropReferrer. A destroyed
 * context uses that list to make every referrer forget it. shipAttribute reads the run's composed
 * ship attributes through a place table by identifier, and scans the list when the places no
 * longer match it.
 */
#include <algorithm>
#include <utility>

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/engine/EngineIndex.h"
#include "core/itemdb/NameTable.h"

namespace zentyr {

namespace {

// groups() returns a reference, so a copy holding no item needs a shared empty key that outlives
// the call.
const TGroupKey kNoGroups{};

template <typename Entry>
float firstModifier(const std::vector<Entry>& entries, std::int32_t id, ModifierKind kind) {
    // A negative identifier names no attribute and gives 0, the same result as when no entry
    // matches.
    if (id < 0) return 0.0f;
    for (const auto& e : entries) {
        // Only the first entry with this attribute and kind counts; later duplicates are never
        // read.
        if (e.attribute == id && e.kind == kind) return e.value;
    }
    return 0.0f;
}

}  // namespace

// --- working copies ---

TItemAttribute* TModuleCopy::entry(std::int32_t id) {
    // The pointer lies in this copy's own entries, so the non-const overload removes the const
    // that the shared lookup adds.
    return const_cast<TItemAttribute*>(FirstPlainEntry(entries, id));
}
const TItemAttribute* TModuleCopy::entry(std::int32_t id) const { return FirstPlainEntry(entries, id); }
float TModuleCopy::modifier(std::int32_t id, ModifierKind kind) const { return firstModifier(entries, id, kind); }
const TGroupKey& TModuleCopy::groups() const { return module != nullptr ? module->groups : kNoGroups; }

TChargeAttribute* TChargeCopy::entry(std::int32_t id) {
    return const_cast<TChargeAttribute*>(FirstPlainEntry(entries, id));
}
float TChargeCopy::modifier(std::int32_t id, ModifierKind kind) const { return firstModifier(entries, id, kind); }
const TGroupKey& TChargeCopy::groups() const { return charge != nullptr ? charge->groups : kNoGroups; }

TItemAttribute* TDroneCopy::entry(std::int32_t id) {
    return const_cast<TItemAttribute*>(FirstPlainEntry(entries, id));
}
float TDroneCopy::modifier(std::int32_t id, ModifierKind kind) const { return firstModifier(entries, id, kind); }
const TGroupKey& TDroneCopy::groups() const { return drone != nullptr ? drone->groups : kNoGroups; }

// --- engine data ---

TEngineData::TEngineData(const TSkillDatabase* skills, const AttributeKeywords& keywords,
                         const TNameTable* attributeNames)
    : skills_(skills), keywords_(keywords), attributeNames_(attributeNames),
      index_(std::make_unique<TEngineIndex>(skills, keywords)) {
    // Each keyword attribute gets a role bit in figureRoles_, indexed by identifier. For example,
    // all four damage keywords set kRoleDamage. Two keywords sharing one identifier OR their bits
    // together.
    const AttributeKeywords& kw = keywords_;
    const std::pair<std::int32_t, std::uint16_t> roles[] = {
        {kw.emDamage, kRoleDamage},     {kw.thermalDamage, kRoleDamage}, {kw.kineticDamage, kRoleDamage},
        {kw.explosiveDamage, kRoleDamage}, {kw.duration, kRoleDuration}, {kw.damageMod, kRoleDamageMod},
        {kw.activation, kRoleActivation}, {kw.capacity, kRoleCapacity}, {kw.oreYield, kRoleOreYield},
        {kw.shieldBoost, kRoleShieldBoost}, {kw.armorRepair, kRoleArmorRepair}, {kw.hullRepair, kRoleHullRepair},
    };
    for (const auto& [id, role] : roles) {
        // A keyword left negative has no identifier and gets no role.
        if (id < 0) continue;
        const auto i = static_cast<std::size_t>(id);
        // The table grows to the largest identifier seen, and new places start at 0, meaning no
        // role.
        if (i >= figureRoles_.size()) figureRoles_.resize(i + 1, 0);
        figureRoles_[i] |= role;
    }
}

TEngineData::~TEngineData() = default;

// Both tables are rebuilt from nothing, so a module noted before but absent from this span has no
// digest afterwards.
void TEngineData::noteModules(std::span<const TModule* const> modules) {
    digestPlaces_.clear();
    entryPlaces_.clear();
    // The size is the smallest power of two that is at least 16 and at least twice the module
    // count. For example, 20 modules give 16, 32, then 64. At least half the places stay empty, so
    // every probe chain ends, and the mask wraps probes.
    std::size_t size = 16;
    while (size < 2 * modules.size()) size *= 2;
    digestPlaces_.assign(size, DigestPlace{});
    digestMask_ = size - 1;
    const AttributeKeywords& kw = keywords_;
    std::vector<std::uint32_t> shipPlaces, rolePlaces;
    for (const TModule* m : modules) {
        if (m == nullptr) continue;
        // Linear probing runs from the module's home place until an empty place or the module
        // itself.
        std::size_t at = digestSlot(m);
        while (digestPlaces_[at].module != nullptr && digestPlaces_[at].module != m) at = (at + 1) & digestMask_;
        // A module listed twice is digested once.
        if (digestPlaces_[at].module == m) continue;
        // One pass: the places aimed at items go straight into the list,
        // those aimed at the ship and those the figures read after them.
        TModuleDigest d;
        // A digest's three runs sit back to back in entryPlaces_: places aimed at items, then
        // places aimed at the ship, then plain entries with a figure role. Each From/Count pair is
        // an offset into that one vector.
        d.itemFrom = static_cast<std::uint32_t>(entryPlaces_.size());
        shipPlaces.clear();
        rolePlaces.clear();
        const auto& entries = m->entries;
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const TItemAttribute& e = entries[n];
            // Plain entries are values, not modifiers, so they join no modifier run; only those a
            // figure reads are kept.
            if (e.kind == ModifierKind::Plain) {
                if (figureRole(e.attribute) != 0) rolePlaces.push_back(static_cast<std::uint32_t>(n));
                continue;
            }
            // Any kind from StrongestLink to StrongestRescale in enum order marks the module as
            // carrying fleet modifiers.
            if (e.kind >= ModifierKind::StrongestLink && e.kind <= ModifierKind::StrongestRescale) d.fleetKinds = true;
            if (e.kind == kAddedSlotsKind && e.attribute >= 0 &&
                (e.attribute == kw.lowSlots || e.attribute == kw.medSlots || e.attribute == kw.hiSlots)) {
                d.addsSlots = true;
            }
            (e.targets[0] == 0 ? shipPlaces : entryPlaces_).push_back(static_cast<std::uint32_t>(n));
        }
        // Item places were pushed straight into entryPlaces_, so their count is the growth since
        // itemFrom.
        d.itemCount = static_cast<std::uint32_t>(entryPlaces_.size()) - d.itemFrom;
        d.shipFrom = static_cast<std::uint32_t>(entryPlaces_.size());
        d.shipCount = static_cast<std::uint32_t>(shipPlaces.size());
        entryPlaces_.insert(entryPlaces_.end(), shipPlaces.begin(), shipPlaces.end());
        d.roleFrom = static_cast<std::uint32_t>(entryPlaces_.size());
        d.roleCount = static_cast<std::uint32_t>(rolePlaces.size());
        entryPlaces_.insert(entryPlaces_.end(), rolePlaces.begin(), rolePlaces.end());
        // The digest is stored at the probed place only after all three runs are appended.
        digestPlaces_[at] = DigestPlace{m, d};
    }
}

// --- the context ---

TCalcContext::TCalcContext(const TEngineData& data, TSetup* setup_, const TCharacter* character_)
    : setup(setup_), character(character_), data_(&data) {
    heat.fill(0.0f);
}

// Referrers cut their links in forgetContext without calling dropReferrer back here, so the list
// is taken out and emptied first.
TCalcContext::~TCalcContext() {
    // Others that name this context forget it.
    std::vector<TCalcContext*> referrers = referrers_;
    referrers_.clear();
    for (TCalcContext* other : referrers) {
        if (other != nullptr && other != this) other->forgetContext(this);
    }
    // This context stops naming others.
    for (int level = 0; level < kCommanderLevels; ++level) clearCommander(level);
    // Next, this context removes itself from every context it names, as commander or as projection
    // source.
    clearProjected();
}

// A context is listed once per link. Two projected slots from one source list it twice, and each
// dropReferrer removes one occurrence.
void TCalcContext::addReferrer(TCalcContext* other) { referrers_.push_back(other); }

void TCalcContext::dropReferrer(TCalcContext* other) {
    auto it = std::find(referrers_.begin(), referrers_.end(), other);
    if (it != referrers_.end()) referrers_.erase(it);
}

// Links to other are cleared without calling into it. A commander level keeps its place with a
// null context, but projected effects from other are erased, which shifts the indices of later
// effects.
void TCalcContext::forgetContext(TCalcContext* other) {
    for (auto& c : commanders_) {
        if (c.context == other) c.context = nullptr;
    }
    projected_.erase(std::remove_if(projected_.begin(), projected_.end(),
                                    [other](const TProjectedEffect& e) { return e.source == other; }),
                     projected_.end());
}

float TCalcContext::shipAttribute(std::int32_t id) const {
    if (id < 0) return 0.0f;
    const auto i = static_cast<std::size_t>(id);
    // The places cover every identifier of the list they were made for.
    if (i >= shipAttributePlace.size() && shipAttributesAtPlacing == shipAttributes.size()) return 0.0f;
    if (i < shipAttributePlace.size()) {
        const std::int32_t k = shipAttributePlace[i];
        // A place of -1 means the ship has no such attribute, which holds only while the list
        // length matches.
        if (k < 0) {
            // Only the run fills the list, and fills it with the run's ship
            // attributes; a list of another length was changed since.
            if (shipAttributesAtPlacing == shipAttributes.size()) return 0.0f;
        } else if (static_cast<std::size_t>(k) < shipAttributes.size() &&
                   shipAttributes[static_cast<std::size_t>(k)].attribute == id) {
            // A place is used only if it is in range and still holds this identifier. For example,
            // place[7] = 3 with shipAttributes[3].attribute == 7 returns that value.
            return shipAttributes[static_cast<std::size_t>(k)].value;
        }
    }
    // The scan serves stale places, as during a run, when composeShip marks them untrusted with
    // -1. It returns the first match.
    for (const auto& a : shipAttributes) {
        if (a.attribute == id) return a.value;
    }
    return 0.0f;
}

float TCalcContext::shipAttributeByName(std::string_view keyword) const {
    if (data_->attributeNames() == nullptr) return 0.0f;
    return shipAttribute(data_->attributeNames()->find(keyword));
}

const TDroneCopy* TCalcContext::droneCopy(const TDrone* drone) const {
    for (const auto& c : droneCopies) {
        if (c.drone == drone) return &c;
    }
    return nullptr;
}

void TCalcContext::setCommanderCharacter(int level, const TCharacter* commanderCharacter) {
    if (level < 0 || level >= kCommanderLevels) return;
    // Clearing first drops the level's old context registration, so replacing a context with a
    // character leaves no stale referrer.
    clearCommander(level);
    commanders_[level].character = commanderCharacter;
}

bool TCalcContext::setCommanderContext(int level, TCalcContext* context) {
    // A context cannot command itself. On any rejected input the level is left untouched.
    if (level < 0 || level >= kCommanderLevels || context == this) return false;
    clearCommander(level);
    commanders_[level].context = context;
    if (context != nullptr) context->addReferrer(this);
    return true;
}

void TCalcContext::clearCommander(int level) {
    if (level < 0 || level >= kCommanderLevels) return;
    TCommander& c = commanders_[level];
    if (c.context != nullptr) c.context->dropReferrer(this);
    c = TCommander{};
}

void TCalcContext::addProjectedModule(const TModule* module) {
    // There is no source context, so the effect reads the record's entries, with sourceSlot -1 and
    // switched on.
    if (module != nullptr) projected_.push_back(TProjectedEffect{module, nullptr, nullptr, -1, true});
}

void TCalcContext::addProjectedDrone(const TDrone* drone) {
    if (drone != nullptr) projected_.push_back(TProjectedEffect{nullptr, drone, nullptr, -1, true});
}

bool TCalcContext::addProjectedSlot(TCalcContext& source, int slot) {
    if (&source == this || slot < 0 || slot >= static_cast<int>(kSlotCount)) return false;
    // The source's working copy, as of its last run, is preferred; if that copy is empty, the
    // setup's current module is used.
    const TModule* module = source.moduleCopies[slot].module;
    if (module == nullptr && source.setup != nullptr) module = source.setup->slots[slot].module;
    if (module == nullptr) return false;
    projected_.push_back(TProjectedEffect{module, nullptr, &source, slot, true});
    // Registering lets the source's destruction erase this effect.
    source.addReferrer(this);
    return true;
}

bool TCalcContext::addProjectedDroneOf(TCalcContext& source, const TDrone* drone) {
    if (&source == this || drone == nullptr) return false;
    projected_.push_back(TProjectedEffect{nullptr, drone, &source, -1, true});
    source.addReferrer(this);
    return true;
}

void TCalcContext::setProjectedOn(std::size_t index, bool on) {
    if (index < projected_.size()) projected_[index].switchedOn = on;
}

void TCalcContext::retargetProjectedSlot(std::size_t index, int slot) {
    // Only effects tied to a source context can be retargeted. The stored module stays the same,
    // so if the new slot's copy holds another module, projectedModuleEntries falls back to the
    // record.
    if (index < projected_.size() && projected_[index].source != nullptr && slot >= 0 &&
        slot < static_cast<int>(kSlotCount))
        projected_[index].sourceSlot = slot;
}

void TCalcContext::removeProjected(std::size_t index) {
    if (index >= projected_.size()) return;
    // The referrer is dropped before the erase, while the effect's source is still readable.
    if (projected_[index].source != nullptr) projected_[index].source->dropReferrer(this);
    projected_.erase(projected_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool TCalcContext::insertProjected(std::size_t index, const TProjectedEffect& effect) {
    if (effect.source == this) return false;
    // A too-large index is clamped, so the effect is appended.
    index = std::min(index, projected_.size());
    projected_.insert(projected_.begin() + static_cast<std::ptrdiff_t>(index), effect);
    if (effect.source != nullptr) effect.source->addReferrer(this);
    return true;
}

void TCalcContext::clearProjected() {
    for (auto& e : projected_) {
        if (e.source != nullptr) e.source->dropReferrer(this);
    }
    projected_.clear();
}

void TCalcContext::forgetCharacter(const TCharacter* gone) {
    if (gone == nullptr) return;
    if (character == gone) character = nullptr;
    for (auto& c : commanders_) {
        if (c.character == gone) c.character = nullptr;
    }
}

// The source's working copy, with its computed values, is used only while that slot still holds
// the same module; otherwise the record's entries are used.
std::span<const TItemAttribute> TCalcContext::projectedModuleEntries(const TProjectedEffect& effect) const {
    if (effect.module == nullptr) return {};
    if (effect.source != nullptr && effect.sourceSlot >= 0 && effect.sourceSlot < static_cast<int>(kSlotCount)) {
        const TModuleCopy& copy = effect.source->moduleCopies[effect.sourceSlot];
        if (copy.module == effect.module) return copy.entries;
    }
    return effect.module->entries;
}

std::span<const TItemAttribute> TCalcContext::projectedDroneEntries(const TProjectedEffect& effect) const {
    if (effect.drone == nullptr) return {};
    if (effect.source != nullptr) {
        // The source's drone copy is used when it has one for this drone; otherwise the drone's
        // record entries are used.
        if (const TDroneCopy* copy = effect.source->droneCopy(effect.drone)) return copy->entries;
    }
    return effect.drone->entries;
}

void ResetDroneActivity(TSetup& setup) {
    for (auto& d : setup.drones) d.active = false;
}

}  // namespace zentyr
