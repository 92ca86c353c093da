/*
 * Tests loading, saving, editing, renaming and deleting pilot character files against a small
 * skill database. The fixture writes skill, implant and booster data into one temporary folder and
 * loads the database from it; character files live under a Characters folder in a second one.
 * LoadCharacters fills db.characters from that folder, and the Set*, Add, Rename and Delete calls
 * change characters and mark them modified. SaveCharacters writes only modified characters. Per
 * the saved texts, the database holds three skills in the order Gunnery, Leadership, Small Hybrid
 * Turret.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "characters_fixture.h"
#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

// Data files and character files sit in separate temporary folders, so character tests never touch
// the data the database loads from.
class CharacterTest : public ::testing::Test {
protected:
    // The three data files must exist before LoadSkillDatabase reads the folder.
    void SetUp() override {
        test::SkillFiles files = test::makeSkillFiles();
        data.write("Skills.dat", files.skills);
        data.write("Implants.dat", files.implants);
        data.write("Boosters.dat", files.boosters);
        db = LoadSkillDatabase(data.path());
    }

    fs::path charactersDir() const { return folder.path() / "Characters"; }
    void writeChr(const std::string& file, const std::string& text) const { folder.write("Characters/" + file, text); }
    std::string readChr(const std::string& file) const { return folder.read("Characters/" + file); }

    test::TempDir data;
    test::TempDir folder;
    TSkillDatabase db;
};

TEST_F(CharacterTest, ReadsKeysValuesAndNames) {
    // In a value, only the text up to the next '=' counts: "3=more" gives 3, and "secret=x" gives
    // "secret".
    writeChr("Ann.Alt.chr",
             "Gunnery=3=more\r\n"
             "small hybrid TURRET=4\n"           // skill names ignore case; LF alone ends a line
             "implant=Ocular Filter\r"           // lower-case key; lone CR ends a line
             "Implant=Ocular Filter II\r\n"      // same slot: the last one stays
             "Implant=No Such Implant\r\n"
             "Implant=neural boost\r\n"          // implant names are exact
             "\r\n"
             "Unknown Skill=abc\r\n"             // unknown names are skipped, value unread
             "Intelligence=20\r\nMEMORY=21\r\ncharisma=22\r\nPerception=23\r\nWillpower=-24\r\n"
             "UserID=42\r\nAPIKey=secret=x\r\nCharID=7");
    LoadCharacters(db, charactersDir());
    ASSERT_EQ(db.characters.size(), 1u);
    const TCharacter& ann = *db.characters[0];
    EXPECT_EQ(ann.name, "Ann.Alt");
    EXPECT_FALSE(ann.modified);
    // One level per database skill, in database order; Leadership is absent from the file, so its
    // level is 0.
    EXPECT_EQ(ann.skillLevels, (std::vector<std::int32_t>{3, 0, 4}));
    // Ocular Filter II was read after Ocular Filter for the same slot and replaced it. "neural
    // boost" in lower case matched nothing, so that slot stays empty.
    EXPECT_EQ(ann.implants[0], &db.implants[1]);
    EXPECT_EQ(ann.implants[2], nullptr);
    EXPECT_EQ(ann.intelligence, 20);
    EXPECT_EQ(ann.memory, 21);
    EXPECT_EQ(ann.charisma, 22);
    EXPECT_EQ(ann.perception, 23);
    EXPECT_EQ(ann.willpower, -24);
    EXPECT_EQ(ann.userId, "42");
    EXPECT_EQ(ann.apiKey, "secret");
    EXPECT_EQ(ann.charId, "7");
    // All three API fields are present here. Bob's file lacks CharID, and there this flag is
    // false.
    EXPECT_TRUE(ann.apiComplete);
    EXPECT_EQ(FindCharacter(db, "Ann.Alt"), &ann);
    // Character lookup is exact, letter case included.
    EXPECT_EQ(FindCharacter(db, "ann.alt"), nullptr);
}

// The API fields are written as they were read, also while one is missing.
TEST_F(CharacterTest, SaveWritesEverySkillAndEveryApiFieldItHas) {
    writeChr("Bob.chr", "Leadership=5\r\nUserID=42\r\nAPIKey=secret\r\nImplant=Neural Boost\r\n");
    LoadCharacters(db, charactersDir());
    TCharacter& bob = *FindCharacter(db, "Bob");
    EXPECT_FALSE(bob.apiComplete);
    // Setting an implant marks Bob modified, so the save below rewrites his file.
    SetCharacterImplant(bob, 1, &db.implants[0]);
    SaveCharacters(db);
    // A save writes every database skill in order, zeros included, then the implants by slot, then
    // only the API fields the character has, all with CR LF line ends.
    EXPECT_EQ(readChr("Bob.chr"),
              "Gunnery=0\r\nLeadership=5\r\nSmall Hybrid Turret=0\r\n"
              "Implant=Ocular Filter\r\nImplant=Neural Boost\r\nUserID=42\r\nAPIKey=secret\r\n");

    EXPECT_FALSE(bob.modified);  // written: the next save leaves the file alone
    bob.charId = "9";
    bob.apiComplete = true;
    bob.modified = true;
    SaveCharacters(db);
    // CharID is written once it is set; the fields before it stay in place.
    EXPECT_EQ(readChr("Bob.chr"),
              "Gunnery=0\r\nLeadership=5\r\nSmall Hybrid Turret=0\r\n"
              "Implant=Ocular Filter\r\nImplant=Neural Boost\r\nUserID=42\r\nAPIKey=secret\r\nCharID=9\r\n");
}

// A damaged file costs its own pilot only: it is set aside with a message
// naming the file and line, and the other pilots load.
TEST_F(CharacterTest, ADamagedFileLeavesOutItsPilotOnly) {
    writeChr("A.chr", "Gunnery=1\r\n");
    // Deterministic noise: a linear congruential step from seed 25 fills 3000 bytes, each taken
    // from bits 16 and up of the new state, so each run gets the same bytes.
    std::string noise(3000, '\0');
    unsigned seed = 25;
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Gunnery=x", "line 3:"},   {"Gunnery=", "line 3:"},        {"Gunnery", "line 3:"},
        {"Memory=1.5", "line 3:"},  {"Leadership=99999999999", "line 3:"},
        {noise, "no character file"}};
    for (const auto& [bad, told] : cases) {
        SCOPED_TRACE(bad.substr(0, 20));
        writeChr("B.chr", std::string("Leadership=2\r\n\r\n") + bad + "\r\n");
        // The previous case's set-aside file is removed, so the existence check below sees only
        // this case's result.
        fs::remove(charactersDir() / "B.chr.damaged");
        // A fresh database for each case, so earlier loads leave no characters behind.
        TSkillDatabase fresh = LoadSkillDatabase(data.path());
        const auto notices = LoadCharacters(fresh, charactersDir());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("B.chr: "), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(told), std::string::npos) << notices[0];
        ASSERT_EQ(fresh.characters.size(), 1u);
        EXPECT_EQ(fresh.characters[0]->name, "A");
        EXPECT_TRUE(fs::exists(charactersDir() / "B.chr.damaged"));
        EXPECT_FALSE(fs::exists(charactersDir() / "B.chr"));
    }
}

TEST_F(CharacterTest, FolderIsCreatedAndFilesAreTakenSortedByName) {
    LoadCharacters(db, charactersDir());
    EXPECT_TRUE(fs::is_directory(charactersDir()));
    EXPECT_TRUE(db.characters.empty());

    // Only regular files ending in .chr with a non-empty name before the extension are loaded:
    // c.txt, ".chr" and the folder d.chr are skipped.
    writeChr("b.chr", "");
    writeChr("a.chr", "");
    writeChr("c.txt", "");
    writeChr(".chr", "");
    fs::create_directories(charactersDir() / "d.chr");
    TSkillDatabase again = LoadSkillDatabase(data.path());
    LoadCharacters(again, charactersDir());
    ASSERT_EQ(again.characters.size(), 2u);
    // Files are taken sorted by name, so "a" comes before "b" whatever order they were written in.
    EXPECT_EQ(again.characters[0]->name, "a");
    EXPECT_EQ(again.characters[1]->name, "b");
}

TEST_F(CharacterTest, OnlyModifiedCharactersAreWritten) {
    // A lower-case key and a stray line: since Keep is never modified, its file must stay byte for
    // byte as written.
    const std::string untouched = "gunnery=2\nstray line\n";
    writeChr("Keep.chr", untouched);
    writeChr("Edit.chr", "Gunnery=1\r\n");
    LoadCharacters(db, charactersDir());
    // Skill indexes start at 0, so index 2 is Small Hybrid Turret.
    SetCharacterSkillLevel(*FindCharacter(db, "Edit"), 2, 5);
    EXPECT_TRUE(FindCharacter(db, "Edit")->modified);
    SaveCharacters(db);
    EXPECT_EQ(readChr("Keep.chr"), untouched);
    EXPECT_EQ(readChr("Edit.chr"), "Gunnery=1\r\nLeadership=0\r\nSmall Hybrid Turret=5\r\n");
}

TEST_F(CharacterTest, AddDeleteAndRename) {
    writeChr("Old.chr", "Gunnery=1\r\n");
    LoadCharacters(db, charactersDir());
    // A new character gets level 0 for every skill, goes to the end of the list, and is marked
    // modified; its file appears only with the next save.
    TCharacter& added = AddCharacter(db, "New One");
    EXPECT_TRUE(added.modified);
    EXPECT_EQ(added.skillLevels, (std::vector<std::int32_t>(3, 0)));
    EXPECT_FALSE(added.apiComplete);
    ASSERT_EQ(db.characters.size(), 2u);
    EXPECT_EQ(db.characters[1].get(), &added);

    // Rename writes the whole character under the new name at once (an
    // unsaved edit included), then removes the old file: nothing waits for a
    // save that a kill could prevent.
    TCharacter& old = *FindCharacter(db, "Old");
    SetCharacterSkillLevel(old, 2, 4);
    RenameCharacter(db, old, "Renamed");
    EXPECT_FALSE(fs::exists(charactersDir() / "Old.chr"));
    EXPECT_EQ(readChr("Renamed.chr"), "Gunnery=1\r\nLeadership=0\r\nSmall Hybrid Turret=4\r\n");
    // After the rename has written the file, the character counts as saved.
    EXPECT_FALSE(old.modified);
    EXPECT_EQ(old.name, "Renamed");
    SaveCharacters(db);
    EXPECT_TRUE(fs::exists(charactersDir() / "New One.chr"));

    // A new file that cannot be written keeps the old name and file.
    SetWriteFault(WriteFault{WriteFault::Stage::Rename, 0, ENOSPC, "Again.chr"});
    EXPECT_THROW(RenameCharacter(db, old, "Again"), FileError);
    SetWriteFault(std::nullopt);
    EXPECT_EQ(old.name, "Renamed");
    EXPECT_TRUE(fs::exists(charactersDir() / "Renamed.chr"));
    EXPECT_FALSE(fs::exists(charactersDir() / "Again.chr"));

    // Deleting removes both the file and the list entry.
    DeleteCharacter(db, old);
    EXPECT_FALSE(fs::exists(charactersDir() / "Renamed.chr"));
    ASSERT_EQ(db.characters.size(), 1u);
    fs::remove(charactersDir() / "New One.chr");
    DeleteCharacter(db, added);  // a missing file is no error
    EXPECT_TRUE(db.characters.empty());
}

TEST_F(CharacterTest, NamesThatAreNoFileNamesAreRefused) {
    LoadCharacters(db, charactersDir());
    TCharacter& ann = AddCharacter(db, "Ann");
    // The refused names are: empty, containing path separators, a reserved device name, and
    // containing a wildcard character. Neither adding nor renaming may change anything for them.
    for (const char* bad : {"", "../escape", "a/b", "a\\b", "CON", "x?"}) {
        EXPECT_THROW(AddCharacter(db, bad), std::invalid_argument) << bad;
        EXPECT_THROW(RenameCharacter(db, ann, bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(db.characters.size(), 1u);
    EXPECT_EQ(ann.name, "Ann");
}

TEST_F(CharacterTest, EditorChangesCheckTheirTargets) {
    TCharacter& ann = AddCharacter(db, "Ann");
    // Cleared first, so the check below shows that the implant setter itself marks the character
    // modified.
    ann.modified = false;
    SetCharacterImplant(ann, 3, &db.implants[2]);
    EXPECT_EQ(ann.implants[2], &db.implants[2]);
    EXPECT_TRUE(ann.modified);
    SetCharacterImplant(ann, 3, nullptr);
    EXPECT_EQ(ann.implants[2], nullptr);
    // The implant at index 0 belongs to slot 1, so putting it in slot 2 is refused. Slot 11 and
    // skill index 3 lie outside their ranges.
    EXPECT_THROW(SetCharacterImplant(ann, 2, &db.implants[0]), std::invalid_argument);
    EXPECT_THROW(SetCharacterImplant(ann, 11, nullptr), std::out_of_range);
    EXPECT_THROW(SetCharacterSkillLevel(ann, 3, 1), std::out_of_range);
}

}  // namespace
}  // namespace zentyr
