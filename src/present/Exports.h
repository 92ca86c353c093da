#pragma once

// The tables the windows export and the calculator writes with --csv: a
// table of texts as shown, and the DPS graph's curves. The capacitor and
// heat curves' tables are in CapHeatGraph.h. Every table is CSV (see
// core/util/Csv.h): a header row, then one row per line of the table.

#include <string>
#include <vector>

namespace zentyr {

class TCalcContext;
class TDoomsdayTest;
class TDpsGraph;
struct TPanelKeywords;

// The header and the rows' cells as they are (texts, numbers as shown).
std::string TableCsv(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

// The distance in metres, then one column per pair ("attacker vs target");
// with `shownOnly` the pairs the graph hides are left out.
std::string DpsGraphCsv(const TDpsGraph& graph, bool shownOnly);

// The doomsday table: "Event" (the strike's caption and type), then per setup
// its shield, armor and structure left after the strike, as fractions
// ("Ship - Setup shield", ...).
std::string DoomsdayCsv(const TDoomsdayTest& test);

// A setup's figures, one per row ("figure", "value"): the ship's capacitor,
// recharge time, hit points and speed, the engine's figures, the sensor type,
// the jam chance, and the capacitor's "lasts" seconds or "stable at" percent.
std::string SetupFiguresCsv(const TCalcContext& context, const TPanelKeywords& keywords);

}  // namespace zentyr
