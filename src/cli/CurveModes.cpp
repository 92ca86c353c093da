// --cap-curve and --heat-curve: each input setup, calculated as a normal run
// would, with its capacitor level or its heat over time; as text, as one JSON
// line per setup, or as one CSV table (a column per curve, time first).

#include <istream>
#include <iterator>
#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "core/util/Error.h"
#include "core/util/Numbers.h"
#include "present/CapHeatGraph.h"
#include "present/DpsGraph.h"

namespace zentyr::cli {

namespace {

// Holds everything a curve mode computes. Members are destroyed in reverse order, so the runs go
// first, then the environment, then the loaded data they were calculated from.
struct Calculated {
    std::unique_ptr<CalcData> data;
    RunEnvironment env;  // outlives the setups that name its commanders
    std::vector<std::unique_ptr<SetupRun>> runs;
};

// Every input calculated; false when something failed (told on the error stream).
bool calculateInputs(const CalcOptions& options, ModeStreams& streams, Calculated& out) {
    // Data loading reports its own failure, so only false is returned here.
    out.data = loadCalcData(options, streams);
    if (!out.data) return false;
    // The curves need no panel: calculate as --json with no panel field does.
    CalcOptions runOptions = options;
    runOptions.json = true;
    runOptions.jsonFields = 0;
    try {
        // The environment is prepared from the options as given; only the per-setup runs use the
        // copy without a panel.
        out.env = prepareEnvironment(*out.data, options);
        std::vector<std::string> inputs = options.inputs;
        // With no input files, one setup is read from standard input.
        if (inputs.empty()) inputs.push_back("-");
        for (const std::string& name : inputs) {
            const std::string text = name == "-" ? readStandardInput(streams.in) : readInputFile(name);
            out.runs.push_back(runSetup(*out.data, runOptions, out.env, text));
        }
    } catch (const CalcError& e) {
        streams.err << "zentyr-calc: " << e.message << "\n";
        return false;
    } catch (const FileError& e) {
        streams.err << "zentyr-calc: " << e.what() << "\n";
        return false;
    }
    return true;
}

std::string captionOf(const SetupRun& run) {
    // A setup without a ship gives an empty ship name to the caption.
    return GraphRowCaption(run.setup->ship ? run.setup->ship->name : std::string(), run.setup->name);
}

// Adds the "ship" and "setup" keys to the open object; the ship is an empty string, not null, when
// the setup has none.
void writeNames(JsonWriter& w, const SetupRun& run) {
    w.key("ship");
    w.string(run.setup->ship ? run.setup->ship->name : std::string());
    w.key("setup");
    w.string(run.setup->name);
}

// Each point becomes a two-number array, with the time first and then the value.
void writePoints(JsonWriter& w, std::span<const TCurvePoint> points) {
    w.key("points");
    w.beginArray();
    for (const TCurvePoint& p : points) {
        w.beginArray();
        w.number(p[0]);
        w.number(p[1]);
        w.endArray();
    }
    w.endArray();
}

// Writes the whole text at once. The exit code follows the stream's state after the flush, so a
// failed write reports an error.
int finish(ModeStreams& streams, const std::string& out) {
    streams.out << out;
    streams.out.flush();
    return streams.out.good() ? kExitOk : kExitError;
}

// About ten evenly spread points of a curve, and its last one.
std::vector<TCurvePoint> samplePoints(std::span<const TCurvePoint> points) {
    std::vector<TCurvePoint> out;
    if (points.empty()) return out;
    // The step is a tenth of the point count, and at least one. Example: 95 points give step 9, so
    // indices 0, 9, …, 90 are taken and point 94 is appended last, for 12 samples. 5 points give
    // step 1 and every point, with no extra last one.
    const std::size_t step = std::max<std::size_t>(1, points.size() / 10);
    for (std::size_t i = 0; i < points.size(); i += step) out.push_back(points[i]);
    // Appended only when the stepping did not already end on the last point.
    if (out.back() != points.back()) out.push_back(points.back());
    return out;
}

// `label` is five characters wide ("Level", "Heat ", "Burnt").
void appendSamples(std::string& out, std::span<const TCurvePoint> points, const char* label) {
    // Builds two rows, times over values. Each column is padded on the left to the longer of its
    // two cells plus two, so both are right-aligned: a three-character time over "42.5%" gets
    // width 7.
    std::string times = "    Time ", values = std::string("    ") + label;
    for (const TCurvePoint& p : samplePoints(points)) {
        // Values print with one decimal and a percent sign.
        const std::string t = TimeText(p[0]), v = formatTrimmed(p[1], 1) + "%";
        const std::size_t width = std::max(t.size(), v.size()) + 2;
        times += std::string(width - t.size(), ' ') + t;
        values += std::string(width - v.size(), ' ') + v;
    }
    out += times + "\n" + values + "\n";
}

}  // namespace

int capCurveWhole(const CalcOptions& options, ModeStreams& streams) {
    Calculated c;
    if (!calculateInputs(options, streams, c)) return kExitError;
    std::vector<TSetupCapacitor> curves;
    // One capacitor curve per run, in input order, so curves[i] belongs to c.runs[i].
    for (const auto& run : c.runs) curves.push_back(CapacitorCurveOf(*run->context, *c.data->panelKeywords));

    std::string out;
    // CSV: a shared time column named "time s", then one column per setup headed by its caption
    // and " %".
    if (options.csv) {
        std::vector<TNamedCurve> columns;
        for (std::size_t i = 0; i < curves.size(); ++i)
            columns.push_back({captionOf(*c.runs[i]) + " %", curves[i].curve.points});
        out = CurvesCsv("time s", columns);
    } else if (options.json) {
        for (std::size_t i = 0; i < curves.size(); ++i) {
            JsonWriter w(out);
            w.beginObject();
            writeNames(w, *c.runs[i]);
            w.key("capacity");
            w.number(curves[i].capacity);
            writePoints(w, curves[i].curve.points);
            w.key("lasts");
            if (curves[i].curve.lasts) w.integer(*curves[i].curve.lasts);
            else w.null();
            w.key("stable_at");
            if (curves[i].curve.stableAt) w.number(*curves[i].curve.stableAt);
            else w.null();
            w.endObject();
            out += '\n';
        }
    } else {
        // Text: a blank line between setups, each showing its caption, its stability caption and
        // capacity, then the sampled levels.
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (i > 0) out += '\n';
            const TCapacitorCurve& curve = curves[i].curve;
            out += captionOf(*c.runs[i]) + "\n";
            out += "  " + capacitorCaption(curve.stability) + ", capacity " + formatTrimmed(curves[i].capacity, 1) +
                   "\n";
            appendSamples(out, curve.points, "Level");
        }
    }
    return finish(streams, out);
}

int heatCurveWhole(const CalcOptions& options, ModeStreams& streams) {
    Calculated c;
    if (!calculateInputs(options, streams, c)) return kExitError;
    std::vector<THeatCurves> curves;
    // One set of heat curves per run, in input order, so curves[i] belongs to c.runs[i].
    for (const auto& run : c.runs) curves.push_back(HeatCurvesOf(*run->context));

    std::string out;
    if (options.csv) {
        // Several setups: each column starts with its setup's caption.
        std::vector<TNamedCurve> columns;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            // One setup can give several columns, one per curve that HeatColumns returns.
            for (TNamedCurve& column : HeatColumns(curves[i])) {
                // A lone setup keeps the plain column names.
                if (curves.size() > 1) column.name = captionOf(*c.runs[i]) + ": " + column.name;
                columns.push_back(std::move(column));
            }
        }
        out = CurvesCsv("time s", columns);
    } else if (options.json) {
        // JSON: one object per line for each setup, with its simulated end time, rack curves, slot
        // curves and burn-out events; a slot without a module has a null "module".
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const THeatCurves& h = curves[i];
            JsonWriter w(out);
            w.beginObject();
            writeNames(w, *c.runs[i]);
            w.key("end");
            w.number(h.end);
            w.key("racks");
            w.beginArray();
            for (const auto& rack : h.racks) {
                w.beginObject();
                w.key("rack");
                // The rack name comes from kRackNames at the index HeatRackIndex gives for the
                // rack's kind.
                w.string(kRackNames[HeatRackIndex(rack.kind)]);
                writePoints(w, rack.points);
                w.endObject();
            }
            w.endArray();
            w.key("slots");
            w.beginArray();
            for (const auto& slot : h.slots) {
                w.beginObject();
                w.key("slot");
                w.integer(slot.slot);
                w.key("module");
                if (slot.hasModule) w.string(slot.module);
                else w.null();
                writePoints(w, slot.points);
                w.endObject();
            }
            w.endArray();
            w.key("burnouts");
            w.beginArray();
            for (const auto& b : h.burnOuts) {
                w.beginObject();
                w.key("slot");
                w.integer(b.slot);
                w.key("module");
                if (b.hasModule) w.string(b.module);
                else w.null();
                w.key("time");
                w.number(b.time);
                w.endObject();
            }
            w.endArray();
            w.endObject();
            out += '\n';
        }
    } else {
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (i > 0) out += '\n';
            const THeatCurves& h = curves[i];
            out += captionOf(*c.runs[i]) + "\n";
            // A setup with no slot curves gets a single no-heat line and no other detail.
            if (h.slots.empty()) {
                out += "  " + std::string(kCapHeatNoHeat) + "\n";
                continue;
            }
            out += "  Simulated for " + TimeText(h.end) + "\n";
            // Burn-outs are listed before the curves, each with its time, slot number and module,
            // or "empty" for a slot without one.
            for (const auto& b : h.burnOuts) {
                out += "  Burns out at " + TimeText(b.time) + ": slot " + std::to_string(b.slot) + " (" +
                       (b.hasModule ? b.module : std::string("empty")) + ")\n";
            }
            for (const auto& rack : h.racks) {
                out += "  " + HeatRackName(rack.kind) + "\n";
                appendSamples(out, rack.points, "Heat ");
            }
            for (const auto& slot : h.slots) {
                // A slot that burns out shows the time beside its heading.
                out += "  " + HeatSlotName(slot) + (slot.burnOut ? ", burnt out at " + TimeText(*slot.burnOut) : "") +
                       "\n";
                appendSamples(out, slot.points, "Burnt");
            }
        }
    }
    return finish(streams, out);
}

}  // namespace zentyr::cli
