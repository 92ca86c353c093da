/*
 * Tests the suggest and compare modes against the bundled data pack and its example setups, and
 * builds only when ZENTYR_PACK_DIR is defined. Some tests run the whole calculator through
 * pack::calc and compare its JSON, text or CSV with normal runs. Others call runSetup,
 * slotCandidates, dropSourcesOf, checkModuleDrop and rankSlot directly on the pack data, which
 * packData loads once. Together they check several things: candidates match the drop check,
 * candidate values equal a normal run of the fitted setup exactly, rankings order and truncate as
 * stated, a cancelled ranking leaves its copy unchanged, and compare rows repeat the normal
 * figures and mark the best column.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/Calculator.h"
#include "cli/pack_calc.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "core/util/Csv.h"
#include "present/Suggestions.h"
#include "support/temp_dir.h"

namespace zentyr::cli {
namespace {

#ifdef ZENTYR_PACK_DIR

using nlohmann::json;

using pack::calc;
using pack::CalcRun;
using pack::example;

// Binary mode keeps the file's bytes as they are, line ends included, so replaced() finds module
// lines as the examples hold them.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Only the first occurrence is replaced. A missing `from` counts as a test failure, but the text
// comes back unchanged, so the test can go on.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The function-local static loads the pack once, on first use, and every test shares it until the
// program ends; callers must not change it.
const CalcData& packData() {
    static const std::unique_ptr<CalcData> data = CalcData::load(std::string(ZENTYR_PACK_DIR) + "/Data");
    return *data;
}

// The sources only point into `data`, so `data` must outlive them; the static pack from packData
// does.
TCandidateSources candidateSources(const CalcData& data) {
    TCandidateSources s;
    s.modules = &data.modules;
    s.charges = &data.charges;
    s.shipClassNames = &data.ships.classNames();
    s.keywords = &data.keywords;
    s.panelKeywords = data.panelKeywords.get();
    return s;
}

TEST(SuggestCandidates, AreExactlyWhatADropOnTheSlotAccepts) {
    const CalcData& data = packData();
    const std::string kestrin = readText(example("Kestrin - Brawler.txt"));
    // Replacing the first railgun line empties a high slot and frees one turret hardpoint, which
    // the empty-high-slot case needs.
    const std::string twoRails = replaced(kestrin, "Dual 150mm Railgun I, Cobalt Slug S", "[empty high slot]");
    const std::string damageControl = "[Kestrin, DC]\nDamage Control I\n[empty low slot]\n";
    const std::string paragon = readText(example("Paragon - Skirmisher.txt"));
    const std::string paragonLowsFull = replaced(paragon, "[empty low slot]", "Co-Processor I");
    // A launcher on a hull without launcher hardpoints (an imported setup can hold one).
    const std::string overLaunchers = replaced(kestrin, "Dual 150mm Railgun I, Cobalt Slug S", "Rocket Launcher I");
    struct Case {
        const char* what;
        const std::string* setup;
        int slot;
        const char* module;
        bool candidate;
    };
    // Each case gives the slot index, a module name, and whether that module must be among the
    // slot's candidates.
    const Case cases[] = {
        {"a turret replacing a turret frees its hardpoint", &kestrin, 6, "Light Ion Blaster I", true},
        {"no launcher hardpoint", &kestrin, 6, "Rocket Launcher I", false},
        {"a med module for a high slot", &kestrin, 6, "Small Shield Booster I", false},
        {"a free hardpoint on an empty high slot", &twoRails, 6, "Light Ion Blaster I", true},
        {"a limited family replacing its own member", &damageControl, 0, "Damage Control II", true},
        {"a second member of a family limited to one", &damageControl, 1, "Damage Control II", false},
        {"a subsystem swap taking a low slot that is empty", &paragon, 19, "Defensive - Booster Conduits", true},
        {"a subsystem swap taking a low slot that is fitted", &paragonLowsFull, 19, "Defensive - Booster Conduits",
         false},
        {"a subsystem swap adding low slots", &paragonLowsFull, 19, "Defensive - Nanite Weave", true},
        {"a turret in a subsystem place", &paragon, 19, "Heavy Ion Blaster I", false},
        {"a low module while the launchers are over", &overLaunchers, 0, "Damage Control I", true},
        {"a turret while the launchers are over", &overLaunchers, 7, "Light Ion Blaster I", true},
        {"another launcher while the launchers are over", &overLaunchers, 7, "Rocket Launcher I", false},
    };
    CalcOptions options;
    RunEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = runSetup(data, options, env, *c.setup);
        // Candidates are collected by name, so the per-module check below can ask whether a module
        // is in the list.
        const std::vector<TCandidate> candidates = slotCandidates(*run->context, c.slot, candidateSources(data));
        std::set<std::string> names;
        for (const TCandidate& k : candidates) names.insert(k.module->name);
        EXPECT_EQ(names.count(c.module) == 1, c.candidate) << c.module;
        // Every module of the database: a candidate exactly when the drop check allows it.
        const TModuleDropSources drop = dropSourcesOf(*run->context, candidateSources(data));
        std::size_t allowed = 0;
        for (const TModule& m : data.modules.modules()) {
            const bool accepted = checkModuleDrop(*run->setup, m, c.slot, drop).allowed();
            allowed += accepted ? 1 : 0;
            EXPECT_EQ(names.count(m.name) == 1, accepted) << m.name;
        }
        EXPECT_EQ(candidates.size(), allowed);
    }
}

TEST(Suggest, ACandidatesValueIsANormalRunWithTheModuleFittedBitForBit) {
    const std::string kestrin = readText(example("Kestrin - Brawler.txt"));
    // With no --by, the ranking uses dps_total, where higher is better, as the checks below
    // confirm.
    const CalcRun r = calc({"--suggest", "6", "--json", example("Kestrin - Brawler.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["slot"], 6);
    EXPECT_EQ(j["by"], "dps_total");
    EXPECT_EQ(j["better"], "higher");
    EXPECT_EQ(j["current"]["module"], "Dual 150mm Railgun I");

    const json* blaster = nullptr;
    for (const json& c : j["candidates"])
        if (c["module"] == "Light Ion Blaster I") blaster = &c;
    ASSERT_NE(blaster, nullptr);
    EXPECT_EQ((*blaster)["charge"], "Cobalt Slug S");  // the slot's charge, which the blaster takes

    // A file with the blaster fitted in place of the railgun. Running it normally must give the
    // candidate's value exactly, since floats are compared with EXPECT_EQ, not within a margin.
    test::TempDir dir;
    dir.write("fitted.txt",
              replaced(kestrin, "Dual 150mm Railgun I, Cobalt Slug S", "Light Ion Blaster I, Cobalt Slug S"));
    const std::string fitted = (dir / "fitted.txt").string();
    const CalcRun normal = calc({"--json", "--fields", "figures", fitted});
    ASSERT_EQ(normal.status, 0) << normal.err;
    const json figures = json::parse(normal.out)["figures"];
    EXPECT_EQ((*blaster)["value"].get<float>(), figures["dps_total"].get<float>());
    const CalcRun original = calc({"--json", "--fields", "figures", example("Kestrin - Brawler.txt")});
    EXPECT_EQ(j["current"]["value"].get<float>(), json::parse(original.out)["figures"]["dps_total"].get<float>());
    // The delta is the candidate's value minus the current module's value, with the same float
    // arithmetic.
    EXPECT_EQ((*blaster)["delta"].get<float>(),
              (*blaster)["value"].get<float>() - j["current"]["value"].get<float>());

    // A figure outside the figures object: the compare of the fitted setup gives the same EHP.
    const CalcRun ehp = calc({"--suggest", "6", "--by", "ehp", "--json", example("Kestrin - Brawler.txt")});
    // The fitted setup comes first, so each row's values[0] belongs to it.
    const CalcRun compare = calc({"--compare", "--json", fitted, example("Kestrin - Brawler.txt")});
    ASSERT_EQ(compare.status, 0) << compare.err;
    // Stays 0 if no ehp row turns up; the candidate check then fails unless the value is also 0.
    double compared = 0;
    const json rows = json::parse(compare.out)["rows"];
    for (const json& row : rows)
        if (row["key"] == "ehp") compared = row["values"][0].get<double>();
    const json candidates = json::parse(ehp.out)["candidates"];
    bool found = false;
    for (const json& c : candidates) {
        if (c["module"] != "Light Ion Blaster I") continue;
        found = true;
        EXPECT_EQ(c["value"].get<double>(), compared);
    }
    EXPECT_TRUE(found);
}

TEST(Suggest, RanksBestFirstTiesByNameAndTopKeepsTheFirst) {
    // For align_time, lower is better; for the other two keys, higher is better.
    for (const char* by : {"dps_total", "align_time", "ehp"}) {
        SCOPED_TRACE(by);
        const CalcRun r = calc({"--suggest", "3", "--by", by, "--json", example("Kestrin - Brawler.txt")});
        ASSERT_EQ(r.status, 0) << r.err;
        const json j = json::parse(r.out);
        const bool higher = j["better"] == "higher";
        EXPECT_EQ(higher, std::string(by) != "align_time");
        const json& c = j["candidates"];
        // More than ten rows, so that the order and tie checks cover a good number of neighbouring
        // pairs.
        ASSERT_GT(c.size(), 10u);
        for (std::size_t i = 1; i < c.size(); ++i) {
            const double a = c[i - 1]["value"].get<double>(), b = c[i]["value"].get<double>();
            EXPECT_TRUE(higher ? a >= b : a <= b) << i;
            // Equal values are ordered by module name, ascending.
            if (a == b) {
                EXPECT_LT(c[i - 1]["module"].get<std::string>(), c[i]["module"].get<std::string>());
            }
            // A row's fits flag is true exactly when both the CPU left and the power left are zero
            // or more.
            const bool fits = c[i]["cpu_left"].get<double>() >= 0 && c[i]["power_left"].get<double>() >= 0;
            EXPECT_EQ(c[i]["fits"].get<bool>(), fits);
        }
        // --top 4 must keep exactly the first four rows of the full ranking, unchanged.
        const CalcRun top = calc({"--suggest", "3", "--by", by, "--top", "4", "--json", example("Kestrin - Brawler.txt")});
        const json t = json::parse(top.out)["candidates"];
        ASSERT_EQ(t.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(t[i], c[i]);
    }
    const CalcRun text = calc({"--suggest", "6", "--top", "3", example("Kestrin - Brawler.txt")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("ranked by DPS (dps_total, higher is better)"), std::string::npos) << text.out;
    // In text mode the header names the figure, its key and its direction, and the "Now:" line
    // gives the current module and its value.
    EXPECT_NE(text.out.find("Now: Dual 150mm Railgun I, 32.9"), std::string::npos) << text.out;
}

TEST(Suggest, ACancelledRankingStopsAndLeavesTheCopyAsItWas) {
    const CalcData& data = packData();
    CalcOptions options;
    RunEnvironment env;
    const auto run = runSetup(data, options, env, readText(example("Kestrin - Brawler.txt")));
    // Ranking works on this copy of the run's context; the test then checks that both the copy and
    // the run's own setup still match the original.
    TContextCopy copy(*run->context);
    TFigureSources figures;
    figures.keywords = data.panelKeywords.get();
    std::atomic<bool> cancel{false};
    TRankingOptions ranking;
    ranking.cancel = &cancel;
    // The callback sets the cancel flag once three candidates are done, so the ranking stops with
    // three rows.
    ranking.progress = [&cancel](std::size_t done, std::size_t) {
        if (done == 3) cancel = true;
    };
    const TSuggestionRanking r =
        rankSlot(copy, 6, *findFigureKey("dps_total"), candidateSources(data), figures, ranking);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.rows.size(), 3u);
    // The copy's slots equal the original's after the stop, so the candidate fitted last for
    // scoring was taken out again.
    EXPECT_EQ(copy.setup().slots, run->setup->slots);
    // The original was never written.
    EXPECT_EQ(run->setup->slots[6].module->name, "Dual 150mm Railgun I");
}

TEST(Compare, RowsHoldTheNormalRunsNumbersAndMarkTheBest) {
    // "file@pilot" attaches a character to one column. The same setup given twice yields two
    // columns.
    const CalcRun r = calc({"--compare", "--json", example("Kestrin - Brawler.txt"),
                            example("Paragon - Skirmisher.txt") + "@" + example("Example Pilot.chr"),
                            example("Kestrin - Brawler.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out);
    EXPECT_EQ(j["columns"], json({"Kestrin - Brawler", "Paragon - Skirmisher", "Kestrin - Brawler"}));
    // Columns without an attached character show null as their pilot.
    EXPECT_EQ(j["pilots"], json({nullptr, "Example Pilot", nullptr}));
    const json kestrin =
        json::parse(calc({"--json", "--fields", "figures", example("Kestrin - Brawler.txt")}).out)["figures"];
    const json paragon = json::parse(calc({"--json", "--fields", "figures", example("Paragon - Skirmisher.txt"),
                                           example("Example Pilot.chr")})
                                         .out)["figures"];
    std::set<std::string> keys;
    for (const json& row : j["rows"]) {
        const std::string key = row["key"];
        keys.insert(key);
        const json& v = row["values"];
        ASSERT_EQ(v.size(), 3u) << key;
        // Only keys in the figures object are compared with the normal runs; rows such as ehp are
        // not in it.
        if (kestrin.contains(key)) {
            EXPECT_EQ(v[0].get<float>(), kestrin[key].get<float>()) << key;
            EXPECT_EQ(v[1].get<float>(), paragon[key].get<float>()) << key;
        }
        // With no better direction, or with every value equal, there is no best. Otherwise `best`
        // must be at least as good as every column and differ from each earlier one, so it names
        // the first of equal bests: for 5, 7, 7 with higher better, best is 1.
        if (row["better"].is_null()) {
            EXPECT_TRUE(row["best"].is_null()) << key;
        } else if (v[0] == v[1] && v[1] == v[2]) {
            EXPECT_TRUE(row["best"].is_null()) << key;
        } else {
            const bool higher = row["better"] == "higher";
            const std::size_t best = row["best"].get<std::size_t>();
            for (std::size_t i = 0; i < 3; ++i) {
                const double a = v[best].get<double>(), b = v[i].get<double>();
                EXPECT_TRUE(higher ? a >= b : a <= b) << key;
                if (i < best) {
                    EXPECT_NE(a, b) << key << ": the first of equal bests";
                }
            }
        }
    }
    // Every ranking key is a row; every key of the figures object except the sensor type ranks.
    for (const TFigureKey& k : figureKeys())
        if (k.ranks) {
            EXPECT_TRUE(keys.count(std::string(k.key))) << k.key;
        }
    for (const auto& [key, value] : kestrin.items()) {
        const TFigureKey* k = findFigureKey(key);
        ASSERT_NE(k, nullptr) << key;
        // Of the figures object's keys, sensor_type is the only one that does not rank.
        EXPECT_EQ(k->ranks, key != "sensor_type") << key;
    }
}

TEST(Compare, CsvIsTheTableWithNumbersAsJsonWritesThem) {
    const CalcRun r = calc({"--compare", "--csv", example("Kestrin - Brawler.txt"), example("Osprey - Shield Cruiser.txt")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::vector<std::string>> table = readCsv(r.out, "compare.csv");
    // One row per figure key, plus the header row.
    ASSERT_EQ(table.size(), figureKeys().size() + 1);
    EXPECT_EQ(table[0], (std::vector<std::string>{"key", "group", "label", "Kestrin - Brawler",
                                                  "Osprey - Shield Cruiser", "best"}));
    const json j = json::parse(calc({"--compare", "--json", example("Kestrin - Brawler.txt"),
                                     example("Osprey - Shield Cruiser.txt")})
                                   .out);
    for (std::size_t i = 0; i < j["rows"].size(); ++i) {
        const json& row = j["rows"][i];
        const std::vector<std::string>& cells = table[i + 1];
        EXPECT_EQ(cells[0], row["key"]);
        // The CSV cell must equal the JSON number exactly as dumped, so both outputs write the
        // same digits.
        EXPECT_EQ(cells[3], row["values"][0].dump()) << cells[0];
        // A null best is an empty cell.
        EXPECT_EQ(cells[5], row["best"].is_null() ? "" : row["best"].dump());
    }
}

TEST(SuggestCompare, RefuseWhatTheyCannotDo) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each case must exit with kExitError, name its reason on standard error and write nothing to
    // standard output; --top 0 is refused as not a number.
    const Case cases[] = {
        {{"--suggest", "20", example("Kestrin - Brawler.txt")}, "--suggest 20: the ship has no slot there."},
        {{"--suggest", "6", "--by", "sensor_type", example("Kestrin - Brawler.txt")},
         "Option --by: \"sensor_type\" is not a figure to rank by"},
        {{"--by", "ehp", example("Kestrin - Brawler.txt")}, "Option --by needs --suggest."},
        {{"--suggest", "6", "--top", "0", example("Kestrin - Brawler.txt")}, "Option --top: \"0\" is not a number"},
        {{"--compare", example("Kestrin - Brawler.txt")}, "--compare needs at least two setup files."},
        {{"--compare", example("Kestrin - Brawler.txt"), example("Nowhere.txt")}, "Nowhere.txt"},
    };
    for (const Case& c : cases) {
        const CalcRun r = calc(c.arguments);
        EXPECT_EQ(r.status, kExitError) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

#endif

}  // namespace
}  // namespace zentyr::cli
