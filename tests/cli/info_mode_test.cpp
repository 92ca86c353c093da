/*
 * Tests the calculator's info modes by running it in process on the test fixture's data and
 * checking its JSON and text output and its refusals. Each run goes through InfoMode::run, which
 * puts the fixture's data directory first in the arguments, feeds an optional setup text as
 * standard input, and captures the exit status and both output streams. The item modes look an
 * item up by name. The slot and ship modes read the setup from that input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.h"
#include "cli/Calculator.h"

namespace zentyr::cli {
namespace {

using nlohmann::json;

// What one run leaves behind: the exit status and everything written to standard output and
// standard error.
struct InfoRun {
    int status;
    std::string out, err;
};

class InfoMode : public ::testing::Test {
protected:
    // The arguments come by value, so the data directory option can be put in front without
    // touching the caller's list.
    InfoRun run(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), {"--datadir", fixture.dataDir().string()});
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = runCalculator(arguments, in, out, err, "/nonexistent");
        return {status, out.str(), err.str()};
    }
    test::CalcFixture fixture;
};

TEST_F(InfoMode, JsonOfAnItemByNameIgnoringLetterCase) {
    // "TESTSHIP" finds the item titled "Testship", so the name lookup ignores letter case.
    const InfoRun ship = run({"--info", "TESTSHIP", "--json"});
    ASSERT_EQ(ship.status, 0) << ship.err;
    const json s = json::parse(ship.out);
    EXPECT_EQ(s["kind"], "ship");
    EXPECT_EQ(s["title"], "Testship");
    EXPECT_EQ(s["buttons"], json::array({"Description", "Parameters"}));
    EXPECT_EQ(s["description"], "A ship for tests.");
    EXPECT_EQ(s["parameters"][0], "LOWSLOTS 2");
    // No price database: the lines of an item without a price.
    const auto& p = s["parameters"];
    // The price lines close the parameter list: the second to last says the price is not set, and
    // the last says there was never a query.
    EXPECT_EQ(p[p.size() - 2], "PRICE NOT SET (doubleclick to set)");
    EXPECT_EQ(p.back(), "SINCELASTQUERY NEVER");
    EXPECT_EQ(s["requirements"], json::array());
    EXPECT_EQ(s["affecting_skills"], json::array());
    EXPECT_EQ(s["affecting_implants"], json::array());

    const json charge = json::parse(run({"--info", "test ammo", "--json"}).out);
    EXPECT_EQ(charge["kind"], "charge");
    // An item without a description gets a null description, and its button row loses the
    // Description page.
    EXPECT_TRUE(charge["description"].is_null());
    EXPECT_EQ(charge["buttons"], json::array({"Parameters"}));
    EXPECT_EQ(charge["parameters"], json::array({"VOLUME 0.1", "EMDAMAGE 100"}));

    EXPECT_EQ(json::parse(run({"--info", "Multitasking", "--json"}).out)["kind"], "skill");
    EXPECT_EQ(json::parse(run({"--info", "Test Drone", "--json"}).out)["kind"], "drone");
}

TEST_F(InfoMode, TextShowsEveryPage) {
    const InfoRun r = run({"--info", "Testship"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Text output starts with the title and the button row, and a blank line ends that block.
    EXPECT_EQ(r.out.substr(0, r.out.find("\n\n")), "Testship\n[Description] [Parameters]");
    EXPECT_NE(r.out.find("\nDescription\n  A ship for tests.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nParameters\n  LOWSLOTS 2\n"), std::string::npos) << r.out;
}

TEST_F(InfoMode, ComputedSlotModuleAndShipOfASetup) {
    // The setup uses CR LF line ends, and an empty line separates the module groups; slot 0 holds
    // Test Plate.
    const std::string setup = "[Testship, Alpha]\r\nTest Plate\r\n\r\nTest Turret, Test Ammo\r\n";
    const InfoRun slot = run({"--info-slot", "0", "--json"}, setup);
    ASSERT_EQ(slot.status, 0) << slot.err;
    const json m = json::parse(slot.out);
    EXPECT_EQ(m["kind"], "module");
    EXPECT_EQ(m["title"], "Test Plate");
    EXPECT_EQ(m["parameters"][1], "POWER 20");

    const InfoRun ship = run({"--info-ship", "--json"}, setup);
    ASSERT_EQ(ship.status, 0) << ship.err;
    EXPECT_EQ(json::parse(ship.out)["title"], "Testship");

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each refusal must exit with status 2, name its reason on standard error and write nothing to
    // standard output.
    for (const Case& c : {Case{{"--info", "Nothing Like It"}, "\"Nothing Like It\""},
                          Case{{"--info-slot", "1"}, "Slot 1 of [Testship, Alpha] holds no module."},
                          Case{{"--info-slot", "40"}, "not a slot place"},
                          Case{{"--info", "Testship", "--info-ship"}, "cannot be combined"}}) {
        const InfoRun r = run(c.arguments, setup);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
}  // namespace zentyr::cli
