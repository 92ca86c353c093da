#include "present/Exports.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/engine/engine_fixture.h"
#include "core/util/Csv.h"
#include "present/ContextFigures.h"

namespace zentyr {
namespace {

// A setup's figures table: the ship's rows, then every exported engine figure
// under its calculator name and in the calculator's order (the sensor type as
// a whole number, the engine's own values left out), then the capacitor's end.
TEST(SetupFiguresCsv, ShipRowsThenTheEngineFiguresThenTheCapacitorsEnd) {
    test::EngineWorld w{0, 0, 1};
    TCalcContext& c = w.build();
    c.figures.totalDps = 12.5f;
    c.figures.sensorType = 3;
    c.figures.jamChance = 0.25f;
    c.figures.capUse = 5;
    c.figures.repairAvailable = 7;
    const auto rows = readCsv(SetupFiguresCsv(c, TPanelKeywords{}), "figures.csv");

    std::vector<std::string> names = {"figure", "capacitor", "cap_recharge", "shield", "armor", "structure", "speed"};
    for (const TCalcFigureField& field : calcFigureFields())
        if (field.exported) names.emplace_back(field.name);
    names.insert(names.end(), {"cap_lasts", "cap_stable_at"});
    ASSERT_EQ(rows.size(), names.size());
    std::map<std::string, std::string> value;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 2u);
        EXPECT_EQ(rows[i][0], names[i]);
        value[rows[i][0]] = rows[i][1];
    }
    EXPECT_EQ(value["dps_total"], "12.5");
    EXPECT_EQ(value["sensor_type"], "3");
    EXPECT_EQ(value["jam_chance"], "0.25");
    EXPECT_EQ(value["cap_lasts"], "1");  // no capacitor: empty after the first second
    EXPECT_EQ(value["cap_stable_at"], "");
    EXPECT_EQ(value.count("repair_available"), 0u);
}

}  // namespace
}  // namespace zentyr
