/*
 * The constructor builds each name table and item list in memory, then serializes it into its own
 * file in the temporary data folder. Tests point the calculator at that folder through dataDir().
 * The skill list is built before anything else because every later serializer takes it as an
 * argument. The Attr and Group enumerators only mean something because the names are added to
 * their tables in exactly the same order.
 */
#pragma once

// A tiny data folder for the calculator tests, written with the data files'
// own writers: one ship, a turret with its ammunition, a passive low-slot
// module, a drone, and the skills "Targeting" and "Multitasking".

#include <filesystem>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/NameTable.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr::test {

// Each instance writes a fresh, separate set of data files when constructed, and they stay on disk
// as long as the fixture does.
class CalcFixture {
public:
    // Attribute identifiers: positions in AttributeNames.dat.
    enum Attr : std::int32_t {
        // The order here must match kNames in the constructor one for one, so that each enumerator
        // equals its name's position; kAttrCount is 29, the number of names.
        LOWSLOTS, MEDSLOTS, HISLOTS, RIGSLOTS, SUBSYSTEMSLOTS, CPU, POWER, CAPACITOR, CAPRECHARGE, SHIELD,
        SHIELDRECHARGE, ARMOR, STRUCTURE, DURATION, ACTIVATION, EMDAMAGE, DAMAGEMOD, CHARGEGROUP, CAPACITY,
        VOLUME, BANDWIDTH, DRONEBAY, DRONEBANDWIDTH, MAXDRONES, SCANRESOLUTION, TARGETINGRANGE, MAXTARGETS,
        SIGNATURERADIUS, MASS, kAttrCount
    };
    enum Group : std::uint32_t { NoGroup, ShipGroup, ModuleGroup, TurretGroup, AmmoGroup, DroneGroup };

    CalcFixture() {
        static const char* const kNames[] = {
            "LOWSLOTS", "MEDSLOTS", "HISLOTS", "RIGSLOTS", "SUBSYSTEMSLOTS", "CPU", "POWER", "CAPACITOR",
            "CAPRECHARGE", "SHIELD", "SHIELDRECHARGE", "ARMOR", "STRUCTURE", "DURATION", "ACTIVATION",
            "EMDAMAGE", "DAMAGEMOD", "CHARGEGROUP", "CAPACITY", "VOLUME", "BANDWIDTH", "DRONEBAY",
            "DRONEBANDWIDTH", "MAXDRONES", "SCANRESOLUTION", "TARGETINGRANGE", "MAXTARGETS", "SIGNATURERADIUS",
            "MASS"};
        TNameTable attributes;
        // Names are added in array order so that the written positions line up with the Attr
        // values; reordering either list breaks every attribute id below.
        for (const char* name : kNames) attributes.findOrAdd(name);
        TNameTable groups;
        for (const char* name : {"None", "Ship", "Module", "Turret", "Ammo", "Drone"}) groups.findOrAdd(name);
        data.write("AttributeNames.dat", attributes.serialize());
        data.write("ItemGroups.dat", groups.serialize());

        TNameTable skillGroups;
        skillGroups.findOrAdd("Electronics");
        // These two skills are passed to the implant, booster, charge, module, drone and ship
        // serializers, so they must exist before any of those files is written.
        std::vector<TSkill> skills(2);
        skills[0].name = "Targeting";
        skills[1].name = "Multitasking";
        data.write("Skills.dat", serializeSkillsFile(skillGroups, skills));
        // "Test Implant" (slot 1): -10% turret duration. "Test Booster" (slot 1): side
        // effects -10% shield and -20% armor.
        std::vector<TImplant> implants(1);
        implants[0].name = "Test Implant";
        implants[0].slot = 1;
        implants[0].effects = {
            {DURATION, -10.0f, ModifierKind::Percent, ModifierCondition::Online, {TurretGroup, 0, 0, 0, 0}}};
        data.write("Implants.dat", serializeImplantsFile(implants, skills));
        std::vector<TBooster> boosters(1);
        boosters[0].typeId = 900;
        boosters[0].name = "Test Booster";
        boosters[0].slot = 1;
        // The penalties are stored as factors, 0.9 and 0.8, not as negative percents like the
        // implant's effect.
        boosters[0].effects = {{SHIELD, 0.9f, kBoosterPenaltyKind, ModifierCondition::Online, {0, 0, 0, 0, 0}},
                               {ARMOR, 0.8f, kBoosterPenaltyKind, ModifierCondition::Online, {0, 0, 0, 0, 0}}};
        data.write("Boosters.dat", serializeBoostersFile(boosters, skills));

        TNameTable chargeGroups;
        chargeGroups.findOrAdd("Hybrid");
        TCharge ammo;
        ammo.name = "Test Ammo";
        ammo.volume = 0.1f;
        ammo.chargeGroup = 83;
        ammo.groups = {AmmoGroup, 0, 0, 0, 0};
        ammo.entries = {{.attribute = EMDAMAGE, .value = 100.0f}};
        data.write("Charges.dat", TChargeDatabase({ammo}, std::move(chargeGroups)).serialize(skills));

        TModule turret;
        turret.typeId = 1001;
        turret.name = "Test Turret";
        turret.slotKind = SlotKind::High;
        // A bitmask combining the values 1 and 8.
        turret.capabilities = 1 | 8;
        turret.groups = {ModuleGroup, TurretGroup, 0, 0, 0};
        turret.entries = {plain(CPU, 10), plain(POWER, 5), plain(DURATION, 5), plain(ACTIVATION, 2),
                          plain(DAMAGEMOD, 3), plain(CHARGEGROUP, 83), plain(CAPACITY, 1)};
        TModule plate;
        plate.typeId = 1002;
        plate.name = "Test Plate";
        plate.slotKind = SlotKind::Low;
        plate.groups = {ModuleGroup, 0, 0, 0, 0};
        plate.entries = {plain(CPU, 0), plain(POWER, 20)};
        TDrone drone;
        drone.typeId = 2001;
        drone.name = "Test Drone";
        drone.groups = {DroneGroup, 0, 0, 0, 0};
        // With VOLUME 5 and BANDWIDTH 5, five drones exactly fill the ship's DRONEBAY 25 and
        // DRONEBANDWIDTH 25, which is also its MAXDRONES of 5.
        drone.entries = {plain(VOLUME, 5), plain(BANDWIDTH, 5), plain(EMDAMAGE, 10), plain(DAMAGEMOD, 1),
                         plain(DURATION, 2)};
        // Modules and drones share one database, which writes them as two separate files.
        TModuleDatabase modules({turret, plate}, {drone});
        data.write("Modules.dat", modules.serializeModules(skills));
        data.write("Drones.dat", modules.serializeDrones(skills));

        TShip ship;
        ship.typeId = 3001;
        ship.name = "Testship";
        ship.description = "A ship for tests.";
        const std::pair<Attr, float> values[] = {
            {LOWSLOTS, 2}, {MEDSLOTS, 1}, {HISLOTS, 2}, {CPU, 100}, {POWER, 50}, {CAPACITOR, 1000},
            {CAPRECHARGE, 100}, {SHIELD, 1000}, {SHIELDRECHARGE, 1000}, {ARMOR, 500}, {STRUCTURE, 500},
            {DRONEBAY, 25}, {DRONEBANDWIDTH, 25}, {MAXDRONES, 5}, {SCANRESOLUTION, 250},
            {TARGETINGRANGE, 300000}, {MAXTARGETS, 7}, {SIGNATURERADIUS, 40}, {MASS, 1000000}};
        // Attributes not listed, such as RIGSLOTS or CAPACITY, are left out of the ship entirely
        // rather than written as zero.
        for (const auto& [id, value] : values) ship.attributes.push_back({id, value});
        // The count must be kept in step with the vector after it is filled; here it is 19.
        ship.attributeCount = static_cast<std::int32_t>(ship.attributes.size());
        TNameTable classes;
        classes.findOrAdd("Frigate");
        data.write("Ships.dat", TShipDatabase({ship}, std::move(classes)).serialize(skills));
    }

    std::filesystem::path dataDir() const { return data.path(); }

    // Builds an attribute entry from just an id and a value, leaving its other fields at their
    // defaults.
    static TItemAttribute plain(std::int32_t id, float value) {
        TItemAttribute a;
        a.attribute = id;
        a.value = value;
        return a;
    }

    // Declared as a member, so it is constructed before the constructor body writes into it.
    TempDir data;
    TempDir work;
};

}  // namespace zentyr::test
