#pragma once

// Setups side by side: one column per setup, one row per figure of the
// parameters panel (grouped as the panel groups them) plus price, the best
// value of each row marked, and the columns after the first optionally shown
// as differences from the first. Shared by the compare window and the
// calculator's --compare.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/FigureKeys.h"

namespace zentyr {

inline constexpr std::size_t kCompareMinColumns = 2;
inline constexpr std::size_t kCompareMaxColumns = 8;

// A column's heading: "Ship - Setup".
std::string comparisonCaption(std::string_view shipName, std::string_view setupName);

// The index of the best value of a row: the first of the best on ties; none
// when every value is equal or the figure has no better direction.
std::optional<std::size_t> bestValueIndex(const TFigureKey& key, std::span<const double> values);

struct TComparisonRow {
    const TFigureKey* key = nullptr;
    std::vector<double> values;  // one per column
    std::optional<std::size_t> best;
};
// Every figure of the table for the columns' facts, in the panel's group order.
std::vector<TComparisonRow> comparisonRows(std::span<const TFigureFacts> columns);

// The text of a cell: the value, or with `differences` for a column after the
// first its change from the first column ("+12.5", "0").
std::string comparisonCell(const TComparisonRow& row, std::size_t column, bool differences);
// The colour of a cell: a difference is green when better, red when worse.
TTextColour comparisonCellColour(const TComparisonRow& row, std::size_t column, bool differences);

// The table as tab-separated text: a heading line (an empty cell, then the
// captions), then per group a line with its name, then one line per row (its
// label, then its cells). Lines end in CR LF.
std::string comparisonText(std::span<const std::string> captions, std::span<const TComparisonRow> rows,
                           bool differences);

// The table as CSV (CsvWriter): a header row "key", "group", "label", the
// captions, "best"; then one row per figure with its values as numbers (a
// float figure as that float) and the index of its best value (empty for none).
std::string comparisonCsv(std::span<const std::string> captions, std::span<const TComparisonRow> rows);

}  // namespace zentyr
