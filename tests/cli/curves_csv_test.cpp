/*
 * These tests drive the packaged calculator through calc() on the bundled example setups and check
 * that each alternative output agrees with the normal report. Capacitor curves are compared with
 * the capacitor caption of the normal panel, and heat curves with the normal slot heat figures.
 * Each CSV table is then checked cell by cell against the JSON of the same run. Contradictory
 * options and missing files must exit with status 2, print an error and write nothing to standard
 * output. Everything is compiled only when ZENTYR_PACK_DIR is defined.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/Calculator.h"
#include "cli/pack_calc.h"
#include "core/util/Csv.h"
#include "present/Figures.h"

namespace zentyr::cli {
namespace {

#ifdef ZENTYR_PACK_DIR

using nlohmann::json;

using pack::calc;
using pack::CalcRun;
using pack::example;

// Runs that take several setups print one JSON document per line; json::parse throws on a
// malformed line, which fails the test.
std::vector<json> jsonLines(const std::string& text) {
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

float csvNumber(const std::string& cell) {
    float v = 0;
    // The whole cell must be consumed, so "12.5" gives 12.5 while "12.5s" or "" records a failure;
    // on failure the returned value is not meaningful.
    const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    EXPECT_TRUE(r.ec == std::errc() && r.ptr == cell.data() + cell.size()) << cell;
    return v;
}

// The high slots holding modules, as a normal run lays them out.
std::vector<std::string> overloadHighSlots(const std::string& file) {
    // Each slot whose kind is 3 and that holds a module adds a pair of arguments, so a module in
    // slot 4 adds "--overload", "4".
    const CalcRun r = calc({"--json", "--fields", "slots", file});
    std::vector<std::string> options;
    const json report = json::parse(r.out);
    for (const json& slot : report["slots"]) {
        if (slot["kind"] == 3 && !slot["module"].is_null()) {
            options.push_back("--overload");
            options.push_back(std::to_string(slot["index"].get<int>()));
        }
    }
    return options;
}

TEST(CalculatorCurves, CapacitorCurveEndsWhereThePanelCaptionSays) {
    const std::vector<std::string> files = {example("Kestrin - Brawler.txt"), example("Leviathan - Line Battleship.txt"),
                                            example("Paragon - Skirmisher.txt")};
    std::vector<std::string> args = {"--cap-curve", "--json", "--drones-active"};
    args.insert(args.end(), files.begin(), files.end());
    const CalcRun r = calc(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<json> lines = jsonLines(r.out);
    // One line per setup, in the same order as the files.
    ASSERT_EQ(lines.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const json& j = lines[i];
        const CalcRun normal = calc({"--json", "--drones-active", "--fields", "panel", files[i]});
        const std::string caption = json::parse(normal.out)["panel"]["GroupBox_Capacitor"]["text"];
        EXPECT_GT(j["capacity"].get<double>(), 0);
        const auto points = j["points"].get<std::vector<std::array<float, 2>>>();
        ASSERT_FALSE(points.empty());
        // Every curve starts with a full capacitor.
        EXPECT_EQ(points.front()[1], 100.0f);
        TCapacitorStability shown;
        // Exactly one of three outcomes applies. With "lasts", the curve ends at that time with an
        // empty capacitor. With "stable_at", it ends within 0.01 of that level, and only exactly
        // 100 counts as fully Stable. With neither, the capacitor lasts over an hour.
        if (!j["lasts"].is_null()) {
            shown.kind = TCapacitorStability::Kind::Lasts;
            shown.seconds = j["lasts"];
            EXPECT_EQ(points.back()[0], j["lasts"].get<float>());
            EXPECT_EQ(points.back()[1], 0.0f);
        } else if (!j["stable_at"].is_null()) {
            const double level = j["stable_at"];
            shown.kind = level == 100 ? TCapacitorStability::Kind::Stable : TCapacitorStability::Kind::StableAt;
            // JSON gives a percent and the caption takes a fraction, so 45.5 becomes 0.455.
            shown.level = level / 100;
            EXPECT_NEAR(points.back()[1], level, 0.01);
        } else {
            shown.kind = TCapacitorStability::Kind::LastsOverAnHour;
        }
        // Rebuilding the caption from the curve run's numbers must give the same text the normal
        // run shows in its panel.
        EXPECT_EQ(capacitorCaption(shown), caption) << files[i];
    }

    // The CSV: a column per setup holding the same numbers.
    args[1] = "--csv";
    const CalcRun csv = calc(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto rows = readCsv(csv.out, "out.csv");
    ASSERT_GE(rows.size(), 2u);
    // The time column comes first, then one column per setup named by its file with " %" appended.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time s", "Kestrin - Brawler %", "Leviathan - Line Battleship %",
                                                 "Paragon - Skirmisher %"}));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto points = lines[i]["points"].get<std::vector<std::array<float, 2>>>();
        for (std::size_t k = 0; k < points.size(); ++k) {
            ASSERT_LT(k + 1, rows.size());
            // Row k+1 holds point k, so every setup's point times must coincide with the shared
            // time column.
            EXPECT_EQ(csvNumber(rows[k + 1][0]), points[k][0]);
            EXPECT_EQ(csvNumber(rows[k + 1][i + 1]), points[k][1]);
        }
        // A curve that ended leaves its cells empty.
        if (points.size() + 1 < rows.size()) {
            EXPECT_EQ(rows[points.size() + 1][i + 1], "");
        }
    }
}

TEST(CalculatorCurves, HeatCurvesReachTheHeatColumnsBurnOutTimes) {
    const std::string file = example("Kestrin - Brawler.txt");
    // The overload options come first and the file last; both runs below reuse the list, so both
    // see the same overloads.
    std::vector<std::string> args = overloadHighSlots(file);
    ASSERT_FALSE(args.empty());
    args.push_back(file);
    std::vector<std::string> normalArgs = {"--json", "--fields", "slots"};
    normalArgs.insert(normalArgs.end(), args.begin(), args.end());
    const json normal = json::parse(calc(normalArgs).out);

    std::vector<std::string> heatArgs = {"--heat-curve", "--json"};
    heatArgs.insert(heatArgs.end(), args.begin(), args.end());
    const CalcRun r = calc(heatArgs);
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["ship"], "Kestrin");
    ASSERT_EQ(j["racks"].size(), 3u);
    // Rack 2 is the high rack, and CSV column 1 is the low rack, so the racks run low, medium,
    // high.
    EXPECT_EQ(j["racks"][2]["rack"], "high");
    int burnt = 0;
    for (const json& slot : normal["slots"]) {
        const float heat = slot["heat"];
        // A negative heat figure in the normal report marks a module that burns out, after -heat
        // seconds.
        if (heat < 0) ++burnt;
    }
    ASSERT_GT(burnt, 0) << "the example should burn out within the hour";
    ASSERT_EQ(j["burnouts"].size(), static_cast<std::size_t>(burnt));
    for (const json& b : j["burnouts"]) {
        const json& slot = normal["slots"][b["slot"].get<std::size_t>()];
        // A heat figure of -312.5, for example, must give a burnout at 312.5 seconds on the same
        // module.
        EXPECT_EQ(b["time"].get<float>(), -slot["heat"].get<float>());
        EXPECT_EQ(b["module"], slot["module"]);
    }
    for (const json& s : j["slots"]) {
        const auto points = s["points"].get<std::vector<std::array<float, 2>>>();
        const float heat = normal["slots"][s["slot"].get<std::size_t>()]["heat"];
        if (heat < 0) {
            EXPECT_EQ(points.back()[0], -heat);
            EXPECT_GE(points.back()[1], 100.0f);
        } else {
            // For a module that never burns out, the curve's last value is 2.5 times its heat
            // figure, so 20 ends at 50.
            EXPECT_FLOAT_EQ(points.back()[1], heat * 2.5f);
        }
    }

    heatArgs[1] = "--csv";
    const CalcRun csv = calc(heatArgs);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto rows = readCsv(csv.out, "out.csv");
    // One time column plus a column per rack and per slot.
    ASSERT_EQ(rows[0].size(), 1 + j["racks"].size() + j["slots"].size());
    EXPECT_EQ(rows[0][1], "low rack %");
    const auto high = j["racks"][2]["points"].get<std::vector<std::array<float, 2>>>();
    // The table is as long as the high rack's curve; that rack sits in column 3, after time and
    // the two other racks.
    ASSERT_EQ(rows.size(), high.size() + 1);
    for (std::size_t k = 0; k < high.size(); ++k) {
        EXPECT_EQ(csvNumber(rows[k + 1][0]), high[k][0]);
        EXPECT_EQ(csvNumber(rows[k + 1][3]), high[k][1]);
    }

    // Without any --overload options the text output says nothing is overloaded, yet the run still
    // succeeds.
    const CalcRun text = calc({"--heat-curve", file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("No module is overloaded"), std::string::npos) << text.out;
}

TEST(CalculatorCsv, GraphAndShipsTablesHoldWhatTheJsonHolds) {
    // With 40 points, the CSV table must have 41 rows including the header.
    const std::vector<std::string> graph = {"--graph", "--points", "40", example("Kestrin - Brawler.txt"),
                                            "--target", example("Osprey - Shield Cruiser.txt")};
    std::vector<std::string> args = graph;
    args.push_back("--json");
    const json j = json::parse(calc(args).out);
    args.back() = "--csv";
    const CalcRun csv = calc(args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto rows = readCsv(csv.out, "graph.csv");
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"distance m", "Kestrin - Brawler vs Osprey - Shield Cruiser"}));
    const auto curve = j["pairs"][0]["curve"].get<std::vector<float>>();
    for (std::size_t k = 0; k < curve.size(); ++k) EXPECT_EQ(csvNumber(rows[k + 1][1]), curve[k]);
    // The last distance row must be the graph's maximum distance D.
    EXPECT_EQ(csvNumber(rows[40][0]), j["D"].get<float>());

    const json ships = json::parse(calc({"--ships", "--json"}).out);
    const CalcRun shipsCsv = calc({"--ships", "--csv"});
    ASSERT_EQ(shipsCsv.status, 0) << shipsCsv.err;
    const auto table = readCsv(shipsCsv.out, "ships.csv");
    // A header row plus one row per JSON row; column 0 holds the class and the cells follow in
    // order.
    ASSERT_EQ(table.size(), ships["rows"].size() + 1);
    EXPECT_EQ(table[0][0], "Class");
    for (std::size_t r = 0; r < ships["rows"].size(); ++r) {
        const json& row = ships["rows"][r];
        EXPECT_EQ(table[r + 1][0], row["class"]);
        for (std::size_t c = 0; c < row["cells"].size(); ++c) EXPECT_EQ(table[r + 1][c + 1], row["cells"][c]);
    }

    // The refused cases are CSV without a curve or graph mode, CSV together with JSON, two curve
    // modes at once, and a setup file that does not exist.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--csv", example("Kestrin - Brawler.txt")},
          {"--cap-curve", "--csv", "--json", example("Kestrin - Brawler.txt")},
          {"--cap-curve", "--heat-curve", example("Kestrin - Brawler.txt")},
          {"--cap-curve", "/nonexistent/setup.txt"}}) {
        const CalcRun r = calc(bad);
        // Every case has at least two arguments, so bad[1] is always valid.
        EXPECT_EQ(r.status, 2) << bad[0] << " " << bad[1];
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

#endif

}  // namespace
}  // namespace zentyr::cli
