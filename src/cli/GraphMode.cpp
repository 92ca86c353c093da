// The graph mode (--graph): every input setup attacks every --target setup;
// the damage curves of the DPS graph window, as text or as one JSON object.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <istream>
#include <iterator>
#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "core/util/Error.h"
#include "core/util/Numbers.h"
#include "present/DpsGraph.h"
#include "present/Exports.h"

namespace zentyr::cli {

namespace {

std::string captionOf(const SetupRun& run) {
    return GraphRowCaption(run.setup->ship ? run.setup->ship->name : std::string(), run.setup->name);
}

// The output goes out pair by pair: `flush` hands on what `out` holds.
using Flush = std::function<void()>;

void writeJson(std::string& out, const TDpsGraph& graph, const Flush& flush) {
    JsonWriter w(out);
    w.beginObject();
    w.key("D");
    w.number(graph.distance());
    w.key("items");
    w.beginArray();
    // Attackers in input order, then the targets in option order.
    for (int role : {kRoleAttacker, kRoleTarget}) {
        for (const auto& item : graph.items()) {
            if (item->role != role) continue;
            w.beginObject();
            w.key("caption");
            w.string(item->caption);
            w.key("role");
            w.string(role == kRoleAttacker ? "attacker" : "target");
            w.key("reach");
            w.number(role == kRoleAttacker ? item->reach : 0.0f);
            w.endObject();
        }
    }
    w.endArray();
    w.key("pairs");
    w.beginArray();
    for (const auto& pair : graph.pairs()) {
        w.beginObject();
        w.key("attacker");
        w.string(pair->attacker->caption);
        w.key("target");
        w.string(pair->target->caption);
        w.key("highest");
        w.number(pair->curve.highest);
        w.key("transversal");
        w.number(pair->curve.transversal);
        w.key("curve");
        w.beginArray();
        for (float v : pair->curve.values) w.number(v);
        w.endArray();
        w.endObject();
        w.commit();
        flush();
    }
    w.endArray();
    w.endObject();
    out += '\n';
}

// Each pair's highest value, its value and transversal at the selected
// distance, and its curve at every tenth of D.
void writeText(std::string& out, const TDpsGraph& graph, const Flush& flush) {
    out += "DPS graph: " + GraphDistanceText(graph.distance()) + " (" + formatTrimmed(graph.distance(), 1) +
           " m), " + std::to_string(graph.points()) + " points\n";
    for (const auto& item : graph.items()) {
        if (item->role == kRoleAttacker)
            out += "  Attacker: " + item->caption + " (reach " + formatTrimmed(item->reach, 0) + " m)\n";
    }
    for (const auto& item : graph.items()) {
        if (item->role == kRoleTarget) out += "  Target: " + item->caption + "\n";
    }
    out += std::string("  ") + GraphTrackText(true, graph.attackerTrack()) + "   " +
           GraphTrackText(false, graph.targetTrack()) + "\n";
    const int selected = GraphPointAt(graph.selectedDistance(), graph.distance(), graph.points());
    for (const auto& pair : graph.pairs()) {
        const TCurve& c = pair->curve;
        out += "\n" + pair->attacker->caption + " vs " + pair->target->caption + "\n";
        out += "  Highest: " + formatTrimmed(c.highest, 1) + " DPS\n";
        out += "  At " + GraphDistanceText(graph.selectedDistance()) + ": " +
               formatTrimmed(c.values[static_cast<std::size_t>(selected)], 1) + " DPS   " +
               GraphTransversalText(c.transversal) + "\n";
        std::string distances = "  Distance", values = "  DPS     ";
        for (int tenth = 0; tenth <= 10; ++tenth) {
            const double metres = graph.distance() * tenth / 10.0;
            const int k = GraphPointAt(metres, graph.distance(), graph.points());
            std::string d = GraphDistanceText(metres), v = formatTrimmed(c.values[static_cast<std::size_t>(k)], 1);
            const std::size_t width = std::max(d.size(), v.size()) + 2;
            distances += std::string(width - d.size(), ' ') + d;
            values += std::string(width - v.size(), ' ') + v;
        }
        out += distances + "\n" + values + "\n";
        flush();
    }
}

}  // namespace

int graphWhole(const CalcOptions& options, ModeStreams& streams) {
    // Every attacker meets every target at every point: the product is the
    // work and the size of the answer, bounded before anything is computed.
    const std::uint64_t attackerCount = std::max<std::size_t>(options.inputs.size(), 1);
    const std::uint64_t values = attackerCount * options.targets.size() * static_cast<std::uint64_t>(options.points);
    if (values > kMaxGraphValues) {
        streams.err << "zentyr-calc: --graph would compute " << values << " values (" << attackerCount
                    << " attackers x " << options.targets.size() << " targets x " << options.points
                    << " points); at most " << kMaxGraphValues
                    << " are allowed. Use fewer --points, setups or --target options.\n";
        return kExitError;
    }
    std::unique_ptr<CalcData> data = loadCalcData(options, streams);
    if (!data) return kExitError;
    RunEnvironment env;  // outlives the setups that name its commanders
    std::vector<std::unique_ptr<SetupRun>> attackers, targets;
    try {
        env = prepareEnvironment(*data, options);
        std::vector<std::string> inputs = options.inputs;
        if (inputs.empty()) inputs.push_back("-");
        for (const std::string& name : inputs) {
            std::string text;
            text = name == "-" ? readStandardInput(streams.in) : readInputFile(name);
            attackers.push_back(runSetup(*data, options, env, text));
        }
        // Targets fly their own pilot (or none) in the states their text gives.
        CalcOptions targetOptions = options;
        targetOptions.online.clear();
        targetOptions.overload.clear();
        for (const std::string& spec : options.targets) {
            const auto [file, pilot] = splitSetupSpec(spec);
            RunEnvironment targetEnv;
            if (!pilot.empty()) targetEnv.character = loadCharacter(*data, pilot);
            targetEnv.profile = options.profile;
            targets.push_back(runSetup(*data, targetOptions, targetEnv, readInputFile(file)));
        }
    } catch (const CalcError& e) {
        streams.err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    } catch (const FileError& e) {
        streams.err << "zentyr-calc: " << e.what() << "\n";
        return kExitError;
    }

    // Targets first, so that each attacker pairs with the targets in their
    // order: the pairs come attacker by attacker.
    TDpsGraph graph;
    graph.setPoints(options.points);
    for (const auto& t : targets) graph.addItem(t->context.get(), captionOf(*t), kRoleTarget, GraphShipOf(*t->context));
    for (const auto& a : attackers)
        graph.addItem(a->context.get(), captionOf(*a), kRoleAttacker, GraphShipOf(*a->context));
    graph.setTracks(options.attackerSpeed, options.targetSpeed);
    graph.setSelectedDistance(options.at);

    std::string out;
    const Flush flush = [&] {
        streams.out << out;
        out.clear();
    };
    if (options.csv) out = DpsGraphCsv(graph, false);
    else if (options.json) writeJson(out, graph, flush);
    else writeText(out, graph, flush);
    flush();
    streams.out.flush();
    return streams.out.good() ? kExitOk : kExitError;
}

}  // namespace zentyr::cli
