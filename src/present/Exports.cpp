/*
 * Turns the windows' tables, the DPS graph's curves, the doomsday test and a setup's figures into
 * CSV text. Each function fills a CsvWriter that appends to a local string, writes cell by cell
 * and closes rows with endRow, then returns the string. Where a cell has no value, the doomsday
 * and setup tables write an empty cell so the row keeps its shape.
 */
#include "present/Exports.h"

#include "core/engine/CalcContext.h"
#include "core/util/Csv.h"
#include "present/CapHeatGraph.h"
#include "present/ContextFigures.h"
#include "present/Doomsday.h"
#include "present/DpsGraph.h"

namespace zentyr {

// Writes the header, then each row's cells as text in the order given; with no rows only the
// header is written.
std::string TableCsv(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    CsvWriter csv(out);
    csv.header(header);
    for (const auto& row : rows) {
        for (const auto& cell : row) csv.text(cell);
        csv.endRow();
    }
    return out;
}

// Works in two passes: the first turns each kept pair's values into (metres, value) points, the
// second names the columns in the same order. Both loops must skip exactly the same pairs for
// points[i] to match its caption.
std::string DpsGraphCsv(const TDpsGraph& graph, bool shownOnly) {
    std::vector<std::vector<TCurvePoint>> points;
    std::vector<TNamedCurve> columns;
    const double D = graph.distance();
    for (const auto& pair : graph.pairs()) {
        if (shownOnly && !pair->shown) continue;
        std::vector<TCurvePoint>& p = points.emplace_back();
        const std::size_t n = pair->curve.values.size();
        for (std::size_t k = 0; k < n; ++k) {
            // Point k of n lies at k/(n-1) of D: with D = 260000 and 5 values, k = 2 sits at
            // 130000 m. A single value is placed at 0, so the division never meets n - 1 = 0.
            const double metres = n > 1 ? D * static_cast<double>(k) / static_cast<double>(n - 1) : 0.0;
            p.push_back({static_cast<float>(metres), pair->curve.values[k]});
        }
    }
    std::size_t i = 0;
    for (const auto& pair : graph.pairs()) {
        if (shownOnly && !pair->shown) continue;
        columns.push_back({pair->attacker->caption + " vs " + pair->target->caption, points[i++]});
    }
    return CurvesCsv("distance m", columns);
}

std::string DoomsdayCsv(const TDoomsdayTest& test) {
    std::string out;
    CsvWriter csv(out);
    csv.text("Event");
    for (const auto& column : test.columns())
        for (const char* layer : {" shield", " armor", " structure"}) csv.text(column.caption + layer);
    csv.endRow();
    for (std::size_t row = 0; row < test.strikes().size(); ++row) {
        const TDoomsdayStrike& strike = test.strikes()[row];
        csv.text(DoomsdayCaption(strike.level) + " " + std::string(DoomsdayTypeName(strike.type)));
        for (const auto& column : test.columns()) {
            for (std::size_t layer = 0; layer < 3; ++layer) {
                // A setup column with fewer rows than there are strikes gets empty cells, so every
                // row keeps three cells per column under its header.
                if (row < column.cells.size()) csv.number(column.cells[row][layer]);
                else csv.empty();
            }
        }
        csv.endRow();
    }
    return out;
}

std::string SetupFiguresCsv(const TCalcContext& context, const TPanelKeywords& keywords) {
    std::string out;
    CsvWriter csv(out);
    csv.header({"figure", "value"});
    auto row = [&](std::string_view name, double value) {
        csv.text(name);
        csv.number(value);
        csv.endRow();
    };
    const TShipFigures ship = shipFigures(context, keywords);
    // The ship's figures are narrowed to float before writing, so the CSV shows them at float
    // precision.
    const std::pair<std::string_view, float> shipRows[] = {
        {"capacitor", static_cast<float>(ship.capacitor)}, {"cap_recharge", static_cast<float>(ship.capRecharge)},
        {"shield", static_cast<float>(ship.shield)},       {"armor", static_cast<float>(ship.armor)},
        {"structure", static_cast<float>(ship.structure)}, {"speed", static_cast<float>(ship.speed)},
    };
    for (const auto& [name, value] : shipRows) row(name, value);
    for (const TCalcFigureField& field : calcFigureFields()) {
        if (!field.exported) continue;
        // Each exported engine field has either a real or an integer member pointer; the real one
        // is written as a number, the other as an integer.
        if (field.real != nullptr) {
            row(field.name, context.figures.*field.real);
        } else {
            csv.text(field.name);
            csv.integer(context.figures.*field.integer);
            csv.endRow();
        }
    }
    const TSetupCapacitor cap = CapacitorCurveOf(context, keywords);
    csv.text("cap_lasts");
    // Without a "lasts" time or a "stable at" level the row keeps its name with an empty value.
    if (cap.curve.lasts) csv.integer(*cap.curve.lasts);
    else csv.empty();
    csv.endRow();
    csv.text("cap_stable_at");
    if (cap.curve.stableAt) csv.number(*cap.curve.stableAt);
    else csv.empty();
    csv.endRow();
    return out;
}

}  // namespace zentyr
