#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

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
    void SetUp() override { writeDataFolder(home.path() / "Data"); }

    void writeDataFolder(const fs::path& dataDir) {
        fs::create_directories(dataDir);
        items.writeDataFiles(dataDir);
        TNameTable groups = test::makeNameTable({"Gunnery"});
        writeFileAtomic(dataDir / "Skills.dat", serializeSkillsFile(groups, items.skills));
        writeFileAtomic(dataDir / "Implants.dat", serializeImplantsFile({}, items.skills));
        writeFileAtomic(dataDir / "Boosters.dat", serializeBoostersFile({}, items.skills));
    }

    StartupEnvironment environment(std::vector<std::string> arguments = {}) const {
        StartupEnvironment env;
        env.executable = "/nowhere/zentyr";
        env.zentyrHome = home.path().string();
        env.arguments = std::move(arguments);
        return env;
    }

    static fs::file_time_type stamp(const fs::path& file) { return fs::last_write_time(file); }

    test::ItemFixture items;
    test::TempDir home;
};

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

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        Session session;
        ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
        EXPECT_FALSE(session.options.modified);
        SetCharacterSkillLevel(*session.skills.characters[1], 2, 5);
        EXPECT_TRUE(session.shutdown().empty());
    }
    EXPECT_EQ(stamp(home / "config.ini"), configStamp);
    EXPECT_EQ(home.read("config.ini"), config);
    EXPECT_EQ(stamp(home / "Characters/Ann.Alt.chr"), annStamp);
    EXPECT_EQ(home.read("Characters/Bob.chr"), "Gunnery=0\r\nFrigates=0\r\nDrones=5\r\n");
}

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

TEST_F(SessionTest, ABrokenFileStopsTheStartAndIsNeverOverwritten) {
    struct Case {
        const char* file;
        std::string content;
        const char* expected;  // the start of the message after the folder
    };
    std::string ships = home.read("Data/Ships.dat");
    const std::vector<Case> cases = {
        {"Data/Ships.dat", ships.substr(0, ships.size() - 3), "Ships.dat: byte offset"},
        {"Data/AttributeNames.dat", std::string("\x09\x00\x00\x00\x04MASS", 9), "AttributeNames.dat: byte offset"},
        {"Data/Skills.dat", "", "Skills.dat: byte offset 0"},
        {"config.ini", "Main_X=12\r\nMain_Width=wide\r\n", "config.ini: line 2"},
        {"Characters/Eve.chr", "Gunnery=4\r\nFrigates=x\r\n", "Eve.chr: line 2"},
        {"Favorites.dat", std::string("\x05\x00\x00\x00", 4), "Favorites.dat: byte offset"},
        {"Data/Categories.dat", std::string("Weapons\r\nAr\0mor\r\n", 16), "Categories.dat: line 2"},
        {"Data/Icons.dat", "", "Icons.dat: is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir folder;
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
        EXPECT_EQ(folder.read(c.file), c.content);
    }
}

// The autosave's entry: every changed store is written and counts as saved;
// a store that failed stays unsaved and is written by the next call.
TEST_F(SessionTest, SaveChangesWritesEveryChangedStoreAndOnlyThose) {
    home.write("config.ini", "Main_X=1\r\n");
    home.write("Characters/Ann.chr", "Gunnery=1\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
    EXPECT_FALSE(session.hasUnsavedChanges());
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
    SetWriteFault(WriteFault{WriteFault::Stage::Rename, 0, ENOSPC, "Ann.chr"});
    const auto failed = session.saveChanges();
    SetWriteFault(std::nullopt);
    ASSERT_EQ(failed.failures.size(), 1u);
    EXPECT_NE(failed.failures[0].find("Ann.chr"), std::string::npos);
    EXPECT_TRUE(session.hasUnsavedChanges());
    EXPECT_TRUE(session.shutdown().empty());
    EXPECT_EQ(home.read("Characters/Ann.chr").substr(0, 10), "Gunnery=4\r");
}

TEST_F(SessionTest, AFailedSaveOfEveryFileKindSaysWhichAndKeepsTheOldFile) {
    home.write("config.ini", "Main_X=1\r\n");
    home.write("Characters/Ann.chr", "Gunnery=1\r\n");
    home.write("Setups/Rifter.cfg", "[Old]\r\n");
    Session session;
    ASSERT_EQ(session.start(environment()).outcome, StartupOutcome::Ready);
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
            EXPECT_EQ(removeStaleTemporaryFiles(folder), 0u);  // nothing left behind
        }
    }
    // The data stayed in memory: the shutdown writes all of it.
    EXPECT_TRUE(session.shutdown().empty());
    EXPECT_NE(home.read("Setups/Rifter.cfg").find("[New]"), std::string::npos);
    EXPECT_EQ(home.read("Characters/Ann.chr").substr(0, 10), "Gunnery=5\r");
    EXPECT_NE(home.read("config.ini").find("Main_X=2\r\n"), std::string::npos);
}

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
    EXPECT_EQ(calls, (std::vector<std::string>{"icons:TrueColor", "prices", "panel", "setups", "windows", "stop",
                                               "close", "placement", "save prices", "release"}));
}

TEST(StartupRulesTest, IconSetAndFrameColour) {
    EXPECT_TRUE(UseHighColorIcons(16, false));
    EXPECT_TRUE(UseHighColorIcons(32, true));
    EXPECT_FALSE(UseHighColorIcons(32, false));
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
