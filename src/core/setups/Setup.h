#pragma once

// The setup record and the setup store. A setup is one named fitting of one
// ship: 32 slot places, drone stacks, implants and boosters. The store keeps
// every setup of every ship in one ordered list; the order within one ship is
// the order in which its setups were loaded or created.

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/characters/SkillRecords.h"
#include "core/itemdb/Items.h"
#include "core/itemdb/Keywords.h"
#include "core/util/ChangeFlag.h"

namespace zentyr {

struct TSkillDatabase;
class TShipDatabase;
class TModuleDatabase;
class TChargeDatabase;
class ItemNameIndex;
class ModuleImportTable;

inline constexpr std::size_t kSlotCount = 32;
inline constexpr std::size_t kImplantPlaces = 10;
inline constexpr std::size_t kBoosterPlaces = 3;


struct TSlot {
    SlotKind slotKind = SlotKind::None;
    ModuleState moduleState = ModuleState::Online;
    const TModule* module = nullptr;
    const TCharge* charge = nullptr;

    bool operator==(const TSlot&) const = default;
};

struct TSetupDrone {
    const TDrone* drone = nullptr;
    std::int32_t count = 0;
    bool active = false;
};

// What the setup code needs from the loaded databases. Everything is borrowed.
struct SetupsContext {
    const TShipDatabase& ships;
    const TModuleDatabase& modules;
    const TChargeDatabase& charges;
    const TSkillDatabase& skills;
    const AttributeKeywords& keywords;
    // Optional: answers the name lookups from hash tables (see ItemNames.h).
    const ItemNameIndex* names = nullptr;
    // Optional: what imports read of each module, found once (see ModuleImportTable).
    const ModuleImportTable* moduleTable = nullptr;
};

struct TSetup {
    TSetup(std::string name, const TShip* ship);
    ~TSetup();
    TSetup(const TSetup&) = delete;
    TSetup& operator=(const TSetup&) = delete;

    std::string name;
    const TShip* ship = nullptr;
    bool openInWindow = false;
    ChangeFlag modified = true;
    // Drone stacks in insertion order; node addresses stay valid until removed.
    std::list<TSetupDrone> drones;
    std::array<TSlot, kSlotCount> slots{};
    // Implant places 1..10 and booster places 1..3 are stored at index place - 1.
    std::array<bool, kImplantPlaces> implantActive{};
    std::array<bool, kBoosterPlaces> boosterActive{};
    std::array<const TImplant*, kImplantPlaces> implants{};
    // The setup's own booster copies (made with CopyBooster).
    std::array<std::unique_ptr<TBooster>, kBoosterPlaces> boosters;

    // When `existing` holds the same drone its count grows by one (`count` is
    // not used) and it is returned; otherwise a new stack {drone, count,
    // active} is appended. Marks the setup modified.
    TSetupDrone* addDrones(const TDrone* drone, TSetupDrone* existing, std::int32_t count, bool active = false);
    // Removes a stack of this setup (a foreign pointer is ignored). Marks the setup modified.
    void removeDroneNode(const TSetupDrone* node);
    void deactivateAllDrones();
    // Sum of the counts of launched stacks.
    std::int64_t activeDroneCount() const;
    // Sum over all stacks of count x round(drone VOLUME); `volumeId` is the
    // attribute identifier of VOLUME.
    std::int64_t droneBayUsed(std::int32_t volumeId) const;
    // Sum over launched stacks of count x round(drone BANDWIDTH).
    std::int64_t bandwidthUsed(std::int32_t bandwidthId) const;
    // Every slot with a module and no charge gets the module's DefaultCharge
    // (from `table` when it holds the module).
    void loadDefaultCharges(const TChargeDatabase& charges, const AttributeKeywords& keywords,
                            const ModuleImportTable* table = nullptr);
};

// A copy of a setup outside any store: name, ship, slots, drones, implants,
// fresh booster copies (side effects as set) and active flags.
std::unique_ptr<TSetup> CopySetup(const TSetup& source);

// The rounded slot attribute of a ship, clamped to 0..32.
int shipSlotCount(const TShip& ship, std::int32_t attributeId);
// Attribute identifiers of the slot counts in kind order low, med, high, rig, subsystem.
std::array<std::int32_t, 5> slotAttributeIds(const AttributeKeywords& keywords);
// Resets every place to kind 0, online, empty, then lays the ship's slot runs
// out in the order low, med, high, rig, subsystem (never past 32 places).
void LayoutShipSlots(TSetup& setup, const AttributeKeywords& keywords);

// The slot places of an imported setup, kind by kind in the order low, med,
// high, rig, subsystem: a kind's capacity is the ship's rounded slot attribute
// plus, for every entry whose module is kept, the rounded value of that
// module's first modifier (non-zero kind) on the same attribute (see
// SlotCapacitiesOfKept); the entries of the
// kind are taken in order while capacity remains (the rest are dropped), then
// empty online slots fill the remaining capacity. Later places are kind 0.
// `places`, when given, gets each entry's slot place, or -1 for an entry left out.
// `table`, when given, answers the modifiers of the modules it holds.
std::array<TSlot, kSlotCount> LayoutImportedSlots(const TShip& ship, std::span<const TSlot> entries,
                                                  const AttributeKeywords& keywords,
                                                  std::vector<int>* places = nullptr,
                                                  const ModuleImportTable* table = nullptr);

// The slot modifiers of an imported module as LayoutImportedSlots reads them,
// kind by kind (low, med, high, rig, subsystem): the rounded value of its
// first modifier (non-zero kind) on each slot attribute, 0 when none.
using SlotCountModifiers = std::array<std::int64_t, 5>;
SlotCountModifiers ImportSlotModifiers(const TModule& module, const AttributeKeywords& keywords);

// The charge loaded into a module without one: the first charge (file order)
// of the module's charge group, when the module has a non-zero rounded
// CHARGEGROUP and a CAPACITY attribute; null otherwise.
const TCharge* DefaultCharge(const TModule& module, const TChargeDatabase& charges, const AttributeKeywords& keywords);

// What an import reads of each module of a database (ImportSlotModifiers and
// DefaultCharge), found once, so that an import need not read the entries of
// each module it lays out. The databases must outlive the table and must not
// change while it is used.
class ModuleImportTable {
public:
    ModuleImportTable(const TModuleDatabase& modules, const TChargeDatabase& charges,
                      const AttributeKeywords& keywords);
    // Null for a module that is not the database's.
    const SlotCountModifiers* slotModifiers(const TModule& module) const;
    // Nothing for a module that is not the database's.
    std::optional<const TCharge*> defaultCharge(const TModule& module) const;

private:
    // The module's place in the database; nothing when it is not the database's.
    std::optional<std::size_t> placeOf(const TModule& module) const;

    std::span<const TModule> modules_;
    std::vector<std::uint32_t> modifiersAt_;  // by module: 0 for none, else 1 + its place in modifiers_
    std::vector<SlotCountModifiers> modifiers_;
    std::vector<const TCharge*> defaultCharges_;  // by module
};

// The slot capacities of a list of fitted modules, kind by kind (low, med,
// high, rig, subsystem): the ship's slot counts plus the slot modifiers of
// the modules that are kept. `kept` answers which modules a layout with the
// given capacities keeps; `modifier` is a module's slot modifier on one
// attribute. A module that is dropped adds nothing, so a subsystem on a ship
// without subsystem places changes no other kind. The answer is the first
// capacities that keep exactly the modules whose modifiers they count.
using KeptModules = std::function<std::vector<const TModule*>(const std::array<std::int64_t, 5>& capacities)>;
using SlotModifier = std::function<std::int64_t(const TModule& module, std::int32_t attributeId)>;
std::array<std::int64_t, 5> SlotCapacitiesOfKept(const TShip& ship, const AttributeKeywords& keywords,
                                                 const KeptModules& kept, const SlotModifier& modifier);
// The same with `keptModifiers` answering, for a layout with the given
// capacities, the summed slot modifiers of the modules it keeps, kind by kind.
using KeptSlotModifiers = std::function<std::array<std::int64_t, 5>(const std::array<std::int64_t, 5>& capacities)>;
std::array<std::int64_t, 5> SlotCapacitiesOfKept(const TShip& ship, const AttributeKeywords& keywords,
                                                 const KeptSlotModifiers& keptModifiers);

// Whether the module has a kind-0 entry of this attribute.
bool moduleHasAttribute(const TModule& module, std::int32_t attributeId);
// The first entry of this attribute and kind; null when none.
const TItemAttribute* findModuleEntry(const TModule& module, std::int32_t attributeId, ModifierKind kind);
// The first entry of this attribute with any non-zero kind; null when none.
const TItemAttribute* findModuleModifier(const TModule& module, std::int32_t attributeId);
// A float value rounded to an integer, halves to even, clamped to int32.
std::int32_t roundValue(float value);

// The store. Setups are owned by it; a TSetup* stays valid until that setup
// is deleted or the store released.
class TSetupCache {
public:
    using List = std::list<std::unique_ptr<TSetup>>;

    TSetupCache() = default;
    TSetupCache(TSetupCache&&) noexcept = default;
    TSetupCache& operator=(TSetupCache&&) noexcept = default;

    // Creates a setup with the ship's slot layout, appended at the end; modified.
    TSetup* createSetup(std::string name, const TShip& ship, const AttributeKeywords& keywords);
    // A copy with an empty name inserted directly after `source`: slots,
    // drones, implants, fresh booster copies and active flags; modified.
    TSetup* duplicateSetup(const TSetup& source);
    // Marks the first other setup of the same ship modified (so that the
    // ship's file is rewritten), then removes and frees the setup.
    void deleteSetup(const TSetup* setup);
    std::int32_t countSetupsOfShip(const TShip* ship, bool excludeOpen) const;
    // First setup of the ship with exactly this name (case-sensitive).
    TSetup* findSetup(const TShip* ship, std::string_view name) const;
    // The names of the ship's setups in list order, skipping setups open in a
    // window other than `current`.
    void listSetupNames(const TShip* ship, std::vector<std::string>& names, const TSetup* current) const;
    void releaseAll();

    // The head (first setup), null when empty.
    TSetup* head() const { return setups_.empty() ? nullptr : setups_.front().get(); }
    bool empty() const { return setups_.empty(); }
    std::size_t size() const { return setups_.size(); }
    const List& setups() const { return setups_; }
    // The setups of one ship in list order.
    std::vector<TSetup*> setupsOfShip(const TShip* ship) const;

    // Adds an already built setup at the end (used by the loaders).
    TSetup* append(std::unique_ptr<TSetup> setup);

    // Ships whose setups file could not be read or parsed: their files are
    // left alone by SaveSetups.
    bool isProtected(const TShip* ship) const { return protectedShips_.count(ship) != 0; }
    void protectShip(const TShip* ship) { protectedShips_.insert(ship); }
    const std::set<const TShip*>& protectedShips() const { return protectedShips_; }

    // Ships of which the player deleted a setup since the load: only their
    // files may be deleted when no setup is left.
    bool deletedFrom(const TShip* ship) const { return deletedFrom_.count(ship) != 0; }

    // Whether anything must still be written: a modified setup, or a setup
    // deleted since the last SaveSetups.
    bool hasUnsavedChanges() const;
    // SaveSetups' bookkeeping: a deletion not written yet, and for each
    // protected ship the recovery file's text from before this run (what the
    // setups of this run are written after).
    ChangeFlag deletionUnsaved = false;
    std::map<const TShip*, std::string> recoveryBase;

private:
    List setups_;
    std::set<const TShip*> protectedShips_;
    std::set<const TShip*> deletedFrom_;
};

// What to tell the player when a setup of `ship` is created, duplicated or
// imported while the ship's setups file is protected (it failed to load):
// the setup works, but goes to the recovery file at close. nullopt otherwise.
std::optional<std::string> ProtectedShipNotice(const TSetupCache& store, const TShip* ship);

// The name under which a new setup of `ship` is stored: `name` when unused,
// otherwise name + " import " + the first unused number from 1.
std::string UniqueImportName(const TSetupCache& store, const TShip* ship, const std::string& name);

}  // namespace zentyr
