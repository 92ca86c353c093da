/*
 * Runs Session end to end on a temporary program folder. start reads the data files, characters,
 * config and favourites; shutdown, saveChanges and the three-step snapshot save write back only
 * the stores marked as changed. The SessionTest fixture writes a complete Data folder through the
 * item fixture and the skill serializers, and environment() points ZENTYR_HOME at it, so each test
 * only adds or breaks single files. SetWriteFault makes a write, flush or rename fail for a named
 * file, which lets the tests check that the old file survives. OtherCopy forks a child that holds
 * the folder lock, standing in for a second running copy.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/itemdb/itemdb_fixture.h"
#include "core/setups/SetupFiles.h"
#include "core/startup/Session.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

// A complete program folder: every data file written by the writers, one
// character and (optionally) a config.ini.
class SessionTest : public ::testing::Test {
protected:
    // Every test starts from a full, valid Data folder in home; tests that need a broken or
    // missing file change it afterwards.
    void SetUp() override { writeDataFolder(home.path() / "Data"); }

    // Also fills a second folder for the data-override test. Skills are written with one group,
    // Gunnery; implants and boosters are written with empty group tables.
    void writeDataFolder(const fs::path& dataDir) {
        fs::create_directories(dataDir);
        items.writeDataFiles(dataDir);
        TNameTable groups = test::makeNameTable({"Gunnery"});
        writeFileAtomic(dataDir / "Skills.dat", serializeSkillsFile(groups, items.skills));
        writeFileAtomic(dataDir / "Implants.dat", serializeImplantsFile({}, items.skills));
        writeFileAtomic(dataDir / "Boosters.dat", serializeBoostersFile({}, items.skills));
    }

    // The executable path points nowhere. The program folder therefore comes from ZENTYR_HOME,
    // which holds the Data folder written in SetUp.
    StartupEnvironment environment(std::vector<std::string> arguments = {}) const {
        StartupEnvironment env;
        env.executable = "/nowhere/zentyr";
        env.zentyrHome = home.path().string();
        env.arguments = std::move(arguments);
        return env;
    }

    // Modification times let a test prove that an unchanged file was not rewritten, not just that
    // its text is the same.
    static fs::file_time_type stamp(const fs::path& file) { return fs::last_write_time(file); }

    test::ItemFixture items;
    test::TempDir home;
};

// Two character files, one with a dot in its name. characters[0] is Ann.Alt, whose name keeps the
// dot, with Gunnery (skill 0) at level 4.
TEST_F(SessionTest, StartsOnACompleteFolderAndSavesOnlyWhatChanged) {
    home.write("Characters/Ann.Alt.chr", std::string("Gunnery=4\r\nFrigates=2\r\n"));
    home.write("Characters/Bob.chr", std::string("Drones=1\r\n"));
    {
        Session session;
        StartupResult result = session.start(environment());
        ASSERT_EQ(result.outcome, StartupOutcome::Ready) << result.message;
        EXPECT_TRUE(session.ready());
        EXPECT_EQ(session.ships.ships().size(), 3u);
        EXPECT_EQ(session.modules.modules().size(), 4u);
        EXPECT_EQ(session.modules.drones().size(), 1u);
        EXPECT_EQ(session.charges.charges().size(), 3u);
        EXPECT_EQ(session.skills.skills.size(), 3u);
        EXPECT_EQ(session.iconNames.size(), 5u);
        ASSERT_EQ(session.skills.characters.size(), 2u);
        EXPECT_EQ(session.skills.characters[0]->name, "Ann.Alt");
        EXPECT_EQ(session.skills.characters[0]->skillLevels[0], 4);
        EXPECT_EQ(session.keywords.mass, 0);
        EXPECT_EQ(session.keywords.cpu, 1);
        EXPECT_EQ(session.keywords.optimal, -1);
        // Item skill references point into the session's own skill array.
        EXPECT_EQ(session.modules.modules()[0].requirements[0].skill, &session.skills.skills[0]);
        // No config.ini: the defaults are written at shutdown.
        EXPECT_TRUE(session.options.modified);
        EXPECT_TRUE(session.shutdown().empty());
        EXPECT_FALSE(session.ready());
    }
    ASSERT_TRUE(home.exists("config.ini"));
    const std::string config = home.read("config.ini");
    const auto configStamp = stamp(home / "config.ini");
    const auto annStamp = stamp(home / "Characters/Ann.Alt.chr");
    EXPECT_EQ(home.read("Characters/Ann.Alt.chr"), "Gunnery=4\r\nFrigates=2\r\n");  // unmodified: untouched

    // The pause makes a rewrite of config.ini show up as a new modification time even where
    // timestamps are coarse.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        Session session;
        ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
        EXPECT_FALSE(session.options.modified);
        // Only Bob changes: skill 2, Drones, goes from 1 to 5. His file is rewritten with every
        // skill in table order, and the skills he lacked are written as 0. Ann's file and
        // config.ini keep their stamps and text.
        SetCharacterSkillLevel(*session.skills.characters[1], 2, 5);
        EXPECT_TRUE(session.shutdown().empty());
    }
    EXPECT_EQ(stamp(home / "config.ini"), configStamp);
    EXPECT_EQ(home.read("config.ini"), config);
    EXPECT_EQ(stamp(home / "Characters/Ann.Alt.chr"), annStamp);
    EXPECT_EQ(home.read("Characters/Bob.chr"), "Gunnery=0\r\nFrigates=0\r\nDrones=5\r\n");
}

// The override folder is taken relative to the home. Ships.dat is removed from the default Data,
// so the start only succeeds if it reads from MyData. The switch values must also reach the paths
// and options, with the proxy credentials stored encoded.
TEST_F(SessionTest, DataFolderOverrideAndSwitchesReachTheSession) {
    writeDataFolder(home.path() / "MyData");
    fs::remove(home.path() / "Data" / "Ships.dat");  // only the override folder is complete
    Session session;
    StartupResult result =
        session.start(environment({"/datadir", "MyData", "/SETUPDIR", "Mine", "/proxyauth", "a:b", "/OldHints"}));
    ASSERT_EQ(result.outcome, StartupOutcome::Ready) << result.message;
    EXPECT_EQ(session.paths.dataFile("Modules.dat"), home.path() / "MyData" / "Modules.dat");
    EXPECT_EQ(session.paths.setupsDirectory(), home.path() / "Mine");
    EXPECT_EQ(session.options.proxyAuth, "YTpi");
    EXPECT_TRUE(session.options.oldHints);
    session.shutdown();
}

// A data file of the program that fails to parse stops the start with Failed. The message names
// the file and where parsing stopped, and the file is left byte for byte as it was, even after
// shutdown.
TEST_F(SessionTest, ABrokenFileStopsTheStartAndIsNeverOverwritten) {
    struct Case {
        const char* file;
        std::string content;
        const char* expected;  // the start of the message after the folder
    };
    // The valid Ships.dat is read first so that one row can cut its last three bytes off.
    std::string ships = home.read("Data/Ships.dat");
    const std::vector<Case> cases = {
        {"Data/Ships.dat", ships.substr(0, ships.size() - 3), "Ships.dat: byte offset"},
        {"Data/AttributeNames.dat", std::string("\x09\x00\x00\x00\x04MASS", 9), "AttributeNames.dat: byte offset"},
        {"Data/Skills.dat", "", "Skills.dat: byte offset 0"},
        {"Data/Categories.dat", std::string("Weapons\r\nAr\0mor\r\n", 16), "Categories.dat: line 2"},
        {"Data/Icons.dat", "", "Icons.dat: is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir folder;
        // Each row works on its own copy of the good Data folder, so the fixture's folder stays
        // intact for the next row.
        fs::copy(home.path() / "Data", folder.path() / "Data");
        folder.write(c.file, c.content);
        Session session;
        StartupEnvironment env = environment();
        env.zentyrHome = folder.path().string();
        StartupResult result = session.start(env);
        EXPECT_EQ(result.outcome, StartupOutcome::Failed);
        EXPECT_NE(result.message.find(c.expected), std::string::npos) << c.file << ": " << result.message;
        EXPECT_FALSE(session.ready());
        session.shutdown();
        // Shutdown after a failed start must not write the broken file back.
        EXPECT_EQ(folder.read(c.file), c.content);
    }
}

// A damaged file of the player's never stops the start: it is set aside with
// one message saying why, and the start goes on without it. A check (look
// only) tells the same and leaves the file where it is.
TEST_F(SessionTest, ADamagedUserFileIsSetAsideAndTheStartGoesOn) {
    // The fixed seed gives the same 3000 bytes each run, for the row whose character file is not
    // text at all.
    std::string noise(3000, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    struct Case {
        const char* file;
        std::string content;
        const char* told;  // in the message, after the file's name
    };
    // The rows are a bad value, a NUL byte, a malformed character line, a binary character file
    // and a short Favorites.dat. Each gives exactly one warning with the file and the reason.
    const std::vector<Case> cases = {
        {"config.ini", "Main_X=12\r\nMain_Width=wide\r\n", "config.ini is damaged (line 2"},
        {"config.ini", std::string("Main_X=12\r\n\0", 12), "NUL byte"},
        {"Characters/Eve.chr", "Gunnery=4\r\nFrigates=x\r\n", "Eve.chr: line 2"},
        {"Characters/Eve.chr", noise, "no character file"},
        {"Favorites.dat", std::string("\x05\x00\x00\x00", 4), "Favorites.dat: byte offset"},
    };
    // With lookOnly the damaged file stays where it is, unchanged. Otherwise it is renamed by
    // adding .damaged, and nothing remains under the original name.
    for (bool lookOnly : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (lookOnly ? " look only" : ""));
            test::TempDir folder;
            fs::copy(home.path() / "Data", folder.path() / "Data");
            folder.write("Characters/Ann.chr", "Gunnery=3\r\n");
            folder.write(c.file, c.content);
            Session session;
            StartupEnvironment env = environment();
            env.zentyrHome = folder.path().string();
            env.lookOnly = lookOnly;
            StartupResult result = session.start(env);
            ASSERT_EQ(result.outcome, StartupOutcome::Ready) << result.message;
            ASSERT_EQ(result.warnings.size(), 1u);
            EXPECT_NE(result.warnings[0].find(c.told), std::string::npos) << result.warnings[0];
            // In the character rows Eve is the broken file; in the other rows only Ann was
            // written. Either way exactly one character loads.
            EXPECT_EQ(session.skills.characters.size(), 1u);  // Ann, not Eve
            EXPECT_EQ(folder.exists(std::string(c.file) + ".damaged"), !lookOnly);
            EXPECT_EQ(folder.exists(c.file), lookOnly);
            // In look-only mode the file's bytes are compared after shutdown, which shows that
            // shutdown did not rewrite it either.
            EXPECT_TRUE(session.shutdown().empty());
            if (lookOnly) {
                EXPECT_EQ(folder.read(c.file), c.content);
            }
        }
    }
}

// A pilot with only part of its API fields keeps them all through a save.
TEST_F(SessionTest, APilotKeepsItsApiFieldsAndItsKeyToItsOwner) {
    // Changing one skill forces Ann's file to be rewritten. The UserID and APIKey lines must come
    // through the rewrite.
    home.write("Characters/Ann.chr", "Gunnery=1\r\nUserID=42\r\nAPIKey=secret\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
    SetCharacterSkillLevel(*session.skills.characters[0], 0, 2);
    EXPECT_TRUE(session.shutdown().empty());
    const std::string text = home.read("Characters/Ann.chr");
    EXPECT_NE(text.find("UserID=42\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("APIKey=secret\r\n"), std::string::npos) << text;
    // The rewritten file, which holds a key, is readable and writable only by its owner; all group
    // and other bits are clear.
    EXPECT_EQ(fs::status(home / "Characters/Ann.chr").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The autosave's entry: every changed store is written and counts as saved;
// a store that failed stays unsaved and is written by the next call.
TEST_F(SessionTest, SaveChangesWritesEveryChangedStoreAndOnlyThose) {
    // config.ini and a character exist before the start, so the session has nothing unsaved right
    // after it.
    home.write("config.ini", "Main_X=1\r\n");
    home.write("Characters/Ann.chr", "Gunnery=1\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
    EXPECT_FALSE(session.hasUnsavedChanges());
    // One change per kind of store: a setup, a skill level, an option and a user price. Each is
    // saved on its own, which shows that saveChanges clears every kind.
    const std::vector<std::function<void()>> changes = {
        [&] { session.setups.createSetup("New", session.ships.ships()[0], session.keywords); },
        [&] { SetCharacterSkillLevel(*session.skills.characters[0], 0, 5); },
        [&] { session.options.mainX = 2, session.options.modified = true; },
        [&] { session.prices->SetUserPrice(session.ships.ships()[0].typeId, 1234), session.prices->modified = true; },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_TRUE(session.hasUnsavedChanges());
        const auto report = session.saveChanges();
        EXPECT_TRUE(report.failures.empty());
        EXPECT_FALSE(session.hasUnsavedChanges());
    }
    EXPECT_NE(home.read("Setups/Rifter.cfg").find("[New]"), std::string::npos);
    EXPECT_EQ(home.read("Characters/Ann.chr").substr(0, 10), "Gunnery=5\r");
    EXPECT_EQ(home.read("config.ini").substr(0, 10), "Main_X=2\r\n");
    EXPECT_TRUE(home.exists("Favorites.dat"));

    SetCharacterSkillLevel(*session.skills.characters[0], 0, 4);
    // Makes the rename of Ann.chr fail with ENOSPC, so this save fails for that one store only.
    SetWriteFault(WriteFault{WriteFault::Stage::Rename, 0, ENOSPC, "Ann.chr"});
    const auto failed = session.saveChanges();
    SetWriteFault(std::nullopt);
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_NE(failed.failures[0].find("Ann.chr"), std::string::npos);
    // The failed store stays unsaved, so shutdown still writes level 4.
    EXPECT_TRUE(session.hasUnsavedChanges());
    EXPECT_TRUE(session.shutdown().empty());
    EXPECT_EQ(home.read("Characters/Ann.chr").substr(0, 10), "Gunnery=4\r");
}

// The autosave's save in three steps: the files' text taken on the session's
// thread (the stores then count as saved), written on another thread, and
// finished back on the session's thread, where what failed counts as changed
// again for the next save.
TEST_F(SessionTest, ASaveWrittenOnAnotherThreadKeepsWhatFailedForTheNextSave) {
    home.write("config.ini", "Main_X=1\r\n");
    home.write("Characters/Ann.chr", "Gunnery=1\r\n");
    home.write("Characters/Bob.chr", "Gunnery=1\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
    // Runs a save in three steps as the autosave does. takeSnapshot on this thread marks the
    // stores saved. writeSnapshot runs on a separate thread. finishSave, back here, marks failed
    // stores as changed again. failing names the file whose rename is made to fail; the lambda
    // never clears the fault, and the next save writes on a new thread.
    auto save = [&](std::optional<std::string> failing) {
        Session::SaveReport report;
        const Session::SaveSnapshot snapshot = session.takeSnapshot(report);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_FALSE(session.hasUnsavedChanges());
        Session::SaveWritten written;
        std::thread([&] {
            // The fault seam is the writing thread's own.
            if (failing) SetWriteFault(WriteFault{WriteFault::Stage::Rename, 0, ENOSPC, *failing});
            Session::writeSnapshot(snapshot, written);
        }).join();
        session.finishSave(snapshot, written);
        return written.failures;
    };
    struct Kind {
        const char* file;
        std::function<void()> change;
        const char* text;
    };
    const std::vector<Kind> kinds = {
        {"Setups/Rifter.cfg", [&] { session.setups.createSetup("New", session.ships.ships()[0], session.keywords); },
         "[New]"},
        {"Characters/Ann.chr", [&] { SetCharacterSkillLevel(*session.skills.characters[0], 0, 5); }, "Gunnery=5\r"},
        {"config.ini", [&] { session.options.mainX = 2, session.options.modified = true; }, "Main_X=2\r"},
        {"Favorites.dat", [&] { session.prices->SetUserPrice(session.ships.ships()[0].typeId, 1234); }, ""},
    };
    // Each kind is first saved with its own file failing, which must be reported and leave changes
    // pending. It is then saved again without a fault, which shows the retry writes it.
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.file);
        kind.change();
        const std::vector<std::string> failures = save(fs::path(kind.file).filename().string());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(fs::path(kind.file).filename().string()), std::string::npos) << failures[0];
        EXPECT_TRUE(session.hasUnsavedChanges());
        EXPECT_TRUE(save(std::nullopt).empty());
        EXPECT_FALSE(session.hasUnsavedChanges());
        ASSERT_TRUE(home.exists(kind.file));
        EXPECT_NE(home.read(kind.file).find(kind.text), std::string::npos);
    }

    // A pilot deleted while its file is written: the write does not bring
    // the file back.
    TCharacter& bob = *session.skills.characters[1];
    // Only Bob changes, so the snapshot holds exactly one character. Deleting Bob after the
    // snapshot but before the write stands for a delete during an autosave.
    SetCharacterSkillLevel(bob, 0, 3);
    Session::SaveReport report;
    const Session::SaveSnapshot snapshot = session.takeSnapshot(report);
    ASSERT_EQ(snapshot.characters.size(), 1u);
    DeleteCharacter(session.skills, bob);
    Session::SaveWritten written;
    Session::writeSnapshot(snapshot, written);
    EXPECT_TRUE(home.exists("Characters/Bob.chr"));  // written after the delete
    // finishSave removes the file written for a pilot deleted since the snapshot; Ann's file
    // stays.
    session.finishSave(snapshot, written);
    EXPECT_FALSE(home.exists("Characters/Bob.chr"));
    EXPECT_TRUE(home.exists("Characters/Ann.chr"));
}

// Calls each store's save function directly, with a fault at the write, flush or rename stage. It
// checks that the error names the file and the system's text for ENOSPC, that the old file is
// unchanged or still absent, and that no temporary is left behind.
TEST_F(SessionTest, AFailedSaveOfEveryFileKindSaysWhichAndKeepsTheOldFile) {
    home.write("config.ini", "Main_X=1\r\n");
    home.write("Characters/Ann.chr", "Gunnery=1\r\n");
    home.write("Setups/Rifter.cfg", "[Old]\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
    // Saving setups needs the item stores, skills and keywords, which are passed together as one
    // context.
    const SetupsContext context{session.ships, session.modules, session.charges, session.skills, session.keywords};
    const TShip& rifter = session.ships.ships()[0];
    session.setups.createSetup("New", rifter, session.keywords);
    SetCharacterSkillLevel(*session.skills.characters[0], 0, 5);
    session.options.mainX = 2;
    session.options.modified = true;
    session.prices->SetUserPrice(session.ships.ships()[0].typeId, 1234);
    session.prices->modified = true;

    struct Kind {
        const char* file;
        std::function<void()> save;
    };
    const std::vector<Kind> kinds = {
        {"Setups/Rifter.cfg",
         [&] {
             auto errors = SaveSetups(session.setups, context, session.paths.setupsDirectory());
             // SaveSetups returns its errors rather than throwing. The first is thrown so that all
             // four kinds are checked the same way.
             if (!errors.empty()) throw errors[0];
         }},
        {"Characters/Ann.chr", [&] { SaveCharacters(session.skills); }},
        {"config.ini", [&] { SaveOptions(session.options, session.paths.configFile()); }},
        {"Favorites.dat",
         [&] { SaveFavoritesAndPrices(*session.prices, session.modules, session.ships, session.paths.favoritesFile()); }},
    };
    for (const auto& kind : kinds) {
        for (auto stage : {WriteFault::Stage::Write, WriteFault::Stage::Flush, WriteFault::Stage::Rename}) {
            SCOPED_TRACE(std::string(kind.file) + " stage " + std::to_string(static_cast<int>(stage)));
            const bool existed = home.exists(kind.file);
            const std::string before = existed ? home.read(kind.file) : std::string();
            // The fault matches by file name, so only the store under test fails.
            SetWriteFault(WriteFault{stage, 3, ENOSPC, fs::path(kind.file).filename().string()});
            try {
                kind.save();
                ADD_FAILURE() << "no error";
            } catch (const FileError& e) {
                EXPECT_NE(std::string(e.what()).find(kind.file), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
            }
            SetWriteFault(std::nullopt);
            EXPECT_EQ(home.exists(kind.file), existed);
            if (existed) EXPECT_EQ(home.read(kind.file), before);
            const fs::path folder = (home / kind.file).parent_path();
            // removeStaleTemporaryFiles returns how many files it removed. Zero shows that the
            // failed save cleaned up its own temporary at every stage.
            EXPECT_EQ(removeStaleTemporaryFiles(folder), 0u);  // nothing left behind
        }
    }
    // The data stayed in memory: the shutdown writes all of it.
    EXPECT_TRUE(session.shutdown().empty());
    EXPECT_NE(home.read("Setups/Rifter.cfg").find("[New]"), std::string::npos);
    EXPECT_EQ(home.read("Characters/Ann.chr").substr(0, 10), "Gunnery=5\r");
    EXPECT_NE(home.read("config.ini").find("Main_X=2\r\n"), std::string::npos);
}

// A look-only start must neither remove a stale temporary nor create the Characters folder.
// Clearing options.modified leaves shutdown no defaults to write.
TEST_F(SessionTest, TheStartClearsStaleTemporariesAndACheckOnlyLooks) {
    {
        StartupEnvironment env = environment();
        env.lookOnly = true;
        home.write("Setups/.Rifter.cfg.tmp123456", "half");
        Session session;
        ASSERT_EQ(session.start(env).outcome, StartupOutcome::Ready);
        session.options.modified = false;
        EXPECT_TRUE(session.shutdown().empty());
        EXPECT_FALSE(home.exists("Characters"));
        EXPECT_TRUE(home.exists("Setups/.Rifter.cfg.tmp123456"));
    }
    // A normal start removes temporaries in the home, Characters and Setups folders. A setup file
    // with LF-only line endings gives one warning but is neither set aside nor rewritten.
    home.write(".config.ini.tmp000001", "half");
    home.write("Characters/.Ann.chr.tmp424242", "half");
    home.write("Setups/Rifter.cfg", "[Kept]\nLF only\n");
    Session session;
    StartupResult result = session.start(environment());
    ASSERT_EQ(result.outcome, StartupOutcome::Ready);
    EXPECT_FALSE(home.exists(".config.ini.tmp000001"));
    EXPECT_FALSE(home.exists("Characters/.Ann.chr.tmp424242"));
    EXPECT_FALSE(home.exists("Setups/.Rifter.cfg.tmp123456"));
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("Rifter.cfg"), std::string::npos) << result.warnings[0];
    EXPECT_TRUE(session.shutdown().empty());
    EXPECT_EQ(home.read("Setups/Rifter.cfg"), "[Kept]\nLF only\n");
}

// Another running copy of the program on a folder: a child process that takes
// the folder's lock, says what it got, and holds it until it is killed.
class OtherCopy {
public:
    // The pipe makes the constructor wait until the child has tried the lock. So state() holds the
    // child's result, and the lock is already taken when the test goes on.
    explicit OtherCopy(const fs::path& folder) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            FolderLock lock(folder, kUserFolderLockName);
            // The state travels through the pipe as one digit character: its enum value plus '0'.
            const char state = static_cast<char>('0' + static_cast<int>(lock.state()));
            // After writing, the child never returns into the test. It waits in pause until
            // killed, holding the lock as long as it lives.
            [[maybe_unused]] const auto written = ::write(ready[1], &state, 1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char state = '?';
        [[maybe_unused]] const auto got = ::read(ready[0], &state, 1);
        ::close(ready[0]);
        state_ = static_cast<FolderLock::State>(state - '0');
    }
    ~OtherCopy() { kill(); }
    FolderLock::State state() const { return state_; }
    // SIGKILL: the copy gets no chance to release anything itself.
    void kill() {
        // pid_ is set to -1 after the wait, so the destructor's call after an explicit kill does
        // nothing.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FolderLock::State state_ = FolderLock::State::Unavailable;
};

// The first copy holds the lock. The temporary file stands for one of its saves in progress, which
// a second copy must leave alone.
TEST_F(SessionTest, ASecondCopyOnTheFolderIsToldAndWritesNothing) {
    home.write("Characters/Ann.chr", std::string("Gunnery=1\r\n"));
    OtherCopy first(home.path());
    ASSERT_EQ(first.state(), FolderLock::State::Locked);
    // A save of the first copy under way.
    home.write("Characters/.Ann.chr.tmp123456", "being written");
    StartupEnvironment env = environment();
    env.lockUserFolder = true;

    std::string told;
    StartupHooks quit;
    // Returning false from userFolderInUse ends the start with FolderInUse. The message it
    // receives must be a single line.
    quit.userFolderInUse = [&](Session&, const std::string& message) {
        told = message;
        return false;
    };
    Session quitting(quit);
    EXPECT_EQ(quitting.start(env).outcome, StartupOutcome::FolderInUse);
    EXPECT_NE(told.find("is in use by another running copy"), std::string::npos) << told;
    EXPECT_EQ(told.find('\n'), std::string::npos);
    EXPECT_TRUE(quitting.shutdown().empty());

    StartupHooks readOnly;
    // Returning true goes on in read-only mode. Changes made there leave hasUnsavedChanges false,
    // saves report no failures and write nothing, and shutdown does not create config.ini.
    readOnly.userFolderInUse = [](Session&, const std::string&) { return true; };
    Session second(readOnly);
    ASSERT_EQ(second.start(env).outcome, StartupOutcome::Ready);
    EXPECT_TRUE(second.readOnly());
    EXPECT_TRUE(home.exists("Characters/.Ann.chr.tmp123456"));
    SetCharacterSkillLevel(*second.skills.characters[0], 0, 5);
    second.options.modified = true;
    EXPECT_FALSE(second.hasUnsavedChanges());
    EXPECT_TRUE(second.saveChanges().failures.empty());
    EXPECT_TRUE(second.shutdown().empty());
    EXPECT_FALSE(home.exists("config.ini"));
    EXPECT_EQ(home.read("Characters/Ann.chr"), "Gunnery=1\r\n");

    // The first copy dies without a word: its lock goes with it, and its
    // left-over temporary file is removed by the next owner.
    first.kill();
    // The kill frees the lock, so the next session owns the folder and clears the stale temporary.
    Session next;
    ASSERT_EQ(next.start(env).outcome, StartupOutcome::Ready);
    EXPECT_FALSE(next.readOnly());
    EXPECT_FALSE(home.exists("Characters/.Ann.chr.tmp123456"));
    // While next holds the lock, a new child sees InUse, and its temporary object kills it at
    // once. After next's shutdown a child gets Locked, which shows that shutdown releases the
    // lock.
    EXPECT_EQ(OtherCopy(home.path()).state(), FolderLock::State::InUse);
    EXPECT_TRUE(next.shutdown().empty());
    EXPECT_TRUE(home.exists("config.ini"));
    EXPECT_EQ(OtherCopy(home.path()).state(), FolderLock::State::Locked);
}

// A home folder whose name ends in .ZIP ends the start with ZipArchive before anything is written.
// The help and version switches end it with their own outcomes.
TEST_F(SessionTest, ZipFolderHelpAndVersionEndTheStartEarly) {
    test::TempDir outer;
    fs::create_directories(outer.path() / "Zentyr.ZIP");
    Session zipped;
    StartupEnvironment env = environment();
    env.zentyrHome = (outer.path() / "Zentyr.ZIP").string();
    StartupResult result = zipped.start(env);
    EXPECT_EQ(result.outcome, StartupOutcome::ZipArchive);
    EXPECT_NE(result.message.find("launched directly from the ZIP archive"), std::string::npos);
    EXPECT_TRUE(zipped.shutdown().empty());
    EXPECT_FALSE(fs::exists(outer.path() / "Zentyr.ZIP" / "config.ini"));

    Session help;
    EXPECT_EQ(help.start(environment({"--help"})).outcome, StartupOutcome::Help);
    Session version;
    EXPECT_EQ(version.start(environment({"--VERSION"})).outcome, StartupOutcome::Version);
}

// Each hook records its call, so the order of the start and shutdown steps can be checked.
// loadIcons returning false counts as a failed icon load and produces the one warning.
TEST_F(SessionTest, HooksRunInTheirPlaces) {
    std::vector<std::string> calls;
    StartupHooks hooks;
    hooks.loadIcons = [&](Session& s, const fs::path& dir) {
        calls.push_back("icons:" + dir.filename().string());
        EXPECT_FALSE(s.iconNames.empty());  // Icons.dat is read before the icons load
        return false;
    };
    hooks.clearIcons = [&](Session&) { calls.push_back("clear"); };
    hooks.loadFavoritesAndPrices = [&](Session& s) {
        EXPECT_EQ(s.keywords.cpu, 1);  // keywords resolve before the prices
        calls.push_back("prices");
    };
    hooks.createFittingPanel = [&](Session&) { calls.push_back("panel"); };
    hooks.loadSetups = [&](Session&) { calls.push_back("setups"); };
    hooks.restoreWindows = [&](Session&) { calls.push_back("windows"); };
    hooks.stopPriceWorker = [&](Session&) { calls.push_back("stop"); };
    hooks.closeSetupWindows = [&](Session&) { calls.push_back("close"); };
    hooks.storeWindowPlacement = [&](Session&) { calls.push_back("placement"); };
    hooks.saveFavoritesAndPrices = [&](Session&) { calls.push_back("save prices"); };
    // A throwing setups save is reported as "file: reason". The remaining shutdown steps still
    // run, and config.ini is still written.
    hooks.saveSetups = [&](Session&) { throw FileError("Setups/Rifter.cfg", "disk full"); };
    hooks.releasePrices = [&](Session&) { calls.push_back("release"); };
    Session session(hooks);
    StartupResult result = session.start(environment());
    ASSERT_EQ(result.outcome, StartupOutcome::Ready) << result.message;
    // True-colour icons that fail are reported, not retried.
    ASSERT_EQ(result.warnings.size(), 1u);
    auto failures = session.shutdown();
    ASSERT_EQ(failures.size(), 1u);  // a failed save does not stop the others
    EXPECT_EQ(failures[0], "Setups/Rifter.cfg: disk full");
    EXPECT_TRUE(home.exists("config.ini"));
    // clearIcons never appears in the list: the failed true-colour load is followed neither by a
    // clear nor by a second load.
    EXPECT_EQ(calls, (std::vector<std::string>{"icons:TrueColor", "prices", "panel", "setups", "windows", "stop",
                                               "close", "placement", "save prices", "release"}));
}

// High-colour icons are used at depth 16, and at depth 32 only when the second argument is true.
TEST(StartupRulesTest, IconSetAndFrameColour) {
    EXPECT_TRUE(UseHighColorIcons(16, false));
    EXPECT_TRUE(UseHighColorIcons(32, true));
    EXPECT_FALSE(UseHighColorIcons(32, false));
    // ChooseFrameColour returns the highlight colour unless it equals the window colour, then the
    // button face on the same rule, then the window frame. With window 1, highlight 2 gives 2;
    // highlight 1 gives button face 3; button face 1 as well gives window frame 4.
    SystemColours c;
    c.window = 1;
    c.highlight = 2;
    c.buttonFace = 3;
    c.windowFrame = 4;
    EXPECT_EQ(ChooseFrameColour(c), 2);
    c.highlight = 1;
    EXPECT_EQ(ChooseFrameColour(c), 3);
    c.buttonFace = 1;
    EXPECT_EQ(ChooseFrameColour(c), 4);
}

}  // namespace
}  // namespace zentyr
