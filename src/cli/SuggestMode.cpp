// The suggest mode (--suggest SLOT): every module the slot accepts, each
// calculated with the module fitted, ranked by one figure; a table, or one
// JSON object per setup.

#include <algorithm>
#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"
#include "present/Suggestions.h"

namespace zentyr::cli {

// A key marked single is narrowed to float before writing, so the JSON shows the float value and
// not its double widening. Shared with the JSON report through Run.h.
void writeFigureNumber(JsonWriter& w, const TFigureKey& key, double value) {
    if (key.single) {
        w.number(static_cast<float>(value));
    } else {
        w.number(value);
    }
}

namespace {

// SlotKind::None, and any value not listed, falls through to "none".
const char* slotKindName(SlotKind kind) {
    switch (kind) {
        case SlotKind::Low: return "low";
        case SlotKind::Medium: return "med";
        case SlotKind::High: return "high";
        case SlotKind::Rig: return "rig";
        case SlotKind::Subsystem: return "subsystem";
        case SlotKind::None: break;
    }
    return "none";
}

// Writes one JSON line per setup. "current" holds the slot's present module, or null when the slot
// is empty, with its figure. "candidates" holds only the first `shown` ranked rows.
void writeJson(std::string& out, const TSuggestionRanking& r, std::size_t shown) {
    const TFigureKey& key = *r.key;
    JsonWriter w(out);
    w.beginObject();
    w.key("slot");
    w.integer(r.slot);
    w.key("by");
    w.string(key.key);
    w.key("better");
    w.string(betterName(key.better));
    w.key("current");
    w.beginObject();
    w.key("module");
    if (r.currentModule) {
        w.string(r.currentModule->name);
    } else {
        w.null();
    }
    w.key("value");
    writeFigureNumber(w, key, r.currentValue);
    w.endObject();
    w.key("candidates");
    w.beginArray();
    // `shown` never exceeds r.rows.size(); suggestEachInput clamps it.
    for (std::size_t i = 0; i < shown; ++i) {
        const TSuggestionRow& row = r.rows[i];
        w.beginObject();
        w.key("module");
        w.string(row.module->name);
        w.key("charge");
        if (row.charge) {
            w.string(row.charge->name);
        } else {
            w.null();
        }
        w.key("value");
        writeFigureNumber(w, key, row.value);
        w.key("delta");
        writeFigureNumber(w, key, row.delta);
        w.key("cpu_left");
        w.number(row.cpuLeft);
        w.key("power_left");
        w.number(row.powerLeft);
        w.key("fits");
        w.boolean(row.fits);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    out += '\n';
}

// Ship and setup names are 8-bit text, so the heading is converted to UTF-8. A setup without a
// ship shows an empty ship name before " - ".
void writeText(std::string& out, const SetupRun& run, const TSuggestionRanking& r, std::size_t shown) {
    const TFigureKey& key = *r.key;
    const TSetup& setup = *run.setup;
    out += cp1252ToUtf8((setup.ship ? setup.ship->name : std::string()) + " - " + setup.name);
    out += ": slot " + std::to_string(r.slot) + " (" +
           slotKindName(setup.slots[static_cast<std::size_t>(r.slot)].slotKind) + "), ranked by " +
           std::string(key.label) + " (" + std::string(key.key) + ", " + betterName(key.better) + " is better)\n";
    // The unit is appended only when the key has one.
    out += cp1252ToUtf8("Now: " + (r.currentModule ? r.currentModule->name : std::string("(empty)")) + ", " +
                        figureText(key, r.currentValue) + (key.unit.empty() ? "" : " " + std::string(key.unit)));
    out += "\n";
    // With no candidates, only the heading and this line are written; the table is skipped.
    if (r.rows.empty()) {
        out += "No module fits this slot.\n";
        return;
    }
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"#", "Module", "Charge", std::string(key.label), "Change", "CPU left", "PG left", "Fits"});
    for (std::size_t i = 0; i < shown; ++i) {
        const TSuggestionRow& row = r.rows[i];
        rows.push_back({std::to_string(i + 1), row.module->name, row.charge ? row.charge->name : "-",
                        figureText(key, row.value), figureDeltaText(key, row.delta), formatTrimmed(row.cpuLeft, 2),
                        formatTrimmed(row.powerLeft, 2), row.fits ? "yes" : "no"});
    }
    // The flags right-align the rank, the figure, the change, CPU left and PG left. Module, charge
    // and fits are left-aligned.
    out += textTable(rows, {true, false, false, true, true, true, true, false});
    // The count of hidden rows is reported. For example, 30 candidates with --top 10 prints "(20
    // more)".
    if (shown < r.rows.size()) out += "(" + std::to_string(r.rows.size() - shown) + " more)\n";
}

}  // namespace

// Calculates the setup as the options say, checks the slot and the --by key, and ranks every
// candidate for that slot. The report is built in a string and written only on success, so a
// CalcError puts just one error line on err and nothing on out.
int suggestEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                     std::string_view input, std::ostream& out, std::ostream& err) {
    std::string text;
    try {
        const auto run = runSetup(data, options, env, input);
        const int slot = *options.suggestSlot;
        // The slot comes from --suggest and is checked against the imported ship here, after
        // runSetup has already applied the state options.
        if (run->setup->slots[static_cast<std::size_t>(slot)].slotKind == SlotKind::None)
            throw CalcError{"--suggest " + std::to_string(slot) + ": the ship has no slot there."};
        const TFigureKey* key = findFigureKey(options.by);
        if (key == nullptr) throw CalcError{"--by " + options.by + ": not a figure to rank by."};

        TCandidateSources sources;
        sources.modules = &data.modules;
        sources.charges = &data.charges;
        sources.shipClassNames = &data.ships.classNames();
        sources.keywords = &data.keywords;
        sources.panelKeywords = data.panelKeywords.get();
        TFigureSources figures;
        figures.keywords = data.panelKeywords.get();
        figures.skills = &data.skills;
        figures.profile = env.profile ? &*env.profile : nullptr;
        // The slot's state options hold for every candidate, as for the setup's own module.
        TRankingOptions ranking;
        // Overload is checked after online, so a slot in both lists ranks its candidates
        // Overloaded, matching runSetup.
        if (std::find(options.online.begin(), options.online.end(), slot) != options.online.end())
            ranking.forcedState = ModuleState::Online;
        if (std::find(options.overload.begin(), options.overload.end(), slot) != options.overload.end())
            ranking.forcedState = ModuleState::Overloaded;

        // rankSlot is handed a TContextCopy made from the run's context, and not that context
        // itself.
        TContextCopy copy(*run->context);
        const TSuggestionRanking result = rankSlot(copy, slot, *key, sources, figures, ranking);
        // A --top of zero or less shows every candidate. Otherwise the value is clamped, so --top
        // 50 with 12 candidates shows 12.
        const std::size_t shown =
            options.top > 0 ? std::min(result.rows.size(), static_cast<std::size_t>(options.top)) : result.rows.size();
        if (options.json) {
            writeJson(text, result, shown);
        } else {
            writeText(text, *run, result, shown);
        }
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }
    out << text;
    return out.good() ? kExitOk : kExitError;
}

}  // namespace zentyr::cli
