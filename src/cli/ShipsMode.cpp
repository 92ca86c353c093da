// --ships: the ship comparison table of the named ship classes (every class
// with ships when none is named), as text or as one JSON object.

#include <algorithm>
#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/setups/ItemNames.h"
#include "core/setups/SetupFiles.h"
#include "core/util/Error.h"
#include "core/util/Text.h"
#include "present/Exports.h"
#include "present/ShipComparison.h"

namespace zentyr::cli {

namespace {

// Holds one row per ship. Each row's cells follow the order of columns, and both come from
// ShipColumnTable.
struct ShipsTable {
    std::vector<std::string> columns;
    struct Row {
        const TShip* ship;
        std::string className;
        std::vector<std::string> cells;
    };
    std::vector<Row> rows;
};

// The chosen classes in class table order, each once; an unknown name is an error.
std::vector<std::int32_t> chosenClasses(const TShipDatabase& ships, const std::vector<std::string>& names) {
    const TNameTable& classes = ships.classNames();
    // The flags start as names.empty(), so when no class is named every class is chosen.
    std::vector<bool> chosen(static_cast<std::size_t>(classes.count()), names.empty());
    // Each name is compared with every class, ignoring case. A name matching several classes
    // chooses each of them, and a name matching none throws.
    for (const std::string& name : names) {
        bool found = false;
        for (std::int32_t c = 0; c < classes.count(); ++c) {
            if (sameTextIgnoreCase(classes.name(c), name)) {
                chosen[static_cast<std::size_t>(c)] = true;
                found = true;
            }
        }
        if (!found) throw CalcError{"Unknown ship class \"" + name + "\"."};
    }
    std::vector<std::int32_t> out;
    // Classes are emitted in class table order, each at most once. A class with no ships is
    // dropped even when it was named.
    for (std::int32_t c = 0; c < classes.count(); ++c)
        if (chosen[static_cast<std::size_t>(c)] && ships.shipsOfClass(c) > 0) out.push_back(c);
    return out;
}

// Rows are grouped by class in chosenClasses order, with ships in database order within each
// class. Each ship's setup count from the cache goes to every cell's text. May throw CalcError for
// an unknown class name.
ShipsTable buildTable(const CalcData& data, const TSetupCache& setups, const std::vector<std::string>& names) {
    ShipsTable table;
    for (const ShipColumn& column : ShipColumnTable()) table.columns.emplace_back(column.name);
    for (std::int32_t cls : chosenClasses(data.ships, names)) {
        for (const TShip& ship : data.ships.ships()) {
            if (ship.className != cls) continue;
            ShipsTable::Row row{&ship, data.ships.classNames().name(cls), {}};
            const std::int32_t count = setups.countSetupsOfShip(&ship, false);
            for (const ShipColumn& column : ShipColumnTable())
                row.cells.push_back(ShipCellText(ship, column.number, data.attributeNames, count));
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

void writeText(std::ostream& out, const ShipsTable& table) {
    // Each column's width is the longest of its header and its cells, counted in bytes. Row cell
    // counts match the columns because both come from ShipColumnTable.
    std::vector<std::size_t> widths;
    for (const auto& c : table.columns) widths.push_back(c.size());
    for (const auto& row : table.rows)
        for (std::size_t i = 0; i < row.cells.size(); ++i) widths[i] = std::max(widths[i], row.cells[i].size());
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) text += "  ";
            // Names to the left, numbers to the right.
            const std::string pad(widths[i] - cells[i].size(), ' ');
            // The first column is padded on the right and every other column on the left. Trailing
            // spaces are then trimmed off each line.
            text += i == 0 ? cells[i] + pad : pad + cells[i];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    line(table.columns);
    // lastClass starts empty, so the first row always gets a blank line and its class heading.
    // Later headings appear only when the class changes.
    std::string lastClass;
    for (const auto& row : table.rows) {
        if (row.className != lastClass) {
            out << "\n" << row.className << "\n";
            lastClass = row.className;
        }
        line(row.cells);
    }
}

// The whole table is written as a single JSON object holding "columns" and "rows", followed by one
// newline. Each row carries the ship name, its class and its cell strings.
void writeJson(std::ostream& out, const ShipsTable& table) {
    std::string text;
    JsonWriter json(text);
    json.beginObject();
    json.key("columns");
    json.beginArray();
    for (const auto& c : table.columns) json.string(c);
    json.endArray();
    json.key("rows");
    json.beginArray();
    for (const auto& row : table.rows) {
        json.beginObject();
        json.key("ship");
        json.string(row.ship->name);
        json.key("class");
        json.string(row.className);
        json.key("cells");
        json.beginArray();
        for (const auto& cell : row.cells) json.string(cell);
        json.endArray();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    out << text << "\n";
}

// The class first, then the columns as the text shows them.
void writeCsv(std::ostream& out, const ShipsTable& table) {
    // The class becomes its own first column here, since CSV has no heading lines between class
    // groups.
    std::vector<std::string> header{"Class"};
    header.insert(header.end(), table.columns.begin(), table.columns.end());
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : table.rows) {
        std::vector<std::string>& cells = rows.emplace_back();
        cells.push_back(row.className);
        cells.insert(cells.end(), row.cells.begin(), row.cells.end());
    }
    out << TableCsv(header, rows);
}

}  // namespace

int shipsWhole(const CalcOptions& options, ModeStreams& streams) {
    const std::unique_ptr<CalcData> data = loadCalcData(options, streams);
    if (!data) return kExitError;
    // Without --setupdir, the default is the "Setups" folder inside the parent of the default data
    // directory.
    const std::filesystem::path setupDir =
        options.setupDir ? *options.setupDir : streams.defaultDataDir.parent_path() / "Setups";
    TSetupCache setups;
    // A missing folder holds no setups (and is not created: the table only
    // looks); a setups file that cannot be read counts none and is told.
    int status = kExitOk;
    std::error_code ec;
    // With an error_code, a failed check counts as "not a directory" instead of throwing.
    if (std::filesystem::is_directory(setupDir, ec)) {
        try {
            // Each unreadable setups file is reported and makes the exit status an error, but the
            // table is still built and written. The setups that did load are still counted.
            for (const FileError& e : LoadSetups(setups, *data->setups, setupDir)) {
                streams.err << "zentyr-calc: " << e.what() << "\n";
                status = kExitError;
            }
        } catch (const FileError& e) {
            streams.err << "zentyr-calc: " << e.what() << "\n";
            status = kExitError;
        }
    } else if (options.setupDir) {
        streams.err << "zentyr-calc: the setups folder " << setupDir.string() << " does not exist\n";
        return kExitError;
    }
    ShipsTable table;
    try {
        table = buildTable(*data, setups, options.inputs);
    } catch (const CalcError& e) {
        streams.err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }
    // --csv takes precedence over --json, and text is the default.
    if (options.csv) writeCsv(streams.out, table);
    else if (options.json) writeJson(streams.out, table);
    else writeText(streams.out, table);
    // The setups-loading status is kept unless writing to the output stream failed.
    return streams.out.good() ? status : kExitError;
}

}  // namespace zentyr::cli
