#pragma once

// The tables the windows export and the calculator writes with --csv: a
// table of texts as shown, and the DPS graph's curves. The capacitor and
// heat curves' tables are in CapHeatGraph.h. Every table is CSV (see
// core/util/Csv.h): a header row, then one row per line of the table.

#include <string>
#include <vector>

namespace zentyr {

class TDpsGraph;

// The header and the rows' cells as they are (texts, numbers as shown).
std::string TableCsv(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

// The distance in metres, then one column per pair ("attacker vs target");
// with `shownOnly` the pairs the graph hides are left out.
std::string DpsGraphCsv(const TDpsGraph& graph, bool shownOnly);

}  // namespace zentyr
