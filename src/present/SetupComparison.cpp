/*
 * Builds the side-by-side setup table and renders it as cells, colours, tab-separated text or CSV.
 * comparisonRows walks figureKeys() in order, reads one value per column's facts, and marks each
 * row's best column through bestValueIndex. comparisonCell and comparisonCellColour then read
 * those rows, using column 0 as the base whenever differences are shown. comparisonText and
 * comparisonCsv serialise the same rows under captions the caller supplies, and the captions are
 * expected to line up with each row's values column for column.
 */
#include "present/SetupComparison.h"

#include "core/util/Csv.h"

namespace zentyr {

std::string comparisonCaption(std::string_view shipName, std::string_view setupName) {
    std::string caption(shipName);
    caption += " - ";
    caption += setupName;
    return caption;
}

std::optional<std::size_t> bestValueIndex(const TFigureKey& key, std::span<const double> values) {
    // With a single value the loop never runs and allEqual stays true, so one column never gets a
    // best mark.
    if (key.better == TBetter::None || values.empty()) return std::nullopt;
    // best only moves when figureBetter prefers the new value over the current best, starting from
    // column 0.
    std::size_t best = 0;
    bool allEqual = true;
    for (std::size_t i = 1; i < values.size(); ++i) {
        // Every NaN differs from everything: a NaN among numbers is not a tie.
        if (!(values[i] == values[0])) allEqual = false;
        if (figureBetter(key, values[i], values[best])) best = i;
    }
    // Values such as {4, 4, 4} leave nothing to mark.
    if (allEqual) return std::nullopt;
    return best;
}

std::vector<TComparisonRow> comparisonRows(std::span<const TFigureFacts> columns) {
    std::vector<TComparisonRow> rows;
    rows.reserve(figureKeys().size());
    for (const TFigureKey& key : figureKeys()) {
        TComparisonRow row;
        // The row points at the element of figureKeys() rather than copying it.
        row.key = &key;
        row.values.reserve(columns.size());
        for (const TFigureFacts& facts : columns) row.values.push_back(figureValue(key, facts));
        row.best = bestValueIndex(key, row.values);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string comparisonCell(const TComparisonRow& row, std::size_t column, bool differences) {
    // An out-of-range column gives an empty cell, so comparisonText can ask for every caption even
    // when a row holds fewer values.
    if (column >= row.values.size()) return "";
    if (!differences || column == 0) return figureText(*row.key, row.values[column]);
    // Later columns show their change against column 0, not against the best column.
    return figureDeltaText(*row.key, figureDelta(*row.key, row.values[column], row.values[0]));
}

TTextColour comparisonCellColour(const TComparisonRow& row, std::size_t column, bool differences) {
    // Column 0 and plain values keep the normal colour; only deltas are coloured.
    if (!differences || column == 0 || column >= row.values.size()) return TTextColour::Normal;
    return deltaColour(*row.key, figureDelta(*row.key, row.values[column], row.values[0]));
}

std::string comparisonText(std::span<const std::string> captions, std::span<const TComparisonRow> rows,
                           bool differences) {
    std::string text;
    for (const std::string& caption : captions) {
        text += '\t';
        text += caption;
    }
    text += "\r\n";
    // group starts empty, and a heading line is written each time the group differs from the
    // previous row's. Rows must therefore arrive grouped, or a group's heading repeats.
    std::string_view group;
    for (const TComparisonRow& row : rows) {
        if (row.key->group != group) {
            group = row.key->group;
            text += group;
            text += "\r\n";
        }
        text += row.key->label;
        // The cell loop runs over the captions, not the values; comparisonCell blanks any missing
        // value.
        for (std::size_t c = 0; c < captions.size(); ++c) {
            text += '\t';
            text += comparisonCell(row, c, differences);
        }
        text += "\r\n";
    }
    return text;
}

std::string comparisonCsv(std::span<const std::string> captions, std::span<const TComparisonRow> rows) {
    std::string out;
    CsvWriter csv(out);
    std::vector<std::string> header = {"key", "group", "label"};
    header.insert(header.end(), captions.begin(), captions.end());
    header.push_back("best");
    csv.header(header);
    for (const TComparisonRow& row : rows) {
        csv.text(row.key->key);
        csv.text(row.key->group);
        csv.text(row.key->label);
        for (double value : row.values) {
            // A single figure goes through the float overload of number, so the CSV carries the
            // float's value.
            if (row.key->single) {
                csv.number(static_cast<float>(value));
            } else {
                csv.number(value);
            }
        }
        // No best mark leaves the "best" cell empty rather than writing an index.
        if (row.best) {
            csv.integer(static_cast<std::int64_t>(*row.best));
        } else {
            csv.empty();
        }
        csv.endRow();
    }
    return out;
}

}  // namespace zentyr
