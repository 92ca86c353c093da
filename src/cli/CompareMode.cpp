// The compare mode (--compare): the input setups side by side, one column
// each, one row per figure of the parameters panel; a table or one JSON
// object.

#include <istream>
#include <iterator>
#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/util/Error.h"
#include "present/SetupComparison.h"

namespace zentyr::cli {

namespace {

// One column of the comparison: a caption made from the ship and setup names, the pilot's name,
// and the figures computed for that setup, which comparisonRows lines up against the other
// columns' figures.
struct Column {
    std::string caption;
    std::string pilot;  // empty: without skills
    TFigureFacts facts;
};

// Writes one JSON object followed by a newline. "columns" holds the captions and "pilots" the
// pilot names in the same order, with null for a column without skills. "rows" holds one object
// per figure with its key, label, group, one value per column, the "better" direction or null, and
// "best" as the zero-based column index or null when no column is marked.
void writeJson(std::string& out, const std::vector<Column>& columns, const std::vector<TComparisonRow>& rows) {
    JsonWriter w(out);
    w.beginObject();
    w.key("columns");
    w.beginArray();
    for (const Column& c : columns) w.string(c.caption);
    w.endArray();
    w.key("pilots");
    w.beginArray();
    for (const Column& c : columns) {
        if (c.pilot.empty()) {
            w.null();
        } else {
            w.string(c.pilot);
        }
    }
    w.endArray();
    w.key("rows");
    w.beginArray();
    for (const TComparisonRow& row : rows) {
        const TFigureKey& key = *row.key;
        w.beginObject();
        w.key("key");
        w.string(key.key);
        w.key("label");
        w.string(key.label);
        w.key("group");
        w.string(key.group);
        w.key("values");
        w.beginArray();
        // writeFigureNumber takes the figure's key, so each value is written in that figure's own
        // way.
        for (double v : row.values) writeFigureNumber(w, key, v);
        w.endArray();
        w.key("better");
        if (const char* better = betterName(key.better)) {
            w.string(better);
        } else {
            w.null();
        }
        w.key("best");
        if (row.best) {
            w.integer(static_cast<std::int64_t>(*row.best));
        } else {
            w.null();
        }
        w.endObject();
    }
    w.endArray();
    w.endObject();
    out += '\n';
}

// Groups as heading lines, each row's best value marked with "*".
void writeText(std::string& out, const std::vector<Column>& columns, const std::vector<TComparisonRow>& rows) {
    // Rows of cells: first the caption row and the pilot row, each starting with an empty cell
    // above the label column.
    std::vector<std::vector<std::string>> table;
    std::vector<std::string> heading{""}, pilots{""};
    for (const Column& c : columns) {
        heading.push_back(c.caption);
        pilots.push_back(c.pilot.empty() ? "[Without skills]" : c.pilot);
    }
    table.push_back(heading);
    table.push_back(pilots);
    // Starts empty, so a heading line goes in before the first row whose group is not empty and
    // again each time the group changes. Rows already grouped get one heading per group: groups A,
    // A, B give headings A and B.
    std::string_view group;
    for (const TComparisonRow& row : rows) {
        if (row.key->group != group) {
            group = row.key->group;
            table.push_back({std::string(group)});
        }
        std::vector<std::string> line{"  " + std::string(row.key->label)};
        // Each value gets two trailing characters, " *" in the best column and two spaces
        // elsewhere, so marked and unmarked cells keep one width; a row with no best marks none.
        for (std::size_t c = 0; c < row.values.size(); ++c)
            line.push_back(comparisonCell(row, c, false) + (row.best == c ? " *" : "  "));
        table.push_back(std::move(line));
    }
    // The label column is aligned left and every setup column right.
    std::vector<bool> right(columns.size() + 1, true);
    right[0] = false;
    out += textTable(table, right);
    out += "* the best value of the row\n";
}

}  // namespace

int compareWhole(const CalcOptions& options, ModeStreams& streams) {
    // Checked before any database is loaded, so too few inputs fail at once with only this
    // message.
    if (options.inputs.size() < kCompareMinColumns) {
        streams.err << "zentyr-calc: --compare needs at least two setup files.\n";
        return kExitError;
    }
    std::unique_ptr<CalcData> data = loadCalcData(options, streams);
    if (!data) return kExitError;
    // Environments outlive the setups that name their commanders.
    std::vector<RunEnvironment> environments;
    std::vector<std::unique_ptr<SetupRun>> runs;
    std::vector<Column> columns;
    // There is one push per input after reserving the input count, so the vector never reallocates
    // and no environment moves once a setup has been run with it.
    environments.reserve(options.inputs.size());
    try {
        // A "-" spec reads standard input; a second one throws, since the stream has already been
        // read to its end.
        bool stdinRead = false;
        for (const std::string& spec : options.inputs) {
            const auto [file, pilot] = splitSetupSpec(spec);
            // Each column gets its own copy of the options, so a pilot named in one spec changes
            // only that column's character.
            CalcOptions own = options;
            own.json = true;  // neither the panel nor the requirements are needed
            own.jsonFields = 0;
            if (!pilot.empty()) own.character = std::filesystem::path(pilot);
            environments.push_back(prepareEnvironment(*data, own));
            std::string text;
            if (file == "-") {
                if (stdinRead) throw CalcError{"Standard input can be read only once."};
                stdinRead = true;
                text.assign(std::istreambuf_iterator<char>(streams.in), std::istreambuf_iterator<char>());
            } else {
                text = readInputFile(file);
            }
            runs.push_back(runSetup(*data, own, environments.back(), text));
            const SetupRun& run = *runs.back();
            Column column;
            column.caption = comparisonCaption(run.setup->ship ? run.setup->ship->name : "", run.setup->name);
            if (run.context->character) column.pilot = run.context->character->name;
            TFigureSources sources;
            sources.keywords = data->panelKeywords.get();
            sources.skills = &data->skills;
            sources.profile = environments.back().profile ? &*environments.back().profile : nullptr;
            column.facts = figureFacts(*run.context, sources);
            columns.push_back(std::move(column));
        }
    } catch (const CalcError& e) {
        streams.err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    } catch (const FileError& e) {
        streams.err << "zentyr-calc: " << e.what() << "\n";
        return kExitError;
    }
    std::vector<TFigureFacts> facts;
    for (const Column& c : columns) facts.push_back(c.facts);
    // Rows come from the figures alone; the writers add the captions and pilots.
    const std::vector<TComparisonRow> rows = comparisonRows(facts);
    std::string out;
    if (options.json) {
        writeJson(out, columns, rows);
    } else if (options.csv) {
        // The CSV form gets only the captions, not the pilot names.
        std::vector<std::string> captions;
        for (const Column& c : columns) captions.push_back(c.caption);
        out = comparisonCsv(captions, rows);
    } else {
        writeText(out, columns, rows);
    }
    streams.out << out;
    streams.out.flush();
    // The status follows the output stream after the flush, so a failed write gives the error exit
    // code.
    return streams.out.good() ? kExitOk : kExitError;
}

}  // namespace zentyr::cli
