/*
 * Builds a small in-memory item world for the setups tests: keywords mapped to the Attr ids, a few
 * skills, implants and boosters, five ships, modules, three drones and three charges. The
 * constructor fills each database in turn and creates the SetupsContext last, from the filled
 * members. The lookup helpers return what the databases hold for a name. SlotView and slotsOf turn
 * a setup's slots into comparable rows of codes and names.
 */
#pragma once

// A tiny in-memory universe for the setups tests: a handful of ships,
// modules, charges, drones, skills, implants and boosters with the attribute
// identifiers below.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/setups/Setup.h"
#include "core/itemdb/Keywords.h"

namespace zentyr::test {

// The first five ids must stay in this order. ship() stores slots[i] under attribute id i, so its
// array reads low, medium, high, rig, subsystem.
enum Attr : std::int32_t {
    kLow = 0,
    kMed,
    kHigh,
    kRig,
    kSub,
    kFittedOn,
    kOnlineLimit,
    kChargeGroup,
    kCapacity,
    kVolume,
    kBandwidth,
};

// Builds an attribute with only its first target set, and uses the Plain kind unless told
// otherwise.
inline TItemAttribute attr(std::int32_t id, float value, ModifierKind kind = ModifierKind::Plain,
                           std::uint32_t target0 = 0) {
    TItemAttribute a;
    a.attribute = id;
    a.value = value;
    a.kind = kind;
    a.targets[0] = target0;
    return a;
}

struct SetupsWorld {
    TSkillDatabase skills;
    TShipDatabase ships;
    TModuleDatabase modules;
    TChargeDatabase charges;
    AttributeKeywords keywords;
    std::unique_ptr<SetupsContext> context;

    SetupsWorld() {
        keywords.lowSlots = kLow;
        keywords.medSlots = kMed;
        keywords.hiSlots = kHigh;
        keywords.rigSlots = kRig;
        keywords.subsystemSlots = kSub;
        keywords.canBeFittedOn = kFittedOn;
        keywords.onlineLimit = kOnlineLimit;
        keywords.chargeGroup = kChargeGroup;
        keywords.capacity = kCapacity;

        for (const char* name : {"Gunnery", "Frigates", "Drones", "Electronics"}) {
            TSkill s;
            s.name = name;
            skills.skills.push_back(s);
        }
        TImplant implantA;
        implantA.name = "Implant A";
        implantA.slot = 1;
        TImplant implantB;
        implantB.name = "Implant B";
        implantB.slot = 10;
        TImplant implantBad;
        implantBad.name = "Implant Bad";
        implantBad.slot = 11;
        skills.implants = {implantA, implantB, implantBad};
        TBooster boosterX;
        boosterX.name = "Booster X";
        boosterX.slot = 2;
        boosterX.effects = {attr(kCapacity, 2.0f, kBoosterPenaltyKind)};
        TBooster boosterBad;
        boosterBad.name = "Booster Bad";
        boosterBad.slot = 4;
        skills.boosters = {boosterX, boosterBad};

        // Class ids follow insertion order, as the trailing numbers show. The cls arguments and
        // the kFittedOn values below use these ids.
        TNameTable classes;
        classes.findOrAdd("Frigate");            // 0
        classes.findOrAdd("Assault Frigate");    // 1
        classes.findOrAdd("Cruiser");            // 2
        classes.findOrAdd("Strategic Cruiser");  // 3
        classes.findOrAdd("Battleship");         // 4
        std::vector<TShip> shipList;
        // Rifter is a Frigate (id 0) in both class fields.
        shipList.push_back(ship("Rifter", 0, 1, {3, 2, 3, 0, 0}));
        // The empty middle requirement leaves a gap between two real ones.
        shipList.back().requirements = {TSkillRequirement{skill("Frigates"), 1}, TSkillRequirement{},
                                        TSkillRequirement{skill("Electronics"), 2}};
        // Tengu has no low, medium or high slots, only 3 rig and 5 subsystem slots.
        shipList.push_back(ship("Tengu", 3, 3, {0, 0, 0, 3, 5}));
        shipList.push_back(ship("Megathron", 4, 4, {7, 4, 8, 3, 0}));
        // Huge's 60 low, medium and high slots are more than the setup's 32 places can hold.
        shipList.push_back(ship("Huge", 4, 4, {20, 20, 20, 3, 0}));
        shipList.push_back(ship("Stabber", 2, 2, {4, 4, 4, 3, 0}));
        ships = TShipDatabase(std::move(shipList), std::move(classes));

        std::vector<TModule> moduleList;
        moduleList.push_back(
            module("Damage Control I", SlotKind::Low, {attr(kOnlineLimit, -1.0f, ModifierKind::Plain, 77)}));
        moduleList.push_back(
            module("Damage Control II", SlotKind::Low, {attr(kOnlineLimit, -1.0f, ModifierKind::Plain, 77)}));
        moduleList.push_back(module("Gyrostabilizer", SlotKind::Low, {}));
        moduleList.push_back(module("Stasis Webifier", SlotKind::Medium, {}));
        // These charge groups and capacities drive the default charge test.
        moduleList.push_back(module("Autocannon", SlotKind::High, {attr(kChargeGroup, 83.0f), attr(kCapacity, 1.0f)}));
        moduleList.back().requirements = {TSkillRequirement{skill("Gunnery"), 4}, {}, {}};
        moduleList.push_back(module("Launcher", SlotKind::High, {attr(kChargeGroup, 84.0f)}));
        moduleList.push_back(module("Rig A", SlotKind::Rig, {}));
        // Subsystems carry slot-count attributes of kAddedSlotsKind for high and low slots.
        moduleList.push_back(module("Sub Offensive", SlotKind::Subsystem,
                                    {attr(kHigh, 2.0f, kAddedSlotsKind), attr(kLow, 1.0f, kAddedSlotsKind)}));
        moduleList.push_back(module("Sub Defensive", SlotKind::Subsystem, {attr(kLow, 2.0f, kAddedSlotsKind)}));
        moduleList.push_back(module("Sub Zero", SlotKind::Subsystem, {}));
        // The value 0 is Frigate's id and 2 is Cruiser's id in the class table above.
        moduleList.push_back(module("Frig Only", SlotKind::Low, {attr(kFittedOn, 0.0f)}));
        moduleList.push_back(module("Cruiser Only", SlotKind::Low,
                                    {attr(kFittedOn, 2.0f), attr(kFittedOn, 3.0f, ModifierKind::AddOrMultiply)}));
        moduleList.push_back(module("Smartbomb x5", SlotKind::High, {}));  // a module whose name looks like a drone line

        std::vector<TDrone> droneList;
        // Hobgoblin's 5.4 volume is what the bay-rounding test depends on.
        droneList.push_back(drone("Hobgoblin II", 5.4f, 5.0f));
        droneList.back().requirements = {TSkillRequirement{skill("Drones"), 1}, {}, {}};
        droneList.push_back(drone("Warrior I", 5.0f, 5.0f));
        droneList.push_back(drone("Ogre I", 25.0f, 25.0f));
        modules = TModuleDatabase(std::move(moduleList), std::move(droneList));

        TNameTable chargeGroups;
        chargeGroups.findOrAdd("Projectile");
        std::vector<TCharge> chargeList;
        chargeList.push_back(charge("EMP S", 83));
        chargeList.push_back(charge("Phased Plasma S", 83));
        chargeList.push_back(charge("Missile", 84));
        charges = TChargeDatabase(std::move(chargeList), std::move(chargeGroups));

        // The context is created only after every database has been assigned.
        context = std::make_unique<SetupsContext>(SetupsContext{ships, modules, charges, skills, keywords});
    }
    // Copying is deleted, so each test builds its world in place.
    SetupsWorld(const SetupsWorld&) = delete;
    SetupsWorld& operator=(const SetupsWorld&) = delete;

    const TSkill* skill(const std::string& name) const { return skills.findSkill(name); }
    // The name must exist, because the pointer returned by shipByName is dereferenced without a
    // check.
    const TShip& shipNamed(const std::string& name) const { return *ships.shipByName(name); }
    const TModule* mod(const std::string& name) const { return modules.moduleByName(name); }
    const TDrone* dr(const std::string& name) const { return modules.droneByName(name); }
    const TCharge* ch(const std::string& name) const { return charges.chargeByName(name); }

    // Stores one attribute per slot count with ids 0 to 4, and sets attributeCount to match.
    static TShip ship(const std::string& name, std::int32_t cls, std::int32_t cls2, std::array<float, 5> slots) {
        TShip s;
        s.name = name;
        s.className = cls;
        s.secondClassName = cls2;
        for (std::int32_t i = 0; i < 5; ++i) s.attributes.push_back(TShipAttribute{i, slots[static_cast<std::size_t>(i)]});
        s.attributeCount = 5;
        return s;
    }
    static TModule module(const std::string& name, SlotKind kind, std::vector<TItemAttribute> entries) {
        TModule m;
        m.name = name;
        m.slotKind = kind;
        m.entries = std::move(entries);
        return m;
    }
    static TDrone drone(const std::string& name, float volume, float bandwidth) {
        TDrone d;
        d.name = name;
        d.entries = {attr(kVolume, volume), attr(kBandwidth, bandwidth)};
        return d;
    }
    static TCharge charge(const std::string& name, std::uint32_t group) {
        TCharge c;
        c.name = name;
        c.chargeGroup = group;
        return c;
    }
};

// A slot as the tests compare it: kind, module and charge names, state.
// A slot as the codes the setups files store, for compact tables.
struct SlotView {
    // The value from SlotKindCode.
    int kind;
    std::string module;
    std::string charge;
    // The value from ModuleStateCode.
    int state;
    bool operator==(const SlotView&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SlotView& v) {
    return os << "{" << v.kind << "," << v.module << "," << v.charge << "," << v.state << "}";
}

// Places with no kind and no module are skipped, which drops the unused tail of the places. A
// module that sits in a place of kind None is still listed.
inline std::vector<SlotView> slotsOf(const TSetup& s) {
    std::vector<SlotView> out;
    for (const auto& slot : s.slots) {
        if (slot.slotKind == SlotKind::None && slot.module == nullptr) continue;
        out.push_back({SlotKindCode(slot.slotKind), slot.module ? slot.module->name : "",
                       slot.charge ? slot.charge->name : "", ModuleStateCode(slot.moduleState)});
    }
    return out;
}

}  // namespace zentyr::test
