/*
 * Tests the four item data files (modules, drones, charges and ships) at the byte level. Each file
 * must read back and write out to the same bytes. Every truncation or corrupted value must raise a
 * FileError that names the file and whose detail begins with the byte offset where reading failed.
 * fileKinds pairs each file name with a writer and a reparse function over one shared ItemFixture,
 * so any test that loops over it covers all four files. Other tests load from real files, check
 * lookups by name and type ID, and patch single fields of one-record files whose offsets are
 * known.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/itemdb/ItemDatabase.h"
#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/itemdb/itemdb_fixture.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

using test::ItemFixture;
using Bytes = std::vector<std::uint8_t>;

// Parses one item file of the fixture's kind and writes it back.
struct FileKind {
    // File name passed to the parser; FileError::file() is compared against it.
    const char* name;
    // Serializes the fixture's records of this kind.
    std::function<Bytes(const ItemFixture&)> write;
    // Parses the given bytes and writes the result back; any parser exception reaches the caller.
    std::function<Bytes(const ItemFixture&, const Bytes&)> reparse;
};

const std::vector<FileKind>& fileKinds() {
    // The function-local static is built once. Each lambda takes the fixture as an argument, so
    // the one table serves every test's own ItemFixture.
    static const std::vector<FileKind> kinds = {
        {"Modules.dat", [](const ItemFixture& f) { return f.modules.serializeModules(f.skills); },
         [](const ItemFixture& f, const Bytes& b) {
             // Modules.dat and Drones.dat are parsed by one call, so the companion file is rebuilt
             // from the fixture and only the file under test takes the given bytes.
             Bytes drones = f.modules.serializeDrones(f.skills);
             return TModuleDatabase::parse(b, "Modules.dat", drones, "Drones.dat", f.context())
                 .serializeModules(f.skills);
         }},
        {"Drones.dat", [](const ItemFixture& f) { return f.modules.serializeDrones(f.skills); },
         [](const ItemFixture& f, const Bytes& b) {
             // Same pairing with the roles swapped: the given bytes are the drones file.
             Bytes modules = f.modules.serializeModules(f.skills);
             return TModuleDatabase::parse(modules, "Modules.dat", b, "Drones.dat", f.context())
                 .serializeDrones(f.skills);
         }},
        {"Charges.dat", [](const ItemFixture& f) { return f.charges.serialize(f.skills); },
         [](const ItemFixture& f, const Bytes& b) {
             return TChargeDatabase::parse(b, "Charges.dat", f.context()).serialize(f.skills);
         }},
        {"Ships.dat", [](const ItemFixture& f) { return f.ships.serialize(f.skills); },
         [](const ItemFixture& f, const Bytes& b) {
             return TShipDatabase::parse(b, "Ships.dat", f.context()).serialize(f.skills);
         }},
    };
    return kinds;
}

TEST(ItemFilesTest, EveryFileRoundTripsByteForByte) {
    ItemFixture f;
    for (const auto& kind : fileKinds()) {
        // Adds the file name to any failure raised in this iteration.
        SCOPED_TRACE(kind.name);
        Bytes bytes = kind.write(f);
        // One comparison checks both directions: every byte the writer emits must be read into
        // some field and written back in place.
        EXPECT_EQ(kind.reparse(f, bytes), bytes);
    }
}

TEST(ItemFilesTest, EveryTruncationIsAFileErrorNamingTheFile) {
    ItemFixture f;
    for (const auto& kind : fileKinds()) {
        Bytes bytes = kind.write(f);
        // Every proper prefix must fail, from the empty file (length 0) up to one byte short; the
        // full length is left out because it is valid.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // Iterator arithmetic takes a signed difference, hence the cast from size_t.
            Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            try {
                kind.reparse(f, cut);
                // Reached only when parsing a cut file did not throw.
                ADD_FAILURE() << kind.name << " truncated to " << length << " bytes was accepted";
            } catch (const FileError& e) {
                EXPECT_EQ(e.file(), kind.name);
                // rfind with position 0 returns 0 only when the detail starts with the prefix,
                // which makes it a starts-with test.
                EXPECT_EQ(e.detail().rfind("byte offset ", 0), 0u) << e.what();
            }
        }
    }
}

TEST(ItemFilesTest, LoadsFromFilesAndKeepsEveryField) {
    ItemFixture f;
    test::TempDir dir;
    // Writes the item files plus the name tables and icons; the loads below still take their
    // checks from the fixture's context.
    f.writeDataFiles(dir.path());
    auto modules = TModuleDatabase::load(dir / "Modules.dat", dir / "Drones.dat", f.context());
    auto charges = TChargeDatabase::load(dir / "Charges.dat", f.context());
    auto ships = TShipDatabase::load(dir / "Ships.dat", f.context());

    // Four modules: the turret, the plate, the subsystem and the upper-case plate.
    ASSERT_EQ(modules.modules().size(), 4u);
    const TModule& turret = modules.modules()[0];
    EXPECT_EQ(turret.name, "Small Turret I");
    EXPECT_EQ(turret.description, "Fires small shells.");
    EXPECT_EQ(turret.iconIndex, 4u);
    EXPECT_EQ(turret.slotKind, SlotKind::High);
    EXPECT_EQ(turret.favoritesFolder, 0);
    ASSERT_EQ(turret.entries.size(), 4u);
    // The turret's last entry targets every item, so the marker survives as its first target.
    EXPECT_EQ(turret.entries[3].targets[0], kAllItems);
    EXPECT_EQ(turret.entries[2].condition, ModifierCondition::Active);
    // Skill references resolve into the given skill array; -1 keeps its level.
    EXPECT_EQ(turret.requirements[0].skill, &f.skills[0]);
    EXPECT_EQ(turret.requirements[0].level, 1);
    EXPECT_EQ(turret.requirements[1].skill, nullptr);
    EXPECT_EQ(turret.requirements[1].level, 3);
    EXPECT_EQ(modules.modules()[1].description, "");
    // kNoTypeId is stored as read, not replaced or rejected.
    EXPECT_EQ(modules.modules()[2].typeId, kNoTypeId);
    ASSERT_EQ(modules.drones().size(), 1u);
    EXPECT_EQ(modules.drones()[0].description, "");
    EXPECT_EQ(modules.drones()[0].requirements[0].skill, &f.skills[2]);

    ASSERT_EQ(charges.charges().size(), 3u);
    EXPECT_EQ(charges.charges()[0].secondValue, 77u);
    EXPECT_EQ(charges.charges()[0].volume, 0.0025f);
    EXPECT_EQ(charges.groupNames().name(charges.charges()[0].groupName), "Hybrid Charge");
    EXPECT_EQ(charges.charges()[1].groupName, charges.charges()[2].groupName);
    // The loaded group-name table comes back frozen, like the tables makeNameTable builds.
    EXPECT_TRUE(charges.groupNames().frozen());

    ASSERT_EQ(ships.ships().size(), 3u);
    const TShip& rifter = ships.ships()[0];
    EXPECT_EQ(rifter.factionBit, 8);
    EXPECT_EQ(rifter.secondText, "Second text.");
    EXPECT_EQ(rifter.bonuses[0].selector, 1);
    // A bonus selector of -1 is kept as a value, not rejected.
    EXPECT_EQ(rifter.bonuses[1].selector, -1);
    EXPECT_EQ(ships.classNames().name(rifter.className), "Frigate");
    // Ships sharing a class share its index, in first-seen order.
    EXPECT_EQ(ships.ships()[1].className, rifter.className);
    EXPECT_EQ(ships.ships()[2].secondClassName, rifter.secondClassName);
    EXPECT_EQ(ships.classNames().count(), 3);
    // The Rifter and the Slasher share class 0 and the Ibis alone has class 2; an index that no
    // ship uses counts 0 rather than failing.
    EXPECT_EQ(ships.shipsOfClass(rifter.className), 2);
    EXPECT_EQ(ships.shipsOfClass(ships.ships()[2].className), 1);
    EXPECT_EQ(ships.shipsOfClass(99), 0);
}

TEST(ItemFilesTest, ShipWithoutEntriesGoesStraightToItsSkillReferences) {
    // Written by hand so the layout does not depend on our own writer.
    ByteWriter w;
    // Record count 1, then the type ID.
    w.i32(1);
    w.u32(42);
    // Three short texts: the name and the two class names.
    w.shortText("Pod");
    w.shortText("Capsule");
    w.shortText("Capsule");
    // Faction bit 1 as a 16-bit field.
    w.u16(1);
    // Two long texts with 4-byte lengths: an empty description and the second text "x".
    w.longText("");
    w.longText("x");
    // Attribute count 0 and bonus count 0, so the three skill references follow at once.
    w.i32(0);
    w.i32(0);
    // Index -1 means no skill, but its level 4 is still stored.
    w.skillRef({-1, 4});
    w.skillRef({2, 5});
    w.skillRef({-1, 0});
    Bytes bytes = w.take();

    ItemFixture f;
    auto db = TShipDatabase::parse(bytes, "Ships.dat", f.context());
    ASSERT_EQ(db.ships().size(), 1u);
    const TShip& pod = db.ships()[0];
    EXPECT_TRUE(pod.attributes.empty());
    EXPECT_TRUE(pod.bonuses.empty());
    // Both class names are "Capsule", so they resolve to one table index.
    EXPECT_EQ(pod.className, pod.secondClassName);
    EXPECT_EQ(pod.requirements[0].skill, nullptr);
    EXPECT_EQ(pod.requirements[0].level, 4);
    EXPECT_EQ(pod.requirements[1].skill, &f.skills[2]);
    // The writer must reproduce the hand-made layout exactly.
    EXPECT_EQ(db.serialize(f.skills), bytes);

    // A negative count also means no list, and is written back as stored.
    Bytes negative = bytes;
    // Worked offset: count 4, type 4, "Pod" 1+3=4, each "Capsule" 1+7=8, faction 2, empty long
    // text 4, "x" 4+1=5, which is 39 for the attribute count.
    const std::size_t attributeCountAt = 4 + 4 + 4 + 8 + 8 + 2 + 4 + 5;
    // Read little-endian, the bytes 00 FF FF FF give 0xFFFFFF00, which is -256; the low byte stays
    // 0.
    for (std::size_t i = 1; i < 4; ++i) negative[attributeCountAt + i] = 0xFF;  // -256
    db = TShipDatabase::parse(negative, "Ships.dat", f.context());
    EXPECT_TRUE(db.ships()[0].attributes.empty());
    // attributeCount keeps the stored negative value, so serialize can emit it unchanged.
    EXPECT_EQ(db.ships()[0].attributeCount, -256);
    EXPECT_EQ(db.serialize(f.skills), negative);
}

TEST(ItemLookupTest, NamesMatchIgnoringCaseButNeverAnotherLength) {
    ItemFixture f;
    struct Case {
        std::string name;
        // An untyped pointer lets one Case type hold module records and ship records alike.
        const void* expected;
    };
    auto mods = f.modules.modules();
    const Case moduleCases[] = {
        {"Armor Plate", &mods[1]},
        {"armor plate", &mods[1]},  // first match in file order, not the upper-case twin
        {"ARMOR PLATE", &mods[1]},
        {"Armor Plat", nullptr},
        {"Armor Plates", nullptr},
        {"", nullptr},
    };
    for (const auto& c : moduleCases) EXPECT_EQ(f.modules.moduleByName(c.name), c.expected) << c.name;

    const Case shipCases[] = {
        {"rifter", &f.ships.ships()[0]}, {"RIFTER", &f.ships.ships()[0]}, {"Rift", nullptr}, {"Rifter ", nullptr}};
    for (const auto& c : shipCases) EXPECT_EQ(f.ships.shipByName(c.name), c.expected) << c.name;

    // "iron s" matches "Iron S" without regard to case; "Iron" is shorter and misses.
    EXPECT_EQ(f.charges.chargeByName("iron s"), &f.charges.charges()[1]);
    EXPECT_EQ(f.charges.chargeByName("Iron"), nullptr);
    // Drones follow the same rule: any case, but the full length only.
    EXPECT_EQ(f.modules.droneByName("LIGHT DRONE"), &f.modules.drones()[0]);
    EXPECT_EQ(f.modules.droneByName("Light"), nullptr);

    EXPECT_EQ(f.modules.moduleByTypeId(1002), &mods[1]);
    // kNoTypeId is an ordinary search value here: the subsystem carries it, so the subsystem is
    // found.
    EXPECT_EQ(f.modules.moduleByTypeId(kNoTypeId), &mods[2]);
    EXPECT_EQ(f.modules.moduleByTypeId(5), nullptr);
    EXPECT_EQ(f.modules.droneByTypeId(2001), &f.modules.drones()[0]);
    EXPECT_EQ(f.ships.shipByTypeId(601), &f.ships.ships()[2]);
    EXPECT_EQ(f.ships.shipByTypeId(1), nullptr);

    // The favourites folder is the one field that may change after loading.
    f.modules.moduleByTypeId(1001)->favoritesFolder = 3;
    EXPECT_EQ(f.modules.moduleByName("small turret i")->favoritesFolder, 3);
}

TEST(ItemLookupTest, AttributeLookupsSkipModifiersAndNegativeIdentifiers) {
    ItemFixture f;
    const TModule& plate = f.modules.modules()[1];
    // MASS appears first as a Percent modifier, then as the plate's own value.
    EXPECT_EQ(plate.attribute(ItemFixture::MASS), 500.0f);
    // modifier selects the entry by kind, so Percent gives 7 while attribute takes the Plain 500.
    EXPECT_EQ(plate.modifier(ItemFixture::MASS, ModifierKind::Percent), 7.0f);
    // There is no Stacked MASS entry, so the result is 0 rather than an error.
    EXPECT_EQ(plate.modifier(ItemFixture::MASS, ModifierKind::Stacked), 0.0f);
    // attributeByName first resolves the name through the table, then looks up that identifier.
    EXPECT_EQ(plate.attributeByName(f.attributeNames, "MASS"), 500.0f);
    EXPECT_EQ(plate.attributeByName(f.attributeNames, "mass"), 0.0f);  // name tables are case-sensitive

    const TModule& turret = f.modules.modules()[0];
    EXPECT_EQ(turret.attribute(ItemFixture::SPEED), 0.0f);  // only a modifier
    EXPECT_EQ(turret.modifier(ItemFixture::SPEED, ModifierKind::Percent), -5.0f);
    // Identifier -1 finds nothing, even though a BonusScaling entry carries -1.
    EXPECT_EQ(turret.modifier(-1, ModifierKind::BonusScaling), 0.0f);
    // hasCapability needs every bit of the mask: the turret can activate and overload but cannot
    // project.
    EXPECT_TRUE(turret.hasCapability(kCanActivate | kCanOverload));
    EXPECT_FALSE(turret.hasCapability(kCanActivate | kCanProject));
    EXPECT_TRUE(turret.inGroup(ItemFixture::TurretGroup));
    EXPECT_FALSE(turret.inGroup(ItemFixture::AmmoGroup));
    EXPECT_TRUE(f.modules.drones()[0].hasCapability(kCanProject));
    EXPECT_EQ(f.modules.drones()[0].attribute(ItemFixture::SPEED), 3000.0f);
    EXPECT_EQ(f.charges.charges()[0].attribute(ItemFixture::SPEED), 0.0f);
    // Charge entries carry kinds too; the Stacked SPEED entry counts as a modifier only.
    EXPECT_EQ(f.charges.charges()[0].modifier(ItemFixture::SPEED, ModifierKind::Stacked), 0.9f);

    const TShip& rifter = f.ships.ships()[0];
    EXPECT_EQ(rifter.attribute(ItemFixture::LOWSLOTS), 3.0f);
    EXPECT_TRUE(rifter.hasAttribute(ItemFixture::MASS));
    EXPECT_FALSE(rifter.hasAttribute(ItemFixture::CPU));
    EXPECT_FALSE(rifter.hasAttribute(-1));
    // The Rifter does hold an attribute entry with identifier -1 (value 9), but negative
    // identifiers are skipped.
    EXPECT_EQ(rifter.attribute(-1), 0.0f);
    EXPECT_EQ(rifter.attributeByName(f.attributeNames, "MASS"), 1067000.0f);
    EXPECT_EQ(rifter.attributeByName(f.attributeNames, "mass"), 0.0f);
    // find returns -1 for a name that is not in the table.
    EXPECT_EQ(f.attributeNames.find("mass"), -1);
}

// ---------------------------------------------------------------- corrupted files

void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
    // Writes v low byte first at offset at. vector::at throws out_of_range, so a patch placed past
    // the end fails loudly instead of writing outside the buffer.
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// One-record files with known offsets.
Bytes oneModule(const ItemFixture& f) {
    // Offset worked example: "M" takes 2 bytes (length, then the character) and the empty
    // description 4. An entry is attribute 4, value 4, kind 1 and condition 1, then five 4-byte
    // targets, 30 bytes in all.
    TModule m{.typeId = 1, .name = "M", .iconIndex = 1, .slotKind = SlotKind::Medium, .groups = {2, 0, 0, 0, 0},
              .entries = {{1, 2.0f, ModifierKind::AddOrMultiply, ModifierCondition::Online, {3, 0, 0, 0, 0}}}};
    // count 0, type 4, name 8, description 10, market 14, icon 18, slot 22, category 23,
    // capabilities 24, groups 28, entry count 48, entry 52 (targets 62), skills 82/90/98, end 106
    return TModuleDatabase({m}, {}).serializeModules(f.skills);
}
Bytes oneDrone(const ItemFixture& f) {
    // A drone has no description, icon or slot, so its market follows the 2-byte name at 10; its
    // entry has the module's 30-byte shape.
    TDrone d{.typeId = 1,
             .name = "D",
             .groups = {5, 0, 0, 0, 0},
             .entries = {{1, 2.0f, ModifierKind::Plain, ModifierCondition::Online, {}}}};
    // count 0, type 4, name 8, market 10, capabilities 14, groups 18, entry count 38,
    // entry 42, skills 72/80/88, end 96
    return TModuleDatabase({}, {d}).serializeDrones(f.skills);
}
Bytes oneCharge(const ItemFixture& f) {
    // A charge entry is 9 bytes (attribute, value, kind) with no condition or targets. The 2-byte
    // group name indexes the one-name table.
    TCharge c{.name = "C", .groups = {4, 0, 0, 0, 0}, .entries = {{1, 2.0f, ModifierKind::Plain}}};
    // count 0, name 4, volume 6, second 10, charge group 14, group name 18, groups 20,
    // entry count 40, entry 44, skills 53/61/69, end 77
    return TChargeDatabase({c}, test::makeNameTable({"G"})).serialize(f.skills);
}
Bytes oneShip(const ItemFixture& f) {
    // A ship attribute is 8 bytes (identifier, value). A bonus is attribute, value and kind (9
    // bytes), then a 4-byte selector and five targets. The class names index the two-name table.
    TShip s{.typeId = 1, .name = "S", .className = 0, .secondClassName = 1, .factionBit = 1,
            .attributes = {{1, 2.0f}}, .bonuses = {{1, 2.0f, ModifierKind::Percent, -1, {3, 0, 0, 0, 0}}}};
    // count 0, type 4, name 8, classes 10/12, faction 14, texts 16/20, counts 24/28,
    // attribute 32, bonus 40 (selector 49, targets 53), skills 73/81/89, end 97
    return TShipDatabase({s}, test::makeNameTable({"A", "B"})).serialize(f.skills);
}

struct Corruption {
    // Label, shown in the trace and in failures.
    const char* what;
    // Selects both the valid one-record file and the parser.
    const char* file;
    // Edits a copy of the valid bytes in place.
    std::function<void(Bytes&)> patch;
    // Offset that the error detail must name.
    std::size_t offset;
};

Bytes parseAndWrite(const ItemFixture& f, const std::string& file, const Bytes& bytes) {
    // Bytes(4, 0) is a companion file whose 4-byte record count is 0, so only the file under test
    // holds records.
    if (file == "Modules.dat") return TModuleDatabase::parse(bytes, file, Bytes(4, 0), "Drones.dat", f.context()).serializeModules(f.skills);
    if (file == "Drones.dat") {
        Bytes noModules(4, 0);
        return TModuleDatabase::parse(noModules, "Modules.dat", bytes, file, f.context()).serializeDrones(f.skills);
    }
    if (file == "Charges.dat") return TChargeDatabase::parse(bytes, file, f.context()).serialize(f.skills);
    // Any other file name is read as Ships.dat.
    return TShipDatabase::parse(bytes, file, f.context()).serialize(f.skills);
}

TEST(ItemFilesTest, CorruptedValuesAreFileErrorsAtTheirOffset) {
    ItemFixture f;  // 3 skills, 9 attribute names, 6 item groups, 5 icons
    // Limits come from the fixture sizes: icon 5 lies past 0..4, attribute 9 past 0..8, group 6
    // past 0..5, skill 3 past 0..2. Counts too large for the remaining bytes, including 2 records
    // in a one-record file, fail at the count itself. Extra bytes fail at the record end.
    const std::vector<Corruption> cases = {
        {"negative record count", "Modules.dat", [](Bytes& b) { putU32(b, 0, 0xFFFFFFFF); }, 0},
        {"record count beyond the file", "Modules.dat", [](Bytes& b) { putU32(b, 0, 2); }, 0},
        {"huge entry count", "Modules.dat", [](Bytes& b) { putU32(b, 48, 0x80000000u); }, 48},
        {"entry count beyond the file", "Modules.dat", [](Bytes& b) { putU32(b, 48, 4); }, 48},
        {"name over 60 characters", "Modules.dat", [](Bytes& b) { b[8] = 61; }, 8},
        {"description longer than the file", "Modules.dat", [](Bytes& b) { putU32(b, 10, 1000); }, 10},
        {"icon index past the icon list", "Modules.dat", [](Bytes& b) { putU32(b, 18, 5); }, 18},
        {"slot kind 0", "Modules.dat", [](Bytes& b) { b[22] = 0; }, 22},
        {"slot kind 6", "Modules.dat", [](Bytes& b) { b[22] = 6; }, 22},
        {"item group past the table", "Modules.dat", [](Bytes& b) { putU32(b, 32, 6); }, 32},
        {"every-item marker in an item's groups", "Modules.dat", [](Bytes& b) { putU32(b, 28, kAllItems); }, 28},
        {"every-item marker after the first target", "Modules.dat", [](Bytes& b) { putU32(b, 66, kAllItems); }, 66},
        {"attribute past the table", "Modules.dat", [](Bytes& b) { putU32(b, 52, 9); }, 52},
        {"skill index past the table", "Modules.dat", [](Bytes& b) { putU32(b, 82, 3); }, 82},
        {"skill index -2", "Modules.dat", [](Bytes& b) { putU32(b, 98, 0xFFFFFFFE); }, 98},
        {"trailing byte", "Modules.dat", [](Bytes& b) { b.push_back(0); }, 106},
        {"drone name over 60", "Drones.dat", [](Bytes& b) { b[8] = 200; }, 8},
        {"drone group past the table", "Drones.dat", [](Bytes& b) { putU32(b, 18, 1000); }, 18},
        {"drone entry count", "Drones.dat", [](Bytes& b) { putU32(b, 38, 2); }, 38},
        {"drone skill", "Drones.dat", [](Bytes& b) { putU32(b, 80, 7); }, 80},
        {"charge name over 50", "Charges.dat", [](Bytes& b) { b[4] = 51; }, 4},
        {"charge entry count", "Charges.dat", [](Bytes& b) { putU32(b, 40, 0xFFFFFFFF); }, 40},
        {"charge attribute", "Charges.dat", [](Bytes& b) { putU32(b, 44, 100); }, 44},
        {"charge skill", "Charges.dat", [](Bytes& b) { putU32(b, 69, 3); }, 69},
        {"charge trailing bytes", "Charges.dat", [](Bytes& b) { b.resize(b.size() + 3); }, 77},
        {"ship name over 30", "Ships.dat", [](Bytes& b) { b[8] = 31; }, 8},
        {"faction bit 0", "Ships.dat", [](Bytes& b) { b[14] = 0; }, 14},
        {"faction bit 3", "Ships.dat", [](Bytes& b) { b[14] = 3; }, 14},
        {"faction bit 1024", "Ships.dat", [](Bytes& b) { b[14] = 0; b[15] = 4; }, 14},
        {"attribute count beyond the file", "Ships.dat", [](Bytes& b) { putU32(b, 24, 100); }, 24},
        {"bonus count beyond the file", "Ships.dat", [](Bytes& b) { putU32(b, 28, 3); }, 28},
        {"ship attribute past the table", "Ships.dat", [](Bytes& b) { putU32(b, 32, 9); }, 32},
        {"bonus selector past the skills", "Ships.dat", [](Bytes& b) { putU32(b, 49, 3); }, 49},
        {"bonus selector -2", "Ships.dat", [](Bytes& b) { putU32(b, 49, 0xFFFFFFFE); }, 49},
        {"bonus target past the table", "Ships.dat", [](Bytes& b) { putU32(b, 61, 6); }, 61},
        {"ship skill", "Ships.dat", [](Bytes& b) { putU32(b, 81, 0x7FFFFFFF); }, 81},
    };
    const std::map<std::string, Bytes> valid = {
        {"Modules.dat", oneModule(f)}, {"Drones.dat", oneDrone(f)}, {"Charges.dat", oneCharge(f)}, {"Ships.dat", oneShip(f)}};
    for (const auto& [file, bytes] : valid) {
        // The untouched files must round-trip first, so any failure below comes from the patch
        // alone.
        ASSERT_EQ(parseAndWrite(f, file, bytes), bytes) << file;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps patches from piling up.
        Bytes bytes = valid.at(c.file);
        c.patch(bytes);
        try {
            parseAndWrite(f, c.file, bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(e.file(), c.file) << c.what;
            // The trailing ":" keeps offset 8 from matching a detail that names offset 82.
            EXPECT_EQ(e.detail().rfind("byte offset " + std::to_string(c.offset) + ":", 0), 0u)
                << c.what << ": " << e.what();
        }
    }
}

TEST(ItemFilesTest, ChecksAreOptionalAndTheEveryItemMarkerIsATarget) {
    ItemFixture f;
    Bytes bytes = oneModule(f);
    // The every-item marker is accepted here, in the first target place. It is refused in the
    // item's own groups (28) and in a later target (66).
    putU32(bytes, 62, kAllItems);  // first target place
    EXPECT_NO_THROW(parseAndWrite(f, "Modules.dat", bytes));
    putU32(bytes, 18, 1000);  // icon index
    putU32(bytes, 52, 1000);  // attribute
    putU32(bytes, 32, 1000);  // group
    // A context without attribute names, item groups or icon count skips those range checks, and
    // the values are stored as read.
    ItemLoadContext unchecked{f.skills, nullptr, nullptr, std::nullopt};
    auto db = TModuleDatabase::parse(bytes, "Modules.dat", Bytes(4, 0), "Drones.dat", unchecked);
    EXPECT_EQ(db.modules()[0].iconIndex, 1000u);
    // The out-of-range values are written back unchanged.
    EXPECT_EQ(db.serializeModules(f.skills), bytes);
}

TEST(ItemFilesTest, WritersRefuseWhatTheReadersWouldRefuse) {
    ItemFixture f;
    // This skill is not in f.skills, so the writer has no index for its pointer.
    TSkill stranger;
    TModule m{.name = "M", .requirements = {{{&stranger, 1}, {}, {}}}};
    EXPECT_THROW(TModuleDatabase({m}, {}).serializeModules(f.skills), std::invalid_argument);
    // 61 characters, one over the module name limit the parser enforces.
    TModule longName{.name = std::string(61, 'x')};
    EXPECT_THROW(TModuleDatabase({longName}, {}).serializeModules(f.skills), std::length_error);
    // Class index 5 lies past a table that holds one name.
    TShip s{.name = "S", .className = 5};
    EXPECT_THROW(TShipDatabase({s}, test::makeNameTable({"A"})).serialize(f.skills), std::invalid_argument);
}

}  // namespace
}  // namespace zentyr
