#pragma once

// The calculator's inner pieces, shared by its modes: reading setups and
// pilots, calculating one setup, and the two reports.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Calculator.h"
#include "core/characters/SkillRecords.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ImportChanges.h"
#include "core/setups/Setup.h"
#include "core/util/Text.h"
#include "present/ContextFigures.h"
#include "present/FigureKeys.h"

namespace zentyr {
class TCalcContext;
struct TCharacter;
}  // namespace zentyr

namespace zentyr::cli {

// A failure told to the user as "zentyr-calc: <message>".
struct CalcError {
    std::string message;
};

// --- reading setups and pilots (Inputs.cpp) --------------------------------

bool endsWithChr(std::string_view text);
// "FILE" or "FILE@PILOT.chr" as {FILE, PILOT.chr} (PILOT empty when none).
std::pair<std::string, std::string> splitSetupSpec(const std::string& spec);
// A skill, implant or booster by name, ignoring letter case; first match.
template <typename Record>
const Record* findIgnoringCase(const std::vector<Record>& records, std::string_view name) {
    for (const Record& r : records)
        if (r.name.size() == name.size() && sameTextIgnoreCase(r.name, name)) return &r;
    return nullptr;
}
std::unique_ptr<TCharacter> loadCharacter(const CalcData& data, const std::filesystem::path& file);
// An input file, or standard input, up to kMaxInputBytes (as any file the
// program reads); above that, or on a read error, CalcError with the message.
inline constexpr std::size_t kMaxInputBytes = 512u * 1024u * 1024u;
std::string readInputFile(const std::filesystem::path& file);
std::string readStandardInput(std::istream& in, std::size_t maxBytes = kMaxInputBytes);
// The most damage values one --graph computes (attackers x targets x points).
inline constexpr std::uint64_t kMaxGraphValues = 4000000;
// Imports one setup text into `store`; `changes`, when given, gets what the
// import rules left out or replaced.
TSetup* importSetup(const CalcData& data, TSetupCache& store, std::string_view text,
                    std::vector<ImportChange>* changes = nullptr);

// A commander given on the command line, built once for every setup.
struct CommanderSource {
    std::unique_ptr<TCharacter> character;
    TSetupCache store;
    std::unique_ptr<TCalcContext> context;
    ~CommanderSource();
};

// Everything the options give that is the same for every setup.
struct RunEnvironment {
    std::unique_ptr<TCharacter> character;
    std::array<std::unique_ptr<CommanderSource>, kCommanderLevels> commanders;
    std::vector<const TModule*> projectedModules;
    std::vector<const TDrone*> projectedDrones;
    std::vector<bool> projectedIsModule;
    // The setup's own implants and boosters; a booster's listed side effects
    // (entry indexes of its kind-10 entries) apply.
    std::vector<const TImplant*> implants;
    struct Booster {
        const TBooster* record = nullptr;
        std::vector<std::size_t> sideEffects;
    };
    std::vector<Booster> boosters;
    std::optional<TDamageProfile> profile;

    RunEnvironment();
    RunEnvironment(RunEnvironment&&) noexcept;
    RunEnvironment& operator=(RunEnvironment&&) noexcept;
    ~RunEnvironment();
};
// Raises CalcError or FileError.
RunEnvironment prepareEnvironment(const CalcData& data, const CalcOptions& options);

// --- one setup (SetupRun.cpp) ------------------------------------------------

// One setup imported, put in the states the options ask for and calculated,
// with its requirements text and panel when the report shows them.
struct SetupRun {
    TSetupCache store;
    TSetup* setup = nullptr;
    // What the import left out or replaced, one line per item; reported
    // before the engine's messages.
    std::vector<std::string> importMessages;
    std::unique_ptr<TCalcContext> context;
    std::string requirements;
    TPanelView panel;
    // With --doomsday: the strikes and what is left after each.
    std::vector<TDoomsdayStrike> doomsdayStrikes;
    std::vector<TDoomsdayCell> doomsdayCells;

    SetupRun();
    ~SetupRun();  // the commanders forget the context first
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;
};
// Raises CalcError (nothing is written then).
std::unique_ptr<SetupRun> runSetup(const CalcData& data, const CalcOptions& options, const RunEnvironment& env,
                                   std::string_view text);

// --- reports (TextReport.cpp, JsonReport.cpp) --------------------------------

void writeTextReport(std::string& out, const CalcData& data, const SetupRun& run);
// One JSON line with the `fields` (bits of kJsonFields).
void writeJsonReport(std::string& out, const CalcData& data, const SetupRun& run, unsigned fields = kAllJsonFields);
// The JSON line of a batch setup that failed: {"index": N, "error": "..."}.
void writeJsonErrorLine(std::string& out, std::size_t index, const std::string& message);
// The report the options ask for.
void writeReport(std::string& out, const CalcData& data, const CalcOptions& options, const SetupRun& run);

// A text table: every row's cells padded to their column's width (right
// aligned where `right` says so), two spaces between columns, written as
// UTF-8. Cells are 8-bit text.
std::string textTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right);
// Writes a number of a figure key as the JSON report writes it: a float key's
// value as that float.
class JsonWriter;
void writeFigureNumber(JsonWriter& w, const TFigureKey& key, double value);

// --- modes (Modes.cpp and one file per mode) ---------------------------------

struct ModeStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    const std::filesystem::path& defaultDataDir;
};

// What the program does, chosen by its options. The first row of calcModes()
// whose `chosen` holds runs. A mode that works on setup texts gives
// `eachInput`: it is called once per input with the data loaded and the
// options' pilots and commanders read. Any other mode gives `whole`, which does
// everything itself.
struct CalcMode {
    const char* name;
    bool (*chosen)(const CalcOptions& options);
    int (*eachInput)(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                     std::string_view input, std::ostream& out, std::ostream& err);
    int (*whole)(const CalcOptions& options, ModeStreams& streams);
    // Optional: an `eachInput` mode that reads its input as it goes gives
    // this too; runOnInputs then hands it each input unread.
    int (*eachStream)(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                      SetupTextReader& input, std::ostream& out, std::ostream& err) = nullptr;
};
std::span<const CalcMode> calcModes();
const CalcMode& chosenMode(const CalcOptions& options);

// Runs an `eachInput` mode over the options' inputs (Calculator.cpp).
int runOnInputs(const CalcMode& mode, const CalcOptions& options, ModeStreams& streams);
// The data files of --datadir or the default folder; null when they cannot be
// loaded, which has been told on the error stream (Calculator.cpp).
std::unique_ptr<CalcData> loadCalcData(const CalcOptions& options, ModeStreams& streams);

// The mode functions.
int calcEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                  std::string_view input, std::ostream& out, std::ostream& err);
int batchEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                   std::string_view input, std::ostream& out, std::ostream& err);
int batchEachStream(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                    SetupTextReader& input, std::ostream& out, std::ostream& err);
int helpWhole(const CalcOptions& options, ModeStreams& streams);
// --graph (GraphMode.cpp): the DPS graph of the inputs against the --target setups.
int graphWhole(const CalcOptions& options, ModeStreams& streams);
int shipsWhole(const CalcOptions& options, ModeStreams& streams);
// --cap-curve and --heat-curve (CurveModes.cpp): each input's capacitor or
// heat over time.
int capCurveWhole(const CalcOptions& options, ModeStreams& streams);
int heatCurveWhole(const CalcOptions& options, ModeStreams& streams);
// --info NAME (InfoMode.cpp): an item of the databases.
int infoWhole(const CalcOptions& options, ModeStreams& streams);
// --info-slot N / --info-ship: the computed module or ship of each setup.
// --suggest SLOT (SuggestMode.cpp): the ranked candidates of a slot of each setup.
int suggestEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                     std::string_view input, std::ostream& out, std::ostream& err);
// --compare (CompareMode.cpp): the inputs side by side.
int compareWhole(const CalcOptions& options, ModeStreams& streams);
int infoEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                  std::string_view input, std::ostream& out, std::ostream& err);

}  // namespace zentyr::cli
