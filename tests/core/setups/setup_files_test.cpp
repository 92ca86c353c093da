#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "support/temp_dir.h"
#include "core/setups/setups_fixture.h"
#include "core/setups/SetupFiles.h"
#include "core/setups/SetupNames.h"
#include "core/util/Files.h"

namespace zentyr {
namespace {

using test::SetupsWorld;
using test::SlotView;
using test::slotsOf;
using test::TempDir;

std::vector<TSetup*> raw(const std::vector<std::unique_ptr<TSetup>>& setups) {
    std::vector<TSetup*> out;
    for (const auto& s : setups) out.push_back(s.get());
    return out;
}

TEST(SetupFiles, ParsesEveryLineKind) {
    SetupsWorld w;
    const std::string text =
        "ignored before any block\r\n"
        "[Fit one]\r\n"
        "Gyrostabilizer\r\n"
        "\r\n"
        "Unknown Module\r\n"
        "Stasis Webifier\r\n"
        "\r\n"
        "Autocannon,EMP S\r\n"
        "Autocannon, EMP S\r\n"
        "Autocannon,No Such Charge\r\n"
        "Drones_Active=Hobgoblin II,3\r\n"
        "Drones_Inactive=Warrior I,2,junk\r\n"
        "Drones_Active=Unknown Drone,x\r\n"
        "Implant_Active=Implant B\r\n"
        "Implant_Inactive=Implant A\r\n"
        "Implant_Active=Implant Bad\r\n"
        "Implant_Active=implant a\r\n"
        "Booster_Active=Booster X\r\n"
        "Booster_Active=Booster Bad\r\n"
        "[Fit one]\r\n"
        "[]\r\n"
        "Gyrostabilizer\r\n"
        "Gyrostabilizer";  // no line end: lost
    auto setups = parseShipSetups(text, w.shipNamed("Rifter"), *w.context, "Rifter.cfg");
    ASSERT_EQ(setups.size(), 3u);
    const TSetup& a = *setups[0];
    EXPECT_EQ(a.name, "Fit one");
    EXPECT_FALSE(a.modified);
    EXPECT_EQ(slotsOf(a), (std::vector<SlotView>{{1, "Gyrostabilizer", "", 0},
                                                 {1, "", "", 1},
                                                 {1, "", "", 1},  // the unknown module: an empty slot
                                                 {2, "Stasis Webifier", "", 0},
                                                 {2, "", "", 1},
                                                 {3, "Autocannon", "EMP S", 0},
                                                 {3, "Autocannon", "", 0},  // " EMP S" is no charge
                                                 {3, "Autocannon", "", 0}}));
    ASSERT_EQ(a.drones.size(), 2u);
    EXPECT_EQ(a.drones.front().drone->name, "Hobgoblin II");
    EXPECT_EQ(a.drones.front().count, 3);
    EXPECT_TRUE(a.drones.front().active);
    EXPECT_EQ(a.drones.back().count, 2);
    EXPECT_FALSE(a.drones.back().active);
    EXPECT_EQ(a.implants[9], &w.skills.implants[1]);
    EXPECT_TRUE(a.implantActive[9]);
    EXPECT_EQ(a.implants[0], &w.skills.implants[0]);
    EXPECT_FALSE(a.implantActive[0]);
    ASSERT_TRUE(a.boosters[1]);
    EXPECT_EQ(a.boosters[1]->source, &w.skills.boosters[0]);
    EXPECT_TRUE(a.boosterActive[1]);
    // The file keeps no side-effect state: a booster comes back as a fresh
    // placement does, its side effect (2.0 in the database) switched off.
    ASSERT_EQ(a.boosters[1]->effects.size(), 1u);
    EXPECT_EQ(a.boosters[1]->effects[0].value, 1.0f);
    EXPECT_EQ(w.skills.boosters[0].effects[0].value, 2.0f);
    EXPECT_FALSE(a.boosters[0] || a.boosters[2]);

    EXPECT_EQ(setups[1]->name, "Fit one");  // two blocks of one name: two setups
    EXPECT_EQ(setups[2]->name, "");
    EXPECT_EQ(slotsOf(*setups[2])[0], (SlotView{1, "Gyrostabilizer", "", 0}));
    EXPECT_EQ(slotsOf(*setups[2])[1], (SlotView{1, "", "", 1}));
}

TEST(SetupFiles, SlotCapacityDropsSurplusAndCountsSubsystemModifiers) {
    SetupsWorld w;
    struct Case {
        const char* ship;
        std::string body;
        std::vector<SlotView> expected;
    };
    const std::vector<Case> cases = {
        // Four low modules on three low slots: the fourth is dropped, empties fill med.
        {"Rifter",
         "Gyrostabilizer\r\nGyrostabilizer\r\nGyrostabilizer\r\nDamage Control I\r\n\r\n",
         {{1, "Gyrostabilizer", "", 0}, {1, "Gyrostabilizer", "", 0}, {1, "Gyrostabilizer", "", 0},
          {2, "", "", 1}, {2, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}}},
        // A subsystem adding one low and two high slots to a ship without them,
        // in the writer's order; the third autocannon has no slot left.
        {"Tengu",
         "Gyrostabilizer\r\nAutocannon\r\nAutocannon\r\nAutocannon\r\n\r\n\r\n\r\nSub Offensive\r\n\r\n\r\n\r\n\r\n",
         {{1, "Gyrostabilizer", "", 0}, {3, "Autocannon", "", 0}, {3, "Autocannon", "", 0}, {4, "", "", 1},
          {4, "", "", 1}, {4, "", "", 1}, {5, "Sub Offensive", "", 0}, {5, "", "", 1}, {5, "", "", 1},
          {5, "", "", 1}, {5, "", "", 1}}},
        // Empty lines beyond every capacity take no place.
        {"Rifter",
         "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
         {{1, "", "", 1}, {1, "", "", 1}, {1, "", "", 1}, {2, "", "", 1}, {2, "", "", 1}, {3, "", "", 1},
          {3, "", "", 1}, {3, "", "", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ship);
        auto setups = parseShipSetups("[x]\r\n" + c.body, w.shipNamed(c.ship), *w.context, "f.cfg");
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(slotsOf(*setups[0]), c.expected);
    }
}

TEST(SetupFiles, MoreThan32SlotLinesAreIgnored) {
    SetupsWorld w;
    std::string text = "[x]\r\n";
    for (int i = 0; i < 40; ++i) text += "Gyrostabilizer\r\n";
    text += "Drones_Active=Warrior I,1\r\n";
    auto setups = parseShipSetups(text, w.shipNamed("Huge"), *w.context, "f.cfg");
    ASSERT_EQ(setups.size(), 1u);
    int fitted = 0;
    for (const auto& slot : setups[0]->slots) fitted += slot.module != nullptr;
    EXPECT_EQ(fitted, 20);  // the ship's low slot count
    EXPECT_EQ(setups[0]->drones.size(), 1u);
}

TEST(SetupFiles, BadDroneCountNamesFileAndLine) {
    SetupsWorld w;
    // A negative count is refused as the clipboard text refuses it.
    for (const char* count : {"abc", "", "99999999999", "1.5", "-3"}) {
        std::string text = "[x]\r\nGyrostabilizer\r\nDrones_Active=Warrior I," + std::string(count) + "\r\n";
        try {
            parseShipSetups(text, w.shipNamed("Rifter"), *w.context, "Rifter.cfg");
            ADD_FAILURE() << "no error for " << count;
        } catch (const FileError& e) {
            EXPECT_EQ(e.file(), "Rifter.cfg");
            EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
        }
    }
}

TEST(SetupFiles, SerializeIsByteExactAndRoundTrips) {
    SetupsWorld w;
    TSetupCache store;
    TSetup* a = store.createSetup("Alpha", w.shipNamed("Rifter"), w.keywords);
    a->slots[0].module = w.mod("Gyrostabilizer");
    a->slots[3].module = w.mod("Stasis Webifier");
    a->slots[5].module = w.mod("Autocannon");
    a->slots[5].charge = w.ch("Phased Plasma S");
    a->drones.push_back({w.dr("Hobgoblin II"), 2, true});
    a->drones.push_back({w.dr("Warrior I"), 3, false});
    a->implants[0] = &w.skills.implants[0];
    a->implants[9] = &w.skills.implants[1];
    a->implantActive[9] = true;
    a->boosters[1] = std::make_unique<TBooster>(CopyBooster(w.skills.boosters[0]));
    TSetup* b = store.createSetup("Beta", w.shipNamed("Rifter"), w.keywords);
    std::vector<TSetup*> both = {a, b};
    const std::string text = serializeShipSetups(both);
    EXPECT_EQ(text,
              "[Alpha]\r\nGyrostabilizer\r\n\r\n\r\nStasis Webifier\r\n\r\nAutocannon,Phased Plasma S\r\n\r\n\r\n"
              "Drones_Active=Hobgoblin II,2\r\nDrones_Inactive=Warrior I,3\r\n"
              "Implant_Inactive=Implant A\r\nImplant_Active=Implant B\r\nBooster_Inactive=Booster X\r\n"
              "[Beta]\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    auto loaded = parseShipSetups(text, w.shipNamed("Rifter"), *w.context, "f.cfg");
    EXPECT_EQ(serializeShipSetups(raw(loaded)), text);
    EXPECT_EQ(slotsOf(*loaded[0])[5], (SlotView{3, "Autocannon", "Phased Plasma S", 0}));
}

TEST(SetupFiles, LoadAndSaveThroughTheFolder) {
    SetupsWorld w;
    TempDir dir;
    const auto folder = dir.path() / "Setups";
    TSetupCache store;
    // A missing folder is created; nothing loads.
    EXPECT_TRUE(LoadSetups(store, *w.context, folder).empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    dir.write("Setups/Rifter.cfg", "[R1]\r\nGyrostabilizer\r\n[R2]\r\n");
    dir.write("Setups/Megathron.cfg", "[M1]\r\n");
    dir.write("Setups/Tengu.cfg", "[T1]\r\n");
    dir.write("Setups/Stabber.cfg", "[S1]\r\nDrones_Active=Warrior I,many\r\n");
    dir.write("Setups/Unrelated.cfg", "[U]\r\n");
    auto errors = LoadSetups(store, *w.context, folder);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(std::string(errors[0].what()).find("Stabber.cfg: line 2"), std::string::npos) << errors[0].what();
    std::vector<std::string> names;
    for (const auto& s : store.setups()) {
        names.push_back(s->name);
        EXPECT_FALSE(s->modified);
    }
    // Ship database order: Rifter, Tengu, Megathron; the broken Stabber file loads nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"R1", "R2", "T1", "M1"}));
    EXPECT_TRUE(store.isProtected(&w.shipNamed("Stabber")));

    // Nothing modified: no file is touched; the broken file survives.
    dir.write("Setups/Rifter.cfg", "[R1]\r\nGyrostabilizer\r\n[R2]\r\nmarker\r\n");
    EXPECT_TRUE(SaveSetups(store, *w.context, folder).empty());
    EXPECT_EQ(dir.read("Setups/Rifter.cfg"), "[R1]\r\nGyrostabilizer\r\n[R2]\r\nmarker\r\n");
    EXPECT_EQ(dir.read("Setups/Stabber.cfg"), "[S1]\r\nDrones_Active=Warrior I,many\r\n");

    // Deleting R1 rewrites Rifter without it; deleting T1 (the last) removes its file;
    // a new Stabber setup does not overwrite the file that failed to load.
    const TShip& rifter = w.shipNamed("Rifter");
    store.deleteSetup(store.findSetup(&rifter, "R1"));
    store.deleteSetup(store.findSetup(&w.shipNamed("Tengu"), "T1"));
    store.createSetup("S2", w.shipNamed("Stabber"), w.keywords);
    EXPECT_TRUE(SaveSetups(store, *w.context, folder).empty());
    EXPECT_EQ(dir.read("Setups/Rifter.cfg"), "[R2]\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_FALSE(dir.exists("Setups/Tengu.cfg"));
    EXPECT_EQ(dir.read("Setups/Megathron.cfg"), "[M1]\r\n");
    EXPECT_EQ(dir.read("Setups/Stabber.cfg"), "[S1]\r\nDrones_Active=Warrior I,many\r\n");
    EXPECT_TRUE(dir.exists("Setups/Unrelated.cfg"));
    // The new Stabber setup went to the recovery file instead.
    EXPECT_EQ(dir.read("Setups/Stabber.cfg.recovered").substr(0, 6), "[S2]\r\n");
    // No temporary files left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 5);
}

// The save in three steps, as the autosave runs it with the writing on
// another thread: what changes between the snapshot and its end is saved by
// the next save, and a file that failed is tried again.
TEST(SetupFiles, SnapshotWrittenLaterKeepsLaterChangesAndFailuresUnsaved) {
    SetupsWorld w;
    TempDir dir;
    const std::filesystem::path folder = dir / "Setups";
    std::filesystem::create_directories(folder);
    TSetupCache store;
    TSetup* rifter = store.createSetup("R1", w.shipNamed("Rifter"), w.keywords);
    TSetup* tengu = store.createSetup("T1", w.shipNamed("Tengu"), w.keywords);
    TSetup* mega = store.createSetup("M1", w.shipNamed("Megathron"), w.keywords);

    const SetupsSnapshot snapshot = TakeSetupsSnapshot(store, *w.context, folder);
    ASSERT_EQ(snapshot.files.size(), 3u);
    EXPECT_FALSE(store.hasUnsavedChanges());
    // Meanwhile: a rename, and a setup deleted whose file is being written.
    rifter->name = "R1b";
    rifter->modified = true;
    store.deleteSetup(mega);

    SetWriteFault(WriteFault{WriteFault::Stage::Write, 0, ENOSPC, "Tengu.cfg"});
    std::vector<bool> written;
    const auto errors = WriteSetupsSnapshot(snapshot, written);
    SetWriteFault(std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(std::string(errors[0].what()).find("Tengu.cfg"), std::string::npos);
    FinishSetupsSave(store, snapshot, written, true);

    EXPECT_EQ(dir.read("Setups/Rifter.cfg").substr(0, 6), "[R1]\r\n");  // as it was when taken
    EXPECT_FALSE(dir.exists("Setups/Tengu.cfg"));
    EXPECT_TRUE(rifter->modified);  // the rename waits for the next save
    EXPECT_TRUE(tengu->modified);   // failed: tried again
    EXPECT_TRUE(store.deletionUnsaved);

    EXPECT_TRUE(SaveSetups(store, *w.context, folder).empty());
    EXPECT_EQ(dir.read("Setups/Rifter.cfg").substr(0, 7), "[R1b]\r\n");
    EXPECT_EQ(dir.read("Setups/Tengu.cfg").substr(0, 6), "[T1]\r\n");
    EXPECT_FALSE(dir.exists("Setups/Megathron.cfg"));
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST(SetupFiles, FileThatYieldsNoSetupIsReportedAndKept) {
    SetupsWorld w;
    const std::vector<std::string> texts = {
        "[Brawler]\nGyrostabilizer\n",            // LF line ends
        "[Brawler]\rGyrostabilizer\r",            // CR line ends
        "[Braw",                                   // cut inside the first line
        std::string("\xff\xfe[\0B\0]\0\r\0\n\0", 12),  // UTF-16
        std::string("\x13\x9a\0\xc4\x7f\x01\r\n\x88", 9),  // random bytes
        "\r\n",                                   // an empty line and nothing else
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        TempDir dir;
        dir.write("Setups/Rifter.cfg", text);
        TSetupCache store;
        auto errors = LoadSetups(store, *w.context, dir / "Setups");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(std::string(errors[0].what()).find("Rifter.cfg"), std::string::npos);
        EXPECT_NE(std::string(errors[0].what()).find("holds no setup"), std::string::npos);
        EXPECT_TRUE(store.isProtected(&w.shipNamed("Rifter")));
        EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups").empty());
        EXPECT_EQ(dir.read("Setups/Rifter.cfg"), text);
    }
    // An empty file says nothing and stays: only deleting the last setup removes a file.
    TempDir dir;
    dir.write("Setups/Rifter.cfg", "");
    dir.write("Setups/Tengu.cfg", "[T]\r\n");
    TSetupCache store;
    EXPECT_TRUE(LoadSetups(store, *w.context, dir / "Setups").empty());
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups").empty());
    EXPECT_TRUE(dir.exists("Setups/Rifter.cfg"));
    store.deleteSetup(store.findSetup(&w.shipNamed("Tengu"), "T"));
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups").empty());
    EXPECT_FALSE(dir.exists("Setups/Tengu.cfg"));
    EXPECT_TRUE(dir.exists("Setups/Rifter.cfg"));
}

TEST(SetupFiles, NewSetupsOfAShipWhoseFileFailedGoToTheRecoveryFile) {
    SetupsWorld w;
    TempDir dir;
    const std::string broken = "[S1]\r\nDrones_Active=Warrior I,many\r\n";
    dir.write("Setups/Stabber.cfg", broken);
    const TShip& stabber = w.shipNamed("Stabber");
    for (const char* name : {"New A", "New B"}) {
        TSetupCache store;
        ASSERT_EQ(LoadSetups(store, *w.context, dir / "Setups").size(), 1u);
        EXPECT_FALSE(ProtectedShipNotice(store, &w.shipNamed("Rifter")));
        store.createSetup(name, stabber, w.keywords);
        auto notice = ProtectedShipNotice(store, &stabber);
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->find("Stabber.cfg.recovered"), std::string::npos) << *notice;
        std::vector<std::string> notices;
        EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups", &notices).empty());
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("Stabber.cfg.recovered"), std::string::npos) << notices[0];
        EXPECT_EQ(dir.read("Setups/Stabber.cfg"), broken);
    }
    // A second run adds to the recovery file; the start never reads it.
    const std::string recovered = dir.read("Setups/Stabber.cfg.recovered");
    EXPECT_EQ(recovered.find("[New A]\r\n"), 0u);
    EXPECT_NE(recovered.find("[New B]\r\n"), std::string::npos);
    TSetupCache store;
    LoadSetups(store, *w.context, dir / "Setups");
    EXPECT_TRUE(store.empty());
}

// Saving often (the autosave): a save writes only what changed since the
// last one, and a protected ship's recovery file holds this run's setups once.
TEST(SetupFiles, RepeatedSavesWriteOnlyWhatChangedSince) {
    SetupsWorld w;
    TempDir dir;
    dir.write("Setups/Stabber.cfg", "[S1]\r\nDrones_Active=Warrior I,many\r\n");
    dir.write("Setups/Stabber.cfg.recovered", "[Earlier]\r\n");
    TSetupCache store;
    ASSERT_EQ(LoadSetups(store, *w.context, dir / "Setups").size(), 1u);
    const TShip& rifter = w.shipNamed("Rifter");
    const TShip& stabber = w.shipNamed("Stabber");
    store.createSetup("R1", rifter, w.keywords);
    store.createSetup("N1", stabber, w.keywords);
    std::vector<std::string> notices;
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups", &notices).empty());
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(store.hasUnsavedChanges());
    for (const auto& s : store.setups()) EXPECT_FALSE(s->modified);

    // Unchanged: nothing is written again (a marker in the file survives).
    dir.write("Setups/Rifter.cfg", "marker");
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups", &notices).empty());
    EXPECT_EQ(dir.read("Setups/Rifter.cfg"), "marker");

    // A second setup of the protected ship: the recovery file is rewritten
    // from what the run found there, not appended to again; no second notice.
    store.createSetup("N2", stabber, w.keywords);
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups", &notices).empty());
    EXPECT_EQ(notices.size(), 1u);
    const std::string recovered = dir.read("Setups/Stabber.cfg.recovered");
    EXPECT_EQ(recovered.find("[Earlier]\r\n[N1]\r\n"), 0u) << recovered;
    EXPECT_NE(recovered.find("[N2]\r\n"), std::string::npos);
    EXPECT_EQ(recovered.find("[N1]", 12), std::string::npos) << recovered;

    // Deleting the last setup is a change of its own: the file goes.
    store.deleteSetup(store.findSetup(&rifter, "R1"));
    EXPECT_TRUE(store.hasUnsavedChanges());
    EXPECT_TRUE(SaveSetups(store, *w.context, dir / "Setups").empty());
    EXPECT_FALSE(dir.exists("Setups/Rifter.cfg"));
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST(SetupFiles, ControlCharactersNeverSplitALine) {
    SetupsWorld w;
    for (const std::string& name : std::vector<std::string>{"Evil\r\n[Brawler]\r\nX", "Tab\there", std::string("Nul\0x", 5), "Del\x7f"}) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_FALSE(SetupNameProblem(name).empty());
        // However a name got in, the writer keeps it on its line.
        TSetup setup(name, &w.shipNamed("Rifter"));
        LayoutShipSlots(setup, w.keywords);
        TSetup* list[] = {&setup};
        auto back = parseShipSetups(serializeShipSetups(list), w.shipNamed("Rifter"), *w.context, "f.cfg");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(slotsOf(*back[0]), slotsOf(setup));
    }
    EXPECT_EQ(SetupNameProblem("Plain name [x], \xe9t\xe9"), "");
    // A header holding a control character is refused with the line.
    try {
        parseShipSetups("[A]\r\n[B\x01]\r\n", w.shipNamed("Rifter"), *w.context, "f.cfg");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("f.cfg: line 2"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("control character"), std::string::npos) << e.what();
    }
}

TEST(SetupFiles, EveryPlaceOfABlockIsLaidOutAndDroppedModulesAddNoSlots) {
    SetupsWorld w;
    struct Case {
        const char* ship;
        std::string body;
        std::vector<SlotView> expected;
    };
    const std::vector<Case> cases = {
        // A medium module before a low one on a 3/2/3 ship: still 3 low and 2 medium places.
        {"Rifter", "Stasis Webifier\r\nGyrostabilizer\r\n",
         {{2, "Stasis Webifier", "", 0}, {1, "Gyrostabilizer", "", 0}, {1, "", "", 1}, {1, "", "", 1},
          {2, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}}},
        // A subsystem on a ship without subsystem places is dropped and adds no low slot.
        {"Rifter", "Sub Defensive\r\n",
         {{1, "", "", 1}, {1, "", "", 1}, {1, "", "", 1}, {2, "", "", 1}, {2, "", "", 1}, {3, "", "", 1},
          {3, "", "", 1}, {3, "", "", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto setups = parseShipSetups("[x]\r\n" + c.body, w.shipNamed(c.ship), *w.context, "f.cfg");
        ASSERT_EQ(setups.size(), 1u);
        EXPECT_EQ(slotsOf(*setups[0]), c.expected);
        auto again = parseShipSetups(serializeShipSetups(raw(setups)), w.shipNamed(c.ship), *w.context, "f.cfg");
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(slotsOf(*again[0]), c.expected);
    }
}

TEST(SetupFiles, UnreadableFileIsReportedAndProtected) {
    SetupsWorld w;
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "Setups" / "Rifter.cfg");  // a folder, not a file
    TSetupCache store;
    auto errors = LoadSetups(store, *w.context, dir.path() / "Setups");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(store.isProtected(&w.shipNamed("Rifter")));
    EXPECT_TRUE(SaveSetups(store, *w.context, dir.path() / "Setups").empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Setups" / "Rifter.cfg"));
}

TEST(SetupFiles, GarbageNeverCrashes) {
    SetupsWorld w;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 50; ++round) {
        std::string text;
        const int length = 1 + round * 97;
        for (int i = 0; i < length; ++i) {
            int b = byte(rng);
            // Bias towards the characters the grammar reacts to.
            static const char kSpecial[] = "[]\r\n,=";
            text += (b < 60) ? kSpecial[b % 6] : static_cast<char>(b);
        }
        try {
            auto setups = parseShipSetups(text, w.shipNamed("Rifter"), *w.context, "g.cfg");
            serializeShipSetups(raw(setups));
        } catch (const FileError&) {
        }
    }
    // Very long lines and names over 255 characters are kept whole.
    const std::string longName(5000, 'N');
    auto setups = parseShipSetups("[" + longName + "]\r\n" + std::string(100000, 'x') + "\r\n", w.shipNamed("Rifter"),
                                  *w.context, "g.cfg");
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0]->name, longName);
}

}  // namespace
}  // namespace zentyr
