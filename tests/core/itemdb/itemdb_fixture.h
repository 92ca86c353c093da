/*
 * Builds, in its constructor, a small set of module, drone, charge and ship records whose
 * references all point into the fixture's own skill array, attribute names, item groups and icon
 * list. context() hands those tables to parsers so that their range checks use them.
 * writeDataFiles serializes every database and table to disk for load tests. Records hold raw
 * pointers into skills, so the fixture can be neither copied nor assigned, and skills is sized
 * once before any pointer into it is taken.
 */
#pragma once

// A small, consistent item universe for tests: skills, attribute names, item
// groups, icon names and one database of each kind that refers to them. Its
// writers produce a complete set of item data files (everything but the skill,
// implant and booster files).

#include <filesystem>
#include <string>
#include <vector>

#include "core/characters/SkillRecords.h"
#include "core/itemdb/Icons.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/NameTable.h"
#include "core/util/Files.h"

namespace zentyr::test {

// Names get indices in the order given; findOrAdd gives a repeated name its first index. Freezing
// matches parsed tables, which come back frozen.
inline TNameTable makeNameTable(std::initializer_list<const char*> names) {
    TNameTable table;
    for (const char* name : names) table.findOrAdd(name);
    table.freeze();
    return table;
}

class ItemFixture {
public:
    // Attribute identifiers (positions in attributeNames).
    enum Attr : std::int32_t { MASS, CPU, POWER, LOWSLOTS, MEDSLOTS, HISLOTS, RIGSLOTS, CHARGEGROUP, SPEED };
    // Item-group identifiers (0 is never used as a group).
    enum Group : std::uint32_t { NoGroup, ShipGroup, ModuleGroup, TurretGroup, AmmoGroup, DroneGroup };

    ItemFixture() {
        // Sized before any &skills[i] is taken, because a later resize could reallocate and leave
        // the record pointers dangling.
        skills.resize(3);
        skills[0].name = "Gunnery";
        skills[1].name = "Frigates";
        skills[2].name = "Drones";
        attributeNames = makeNameTable(
            {"MASS", "CPU", "POWER", "LOWSLOTS", "MEDSLOTS", "HISLOTS", "RIGSLOTS", "CHARGEGROUP", "SPEED"});
        itemGroups = makeNameTable({"None", "Ship", "Module", "Turret", "Ammo", "Drone"});
        // Five icons, so valid icon indices are 0 to 4; the turret uses 4.
        iconNames = {"LowSlot", "MediumSlot", "HighSlot", "AMMO_Hybrid", "Modules\\Turret"};

        // Marker in the first place and zeros after, the only position where the parser accepts
        // it.
        const TGroupKey allItems{kAllItems, 0, 0, 0, 0};
        std::vector<TModule> mods;
        // Four entries that cover the Plain, Percent and BonusScaling kinds and the Online, Active
        // and Overload conditions. The last has identifier -1 and targets every item.
        mods.push_back(TModule{.typeId = 1001,
                               .name = "Small Turret I",
                               .description = "Fires small shells.",
                               .marketGroup = 10,
                               .iconIndex = 4,
                               .slotKind = SlotKind::High,
                               .categoryBits = 1,
                               .capabilities = kCanActivate | kCanOverload,
                               .groups = {ModuleGroup, TurretGroup, 0, 0, 0},
                               .entries = {{CPU, 10.0f, ModifierKind::Plain, ModifierCondition::Online, {}},
                                           {POWER, 5.5f, ModifierKind::Plain, ModifierCondition::Online, {}},
                                           {SPEED, -5.0f, ModifierKind::Percent, ModifierCondition::Active,
                                            {TurretGroup, 0, 0, 0, 0}},
                                           {-1, 1.5f, ModifierKind::BonusScaling, ModifierCondition::Overload, allItems}},
                               .requirements = {{{&skills[0], 1}, {nullptr, 3}, {nullptr, 0}}}});
        // MASS twice, first Percent 7 and then Plain 500, so the lookups must tell a modifier from
        // the item's own value.
        mods.push_back(TModule{.typeId = 1002,
                               .name = "Armor Plate",
                               .marketGroup = 11,
                               .iconIndex = 0,
                               .slotKind = SlotKind::Low,
                               .groups = {ModuleGroup, 0, 0, 0, 0},
                               .entries = {{MASS, 7.0f, ModifierKind::Percent, ModifierCondition::Online, {}},
                                           {MASS, 500.0f, ModifierKind::Plain, ModifierCondition::Online, {}}},
                               .requirements = {}});
        // Carries kNoTypeId, an explicit empty description and three real skill references.
        mods.push_back(TModule{.typeId = kNoTypeId,
                               .name = "Engineering Subsystem",
                               .description = "",
                               .iconIndex = 2,
                               .slotKind = SlotKind::Subsystem,
                               .groups = {ModuleGroup, 0, 0, 0, 0},
                               .entries = {{LOWSLOTS, 2.0f, kAddedSlotsKind, ModifierCondition::Online, {}}},
                               .requirements = {{{&skills[1], 5}, {&skills[2], 2}, {&skills[0], 1}}}});
        // Names need not be unique; lookups find the first.
        mods.push_back(TModule{.typeId = 1004, .name = "ARMOR PLATE", .slotKind = SlotKind::Low});
        std::vector<TDrone> drones;
        drones.push_back(TDrone{.typeId = 2001,
                                .name = "Light Drone",
                                .marketGroup = 20,
                                .capabilities = kCanProject,
                                .groups = {DroneGroup, 0, 0, 0, 0},
                                .entries = {{SPEED, 3000.0f, ModifierKind::Plain, ModifierCondition::Online, {}}},
                                .requirements = {{{&skills[2], 1}, {nullptr, 0}, {nullptr, 0}}}});
        modules = TModuleDatabase(std::move(mods), std::move(drones));

        // Charge group names form their own table; groupName indexes it, not itemGroups.
        TNameTable chargeGroups = makeNameTable({"Hybrid Charge", "Projectile Ammo"});
        std::vector<TCharge> chs;
        chs.push_back(TCharge{.name = "Antimatter Charge S",
                              .volume = 0.0025f,
                              .secondValue = 77,
                              .chargeGroup = 85,
                              .groupName = 0,
                              .groups = {AmmoGroup, 0, 0, 0, 0},
                              .entries = {{MASS, 1.0f, ModifierKind::Plain}, {SPEED, 0.9f, ModifierKind::Stacked}},
                              .requirements = {{{&skills[0], 1}, {nullptr, 0}, {nullptr, 0}}}});
        // Iron S and Lead S both use groupName 1, so they share one index.
        chs.push_back(TCharge{.name = "Iron S", .chargeGroup = 83, .groupName = 1, .groups = {AmmoGroup, 0, 0, 0, 0}});
        chs.push_back(TCharge{.name = "Lead S", .chargeGroup = 83, .groupName = 1, .groups = {AmmoGroup, 0, 0, 0, 0}});
        charges = TChargeDatabase(std::move(chs), std::move(chargeGroups));

        // className and secondClassName index this table.
        TNameTable classes = makeNameTable({"Frigate", "Tech I", "Shuttle"});
        std::vector<TShip> shs;
        // The attribute with identifier -1 is skipped by the lookups. The bonus selectors are 1
        // and -1.
        shs.push_back(TShip{.typeId = 587,
                            .name = "Rifter",
                            .className = 0,
                            .secondClassName = 1,
                            .factionBit = 8,
                            .description = "A fast frigate.",
                            .secondText = "Second text.",
                            .attributes = {{MASS, 1067000.0f}, {LOWSLOTS, 3.0f}, {-1, 9.0f}},
                            .bonuses = {{SPEED, 5.0f, ModifierKind::Percent, 1, {TurretGroup, 0, 0, 0, 0}},
                                        {CPU, -10.0f, ModifierKind::Percent, -1, {0, 0, 0, 0, 0}}},
                            .requirements = {{{&skills[1], 1}, {nullptr, 2}, {nullptr, 0}}}});
        // Shares class 0 with the Rifter, so shipsOfClass(0) counts 2.
        shs.push_back(TShip{.typeId = 585, .name = "Slasher", .className = 0, .secondClassName = 1, .factionBit = 8});
        // The only ship of class 2, with faction 512.
        shs.push_back(TShip{.typeId = 601, .name = "Ibis", .className = 2, .secondClassName = 1, .factionBit = 512});
        ships = TShipDatabase(std::move(shs), std::move(classes));
    }
    // A copy would keep record pointers into the original's skills.
    ItemFixture(const ItemFixture&) = delete;
    ItemFixture& operator=(const ItemFixture&) = delete;

    // Parsers check skill, attribute, group and icon indices against these; the icon count is the
    // list size.
    ItemLoadContext context() const { return {skills, &attributeNames, &itemGroups, iconNames.size()}; }

    // Writes Modules.dat, Drones.dat, Charges.dat, Ships.dat, AttributeNames.dat,
    // ItemGroups.dat and Icons.dat into dataDir (which must exist).
    void writeDataFiles(const std::filesystem::path& dataDir) const {
        // Each serializer takes skills to turn requirement pointers back into indices.
        writeFileAtomic(dataDir / "Modules.dat", modules.serializeModules(skills));
        writeFileAtomic(dataDir / "Drones.dat", modules.serializeDrones(skills));
        writeFileAtomic(dataDir / "Charges.dat", charges.serialize(skills));
        writeFileAtomic(dataDir / "Ships.dat", ships.serialize(skills));
        writeFileAtomic(dataDir / "AttributeNames.dat", attributeNames.serialize());
        writeFileAtomic(dataDir / "ItemGroups.dat", itemGroups.serialize());
        writeFileAtomic(dataDir / "Icons.dat", serializeIconNames(iconNames));
    }

    std::vector<TSkill> skills;
    TNameTable attributeNames;
    TNameTable itemGroups;
    std::vector<std::string> iconNames;
    TModuleDatabase modules;
    TChargeDatabase charges;
    TShipDatabase ships;
};

}  // namespace zentyr::test
