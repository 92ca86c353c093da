#include "present/Exports.h"

#include "core/util/Csv.h"
#include "present/CapHeatGraph.h"
#include "present/DpsGraph.h"

namespace zentyr {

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

std::string DpsGraphCsv(const TDpsGraph& graph, bool shownOnly) {
    std::vector<std::vector<TCurvePoint>> points;
    std::vector<TNamedCurve> columns;
    const double D = graph.distance();
    for (const auto& pair : graph.pairs()) {
        if (shownOnly && !pair->shown) continue;
        std::vector<TCurvePoint>& p = points.emplace_back();
        const std::size_t n = pair->curve.values.size();
        for (std::size_t k = 0; k < n; ++k) {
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

}  // namespace zentyr
