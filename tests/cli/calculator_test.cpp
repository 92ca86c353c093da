/*
 * Tests the command-line calculator end to end. Each fixture test calls runCalculator with the
 * fixture's data folder put in front of its arguments and a setup text as standard input, then
 * checks the exit status and what went to standard output and standard error. Success gives status
 * 0; errors give status 2 with a message on standard error, and for bad arguments and files
 * nothing on standard output. JSON output is parsed with nlohmann::json and checked field by field
 * against figures worked out from the test data, while text output is searched for fixed lines. A
 * few tests call readStandardInput, runCheck and splitSetupTexts directly.
 */
#include "cli/Calculator.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Run.h"
#include "cli_fixture.h"

namespace zentyr::cli {
namespace {

using nlohmann::json;

// The default input: one plate, two turrets with ammo and two drones, in sections split by blank
// lines; the JSON expectations below are worked out from this fitting.
const char* const kSetup =
    "[Testship, Alpha]\r\n"
    "Test Plate\r\n"
    "\r\n"
    "Test Turret, Test Ammo\r\n"
    "Test Turret, Test Ammo\r\n"
    "\r\n"
    "Test Drone x2\r\n";

// Exit status and the whole text written to standard output and standard error by one run.
struct CalcRun {
    int status;
    std::string out, err;
};

class Calculator : public ::testing::Test {
protected:
    // Puts --datadir first so each run reads the fixture's test data; the input defaults to
    // kSetup, and the last argument of runCalculator is a path that does not exist.
    CalcRun run(std::vector<std::string> arguments, const std::string& input = kSetup) {
        arguments.insert(arguments.begin(), {"--datadir", fixture.dataDir().string()});
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = runCalculator(arguments, in, out, err, "/nonexistent");
        return {status, out.str(), err.str()};
    }

    test::CalcFixture fixture;
};

// Standard input has the bound every file has: endless input ends with the
// files' message instead of taking all memory.
TEST(CalculatorInput, StandardInputIsBoundedLikeAFile) {
    // A stream buffer with no end: each underflow refills the same 4096 bytes and returns 'x', so
    // reading stops only at the bound readStandardInput is given.
    class Endless : public std::streambuf {
    public:
        Endless() { setg(chunk_, chunk_, chunk_ + sizeof chunk_); }

    protected:
        int_type underflow() override {
            setg(chunk_, chunk_, chunk_ + sizeof chunk_);
            return 'x';
        }

    private:
        char chunk_[4096] = {};
    } endless;
    std::istream in(&endless);
    try {
        // The bound is 1u << 20 = 1048576 bytes, the number the expected message names.
        readStandardInput(in, 1u << 20);
        ADD_FAILURE() << "no error";
    } catch (const CalcError& e) {
        EXPECT_EQ(e.message, "Cannot read standard input: the file is larger than 1048576 bytes.");
    }
    // Input under the bound comes back unchanged, line ends included.
    std::istringstream small("[Testship, Alpha]\r\n");
    EXPECT_EQ(readStandardInput(small, 1u << 20), "[Testship, Alpha]\r\n");
}

TEST_F(Calculator, NegativeDroneCountsAndNulBytesNameTheLine) {
    struct Case {
        std::string input;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"[Testship, Alpha]\r\nTest Plate\r\n\r\nTest Drone x-50\r\n",
         "Line 4: the drone count -50 of Test Drone is negative."},
        {std::string("[Testship, Al") + '\0' + "pha]\r\nTest Plate\r\n", "Line 1: the text holds a NUL byte."},
        {std::string("[Testship, Alpha]\r\nTest Plate\r\n") + '\0', "Line 3: the text holds a NUL byte."},
    };
    for (const Case& c : cases) {
        const CalcRun r = run({}, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        // A rejected input writes no report, checked through the absence of the drone bay text.
        EXPECT_EQ(r.out.find("Dronebay"), std::string::npos);
    }
}

TEST_F(Calculator, JsonShape) {
    // --drones-active makes both drones count, so the drone figures below are not zero.
    const CalcRun r = run({"--json", "--drones-active"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    const json j = json::parse(r.out);
    EXPECT_EQ(j["ship"], "Testship");
    EXPECT_EQ(j["setup"], "Alpha");
    EXPECT_TRUE(j["character"].is_null());
    EXPECT_TRUE(j["messages"].is_array());
    ASSERT_TRUE(j["ship_attributes"].is_array());
    // Each ship attribute is a name-value pair; the first is the low slot count of 2, and the test
    // ship has 19 attributes.
    EXPECT_EQ(j["ship_attributes"][0], json::array({"LOWSLOTS", 2.0}));
    EXPECT_EQ(j["ship_attributes"].size(), 19u);

    // Two low, one medium, two high places, in place order.
    const json& slots = j["slots"];
    ASSERT_EQ(slots.size(), 5u);
    // index is the slot place, kind its slot kind: 1 for the low place of the plate, 3 for the
    // high place of the turret.
    EXPECT_EQ(slots[0]["index"], 0);
    EXPECT_EQ(slots[0]["kind"], 1);
    EXPECT_EQ(slots[0]["module"], "Test Plate");
    EXPECT_TRUE(slots[0]["charge"].is_null());
    EXPECT_EQ(slots[0]["cells"]["cpu"], "0");
    EXPECT_EQ(slots[0]["cells"]["power"], "20");
    EXPECT_TRUE(slots[1]["module"].is_null());
    EXPECT_EQ(slots[1]["cells"]["caption"], "Low Slot");
    const json& turret = slots[3];
    EXPECT_EQ(turret["kind"], 3);
    EXPECT_EQ(turret["state"], 0);
    EXPECT_EQ(turret["module"], "Test Turret");
    EXPECT_EQ(turret["charge"], "Test Ammo");
    EXPECT_EQ(turret["heat"], 0.0);
    EXPECT_EQ(turret["entries"][0], json::array({"CPU", 0, 0, 10.0}));
    EXPECT_EQ(turret["charge_entries"][0], json::array({"EMDAMAGE", 0, 100.0}));
    EXPECT_EQ(turret["cells"]["cap"], "-0.4");
    EXPECT_EQ(turret["cells"]["charge"], "Test Ammo");
    for (const char* cell : {"cpu", "power", "cap", "range", "charge", "heat"}) {
        EXPECT_TRUE(turret["cells"][cell].is_string()) << cell;
    }

    ASSERT_EQ(j["drones"].size(), 1u);
    EXPECT_EQ(j["drones"][0]["drone"], "Test Drone");
    EXPECT_EQ(j["drones"][0]["count"], 2);
    EXPECT_EQ(j["drones"][0]["active"], true);
    EXPECT_TRUE(j["drones"][0]["entries"].is_array());

    const json& figures = j["figures"];
    for (const char* key : {"dps_total", "dps_turret", "dps_missile", "dps_drone", "volley_turret",
                            "volley_missile", "volley_plain", "mining_total", "mining_modules", "mining_drones",
                            "cap_use", "cap_gain", "shield_sustained", "shield_peak", "armor_sustained",
                            "armor_peak", "hull_sustained", "hull_peak", "sensor_strength", "sensor_type",
                            "jam_chance"}) {
        EXPECT_TRUE(figures[key].is_number()) << key;
    }
    // Two turrets of 100 damage x 3 every 5 s, two drones of 10 every 2 s.
    EXPECT_FLOAT_EQ(figures["dps_turret"].get<float>(), 120.0f);
    EXPECT_FLOAT_EQ(figures["dps_drone"].get<float>(), 10.0f);
    EXPECT_FLOAT_EQ(figures["volley_turret"].get<float>(), 600.0f);

    const json& panel = j["panel"];
    // Panel controls are keyed by name, each with text, color and hint; the 20 CPU used is the two
    // turrets' CPU entries of 10 each, out of 100.
    EXPECT_EQ(panel["Label_CPU"], json({{"text", "20 / 100"}, {"color", "normal"}, {"hint", ""}}));
    EXPECT_EQ(panel["ProgressBar_CPU"]["value"], 20);
    EXPECT_EQ(panel["GroupBox_Firepower"]["text"], "Firepower");
    EXPECT_EQ(panel["Label_DPS"]["text"], ": 130");
    EXPECT_EQ(panel["Label_Volley"]["text"], ": 600");
    EXPECT_EQ(panel["GroupBox_Targeting"]["text"], "Targeting");
    EXPECT_EQ(panel["Label_LockRange"]["text"], ": 249 km");
    // Red without a character; the next test, with a character file, expects green.
    EXPECT_EQ(panel["Shape_Requirements"]["color"], "red");
    // The active count 2 is the setup's drone count.
    EXPECT_EQ(panel["SpeedButton_ActiveDrones"]["text"], "Active drones: 2 / 5");
    EXPECT_EQ(panel["SpeedButton_ActiveDrones"]["enabled"], true);
    EXPECT_EQ(panel["Image_DPS"]["hint"], "Total DPS: 130\r\nTurret DPS: 120\r\nDrone DPS: 10");
    EXPECT_TRUE(j["requirements"].is_string());
}

TEST_F(Calculator, CharacterLockTimeAndProfile) {
    fixture.work.write("Ada.chr", "Targeting=5\r\nMultitasking=4\r\n");
    // --lock-signature sets the signature the scan time is worked out for, and --profile gives
    // four comma-separated damage values.
    const CalcRun r = run({"--json", "--character", (fixture.work / "Ada.chr").string(), "--lock-signature", "40",
                       "--profile", "0,0,1,1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["character"], "Ada");
    // The target count and scan time come from the character's Targeting and Multitasking levels
    // and the lock signature of 40.
    EXPECT_EQ(j["panel"]["Label_TargetCount"]["text"], ": 7");
    EXPECT_EQ(j["panel"]["Label_ScanResolution"]["text"], ": 8.3 s");
    EXPECT_EQ(j["panel"]["Shape_Requirements"]["color"], "green");
}

TEST_F(Calculator, StatesFromTheCommandLine) {
    // --online and --overload take 0-based places: places 3 and 4 are the two turrets, which go to
    // state 1 and 2, against the state 0 JsonShape sees without them.
    const CalcRun r = run({"--json", "--online", "3", "--overload", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["slots"][3]["state"], 1);
    EXPECT_EQ(j["slots"][4]["state"], 2);
}

TEST_F(Calculator, ImplantsAndBoostersOfTheCommandLine) {
    const CalcRun plain = run({"--json"});
    // Names match whatever their case: "test implant" finds Test Implant, and "shield" switches on
    // the SHIELD side effect while the booster's ARMOR effect stays off.
    const CalcRun fitted = run({"--json", "--implant", "test implant", "--booster", "Test Booster:shield"});
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    const json p = json::parse(plain.out);
    const json j = json::parse(fitted.out);
    EXPECT_EQ(p["implants"], json::array());
    EXPECT_EQ(p["boosters"], json::array());
    ASSERT_EQ(j["implants"].size(), 1u);
    EXPECT_EQ(j["implants"][0]["slot"], 1);
    EXPECT_EQ(j["implants"][0]["implant"], "Test Implant");
    ASSERT_EQ(j["boosters"].size(), 1u);
    EXPECT_EQ(j["boosters"][0]["booster"], "Test Booster");
    EXPECT_EQ(j["boosters"][0]["side_effects"],
              json::parse(R"([["SHIELD", 0.9, true], ["ARMOR", 0.8, false]])"));
    // Value of a ship attribute by name, or -1 when there is none.
    auto attribute = [](const json& report, const char* name) {
        for (const auto& a : report["ship_attributes"])
            if (a[0] == name) return a[1].get<double>();
        return -1.0;
    };
    // Value of the turret's DURATION entry, its fourth element, or -1 when there is none.
    auto turretDuration = [](const json& report) {
        for (const auto& slot : report["slots"])
            if (slot["module"] == "Test Turret")
                for (const auto& e : slot["entries"])
                    if (e[0] == "DURATION") return e[3].get<double>();
        return -1.0;
    };
    EXPECT_LT(turretDuration(j), turretDuration(p));            // the implant applies
    EXPECT_LT(attribute(j, "SHIELD"), attribute(p, "SHIELD"));  // the listed side effect applies
    EXPECT_EQ(attribute(j, "ARMOR"), attribute(p, "ARMOR"));    // the other one is off

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // An unknown implant or booster, a side effect the booster lacks, and an empty booster name
    // are each rejected with status 2.
    const Case bad[] = {
        {{"--implant", "Nothing"}, "Unknown implant \"Nothing\" for --implant."},
        {{"--booster", "Nothing:SHIELD"}, "Unknown booster \"Nothing\" for --booster."},
        {{"--booster", "Test Booster:CPU"}, "\"CPU\" is not a side effect of Test Booster."},
        {{"--booster", ""}, "Option --booster needs a booster name."},
    };
    for (const Case& c : bad) {
        const CalcRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(Calculator, TextOutput) {
    const CalcRun r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("[Testship, Alpha]  Character: [Without skills]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Test Turret (active)"), std::string::npos);
    EXPECT_NE(r.out.find("Capacitor (Stable at"), std::string::npos);
    EXPECT_NE(r.out.find("CPU: 20 / 100"), std::string::npos);
}

TEST_F(Calculator, BatchWritesOneLinePerSetupAndReportsFailures) {
    const std::string input = std::string(kSetup) + "[Nosuchship, Beta]\r\nTest Plate\r\n" +
                              "[Testship, Gamma]\nTest Plate\n";
    const CalcRun r = run({"--json", "--batch"}, input);
    EXPECT_EQ(r.status, 2);
    std::istringstream lines(r.out);
    std::vector<json> docs;
    for (std::string line; std::getline(lines, line);) docs.push_back(json::parse(line));
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0]["setup"], "Alpha");
    EXPECT_EQ(docs[1]["index"], 1);
    EXPECT_EQ(docs[1]["error"], "Unknown ship \"Nosuchship\".");
    EXPECT_EQ(docs[2]["setup"], "Gamma");
    EXPECT_NE(r.err.find("Nosuchship"), std::string::npos);
}

TEST_F(Calculator, ErrorsExitWithStatusTwo) {
    fixture.work.write("bad.chr", "Targeting=five\r\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        const char* message;
    };
    // Slot places run from 0 to 31, so 32 is out of range, while 10 is in range but past the test
    // ship's five slots; a profile needs four values, not all zero.
    const Case cases[] = {
        {{"--frobnicate"}, kSetup, "Unknown option --frobnicate."},
        {{"--overload"}, kSetup, "Option --overload needs a slot place."},
        {{"--overload", "32"}, kSetup, "not a slot place from 0 to 31"},
        {{"--overload", "10"}, kSetup, "--overload 10: the ship has no slot there."},
        {{"--profile", "1,2,3"}, kSetup, "Option --profile"},
        {{"--profile", "0,0,0,0"}, kSetup, "Option --profile"},
        {{"--lock-signature", "-5"}, kSetup, "Option --lock-signature"},
        {{"--project", "Nothing Like It"}, kSetup, "Unknown module or drone \"Nothing Like It\""},
        {{(fixture.work / "missing.txt").string()}, "", "Cannot read"},
        {{"--character", (fixture.work / "missing.chr").string()}, kSetup, "Cannot read the character file"},
        {{"--character", (fixture.work / "bad.chr").string()}, kSetup, "bad.chr"},
        {{"--fleet", (fixture.work / "missing.txt").string()}, kSetup, "Cannot read"},
        {{}, "[Nosuchship, Alpha]\r\nTest Plate\r\n", "Unknown ship \"Nosuchship\"."},
        {{}, "Test Plate\r\n", "The input is not a setup"},
        {{"a.chr", "b.chr"}, kSetup, "Only one pilot may be given (\"b.chr\")."},
    };
    // Each error gives status 2, its message on standard error, and nothing on standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CalcRun r = run(c.arguments, c.input);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }

    std::istringstream in(kSetup);
    std::ostringstream out, err;
    // A data folder that does not exist fails with status 2 whatever the input.
    EXPECT_EQ(runCalculator({"--datadir", (fixture.work / "nowhere").string()}, in, out, err, "/nonexistent"), 2);
    EXPECT_NE(err.str().find("cannot load the data files"), std::string::npos);
}

TEST_F(Calculator, CommandersAndProjections) {
    fixture.work.write("fc.txt", "[Testship, Links]\r\nTest Plate\r\n");
    fixture.work.write("Ada.chr", "Targeting=5\r\n");
    // --fleet takes a setup file and a character file joined by @, and --wing a character file
    // alone; the fleet label shows ship, setup and pilot split by backslashes, and the unset squad
    // level keeps its prompt.
    const CalcRun r = run({"--json", "--fleet", (fixture.work / "fc.txt").string() + "@" +
                                                (fixture.work / "Ada.chr").string(),
                       "--wing", (fixture.work / "Ada.chr").string(), "--project", "Test Drone"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["panel"]["Label_FleetCom"]["text"], "FC - Testship\\Links\\Ada");
    EXPECT_EQ(j["panel"]["Label_WingCom"]["text"], "WC - Ada");
    EXPECT_EQ(j["panel"]["Label_SquadCom"]["text"], "Squad Commander - right click to set");
}

TEST_F(Calculator, SeveralFilesAndAPilotAmongThem) {
    fixture.work.write("a.txt", kSetup);
    fixture.work.write("b.txt", "[Testship, Beta]\r\nTest Plate\r\n");
    fixture.work.write("Ada.chr", "Targeting=5\r\n");
    // The character file among the setup files makes no report of its own: two setup files give
    // two lines, and the second names Ada as its character.
    const CalcRun r = run({"--json", (fixture.work / "a.txt").string(), (fixture.work / "Ada.chr").string(),
                           (fixture.work / "b.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<json> docs;
    for (std::string line; std::getline(lines, line);) docs.push_back(json::parse(line));
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]["setup"], "Alpha");
    EXPECT_EQ(docs[1]["setup"], "Beta");
    EXPECT_EQ(docs[1]["character"], "Ada");

    // One unreadable file does not stop the others, but the status tells.
    const CalcRun partly = run({(fixture.work / "a.txt").string(), (fixture.work / "gone.txt").string()});
    EXPECT_EQ(partly.status, 2);
    EXPECT_NE(partly.out.find("[Testship, Alpha]"), std::string::npos);
    EXPECT_NE(partly.err.find("gone.txt"), std::string::npos);
}

TEST_F(Calculator, WhatTheImportLeftOutIsAMessageLine) {
    // Three plates for two low slots, an unknown module, an unknown charge and an unknown drone:
    // each gives one message line, in this order.
    const std::string input =
        "[Testship, Odd]\r\nTest Plate\r\nTest Plate\r\nTest Plate\r\nGhost Plate\r\n\r\n"
        "Test Turret, Ghost Ammo\r\n\r\nGhost Drone x3\r\n";
    const std::vector<std::string> expected = {
        "\"Test Plate\" was left out: the ship has no free low slot for it.",
        "Unknown module \"Ghost Plate\" was left out.",
        "Unknown charge \"Ghost Ammo\" of Test Turret was replaced by Test Ammo.",
        "Unknown drone \"Ghost Drone\" was left out.",
    };
    const CalcRun j = run({"--json"}, input);
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    ASSERT_GE(doc["messages"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(doc["messages"][i], expected[i]);

    const CalcRun t = run({}, input);
    ASSERT_EQ(t.status, 0) << t.err;
    // The text form lists the same lines under a Messages heading, each indented by two spaces.
    std::string lines = "\nMessages:\n";
    for (const auto& line : expected) lines += "  " + line + "\n";
    EXPECT_NE(t.out.find(lines), std::string::npos) << t.out;

    // A setup the rules keep whole says nothing.
    const CalcRun clean = run({"--json"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(json::parse(clean.out)["messages"].empty());
}

TEST_F(Calculator, FilesThatAreNotWhatTheirNamesSay) {
    // Binary content in a .chr file is rejected as not a text file.
    fixture.work.write("junk.chr", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    fixture.work.write("empty.chr", "");
    fixture.work.write("setup.chr", kSetup);
    // Writing a file inside Folder.chr makes Folder.chr a folder, so a folder with a character
    // file's name can be tried.
    fixture.work.write("Folder.chr/x", "");
    fixture.work.write("Setups/x", "");
    const std::string work = fixture.work.path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;  // the whole line on standard error
    };
    const std::vector<Case> cases = {
        {{work + "/Setups"}, "Cannot read " + work + "/Setups: it is a folder, not a file."},
        {{work + "/gone.txt"}, "Cannot read " + work + "/gone.txt: cannot open the file: No such file or directory."},
        {{work + "/junk.chr"}, "The character file " + work + "/junk.chr is not a character: it is not a text file."},
        {{"--character", work + "/empty.chr"},
         "The character file " + work + "/empty.chr is not a character: it names no skill (lines such as \"Skill "
                                        "name=5\")."},
        {{work + "/setup.chr"},
         "The character file " + work + "/setup.chr is not a character: it names no skill (lines such as \"Skill "
                                        "name=5\")."},
        {{"--character", work + "/Folder.chr"},
         "Cannot read the character file " + work + "/Folder.chr: it is a folder, not a file."},
        {{"--character", work + "/gone.chr"},
         "Cannot read the character file " + work + "/gone.chr: cannot open the file: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CalcRun r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        // The error output is checked whole: program name prefix, the message, one newline.
        EXPECT_EQ(r.err, "zentyr-calc: " + c.message + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CalculatorVersion, NamesTheCalculator) {
    std::ostringstream out, err;
    // --version writes to standard output only, starting with the program name.
    EXPECT_EQ(runCheck({"--version"}, "/nonexistent/zentyr-calc", out, err), 0);
    EXPECT_EQ(out.str().rfind("zentyr-calc ", 0), 0u) << out.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(Calculator, ShipsPrintsTheComparisonTable) {
    // Two setup headers in Testship.cfg make the Setups cell 2.
    fixture.work.write("Setups/Testship.cfg", std::string("[One]\r\n[Two]\r\n"));
    const std::string setups = (fixture.work / "Setups").string();
    const CalcRun j = run({"--ships", "--setupdir", setups, "--json"});
    ASSERT_EQ(j.status, 0) << j.err;
    const json doc = json::parse(j.out);
    ASSERT_EQ(doc["columns"].size(), 31u);
    EXPECT_EQ(doc["columns"][0], "Name");
    EXPECT_EQ(doc["columns"][1], "Setups");
    EXPECT_EQ(doc["columns"][17], "S EM\\Th\\Kn\\Ex");
    ASSERT_EQ(doc["rows"].size(), 1u);
    const json& row = doc["rows"][0];
    EXPECT_EQ(row["ship"], "Testship");
    EXPECT_EQ(row["class"], "Frigate");
    ASSERT_EQ(row["cells"].size(), 31u);
    EXPECT_EQ(row["cells"][0], "Testship");
    EXPECT_EQ(row["cells"][1], "2");
    EXPECT_EQ(row["cells"][2], "100");
    EXPECT_EQ(row["cells"][12], "25");  // Rech: 2.5 x 1000 / 100

    const CalcRun t = run({"--ships", "frigate", "--setupdir", setups});
    ASSERT_EQ(t.status, 0) << t.err;
    // The text table starts with its header row, then a class heading and the ship's row;
    // "frigate" in lower case selects the Frigate class.
    EXPECT_EQ(t.out.rfind("Name      Setups  CPU", 0), 0u) << t.out;
    EXPECT_NE(t.out.find("\nFrigate\nTestship       2  100"), std::string::npos) << t.out;

    const CalcRun bad = run({"--ships", "Battleship"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Unknown ship class \"Battleship\"."), std::string::npos) << bad.err;
}

TEST(SplitSetupTexts, StartsAtEveryHeaderLine) {
    // The blank line before the first header is dropped, and "[empty low slot]" has no comma, so
    // it stays inside the first part.
    const auto parts = splitSetupTexts("\r\n[A, 1]\r\n[empty low slot]\r\nX\r\n[B, 2]\nY\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "[A, 1]\r\n[empty low slot]\r\nX\r\n");
    EXPECT_EQ(parts[1], "[B, 2]\nY\n");
    // Text other than blanks before the first header becomes a part of its own, so there are two
    // parts.
    EXPECT_EQ(splitSetupTexts("junk\n[A, 1]\n").size(), 2u);
    EXPECT_TRUE(splitSetupTexts("  \r\n").empty());
    // A header may follow blanks; a bracket inside a line or a bracketed line without a comma starts none.
    const auto more = splitSetupTexts("[A, 1]\nX [b, c]\n[empty low slot]\n \t\r[B, 2]\r\nY");
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[0], "[A, 1]\nX [b, c]\n[empty low slot]\n");
    // The blanks before a header belong to its part, so the second part starts with them.
    EXPECT_EQ(more[1], " \t\r[B, 2]\r\nY");
}

}  // namespace
}  // namespace zentyr::cli
