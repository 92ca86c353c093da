// The hand-made data pack: it compiles, loads back with the program's own
// loaders, and keeps the invariants the rest of the program relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "datapack/Compiler.h"
#include "datapack/Dump.h"
#include "datapack/JsonSource.h"
#include "core/characters/SkillDatabase.h"
#include "core/itemdb/Categories.h"
#include "core/itemdb/Icons.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/startup/Keywords.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr::datapack {
namespace {

namespace fs = std::filesystem;

// The pack is compiled and written once for every test of this file.
struct BuiltPack {
    // Members are built in declaration order: pack is compiled first, then dir is created, and the
    // constructor body writes the pack once both exist.
    CompiledPack pack;
    test::TempDir dir;
    BuiltPack() : pack(compilePack(ZENTYR_DATA_SOURCE_DIR)) { writePack(pack, dir.path()); }
    fs::path data() const { return dir.path() / "Data"; }
};

const BuiltPack& built() {
    // The pack is built on first use and shared, so it is compiled and written only once per
    // process.
    static BuiltPack* instance = new BuiltPack();
    return *instance;
}

// The pack as the program reads it back.
struct Loaded {
    TNameTable attributes, groups;
    std::vector<std::string> icons;
    TCategoryList categories;
    TSkillDatabase skills;
    TChargeDatabase charges;
    TModuleDatabase modules;
    TShipDatabase ships;
};

// Loading follows the dependencies. The name tables and icons come first, because the skill
// context needs attributes, groups and the icon count. Skills come before items, because
// ItemLoadContext takes the skill list. Charges, modules with drones, and ships then share one
// context.
const Loaded& loaded() {
    static Loaded* instance = [] {
        auto* l = new Loaded();
        fs::path data = built().data();
        l->attributes = TNameTable::load(data / "AttributeNames.dat");
        l->groups = TNameTable::load(data / "ItemGroups.dat");
        l->icons = loadIconNames(data / "Icons.dat");
        l->categories = TCategoryList::load(data / "Categories.dat");
        // The contexts hold pointers into the Loaded object. That object is never deleted, so the
        // pointers stay valid for the whole process.
        TSkillLoadContext skillContext{&l->attributes, &l->groups, static_cast<std::int32_t>(l->icons.size())};
        l->skills = LoadSkillDatabase(data, &skillContext);
        ItemLoadContext context{l->skills.skills, &l->attributes, &l->groups, l->icons.size()};
        l->charges = TChargeDatabase::load(data / "Charges.dat", context);
        l->modules = TModuleDatabase::load(data / "Modules.dat", data / "Drones.dat", context);
        l->ships = TShipDatabase::load(data / "Ships.dat", context);
        return l;
    }();
    return *instance;
}

// The tests below treat a negative id as a missing attribute.
std::int32_t attr(const char* name) { return loaded().attributes.find(name); }

TEST(HandMadePack, LoadsWithTheProgramsLoadersAndResolvesEveryKeyword) {
    const Loaded& l = loaded();
    // Every member reached through the member pointers of AttributeKeywords::table() must resolve
    // to a non-negative id; energyGroup must be at least 1.
    AttributeKeywords keywords = ResolveAttributeKeywords(l.attributes, l.groups);
    EXPECT_GE(keywords.mass, 0);
    EXPECT_GE(keywords.energyGroup, 1);
    for (const auto& entry : AttributeKeywords::table())
        EXPECT_GE(keywords.*(entry.member), 0) << entry.keyword;
    for (const char* name : {"THRUST", "MODULELIMIT", "MODULELIMITBONUS", "TURRETS", "LAUNCHERS", "CALIBRATION",
                             "SHIELDBOOST", "ARMORREPAIR", "HULLREPAIR", "SHIELDBONUS", "ARMORBONUS", "HULLBONUS",
                             "TARGETCAPBONUS", "RADARJAMSTRENGTH", "HEATEMISSION", "HEATDAMAGE", "MAXTARGETS",
                             "MAXDRONES", "AGILITY", "ADVANCEDAGILITY", "ADVANCEDCAPITALAGILITY", "WARPSPEED",
                             "WARPCAPACITORNEED", "CARGO", "VOLUME", "BANDWIDTH", "OREYIELD", "SCANRESOLUTION"})
        EXPECT_GE(attr(name), 0) << name;
    EXPECT_GE(l.skills.leadershipGroup, 0);
}

TEST(HandMadePack, ReachesTheCountsOfTheUniverse) {
    const Loaded& l = loaded();
    std::set<std::uint16_t> factions;
    std::set<std::int32_t> classes;
    for (const auto& s : l.ships.ships()) {
        factions.insert(s.factionBit);
        classes.insert(s.className);
    }
    // Only the faction count is exact, at ten distinct factionBit values; the other counts are
    // lower bounds.
    EXPECT_EQ(factions.size(), 10u);
    EXPECT_GE(l.ships.ships().size(), 70u);
    EXPECT_GE(classes.size(), 12u);
    EXPECT_GE(l.modules.modules().size(), 300u);
    EXPECT_GE(l.charges.charges().size(), 80u);
    EXPECT_GE(l.modules.drones().size(), 20u);
    EXPECT_GE(l.skills.skills.size(), 120u);
    EXPECT_GE(l.skills.groups.count(), 12);
    EXPECT_GE(l.skills.implants.size(), 40u);
    EXPECT_GE(l.skills.boosters.size(), 8u);
    std::size_t deepest = 0;
    // At least one market path must be three or more levels deep.
    for (std::int32_t i = 0; i < l.categories.count(); ++i) deepest = std::max(deepest, l.categories.levels(i).size());
    EXPECT_GE(deepest, 3u);
    // First class names are plural: the setup window drops their last letter.
    for (std::int32_t c : classes) EXPECT_EQ(l.ships.classNames().name(c).back(), 's');
}

TEST(HandMadePack, HoldsEveryItemTheProgramNames) {
    const Loaded& l = loaded();
    for (const char* name : {"Co-Processor I", "Reactor Control Unit I", "Dual 150mm Railgun I",
                             "Standard Missile Launcher I", "Capacitor Power Relay I", "Shield Power Relay I",
                             "Small Shield Booster I", "Armor EM Hardener I", "Nanofiber Internal Structure I",
                             "1MN Afterburner I", "Prototype Cloaking Device I", "Inertia Stabilizers I",
                             "Warp Disruptor I", "ECM Burst I"})
        EXPECT_NE(l.modules.moduleByName(name), nullptr) << name;
    for (const char* name : {"Hardwiring - Quorath 'Wenlow' KMB-25", "Hardwiring - Quorath 'Wenlow' KMB-50",
                             "Hardwiring - Quorath 'Wenlow' KMB-75", "Hardwiring - Brisolt Implants 'Talvek' PG2",
                             "Hardwiring - Brisolt Implants 'Talvek' PG4", "Hardwiring - Brisolt Implants 'Talvek' PG8"}) {
        const TImplant* implant = l.skills.findImplant(name);
        ASSERT_NE(implant, nullptr) << name;
        // All six hardwirings must sit in implant slot 6.
        EXPECT_EQ(implant->slot, 6) << name;
    }
    EXPECT_NE(l.skills.findSkill("Targeting"), nullptr);
    EXPECT_NE(l.skills.findSkill("Multitasking"), nullptr);
    EXPECT_GE(l.groups.find("ENERGY"), 1);
    // The hardwirings give the percentages the implant suggestion promises.
    const TImplant* kmb50 = l.skills.findImplant("Hardwiring - Quorath 'Wenlow' KMB-50");
    // KMB-50 must carry exactly one effect: a Percent change of 3 to CPU, whose first target is 0.
    ASSERT_EQ(kmb50->effects.size(), 1u);
    EXPECT_EQ(kmb50->effects[0].attribute, attr("CPU"));
    EXPECT_EQ(kmb50->effects[0].kind, ModifierKind::Percent);
    EXPECT_FLOAT_EQ(kmb50->effects[0].value, 3.0f);
    EXPECT_EQ(kmb50->effects[0].targets[0], 0u);
}

TEST(HandMadePack, EveryReferenceResolves) {
    const Loaded& l = loaded();
    // A valid market group is an index from 0 to count - 1 in the category list; a negative index
    // fails.
    auto inMarket = [&](std::int64_t m) { return m >= 0 && m < l.categories.count(); };
    for (const auto& m : l.modules.modules()) {
        EXPECT_TRUE(inMarket(m.marketGroup)) << m.name;
        EXPECT_NE(m.groups[0], 0u) << m.name;
        EXPECT_TRUE(IsModuleSlotKind(m.slotKind)) << m.name;
        // categoryBits must be exactly one of the four single bits, never zero and never a
        // combination; the end of this test then requires each of the four to be used.
        EXPECT_TRUE(m.categoryBits == 1 || m.categoryBits == 2 || m.categoryBits == 4 || m.categoryBits == 8) << m.name;
        for (const auto& e : m.entries) EXPECT_LT(e.attribute, l.attributes.count()) << m.name;
    }
    for (const auto& d : l.modules.drones()) EXPECT_TRUE(inMarket(d.marketGroup)) << d.name;
    for (const auto& i : l.skills.implants) EXPECT_TRUE(inMarket(i.marketGroup)) << i.name;
    for (const auto& b : l.skills.boosters) EXPECT_TRUE(inMarket(b.marketGroup)) << b.name;
    // A CANBEFITTEDON value names a ship class, and the item-group table shows
    // the same name for it.
    for (const auto& m : l.modules.modules())
        for (const auto& e : m.entries)
            if (e.attribute == attr("CANBEFITTEDON")) {
                // The float value is cast to a class id, which must exist among the ship class
                // names and carry the same name in the item-group table.
                auto c = static_cast<std::int32_t>(e.value);
                ASSERT_TRUE(l.ships.classNames().contains(c)) << m.name;
                EXPECT_EQ(l.ships.classNames().name(c), l.groups.name(c)) << m.name;
            }
    // Every category bit is used.
    std::set<int> bits;
    for (const auto& m : l.modules.modules()) bits.insert(m.categoryBits);
    EXPECT_EQ(bits, (std::set<int>{1, 2, 4, 8}));
}

TEST(HandMadePack, EveryModuleThatTakesChargesHasChargesThatFit) {
    const Loaded& l = loaded();
    int modulesWithCharges = 0;
    for (const auto& m : l.modules.modules())
        for (const auto& e : m.entries) {
            if (e.attribute != attr("CHARGEGROUP")) continue;
            ++modulesWithCharges;
            // nearbyint rounds before the cast, so a stored 82.9999 gives group 83 instead of
            // truncating to 82.
            auto group = static_cast<std::uint32_t>(std::nearbyint(e.value));
            float capacity = m.attribute(attr("CAPACITY"));
            int fitting = 0;
            for (const auto& c : l.charges.charges())
                if (c.chargeGroup == group && c.volume <= capacity) ++fitting;
            EXPECT_GT(fitting, 0) << m.name;
        }
    // This counts CHARGEGROUP entries, so a module with two such entries counts twice.
    EXPECT_GT(modulesWithCharges, 100);
}

TEST(HandMadePack, EveryMechanicShowsUpInTheData) {
    const Loaded& l = loaded();
    // Kinds and conditions are collected as byte codes through ToByte, so the expected sets below
    // compare raw codes.
    std::set<int> moduleKinds, conditions, skillKinds, chargeKinds, shipBonusKinds;
    std::uint32_t flags = 0;
    for (const auto& m : l.modules.modules()) {
        flags |= m.capabilities;
        for (const auto& e : m.entries) {
            moduleKinds.insert(ToByte(e.kind));
            conditions.insert(ToByte(e.condition));
        }
    }
    for (const auto& s : l.skills.skills)
        for (const auto& e : s.effects) skillKinds.insert(ToByte(e.kind));
    for (const auto& c : l.charges.charges())
        for (const auto& e : c.entries) chargeKinds.insert(ToByte(e.kind));
    for (const auto& s : l.ships.ships())
        for (const auto& b : s.bonuses) shipBonusKinds.insert(ToByte(b.kind));
    for (int k : {0, 1, 2, 3, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17}) EXPECT_TRUE(moduleKinds.count(k)) << "module kind " << k;
    // Conditions must match this set exactly, while module kinds need only include the listed
    // codes.
    EXPECT_EQ(conditions, (std::set<int>{0, 1, 2, 3, 4}));
    // The OR of every module's capabilities must equal 31.
    EXPECT_EQ(flags, 31u);
    for (int k : {0, 2, 4, 5, 6, 8, 11}) EXPECT_TRUE(skillKinds.count(k)) << "skill kind " << k;
    EXPECT_EQ(chargeKinds, (std::set<int>{0, 1, 2, 3}));
    for (int k : {0, 2, 4, 8}) EXPECT_TRUE(shipBonusKinds.count(k)) << "ship bonus kind " << k;
    bool fixedBonus = false, linkedBonus = false;
    for (const auto& s : l.ships.ships())
        for (const auto& b : s.bonuses) (b.selector < 0 ? fixedBonus : linkedBonus) = true;
    EXPECT_TRUE(fixedBonus && linkedBonus);
}

TEST(HandMadePack, HardpointsAreTakenByTheWeaponsThatUseThem) {
    // Convention: a weapon carries a plain TURRETS (LAUNCHERS) of -1 for the
    // slot list's hardpoint check and an AddOrMultiply entry of -1 that lowers the
    // ship's computed value while it is fitted and not offline.
    const Loaded& l = loaded();
    for (const char* keyword : {"TURRETS", "LAUNCHERS"}) {
        int weapons = 0;
        for (const auto& m : l.modules.modules()) {
            // Modules whose value is 0 are skipped. Every other module must carry exactly -1 both
            // as a plain value and as an AddOrMultiply modifier, and must sit in a high slot.
            if (m.attribute(attr(keyword)) == 0.0f) continue;
            ++weapons;
            EXPECT_EQ(m.attribute(attr(keyword)), -1.0f) << m.name;
            EXPECT_EQ(m.modifier(attr(keyword), ModifierKind::AddOrMultiply), -1.0f) << m.name;
            EXPECT_EQ(m.slotKind, SlotKind::High) << m.name;
        }
        EXPECT_GT(weapons, 20) << keyword;
    }
    for (const auto& s : l.ships.ships())
        EXPECT_LE(s.attribute(attr("TURRETS")) + s.attribute(attr("LAUNCHERS")), s.attribute(attr("HISLOTS"))) << s.name;
}

TEST(HandMadePack, BoosterSideEffectsAreEachFollowedByTheirChance) {
    const Loaded& l = loaded();
    for (const auto& b : l.skills.boosters) {
        int sides = 0;
        for (std::size_t i = 0; i < b.effects.size(); ++i) {
            // Each penalty effect must be followed directly by a StackedModifier on EFFECTCHANCE.
            // The index is asserted first, so a penalty as the last effect fails instead of
            // reading past the end.
            if (b.effects[i].kind != kBoosterPenaltyKind) continue;
            ++sides;
            ASSERT_LT(i + 1, b.effects.size()) << b.name;
            EXPECT_EQ(b.effects[i + 1].kind, ModifierKind::StackedModifier) << b.name;
            EXPECT_EQ(b.effects[i + 1].attribute, attr("EFFECTCHANCE")) << b.name;
        }
        EXPECT_GT(sides, 0) << b.name;
        // A booster's slot must be 1 to 3.
        EXPECT_GE(b.slot, 1);
        EXPECT_LE(b.slot, 3);
    }
}

TEST(HandMadePack, ModuleIconListKeepsItsFixedPositions) {
    const Loaded& l = loaded();
    // This guards the fixed indexes read below: 2, and 7 to 16.
    ASSERT_GT(l.icons.size(), 31u);
    EXPECT_EQ(l.icons[2], "HighSlot");
    const auto& factions = built().pack.factions;
    ASSERT_EQ(factions.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        // Faction k has bit 1 << k and its icon at position 7 + k. For example, faction 0 has bit
        // 1 and icon 7, and faction 9 has bit 512 and icon 16.
        EXPECT_EQ(factions[k].bit, 1u << k);
        EXPECT_EQ(l.icons[7 + k], factions[k].icon);
    }
    EXPECT_NE(std::find(l.icons.begin(), l.icons.end(), "DoomsdayDevice"), l.icons.end());
    EXPECT_TRUE(std::any_of(l.icons.begin(), l.icons.end(), [](const std::string& n) { return n.rfind("AMMO_", 0) == 0; }));
}

TEST(HandMadePack, EveryIconFileExistsAndPassesTheColourConversion) {
    const Loaded& l = loaded();
    fs::path icons = trueColorIconsDir(built().dir.path());
    for (const auto& file : iconLoadOrder(l.icons)) {
        fs::path path = icons / relativeIconPath(file.name);
        ASSERT_TRUE(fs::exists(path)) << file.name;
        auto bytes = readFileBytes(path);
        int expected = file.list == IconList::BigIcons ? 32 : 16;
        // The expected size is 62 + n·n·4 + n·4 bytes: 62 + 1024 + 64 = 1150 for a 16-pixel icon,
        // and 62 + 4096 + 128 = 4286 for a 32-pixel one.
        ASSERT_EQ(bytes.size(), 62u + expected * expected * 4 + expected * 4) << file.name;
        EXPECT_EQ(bytes[6], expected) << file.name;
        EXPECT_EQ(bytes[36] | (bytes[37] << 8), 32) << file.name;
        // The conversion must keep the byte length unchanged.
        auto converted = ConvertIconToHighColor(bytes, 240, 240, 240, file.name);
        EXPECT_EQ(converted.size(), bytes.size());
    }
    // Button-face and caption icons are looked up by name, apart from the icon list, and their
    // files must exist too.
    for (auto group : {std::span<const std::string_view>(kButtonFaceIcons), std::span<const std::string_view>(kCaptionIcons)})
        for (auto name : group) EXPECT_TRUE(fs::exists(icons / relativeIconPath(name))) << name;
}

TEST(HandMadePack, SameSourceGivesTheSameBytes) {
    // Two separate compiles must produce the same file names in the same order with identical
    // bytes, so the output depends only on the source.
    auto first = serializePack(built().pack);
    auto second = serializePack(compilePack(ZENTYR_DATA_SOURCE_DIR));
    // Only the size check stops the test; after it, each mismatch reports the name of the file
    // that differs.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].first, second[i].first);
        EXPECT_TRUE(first[i].second == second[i].second) << first[i].first;
    }
}

TEST(HandMadePack, DumpsEveryDataFileAsJsonWithNames) {
    // Every file the pack lists must dump to a non-empty JSON array.
    for (const auto& file : packDataFiles()) {
        std::string text = dumpFile(built().data() / file);
        Json doc = Json::parse(text);
        EXPECT_TRUE(doc.is_array()) << file;
        EXPECT_FALSE(doc.empty()) << file;
    }
    Json modules = Json::parse(dumpFile(built().data() / "Modules.dat"));
    const Json* railgun = nullptr;
    // If the name occurred more than once, the last match would be the one kept.
    for (const auto& m : modules)
        if (m["name"] == "Dual 150mm Railgun I") railgun = &m;
    ASSERT_NE(railgun, nullptr);
    EXPECT_EQ((*railgun)["slot"], "high");
    // The dump shows names rather than ids: the slot, the market path, the required skill and the
    // attribute keyword.
    EXPECT_EQ((*railgun)["market"], "Ship Equipment\\Turrets & Bays\\Hybrid Turrets\\Small");
    EXPECT_EQ((*railgun)["requires"][0][0], "Small Hybrid Turret");
    EXPECT_EQ((*railgun)["entries"][0]["attr"], "CPU");
    // dumpFile must throw for Favorites.dat instead of returning text.
    EXPECT_THROW(dumpFile(built().dir.path() / "Data" / "Favorites.dat"), std::exception);
}

}  // namespace
}  // namespace zentyr::datapack
