/*
 * Checks that the skill, implant and booster byte images from makeSkillFiles parse into a
 * TSkillDatabase, serialize back to the same bytes, and that cut or damaged images either load or
 * fail with FileError. The skills image is always parsed first, because the implant and booster
 * parsers take the resulting skill array and turn each requirement index into a pointer into it.
 * parseAll then gathers everything into one database. Later tests use that database for the name
 * and type lookups, the SkillAffectsItem and SkillAffectsBooster rules, the booster penalty text
 * and CopyBooster.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "characters_fixture.h"
#include "core/characters/SkillDatabase.h"
#include "core/util/Error.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

using test::makeSkillFiles;
using test::SkillFiles;

// Parses all three files the way LoadSkillDatabase combines them.
TSkillDatabase parseAll(const SkillFiles& files, const TSkillLoadContext* context = nullptr) {
    // Skills come first: the implant and booster parsers below receive skills.skills and resolve
    // requirement indexes into pointers into that vector.
    TSkillsFile skills = parseSkillsFile(files.skills, "Skills.dat", context);
    TSkillDatabase db;
    // These pointers aim at skills.skills elements. Moving the vector into db.skills afterwards
    // hands over its buffer, so the addresses stay valid.
    db.implants = parseImplantsFile(files.implants, "Implants.dat", skills.skills, context);
    db.boosters = parseBoostersFile(files.boosters, "Boosters.dat", skills.skills, context);
    db.groups = std::move(skills.groups);
    // This move must come after both parses above, since they still read skills.skills.
    db.skills = std::move(skills.skills);
    db.leadershipGroup = skills.leadershipGroup;
    return db;
}

// Returns the FileError message, or a sentinel when the action finishes without throwing. Callers
// search the result with find, so a missing throw fails their check instead of ending the test.
// Other exception types are not caught and propagate.
std::string fileErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const FileError& e) {
        return e.what();
    }
    return "(no FileError)";
}

// Serializing the parsed data must reproduce the hand-written bytes exactly. That includes the
// stray level 7 on skill 0's second, empty prerequisite.
TEST(SkillFilesTest, RoundTripByteForByte) {
    SkillFiles files = makeSkillFiles();
    TSkillDatabase db = parseAll(files);
    EXPECT_EQ(serializeSkillsFile(db.groups, db.skills), files.skills);
    EXPECT_EQ(serializeImplantsFile(db.implants, db.skills), files.implants);
    EXPECT_EQ(serializeBoostersFile(db.boosters, db.skills), files.boosters);

    // A requirement that points outside the skill array has no index to write.
    TSkill foreign;
    // This TSkill lives outside db.skills, so the writer cannot turn the pointer back into an
    // index and throws invalid_argument.
    db.boosters[0].requirements[1].skill = &foreign;
    EXPECT_THROW(serializeBoostersFile(db.boosters, db.skills), std::invalid_argument);
    // A 41-character name does not fit its field, so the writer refuses it with invalid_argument.
    db.skills[1].name = std::string(41, 'x');
    EXPECT_THROW(serializeSkillsFile(db.groups, db.skills), std::invalid_argument);
}

TEST(SkillFilesTest, ReadsFieldsGroupsAndRequirementPointers) {
    TSkillDatabase db = parseAll(makeSkillFiles());
    ASSERT_EQ(db.skills.size(), 3u);
    const TSkill& gunnery = db.skills[0];
    EXPECT_EQ(gunnery.typeId, 100u);
    EXPECT_EQ(gunnery.description, "Basic turret|operation.");
    EXPECT_EQ(gunnery.primary, 1);
    EXPECT_EQ(gunnery.secondary, 3);
    ASSERT_EQ(gunnery.effects.size(), 1u);
    EXPECT_EQ(gunnery.effects[0].attribute, 5);
    EXPECT_EQ(gunnery.effects[0].value, 1.05f);
    // The effect record holds a single kind byte, 2 here. It reads back as Percent, with condition
    // Online.
    EXPECT_EQ(gunnery.effects[0].kind, ModifierKind::Percent);
    EXPECT_EQ(gunnery.effects[0].condition, ModifierCondition::Online);
    EXPECT_EQ(gunnery.effects[0].targets, (TGroupKey{7, 0, 0, 0, 0}));
    // A prerequisite may name a later skill.
    EXPECT_EQ(gunnery.prerequisites[0].skill, &db.skills[2]);
    EXPECT_EQ(gunnery.prerequisites[0].level, 3);
    // Index -1 means no skill. The level 7 stored beside it is kept as written, not reset to 0.
    EXPECT_EQ(gunnery.prerequisites[1].skill, nullptr);
    EXPECT_EQ(gunnery.prerequisites[1].level, 7);
    // Skill 2 points back to skill 0 while skill 0 points to skill 2. The parser accepts this
    // cycle.
    EXPECT_EQ(db.skills[2].prerequisites[0].skill, &db.skills[0]);

    // Shared group names share an index, in order of first appearance.
    EXPECT_EQ(db.groups.names(), (std::vector<std::string>{"Gunnery", "Leadership"}));
    // Group indexes follow first appearance: "Gunnery" from skill 0 is 0, "Leadership" from skill
    // 1 is 1, and skill 2 reuses 0.
    EXPECT_EQ(db.skills[0].group, 0);
    EXPECT_EQ(db.skills[1].group, 1);
    EXPECT_EQ(db.skills[2].group, 0);
    // leadershipGroup is the index of the group named exactly "Leadership".
    EXPECT_EQ(db.leadershipGroup, 1);
    // The group table is frozen once the skills file has been read.
    EXPECT_TRUE(db.groups.frozen());

    ASSERT_EQ(db.implants.size(), 3u);
    // Implant 0's first requirement was written as skill index 1 at level 2.
    EXPECT_EQ(db.implants[0].requirements[0].skill, &db.skills[1]);
    EXPECT_EQ(db.implants[0].description, "Improves|perception.");
    EXPECT_EQ(db.implants[2].slot, 3);
    // The fixture writes 40 + i for the icon field, so the third implant (i = 2) has 42.
    EXPECT_EQ(db.implants[2].icon, 42);
    ASSERT_EQ(db.boosters.size(), 1u);
    // Records read from the file have no source. Only CopyBooster sets one, as the test below
    // shows.
    EXPECT_EQ(db.boosters[0].source, nullptr);
    EXPECT_EQ(db.boosters[0].requirements[0].skill, &db.skills[2]);
    EXPECT_EQ(db.boosters[0].groupKey, (TGroupKey{310, 0, 0, 0, 0}));
}

// When no group is named "Leadership", leadershipGroup is -1.
TEST(SkillFilesTest, NoLeadershipGroupGivesMinusOne) {
    TSkillsFile file = parseSkillsFile(makeSkillFiles("Command").skills, "Skills.dat");
    EXPECT_EQ(file.leadershipGroup, -1);
    // The name table compares exactly.
    EXPECT_EQ(parseSkillsFile(makeSkillFiles("leadership").skills, "Skills.dat").leadershipGroup, -1);
}

TEST(SkillFilesTest, Lookups) {
    TSkillDatabase db = parseAll(makeSkillFiles());
    // findSkillIndex ignores case but still needs the whole name: "Small Hybrid" below is only a
    // prefix and returns -1.
    EXPECT_EQ(db.findSkillIndex("small hybrid TURRET"), 2);
    EXPECT_EQ(db.findSkillIndex("Small Hybrid"), -1);
    EXPECT_EQ(db.findSkillIndex("Nothing"), -1);
    // findSkill, unlike findSkillIndex, compares case-sensitively, so "leadership" below finds
    // nothing.
    EXPECT_EQ(db.findSkill("Leadership"), &db.skills[1]);
    EXPECT_EQ(db.findSkill("leadership"), nullptr);
    EXPECT_EQ(db.skillIndexOf(&db.skills[2]), 2);
    TSkill other;
    // Only addresses inside db.skills have an index. Any other TSkill, and nullptr, give -1.
    EXPECT_EQ(db.skillIndexOf(&other), -1);
    EXPECT_EQ(db.skillIndexOf(nullptr), -1);
    // Type ids 100, 101 and 102 map to indexes 0, 1 and 2. Unknown ids give -1.
    EXPECT_EQ(db.skillIndexByTypeId(101), 1);
    EXPECT_EQ(db.skillIndexByTypeId(999), -1);
    // Implant and booster names are matched exactly, case included.
    EXPECT_EQ(db.findImplant("Ocular Filter II"), &db.implants[1]);
    EXPECT_EQ(db.findImplant("ocular filter"), nullptr);
    EXPECT_EQ(db.findBooster("Blue Pill"), &db.boosters[0]);
    EXPECT_EQ(db.findBooster("BLUE PILL"), nullptr);
}

TEST(SkillFilesTest, RequirementIndexOutsideTheSkillsIsRefusedWithItsOffset) {
    // Each bad index is out of range for three skills: 3 is one past the end, -2 is below the
    // "none" value -1, then the most negative int32, then 1000.
    for (std::int32_t bad : {3, -2, std::int32_t(0x80000000u), 1000}) {
        SkillFiles files = makeSkillFiles();
        // Overwrites the 4-byte skill index of skill 0's first prerequisite. The copy is in host
        // byte order.
        std::memcpy(files.skills.data() + files.forwardPrerequisiteOffset, &bad, 4);
        // The message must begin with the file name and the offset of the bad field, hence the
        // comparison of find with 0.
        EXPECT_EQ(fileErrorOf([&] { parseSkillsFile(files.skills, "Skills.dat"); }).find(
                      "Skills.dat: byte offset " + std::to_string(files.forwardPrerequisiteOffset) + ":"),
                  0u)
            << bad;

        // files is rebuilt on each pass, so the implant image carries only this one corruption.
        std::memcpy(files.implants.data() + files.implantRequirementOffset, &bad, 4);
        // A fresh skills parse is needed, because files.skills was corrupted above.
        TSkillsFile skills = parseSkillsFile(makeSkillFiles().skills, "Skills.dat");
        EXPECT_EQ(fileErrorOf([&] { parseImplantsFile(files.implants, "Implants.dat", skills.skills); })
                      .find("Implants.dat: byte offset " + std::to_string(files.implantRequirementOffset) + ":"),
                  0u)
            << bad;
    }
}

// Every truncation, one trailing byte, and every single byte set to 0xFF or 0x80
// either loads or raises FileError; nothing else escapes (and the sanitizers see
// no bad access).
TEST(SkillFilesTest, TruncatedAndCorruptedFilesRaiseFileError) {
    // Parsed once, so the implant and booster cases have a skill array to resolve requirements
    // against.
    SkillFiles files = makeSkillFiles();
    TSkillsFile skills = parseSkillsFile(files.skills, "Skills.dat");
    struct Case {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        std::function<void(std::span<const std::uint8_t>)> parse;
    };
    const Case cases[] = {
        {"Skills.dat", &files.skills, [](auto b) { parseSkillsFile(b, "Skills.dat"); }},
        {"Implants.dat", &files.implants, [&](auto b) { parseImplantsFile(b, "Implants.dat", skills.skills); }},
        {"Boosters.dat", &files.boosters, [&](auto b) { parseBoostersFile(b, "Boosters.dat", skills.skills); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t>& bytes = *c.bytes;
        // Every strict prefix must fail, from the empty buffer up to one byte short.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(c.parse(cut), FileError) << c.name << " cut to " << length;
        }
        std::vector<std::uint8_t> longer = bytes;
        // One extra zero byte must also fail with a message containing "unexpected bytes": the
        // parser requires the whole buffer to be used.
        longer.push_back(0);
        EXPECT_NE(fileErrorOf([&] { c.parse(longer); }).find("unexpected bytes"), std::string::npos) << c.name;
        // Each single byte in turn is set to 0xFF and then to 0x80. A successful parse or a
        // FileError are both accepted. Any other exception leaves the try block and fails the
        // test.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (std::uint8_t value : {std::uint8_t(0xFF), std::uint8_t(0x80)}) {
                std::vector<std::uint8_t> bad = bytes;
                bad[i] = value;
                try {
                    c.parse(bad);
                } catch (const FileError&) {
                }
            }
        }
    }
}

// Skill layout: count, type id, then the name at byte offset 8. The 41-character name is too long,
// and the error must point at offset 8.
TEST(SkillFilesTest, NamesLongerThanTheirFieldAreRefused) {
    ByteWriter skill;
    skill.u32(1);
    skill.u32(1);
    skill.shortText(std::string(41, 'a'));
    // Zero padding keeps the buffer long enough, so the failure comes from the name check and not
    // from running out of bytes.
    skill.bytes(std::string(100, '\0').data(), 100);
    EXPECT_NE(fileErrorOf([&] { parseSkillsFile(skill.data(), "Skills.dat"); }).find("byte offset 8"),
              std::string::npos);

    // The implant name starts right after the count, at offset 4. Here 61 characters are refused.
    ByteWriter implant;
    implant.u32(1);
    implant.shortText(std::string(61, 'a'));
    implant.bytes(std::string(100, '\0').data(), 100);
    // An empty skill array is enough, because the name check fails before any requirement is
    // resolved.
    EXPECT_NE(fileErrorOf([&] { parseImplantsFile(implant.data(), "Implants.dat", {}); }).find("byte offset 4"),
              std::string::npos);
}

// The load context supplies the attribute name table, the item group table and an optional icon
// limit. Identifiers the file uses are checked against them.
TEST(SkillFilesTest, ContextRangeChecks) {
    TNameTable attributes;
    // Seven names, so attributes 0 to 6 are known. Attribute 6 is the highest the fixture uses.
    for (int i = 0; i < 7; ++i) attributes.findOrAdd("attr" + std::to_string(i));
    TNameTable itemGroups;
    // 311 names cover group 310, the booster's group and the highest group in the fixture.
    for (int i = 0; i < 311; ++i) itemGroups.findOrAdd("group" + std::to_string(i));
    // An icon limit of 43 admits icon 42. The fewIcons case below shows a limit of 42 rejecting
    // it.
    TSkillLoadContext context{&attributes, &itemGroups, 43};
    // The fixture fits these tables: -1 attributes and kAllItems first targets pass.
    EXPECT_NO_THROW(parseAll(makeSkillFiles(), &context));

    TSkillLoadContext fewAttributes{&attributes, nullptr, std::nullopt};
    TNameTable sixAttributes;
    for (int i = 0; i < 6; ++i) sixAttributes.findOrAdd("attr" + std::to_string(i));
    // Only the attribute table is swapped: a table of six names ends at attribute 5.
    fewAttributes.attributeNames = &sixAttributes;  // attribute 6 of skill 2 no longer exists
    EXPECT_THROW(parseSkillsFile(makeSkillFiles().skills, "Skills.dat", &fewAttributes), FileError);

    TNameTable eightGroups;
    for (int i = 0; i < 8; ++i) eightGroups.findOrAdd("g" + std::to_string(i));
    TSkillLoadContext fewGroups{nullptr, &eightGroups, std::nullopt};  // target group 9 of skill 2 is unknown
    EXPECT_THROW(parseSkillsFile(makeSkillFiles().skills, "Skills.dat", &fewGroups), FileError);

    TSkillLoadContext fewIcons{nullptr, nullptr, 42};  // implant 2 has icon 42
    TSkillsFile skills = parseSkillsFile(makeSkillFiles().skills, "Skills.dat");
    EXPECT_THROW(parseImplantsFile(makeSkillFiles().implants, "Implants.dat", skills.skills, &fewIcons), FileError);

    // kAllItems is allowed only as the first target place.
    ByteWriter w;
    w.u32(1);
    w.u32(1);
    w.shortText("S");
    w.shortText("G");
    w.longText("");
    w.i32(1);
    w.u8(0);
    w.u8(0);
    w.u32(1);
    test::writeEffect(w, 1, 1.0f, 1, {7, kAllItems, 0, 0, 0});
    for (int i = 0; i < 6; ++i) w.skillRef({-1, 0});
    // Without a context no range checks run, so the misplaced kAllItems loads. With the context it
    // is refused as a bad target group.
    EXPECT_NO_THROW(parseSkillsFile(w.data(), "Skills.dat"));
    EXPECT_NE(fileErrorOf([&] { parseSkillsFile(w.data(), "Skills.dat", &context); }).find("target group"),
              std::string::npos);
}

TEST(SkillDatabaseTest, LoadsTheThreeFilesFromTheDataFolder) {
    test::TempDir dir;
    SkillFiles files = makeSkillFiles();
    dir.write("Skills.dat", files.skills);
    dir.write("Implants.dat", files.implants);
    // LoadSkillDatabase needs all three files in the folder. Without Boosters.dat it fails with
    // FileError.
    EXPECT_THROW(LoadSkillDatabase(dir.path()), FileError);  // Boosters.dat missing
    dir.write("Boosters.dat", files.boosters);
    TSkillDatabase db = LoadSkillDatabase(dir.path());
    // After moving the whole database, the requirement pointers must still aim into the moved
    // skill array.
    TSkillDatabase moved = std::move(db);
    EXPECT_EQ(moved.skills[0].prerequisites[0].skill, &moved.skills[2]);
    EXPECT_EQ(moved.implants[0].requirements[0].skill, &moved.skills[1]);
    EXPECT_EQ(moved.boosters[0].requirements[0].skill, &moved.skills[2]);
    EXPECT_EQ(moved.leadershipGroup, 1);
}

// Each case gives a skill with one effect on an attribute and a target group list, and an item
// with groups. The item has attributes 5 and -1. The skill affects the item only when the
// attribute matches and every target before the first 0 appears somewhere in the item's groups.
// kAllItems needs a nonzero first item group, and attribute -1 does not match, even though the
// predicate lists -1.
TEST(SkillRelevanceTest, GroupKeyAndAttributeRules) {
    auto skillWith = [](std::int32_t attribute, TGroupKey targets) {
        TSkill skill;
        skill.effects.push_back({attribute, 1.1f, ModifierKind::Percent, ModifierCondition::Online, targets});
        return skill;
    };
    auto hasAttributes = [](std::set<std::int32_t> ids) {
        return [ids](std::int32_t id) { return ids.count(id) > 0; };
    };
    struct Case {
        const char* what;
        std::int32_t attribute;
        TGroupKey targets;
        TGroupKey itemGroups;
        bool expected;
    };
    const Case cases[] = {
        {"every item, item with groups", 5, {kAllItems, 0, 0, 0, 0}, {12, 0, 0, 0, 0}, true},
        {"every item, item without groups", 5, {kAllItems, 0, 0, 0, 0}, {0, 3, 0, 0, 0}, false},
        {"empty target list", 5, {0, 7, 0, 0, 0}, {7, 0, 0, 0, 0}, false},
        {"all targets in any place", 5, {7, 8, 0, 0, 0}, {8, 1, 7, 0, 0}, true},
        {"one target missing", 5, {7, 8, 0, 0, 0}, {7, 1, 0, 0, 0}, false},
        {"list ends at the first 0", 5, {7, 0, 9, 0, 0}, {7, 0, 0, 0, 0}, true},
        {"attribute the item lacks", 6, {7, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, false},
        {"any attribute on a module", -1, {7, 0, 0, 0, 0}, {7, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SkillAffectsItem(skillWith(c.attribute, c.targets), c.itemGroups, hasAttributes({5, -1})), c.expected)
            << c.what;
    }

    TSkillDatabase db = parseAll(makeSkillFiles());
    const TBooster& pill = db.boosters[0];  // groups {310}, attributes 2, 3, 4 (kind 10) and 6 (kind 0)
    // The pill has group 310 and effects on attributes 2, 3, 4 and 6. With -1 a matching group
    // suffices. Attribute 6 with kAllItems matches, attribute 7 and group 311 do not.
    EXPECT_TRUE(SkillAffectsBooster(skillWith(-1, {310, 0, 0, 0, 0}), pill));
    EXPECT_TRUE(SkillAffectsBooster(skillWith(6, {kAllItems, 0, 0, 0, 0}), pill));
    EXPECT_FALSE(SkillAffectsBooster(skillWith(7, {310, 0, 0, 0, 0}), pill));
    EXPECT_FALSE(SkillAffectsBooster(skillWith(-1, {311, 0, 0, 0, 0}), pill));
    // With only a single Plain effect left, the same any-attribute skill no longer affects the
    // booster.
    TBooster noPenalty = pill;
    noPenalty.effects = {{6, 1.2f, ModifierKind::Plain, ModifierCondition::Online, {}}};
    EXPECT_FALSE(SkillAffectsBooster(skillWith(-1, {310, 0, 0, 0, 0}), noPenalty));
}

// Names come from the table by attribute index. The pill's 1.05 on attribute 2 becomes "+5%" and
// 0.9 on attribute 3 becomes "-10%". Its 1.0 on attribute 4 and the Plain 1.2 on attribute 6 are
// left out.
TEST(BoosterTest, PenaltyText) {
    TNameTable names;
    for (const char* n : {"a0", "a1", "Shield Capacity", "Max Velocity", "a4", "a5", "a6"}) names.findOrAdd(n);
    TSkillDatabase db = parseAll(makeSkillFiles());
    EXPECT_EQ(BoosterPenaltyText(db.boosters[0], names), "Shield Capacity +5%, Max Velocity -10%");

    TBooster neutral;
    neutral.effects = {{2, 1.0f, ModifierKind::Rescale, ModifierCondition::Online, {}},
                       {3, 1.0f, ModifierKind::Rescale, ModifierCondition::Online, {}},
                       {4, 1.5f, ModifierKind::Plain, ModifierCondition::Online, {}}};
    // In these cases Rescale effects of exactly 1.0 and Plain effects give no text, and neither
    // does a booster with no effects.
    EXPECT_EQ(BoosterPenaltyText(neutral, names), "");
    EXPECT_EQ(BoosterPenaltyText(TBooster{}, names), "");

    TBooster fractions;
    fractions.effects = {{4, 1.125f, ModifierKind::Rescale, ModifierCondition::Online, {}},
                         {2, 0.75f, ModifierKind::Rescale, ModifierCondition::Online, {}}};
    // Entries keep effect order and are joined with ", ". 1.125 becomes "+12.5%" and 0.75 becomes
    // "-25%".
    EXPECT_EQ(BoosterPenaltyText(fractions, names), "a4 +12.5%, Shield Capacity -25%");
}

// A copy points at the database record it came from. Copying a copy still points at the original
// record, not at the copy.
TEST(BoosterTest, CopyPointsAtTheDatabaseRecord) {
    TSkillDatabase db = parseAll(makeSkillFiles());
    const TBooster& record = db.boosters[0];
    TBooster copy = CopyBooster(record);
    EXPECT_EQ(copy.source, &record);
    EXPECT_EQ(copy.name, record.name);
    EXPECT_EQ(copy.typeId, record.typeId);
    EXPECT_EQ(copy.groupKey, record.groupKey);
    EXPECT_EQ(copy.requirements[0].skill, record.requirements[0].skill);
    ASSERT_EQ(copy.effects.size(), record.effects.size());
    // The effects are held in separate storage, so editing the copy leaves the record unchanged.
    EXPECT_NE(copy.effects.data(), record.effects.data());
    copy.effects[0].value = 2.0f;
    EXPECT_EQ(record.effects[0].value, 1.05f);
    EXPECT_EQ(CopyBooster(copy).source, &record);
}

}  // namespace
}  // namespace zentyr
