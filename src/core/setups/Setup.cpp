/*
 * Builds and maintains ship setups: it keeps drone-stack totals, lays out slot places from a
 * ship's slot attributes or from imported entries, picks default charges, and manages the store
 * that owns every setup. An imported layout is found in two passes over one lambda. First,
 * SlotCapacitiesOfKept repeats it without writing slots until the kept modules' slot modifiers
 * stop changing the capacities. Then it runs once more with those capacities to fill the places.
 * ModuleImportTable reads each database module once, indexed by the module's address within the
 * database span, so imports can skip rescanning module entries. TSetupCache owns setups through
 * unique_ptr in a std::list, so handed-out TSetup pointers survive other insertions and erasures.
 */
#include "core/setups/Setup.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Numbers.h"

namespace zentyr {

TSetup::TSetup(std::string name_, const TShip* ship_) : name(std::move(name_)), ship(ship_) {}
TSetup::~TSetup() = default;

TSetupDrone* TSetup::addDrones(const TDrone* drone, TSetupDrone* existing, std::int32_t count, bool active) {
    modified = true;
    // A null `existing`, or one holding another drone, falls through to a new stack; only then is
    // `count` used.
    if (existing != nullptr && existing->drone == drone) {
        // The count saturates at the int32 maximum instead of overflowing, and the stack is still
        // returned.
        if (existing->count < std::numeric_limits<std::int32_t>::max()) ++existing->count;
        return existing;
    }
    // Appending to a std::list leaves earlier nodes in place, so pointers returned before stay
    // valid.
    drones.push_back(TSetupDrone{drone, count, active});
    return &drones.back();
}

void TSetup::removeDroneNode(const TSetupDrone* node) {
    for (auto it = drones.begin(); it != drones.end(); ++it) {
        // Matching is by node address, so a stack from another setup matches nothing and leaves
        // `modified` unchanged.
        if (&*it == node) {
            drones.erase(it);
            modified = true;
            return;
        }
    }
}

void TSetup::deactivateAllDrones() {
    // Unlike addDrones and removeDroneNode, this leaves `modified` as it is.
    for (auto& d : drones) d.active = false;
}

std::int64_t TSetup::activeDroneCount() const {
    std::int64_t sum = 0;
    for (const auto& d : drones) {
        // The sum is int64 so that many int32 counts cannot overflow it.
        if (d.active) sum += d.count;
    }
    return sum;
}

std::int64_t TSetup::droneBayUsed(std::int32_t volumeId) const {
    std::int64_t sum = 0;
    for (const auto& d : drones) {
        // Every stack counts here, launched or not, and stacks with a null drone are skipped;
        // volume is rounded before multiplying, so 2 drones of volume 5.4 use 2 x 5 = 10.
        if (d.drone != nullptr) sum += static_cast<std::int64_t>(d.count) * roundValue(d.drone->attribute(volumeId));
    }
    return sum;
}

std::int64_t TSetup::bandwidthUsed(std::int32_t bandwidthId) const {
    std::int64_t sum = 0;
    for (const auto& d : drones) {
        // Only launched stacks use bandwidth, unlike droneBayUsed, which counts every stack.
        if (d.active && d.drone != nullptr) {
            sum += static_cast<std::int64_t>(d.count) * roundValue(d.drone->attribute(bandwidthId));
        }
    }
    return sum;
}

void TSetup::loadDefaultCharges(const TChargeDatabase& charges, const AttributeKeywords& keywords,
                                const ModuleImportTable* table) {
    for (auto& slot : slots) {
        // Empty slots and slots that already hold a charge are left alone, so a chosen charge is
        // never replaced.
        if (slot.module == nullptr || slot.charge != nullptr) continue;
        const auto known = table != nullptr ? table->defaultCharge(*slot.module) : std::nullopt;
        // An optional holding null means the table knows the module has no default charge, so null
        // is stored without a scan; only a module outside the table falls back to DefaultCharge.
        slot.charge = known ? *known : DefaultCharge(*slot.module, charges, keywords);
    }
}

namespace {

// The group of a module's default charge; 0 for none.
std::int32_t defaultChargeGroup(const TModule& module, const AttributeKeywords& keywords) {
    const std::int32_t group = roundValue(module.attribute(keywords.chargeGroup));
    // A group counts only when the module also has a plain CAPACITY entry; a module with group 86
    // and no CAPACITY gets 0.
    return group != 0 && moduleHasAttribute(module, keywords.capacity) ? group : 0;
}

const TCharge* firstChargeOfGroup(const TChargeDatabase& charges, std::int32_t group) {
    for (const auto& charge : charges.charges()) {
        // The first match in charges() order wins, with the group widened to int64 before the
        // comparison.
        if (static_cast<std::int64_t>(charge.chargeGroup) == group) return &charge;
    }
    return nullptr;
}

}  // namespace

const TCharge* DefaultCharge(const TModule& module, const TChargeDatabase& charges, const AttributeKeywords& keywords) {
    const std::int32_t group = defaultChargeGroup(module, keywords);
    // Group 0 means no charge and skips the scan entirely.
    return group != 0 ? firstChargeOfGroup(charges, group) : nullptr;
}

std::int32_t roundValue(float value) {
    // The result is rounded as long double and then clamped, so a value of 3e10 gives the int32
    // maximum rather than wrapping.
    std::int64_t r = roundToInt(static_cast<long double>(value));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(r, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

int shipSlotCount(const TShip& ship, std::int32_t attributeId) {
    // A negative attribute gives 0 places and 40 gives 32.
    return std::clamp<int>(roundValue(ship.attribute(attributeId)), 0, static_cast<int>(kSlotCount));
}

std::array<std::int32_t, 5> slotAttributeIds(const AttributeKeywords& keywords) {
    // This order fixes the meaning of index 0..4 wherever kModuleSlotKinds, capacities and
    // SlotCountModifiers are indexed.
    return {keywords.lowSlots, keywords.medSlots, keywords.hiSlots, keywords.rigSlots, keywords.subsystemSlots};
}

void LayoutShipSlots(TSetup& setup, const AttributeKeywords& keywords) {
    // Every place is reset first, so places past the ship's runs stay default when the ship has
    // fewer than 32.
    for (auto& slot : setup.slots) slot = TSlot{};
    if (setup.ship == nullptr) return;
    const auto ids = slotAttributeIds(keywords);
    std::size_t place = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        int count = shipSlotCount(*setup.ship, ids[k]);
        // The place cap cuts later kinds short: with 30 low, med and high places and 5 rig places,
        // only 2 rig places are laid out.
        for (int i = 0; i < count && place < kSlotCount; ++i) {
            setup.slots[place++].slotKind = kModuleSlotKinds[k];
        }
    }
}

std::array<std::int64_t, 5> SlotCapacitiesOfKept(const TShip& ship, const AttributeKeywords& keywords,
                                                 const KeptSlotModifiers& keptModifiers) {
    const auto ids = slotAttributeIds(keywords);
    std::array<std::int64_t, 5> base{};
    for (std::size_t k = 0; k < ids.size(); ++k) base[k] = shipSlotCount(ship, ids[k]);
    // Start from the ship alone and add the modifiers of what that keeps,
    // until the kept modules no longer change the capacities. Each round can
    // only open places that a kept module's modifier gives, so a few rounds
    // settle; the bound keeps a pathological data file from looping.
    std::array<std::int64_t, 5> capacity = base;
    for (int round = 0; round < 2 * static_cast<int>(kSlotCount); ++round) {
        std::array<std::int64_t, 5> next = keptModifiers(capacity);
        // The ship's base counts are re-added each round, because the callback returns only the
        // modifiers. For example, 3 med places and a kept +1 med module give 4 in round one; round
        // two gives 4 again and the loop stops. With no fixed point, the last capacities are
        // returned.
        for (std::size_t k = 0; k < next.size(); ++k) next[k] += base[k];
        if (next == capacity) break;
        capacity = next;
    }
    return capacity;
}

std::array<std::int64_t, 5> SlotCapacitiesOfKept(const TShip& ship, const AttributeKeywords& keywords,
                                                 const KeptModules& kept, const SlotModifier& modifier) {
    const auto ids = slotAttributeIds(keywords);
    return SlotCapacitiesOfKept(ship, keywords, [&](const std::array<std::int64_t, 5>& capacities) {
        std::array<std::int64_t, 5> sum{};
        for (const TModule* module : kept(capacities)) {
            // Null kept entries add nothing, and each module adds its modifier on all five slot
            // attributes.
            if (module == nullptr) continue;
            for (std::size_t k = 0; k < ids.size(); ++k) sum[k] += modifier(*module, ids[k]);
        }
        return sum;
    });
}

SlotCountModifiers ImportSlotModifiers(const TModule& module, const AttributeKeywords& keywords) {
    const auto ids = slotAttributeIds(keywords);
    SlotCountModifiers modifiers{};
    // The first modifier entry of each slot attribute, in one pass.
    std::array<bool, 5> found{};
    for (const TItemAttribute& attribute : module.entries) {
        // Plain entries are attribute values, not modifiers, so they never change slot counts.
        if (attribute.kind == ModifierKind::Plain) continue;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // A negative identifier matches no attribute, and `found` keeps only the first
            // modifier. A module with +1 then +2 on med slots yields 1.
            if (found[k] || ids[k] < 0 || attribute.attribute != ids[k]) continue;
            found[k] = true;
            modifiers[k] = roundValue(attribute.value);
        }
    }
    return modifiers;
}

ModuleImportTable::ModuleImportTable(const TModuleDatabase& modules, const TChargeDatabase& charges,
                                     const AttributeKeywords& keywords)
    : modules_(modules.modules()), modifiersAt_(modules_.size(), 0), defaultCharges_(modules_.size(), nullptr) {
    // The first charge of each group, met once instead of a scan per module.
    std::unordered_map<std::int64_t, const TCharge*> firstOfGroup;
    // emplace does not overwrite, so the first charge of each group in file order wins, the same
    // as firstChargeOfGroup.
    for (const auto& charge : charges.charges()) firstOfGroup.emplace(static_cast<std::int64_t>(charge.chargeGroup), &charge);
    for (std::size_t m = 0; m < modules_.size(); ++m) {
        if (const std::int32_t group = defaultChargeGroup(modules_[m], keywords); group != 0) {
            // A group with no charge in the database leaves the module's default charge null.
            if (auto first = firstOfGroup.find(group); first != firstOfGroup.end()) defaultCharges_[m] = first->second;
        }
        const SlotCountModifiers modifiers = ImportSlotModifiers(modules_[m], keywords);
        // Modules with all-zero modifiers take no entry and keep index 0.
        if (modifiers == SlotCountModifiers{}) continue;
        modifiers_.push_back(modifiers);
        // The stored index is 1-based so that 0 can mean none; the first module with modifiers
        // gets 1.
        modifiersAt_[m] = static_cast<std::uint32_t>(modifiers_.size());
    }
}

std::optional<std::size_t> ModuleImportTable::placeOf(const TModule& module) const {
    const std::less<const TModule*> before;
    // std::less gives a total order even for pointers outside the span, so a module from elsewhere
    // is safely rejected. Any address not in [data, data + size) gives nothing.
    if (modules_.empty() || before(&module, modules_.data()) || !before(&module, modules_.data() + modules_.size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(&module - modules_.data());
}

const SlotCountModifiers* ModuleImportTable::slotModifiers(const TModule& module) const {
    // kNone is static, so the returned pointer stays valid; null is kept to mean a module unknown
    // to the table, not one without modifiers.
    static constexpr SlotCountModifiers kNone{};
    const auto m = placeOf(module);
    if (!m) return nullptr;
    const std::uint32_t at = modifiersAt_[*m];
    return at == 0 ? &kNone : &modifiers_[at - 1];
}

std::optional<const TCharge*> ModuleImportTable::defaultCharge(const TModule& module) const {
    const auto m = placeOf(module);
    if (!m) return std::nullopt;
    // A value holding null means the module is known and has no default charge.
    return defaultCharges_[*m];
}

std::array<TSlot, kSlotCount> LayoutImportedSlots(const TShip& ship, std::span<const TSlot> entries,
                                                  const AttributeKeywords& keywords, std::vector<int>* places,
                                                  const ModuleImportTable* table) {
    // Every entry starts at -1 and keeps it unless the final pass places it.
    if (places != nullptr) places->assign(entries.size(), -1);
    // Each entry's slot modifiers, found once for every settling round (an
    // import holds at most 32 entries: on the stack).
    std::array<SlotCountModifiers, kSlotCount> few{};
    std::vector<SlotCountModifiers> many;
    // Up to 32 entries use the stack array, and more use the heap; the span covers exactly
    // entries.size() items either way.
    if (entries.size() > few.size()) many.resize(entries.size());
    const std::span<SlotCountModifiers> modifiers =
        many.empty() ? std::span<SlotCountModifiers>(few.data(), entries.size()) : std::span<SlotCountModifiers>(many);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        // Entries without a module keep zero modifiers.
        if (entries[e].module == nullptr) continue;
        const SlotCountModifiers* known = table != nullptr ? table->slotModifiers(*entries[e].module) : nullptr;
        modifiers[e] = known != nullptr ? *known : ImportSlotModifiers(*entries[e].module, keywords);
    }
    std::array<std::int64_t, 5> entriesOfKind{};
    for (const TSlot& entry : entries) {
        // Entries whose kind is not a module slot kind are counted nowhere and never placed.
        if (IsModuleSlotKind(entry.slotKind)) ++entriesOfKind[ModuleSlotIndex(entry.slotKind)];
    }
    // The entries each kind keeps: the first `capacity` entries of that kind.
    // When the ship has more places than a setup holds, the entries take the
    // places before the empty ones, so a module read from a file is never
    // left out for an empty place of an earlier kind. Returns the summed
    // modifiers of the kept modules.
    auto layOut = [&](const std::array<std::int64_t, 5>& capacities, std::array<TSlot, kSlotCount>* slots) {
        std::array<std::int64_t, 5> keep{};
        std::array<std::int64_t, 5> empty{};
        auto left = static_cast<std::int64_t>(kSlotCount);
        for (std::size_t k = 0; k < capacities.size(); ++k) {
            // Kept entries of every kind claim places before any empty place. With capacities of
            // 20 low and 20 med and entries of 2 low and 3 med, keep is 2 and 3 and 27 places
            // remain.
            keep[k] = std::clamp<std::int64_t>(std::min(capacities[k], entriesOfKind[k]), 0, left);
            left -= keep[k];
        }
        for (std::size_t k = 0; k < capacities.size(); ++k) {
            // Continuing that example, 18 empty low places fit, leaving 9 for med, which gets 9 of
            // its 17; the total is exactly 32.
            empty[k] = std::clamp<std::int64_t>(capacities[k] - keep[k], 0, left);
            left -= empty[k];
        }
        std::array<std::int64_t, 5> sum{};
        std::size_t place = 0;
        for (std::size_t k = 0; k < capacities.size(); ++k) {
            std::int64_t capacity = keep[k];
            const auto kind = kModuleSlotKinds[k];
            // Entries of the kind are taken in input order until the kept count runs out; later
            // ones are dropped and stay at -1.
            for (std::size_t e = 0; e < entries.size() && capacity > 0; ++e) {
                const TSlot& entry = entries[e];
                if (entry.slotKind != kind) continue;
                // During settling rounds `slots` is null, so only the sums are computed and
                // `places` is written only in the final pass.
                if (slots != nullptr) (*slots)[place] = entry;
                if (slots != nullptr && places != nullptr) (*places)[e] = static_cast<int>(place);
                if (entry.module != nullptr) {
                    for (std::size_t m = 0; m < sum.size(); ++m) sum[m] += modifiers[e][m];
                }
                ++place;
                --capacity;
            }
            for (std::int64_t i = 0; i < empty[k]; ++i) {
                if (slots != nullptr) (*slots)[place] = TSlot{kind, ModuleState::Online, nullptr, nullptr};
                ++place;
            }
        }
        return sum;
    };
    const auto capacities = SlotCapacitiesOfKept(
        ship, keywords, [&](const std::array<std::int64_t, 5>& c) { return layOut(c, nullptr); });
    std::array<TSlot, kSlotCount> slots{};
    layOut(capacities, &slots);
    return slots;
}

bool moduleHasAttribute(const TModule& module, std::int32_t attributeId) {
    // Only a plain (kind 0) entry counts as having the attribute.
    return findModuleEntry(module, attributeId, ModifierKind::Plain) != nullptr;
}

const TItemAttribute* findModuleEntry(const TModule& module, std::int32_t attributeId, ModifierKind kind) {
    // A negative identifier finds nothing without scanning.
    if (attributeId < 0) return nullptr;
    for (const auto& e : module.entries) {
        if (e.attribute == attributeId && e.kind == kind) return &e;
    }
    return nullptr;
}

const TItemAttribute* findModuleModifier(const TModule& module, std::int32_t attributeId) {
    if (attributeId < 0) return nullptr;
    for (const auto& e : module.entries) {
        // Any non-plain kind matches, and the first such entry in module order is returned.
        if (e.attribute == attributeId && e.kind != ModifierKind::Plain) return &e;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the store

TSetup* TSetupCache::append(std::unique_ptr<TSetup> setup) {
    setups_.push_back(std::move(setup));
    // The unique_ptr moves into a list node, so the returned pointer stays valid until deleteSetup
    // or releaseAll.
    return setups_.back().get();
}

TSetup* TSetupCache::createSetup(std::string name, const TShip& ship, const AttributeKeywords& keywords) {
    auto setup = std::make_unique<TSetup>(std::move(name), &ship);
    // The slots are laid out before the setup joins the store.
    LayoutShipSlots(*setup, keywords);
    return append(std::move(setup));
}

std::unique_ptr<TSetup> CopySetup(const TSetup& source) {
    auto copy = std::make_unique<TSetup>(source.name, source.ship);
    copy->openInWindow = source.openInWindow;
    // `modified` and `openInWindow` are copied as they are; duplicateSetup overrides them.
    copy->modified = source.modified;
    copy->slots = source.slots;
    copy->drones = source.drones;
    copy->implants = source.implants;
    copy->implantActive = source.implantActive;
    copy->boosterActive = source.boosterActive;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
        // Each booster is deep-copied, so the copy never shares the source's boosters; empty
        // places stay null.
        if (source.boosters[i]) copy->boosters[i] = std::make_unique<TBooster>(CopyBooster(*source.boosters[i]));
    }
    return copy;
}

TSetup* TSetupCache::duplicateSetup(const TSetup& source) {
    auto it = std::find_if(setups_.begin(), setups_.end(), [&](const auto& p) { return p.get() == &source; });
    auto copy = CopySetup(source);
    copy->name.clear();
    copy->openInWindow = false;
    copy->modified = true;
    TSetup* result = copy.get();
    // A source that is not in this store still gets its copy, appended at the end.
    if (it == setups_.end()) {
        setups_.push_back(std::move(copy));
    } else {
        setups_.insert(std::next(it), std::move(copy));
    }
    return result;
}

void TSetupCache::deleteSetup(const TSetup* setup) {
    auto it = std::find_if(setups_.begin(), setups_.end(), [&](const auto& p) { return p.get() == setup; });
    if (it == setups_.end()) return;
    // The ship is recorded even when no other setup of it remains to mark modified.
    deletedFrom_.insert(setup->ship);
    deletionUnsaved = true;
    for (auto& other : setups_) {
        if (other.get() != setup && other->ship == setup->ship) {
            other->modified = true;
            // Only the first other setup of the ship is marked, which is enough to make its file
            // count as unsaved.
            break;
        }
    }
    // Erasing frees the setup, so `setup` is read above and must not be used by the caller
    // afterwards.
    setups_.erase(it);
}

bool TSetupCache::hasUnsavedChanges() const {
    if (deletionUnsaved) return true;
    for (const auto& s : setups_)
        if (s->modified) return true;
    return false;
}

std::int32_t TSetupCache::countSetupsOfShip(const TShip* ship, bool excludeOpen) const {
    std::int32_t n = 0;
    for (const auto& s : setups_) {
        // With `excludeOpen`, setups open in any window are not counted.
        if (s->ship == ship && !(excludeOpen && s->openInWindow)) ++n;
    }
    return n;
}

TSetup* TSetupCache::findSetup(const TShip* ship, std::string_view name) const {
    for (const auto& s : setups_) {
        if (s->ship == ship && s->name == name) return s.get();
    }
    return nullptr;
}

void TSetupCache::listSetupNames(const TShip* ship, std::vector<std::string>& names, const TSetup* current) const {
    names.clear();
    for (const auto& s : setups_) {
        if (s->ship != ship) continue;
        // The caller's own setup stays listed even while it is open.
        if (s->openInWindow && s.get() != current) continue;
        names.push_back(s->name);
    }
}

void TSetupCache::releaseAll() {
    // Every owned setup is freed, so all TSetup pointers from this store dangle afterwards.
    setups_.clear();
    protectedShips_.clear();
    deletedFrom_.clear();
    deletionUnsaved = false;
    recoveryBase.clear();
}

std::vector<TSetup*> TSetupCache::setupsOfShip(const TShip* ship) const {
    std::vector<TSetup*> result;
    for (const auto& s : setups_) {
        if (s->ship == ship) result.push_back(s.get());
    }
    return result;
}

std::optional<std::string> ProtectedShipNotice(const TSetupCache& store, const TShip* ship) {
    // A null ship or an unprotected one gives no notice.
    if (ship == nullptr || !store.isProtected(ship)) return std::nullopt;
    return "The setups file " + ship->name + ".cfg could not be read at start and is left as it is. New setups of " +
           ship->name + " are written to " + ship->name + ".cfg.recovered in the setups folder when the program closes.";
}

std::string UniqueImportName(const TSetupCache& store, const TShip* ship, const std::string& name) {
    if (store.findSetup(ship, name) == nullptr) return name;
    // The string_views point into the setups' names, which stay unchanged during this call.
    std::unordered_set<std::string_view> used;
    for (const auto& s : store.setups()) {
        if (s->ship == ship) used.insert(s->name);
    }
    // The loop ends because the set of used names is finite. If "Alpha" and "Alpha import 1" are
    // both taken, it returns "Alpha import 2".
    for (std::uint64_t n = 1;; ++n) {
        std::string candidate = name + " import " + std::to_string(n);
        if (used.count(candidate) == 0) return candidate;
    }
}

}  // namespace zentyr
