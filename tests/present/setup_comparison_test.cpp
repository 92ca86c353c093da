/*
 * Tests the figure keys used to compare setups side by side. Each TFigureKey reads one value from
 * a TFigureFacts through a reader or a member pointer, and carries its format, whether it ranks
 * and in which direction. bestValueIndex picks the winning column, while figureText,
 * figureDeltaText and deltaColour turn values into cell text and colour. comparisonRows,
 * comparisonText and comparisonCsv assemble the whole table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/SetupComparison.h"

namespace zentyr {
namespace {

const TFigureKey& key(std::string_view name) {
    const TFigureKey* k = findFigureKey(name);
    EXPECT_NE(k, nullptr) << name;
    return *k;
}

TEST(FigureKeys, BestValueIsTheFirstOfTheBestAndNoneWhenAllAreEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* key;
        std::vector<double> values;
        std::optional<std::size_t> best;
    };
    // For cap_use lower is better, so 0 at columns 0 and 2 ties and the first, column 0, wins.
    const Case cases[] = {
        {"dps_total", {81.2, 90.5, 90.5}, 1},      // ties: the first
        {"dps_total", {12, 12, 12}, std::nullopt},  // all equal
        {"align_time", {7.5, 5.1, 9}, 1},           // lower is better
        {"cap_use", {0, 3, 0}, 0},
        {"jam_chance", {0.2, 0.1}, 1},
        {"sensor_type", {1, 2, 3}, std::nullopt},   // no better direction
        {"ehp", {1000, inf, 2000}, 1},              // a layer that resists everything
        {"dps_total", {nan, 3, 4}, 2},              // not a number is never best
        {"dps_total", {5}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(bestValueIndex(key(c.key), c.values), c.best);
    }
}

TEST(FigureKeys, TextsDeltasAndColours) {
    // Effective HP gets thousands separators and no decimals, resist fractions become percentages,
    // and infinity is written "inf".
    EXPECT_EQ(figureText(key("ehp"), 13184.4), "13,184");
    EXPECT_EQ(figureText(key("shield_em"), 0.55f), "55%");
    EXPECT_EQ(figureText(key("ehp"), std::numeric_limits<double>::infinity()), "inf");
    // Deltas carry an explicit plus and one decimal, and -0.04 rounds to a plain 0 with no sign.
    EXPECT_EQ(figureDeltaText(key("dps_total"), 6.94), "+6.9");
    EXPECT_EQ(figureDeltaText(key("dps_total"), -0.04), "0");
    EXPECT_EQ(deltaColour(key("dps_total"), 1.0), TTextColour::Green);
    EXPECT_EQ(deltaColour(key("align_time"), 1.0), TTextColour::Red);
    EXPECT_EQ(deltaColour(key("align_time"), -0.5), TTextColour::Green);
    EXPECT_EQ(deltaColour(key("dps_total"), 0.001), TTextColour::Normal);  // too small to show
    // A float key subtracts as floats: the change a normal run's figures give.
    EXPECT_EQ(figureDelta(key("dps_total"), 81.2f, 80.1f), static_cast<double>(81.2f - 80.1f));
    // Every key of the calculator's figures object ranks, except the sensor type.
    for (const char* k : {"dps_total", "volley_plain", "mining_drones", "hull_peak", "sensor_strength", "jam_chance",
                          "ehp", "max_velocity", "align_time", "lock_range", "scan_resolution", "cap_stable",
                          "cap_lasts"})
        EXPECT_TRUE(key(k).ranks) << k;
    EXPECT_FALSE(key("sensor_type").ranks);
    EXPECT_EQ(rankingKeyList().find("sensor_type"), std::string::npos);
}

// Every exported engine figure is a key that reads its own member (a row
// left out or named apart from its field would read nothing), and every other
// key has its reader.
TEST(FigureKeys, EveryEngineFigureIsAKeyReadingItsMember) {
    // Each key needs either a reader function or a member pointer.
    for (const TFigureKey& k : figureKeys()) EXPECT_TRUE(k.read != nullptr || k.field != nullptr) << k.key;
    for (const TCalcFigureField& field : calcFigureFields()) {
        SCOPED_TRACE(field.name);
        const TFigureKey* k = findFigureKey(field.name);
        if (!field.exported) {
            EXPECT_EQ(k, nullptr);
            continue;
        }
        ASSERT_NE(k, nullptr);
        TFigureFacts facts;
        // The field's member pointer writes a known value, 12.5 or 3, and the key found under the
        // field's name must read the same value back through figureValue.
        if (field.real != nullptr) facts.figures.*field.real = 12.5f;
        else facts.figures.*field.integer = 3;
        EXPECT_EQ(figureValue(*k, facts), field.real != nullptr ? 12.5 : 3.0);
    }
}

TEST(SetupComparison, TableTextAndCsvCarryEveryRowAndTheDifferences) {
    TFigureFacts a, b;
    a.figures.totalDps = 80.0f;
    b.figures.totalDps = 92.5f;
    a.ship.speed = 300;
    b.ship.speed = 250;
    const TFigureFacts columns[] = {a, b};
    const std::vector<TComparisonRow> rows = comparisonRows(columns);
    // comparisonRows yields one row per key.
    ASSERT_EQ(rows.size(), figureKeys().size());
    const std::string captions[] = {"Kestrin - Brawler", "Osprey - Shield Cruiser"};
    const std::string text = comparisonText(captions, rows, true);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "\tKestrin - Brawler\tOsprey - Shield Cruiser");
    // The second column shows its difference from the first: 92.5 − 80 gives +12.5 and 250 − 300
    // gives −50, with the group caption "Firepower" on its own line before the DPS row.
    EXPECT_NE(text.find("\r\nFirepower\r\nDPS\t80\t+12.5\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nSpeed\t300\t-50\r\n"), std::string::npos) << text;
    for (const TComparisonRow& row : rows) {
        if (row.key->key == "dps_total") {
            // Column 1 is green for a higher DPS and red for a lower speed, and DPS names column 1
            // as best.
            EXPECT_EQ(comparisonCellColour(row, 1, true), TTextColour::Green);
            EXPECT_EQ(row.best, std::optional<std::size_t>(1));
        }
        if (row.key->key == "max_velocity") {
            EXPECT_EQ(comparisonCellColour(row, 1, true), TTextColour::Red);
        }
    }
    const std::string csv = comparisonCsv(captions, rows);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "key,group,label,Kestrin - Brawler,Osprey - Shield Cruiser,best");
    // The CSV keeps raw values with one decimal and ends each row with the best column's index,
    // left empty for the unranked sensor type.
    EXPECT_NE(csv.find("\r\ndps_total,Firepower,DPS,80.0,92.5,1\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nsensor_type,Targeting,Sensor type,0.0,0.0,\r\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace zentyr
