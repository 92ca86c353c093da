/*
 * These tests run the packaged calculator in graph and doomsday modes on the bundled example
 * setups and check the layout of the JSON and text output. The graph tests check the order of
 * items and attacker/target pairs and how the distance span D follows the attackers' reach. They
 * also check that bad options, and option combinations whose total work is too large, exit with
 * status 2 before anything is written. The doomsday test checks that each setup gets its own
 * table. Everything is compiled only when ZENTYR_PACK_DIR is defined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Calculator.h"
#include "cli/pack_calc.h"

namespace zentyr::cli {
namespace {

#ifdef ZENTYR_PACK_DIR

using nlohmann::json;

using pack::calc;
using pack::CalcRun;
using pack::example;

TEST(CalculatorGraph, PairsComeAttackerByAttackerWithTheWindowsCurves) {
    // Setups before the first --target are attackers and each --target names one target; "@" joins
    // a setup to a pilot character file.
    const CalcRun r = calc({"--graph", "--json", "--points", "50", "--at", "5000", "--target-speed", "10",
                            example("Kestrin - Brawler.txt"), example("Paragon - Skirmisher.txt"), "--target",
                            example("Osprey - Shield Cruiser.txt"), "--target",
                            example("Leviathan - Line Battleship.txt") + "@" + example("Example Pilot.chr")});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    // Items list the attackers first, then the targets, in command-line order.
    ASSERT_EQ(j["items"].size(), 4u);
    EXPECT_EQ(j["items"][0]["caption"], "Kestrin - Brawler");
    EXPECT_EQ(j["items"][0]["role"], "attacker");
    EXPECT_EQ(j["items"][2]["caption"], "Osprey - Shield Cruiser");
    EXPECT_EQ(j["items"][2]["role"], "target");
    EXPECT_EQ(j["items"][2]["reach"], 0.0);
    const double reach = std::max(j["items"][0]["reach"].get<double>(), j["items"][1]["reach"].get<double>());
    EXPECT_GT(reach, 0);
    // D is the larger attacker reach, capped at 260000: reaches of 24000 and 18000 give D = 24000,
    // while a reach of 300000 would give 260000.
    EXPECT_DOUBLE_EQ(j["D"].get<double>(), std::min(reach, 260000.0));

    // Pairs go attacker by attacker, each attacker with every target in command-line order.
    const std::vector<std::pair<std::string, std::string>> order = {
        {"Kestrin - Brawler", "Osprey - Shield Cruiser"},
        {"Kestrin - Brawler", "Leviathan - Line Battleship"},
        {"Paragon - Skirmisher", "Osprey - Shield Cruiser"},
        {"Paragon - Skirmisher", "Leviathan - Line Battleship"}};
    ASSERT_EQ(j["pairs"].size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const json& p = j["pairs"][i];
        EXPECT_EQ(p["attacker"], order[i].first);
        EXPECT_EQ(p["target"], order[i].second);
        const std::vector<float> curve = p["curve"].get<std::vector<float>>();
        // One value per requested point.
        ASSERT_EQ(curve.size(), 50u);
        EXPECT_EQ(p["highest"].get<float>(), *std::max_element(curve.begin(), curve.end()));
        // The target moves at full speed straight across: a transversal.
        EXPECT_LT(p["transversal"].get<float>(), 0);
    }
    // The first pair must show some damage, so the curves are not all zero.
    EXPECT_GT(j["pairs"][0]["highest"].get<float>(), 0);

    const CalcRun text = calc({"--graph", example("Kestrin - Brawler.txt"), "--target",
                               example("Osprey - Shield Cruiser.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Kestrin - Brawler vs Osprey - Shield Cruiser"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Highest: "), std::string::npos);
}

TEST(CalculatorGraph, WithoutTargetsThereAreNoPairsAndBadOptionsAreRefused) {
    const CalcRun alone = calc({"--graph", "--json", example("Kestrin - Brawler.txt")});
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(json::parse(alone.out)["pairs"].empty());

    // Some cases name no setup file at all; the option is refused regardless.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--graph", "--points", "1"}, {"--graph", "--attacker-speed", "11"},
          {"--graph", "--at", "-5"}, {"--doomsday", "EM6"}, {"--graph", "--target", "/nonexistent/setup.txt",
                                                             example("Kestrin - Brawler.txt")}}) {
        const CalcRun r = calc(bad);
        EXPECT_EQ(r.status, 2) << bad[1];
        EXPECT_FALSE(r.err.empty());
    }

    // Each option within its bounds, their product not: refused before any work.
    std::vector<std::string> many = {"--graph", "--points", "100000", example("Kestrin - Brawler.txt")};
    // 1 attacker x 41 targets x 100000 points is 4,100,000 values, just above the 4,000,000 limit,
    // although each option alone is within bounds.
    for (int t = 0; t < 41; ++t) many.insert(many.end(), {"--target", example("Osprey - Shield Cruiser.txt")});
    const CalcRun tooMuch = calc(many);
    EXPECT_EQ(tooMuch.status, 2);
    EXPECT_NE(tooMuch.err.find("4100000 values (1 attackers x 41 targets x 100000 points); at most 4000000"),
              std::string::npos)
        << tooMuch.err;
    // The refusal comes before any output is produced.
    EXPECT_TRUE(tooMuch.out.empty());
}

TEST(CalculatorDoomsday, EachSetupGainsItsTable) {
    const CalcRun r =
        calc({"--json", "--doomsday", "EM5,th3", example("Kestrin - Brawler.txt"), example("Leviathan - Line Battleship.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<json> reports;
    while (std::getline(lines, line)) reports.push_back(json::parse(line));
    ASSERT_EQ(reports.size(), 2u);
    const json& frigate = reports[0]["doomsday"];
    EXPECT_EQ(frigate["events"], json({"Doomsday V", "Doomsday III"}));
    ASSERT_EQ(frigate["cells"].size(), 2u);
    EXPECT_EQ(frigate["cells"][0], json({0.0, 0.0, 0.0}));  // destroyed, and it stays so
    EXPECT_EQ(frigate["cells"][1], json({0.0, 0.0, 0.0}));
    EXPECT_EQ(reports[1]["doomsday"]["cells"].size(), 2u);  // every setup gets its own table

    // "EM" without a digit still produces a "Doomsday V (EM)" event.
    const CalcRun text = calc({"--doomsday", "EM", example("Kestrin - Brawler.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Doomsday V (EM)"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Ship destroyed"), std::string::npos);
}

#endif

}  // namespace
}  // namespace zentyr::cli
