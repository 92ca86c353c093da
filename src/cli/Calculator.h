#pragma once

// zentyr-calc: reads setups in the clipboard text format, runs the engine on
// each and prints the figures a setup window shows, as text or as JSON.

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/Keywords.h"
#include "core/itemdb/NameTable.h"
#include "core/options/DamageProfiles.h"
#include "present/Doomsday.h"

namespace zentyr {
class TEngineData;
class ItemNameIndex;
class ModuleImportTable;
struct SetupsContext;
struct TPanelKeywords;
}  // namespace zentyr

namespace zentyr::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 2;

// The top-level fields of a JSON report, in the order they are written;
// --fields picks some of them.
inline constexpr std::array<const char*, 12> kJsonFields = {
    "ship",   "setup",    "character", "messages", "ship_attributes", "slots",
    "drones", "implants", "boosters",  "figures",  "panel",           "requirements"};
inline constexpr unsigned kAllJsonFields = (1u << kJsonFields.size()) - 1;
// The bit of a field in CalcOptions::jsonFields; 0 for an unknown name.
unsigned jsonFieldBit(std::string_view name);

struct CalcOptions {
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> character;
    // Commander specs by level (fleet, wing, squad): "pilot.chr", "setup.txt"
    // or "setup.txt@pilot.chr".
    std::array<std::optional<std::string>, 3> commanders;
    std::vector<std::string> projected;
    // --implant NAME and --booster NAME[:ATTR,ATTR...], in order.
    std::vector<std::string> implants, boosters;
    std::vector<int> overload, online;
    bool dronesActive = false;
    std::optional<TDamageProfile> profile;
    double lockSignature = 0;
    bool reloads = false;
    bool json = false;
    bool batch = false;
    bool help = false;
    // --doomsday: the strikes every setup is tested against.
    std::vector<TDoomsdayStrike> doomsday;
    // --graph: the inputs attack the --target setups ("FILE" or "FILE@PILOT.chr").
    bool graph = false;
    std::vector<std::string> targets;
    int points = 600;
    int attackerSpeed = 0, targetSpeed = 0;  // track bar positions, -10..10
    double at = 0;                           // the selected distance in metres
    // --cap-curve / --heat-curve: the capacitor level or the heat of the
    // racks and slots of each input over time.
    bool capCurve = false;
    bool heatCurve = false;
    // --csv: the table of --graph, --cap-curve, --heat-curve or --ships as CSV.
    bool csv = false;
    // --ships: the ship comparison table; the inputs are then class names.
    bool ships = false;
    std::optional<std::filesystem::path> setupDir;
    // --info NAME; --info-slot SLOT or --info-ship with setups.
    std::optional<std::string> info;
    std::optional<int> infoSlot;
    bool infoShip = false;
    // --suggest SLOT: the modules slot place SLOT accepts, ranked by the
    // figure --by (a key of figureKeys() that ranks); --top N keeps the
    // first N (0: all).
    std::optional<int> suggestSlot;
    std::string by = "dps_total";
    bool byGiven = false;
    int top = 0;
    // --compare: the inputs side by side ("FILE" or "FILE@PILOT.chr").
    bool compare = false;
    // --jobs: how many setups of a batch are calculated at once (0: one per
    // core). The output is the same whatever the number.
    int jobs = 0;
    // --fields: the top-level JSON fields written, a bit per kJsonFields entry.
    unsigned jsonFields = kAllJsonFields;
    bool fieldsGiven = false;
    // Setup files in order; "-" or none reads standard input. A ".chr" file
    // among them is the pilot (as --character).
    std::vector<std::string> inputs;
};

// Parses the arguments (without the program name). A bad option gives the
// message to print; nothing is read from disk here.
struct ParsedArguments {
    CalcOptions options;
    std::string error;  // empty on success
};
ParsedArguments parseCalcArguments(const std::vector<std::string>& arguments);

std::string calcUsage();

// The data files the engine reads, loaded once.
struct CalcData {
    TNameTable attributeNames, itemGroups;
    TSkillDatabase skills;
    TChargeDatabase charges;
    TModuleDatabase modules;
    TShipDatabase ships;
    AttributeKeywords keywords;
    std::unique_ptr<ItemNameIndex> names;
    std::unique_ptr<ModuleImportTable> moduleTable;
    std::unique_ptr<SetupsContext> setups;
    std::unique_ptr<TEngineData> engine;
    std::unique_ptr<TPanelKeywords> panelKeywords;
    // Every attribute name as a JSON string, by identifier.
    std::vector<std::string> attributeJson;

    CalcData();
    ~CalcData();
    CalcData(const CalcData&) = delete;
    CalcData& operator=(const CalcData&) = delete;

    // AttributeNames.dat, ItemGroups.dat, Skills.dat, Implants.dat,
    // Boosters.dat, Charges.dat, Modules.dat, Drones.dat and Ships.dat of the
    // folder. Raises FileError naming the file that failed.
    static std::unique_ptr<CalcData> load(const std::filesystem::path& dataDir);
    // Readies the data for running the engine on many setups: notes once
    // where each module's modifier entries are (about what a few hundred runs
    // save), so that every run visits only those. Before any thread runs.
    void prepareForBatch();
};

// The whole program: parses, loads, reads the input, writes the result.
// `defaultDataDir` is used without --datadir. Returns the exit status.
int runCalculator(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err, const std::filesystem::path& defaultDataDir);

// Runs over already loaded data and an input text (used by runCalculator and
// the benchmarks).
int runCalculatorOn(const CalcOptions& options, const CalcData& data, std::string_view input, std::ostream& out,
                    std::ostream& err);

// --check and --version: the desktop program's start-up and shutdown on its
// folder, with the desktop program's switches (CheckMode.cpp).
int runCheck(const std::vector<std::string>& arguments, const char* argv0, std::ostream& out, std::ostream& err);

// Splits a batch into setup texts, each starting at a "[Ship, Setup]" line.
// Text before the first such line is returned as a setup of its own when it
// is not blank (it then fails as "not a setup").
std::vector<std::string_view> splitSetupTexts(std::string_view text);

// The same split over a text or a stream, one setup text at a time, so that a
// batch of any size is held one part at a time. A stream is read in pieces.
class SetupTextReader {
public:
    explicit SetupTextReader(std::string_view text);
    explicit SetupTextReader(std::istream& in);
    // The next setup text; false after the last.
    bool next(std::string& text);
    // Whether the stream could not be read to its end.
    bool failed() const { return failed_; }

private:
    // The next line with its '\n', from the text or the stream's buffer.
    bool nextLine(std::string_view& line);
    // The next line starting with '[' after blanks; the lines before it are
    // held. False at the input's end, all of it held.
    bool nextBracketLine(std::string_view& line);
    // The text or the stream's buffer.
    std::string_view source() const;
    // Reads the next piece of the stream after the unsplit rest, which moves
    // to the buffer's start: the bytes dropped before it; kNothingHeld when
    // nothing more can be read.
    std::size_t readMore();
    // Appends the held lines, source() from held_ up to `end`, to current_.
    void holdUntil(std::size_t end);
    // Holds the lines from pos_ up to `end`, a line's start, and moves pos_ there.
    void holdTo(std::size_t end);

    std::istream* in_ = nullptr;
    std::string_view text_;
    std::string buffer_;  // read from the stream, from pos_ on not yet split
    std::size_t pos_ = 0;
    std::string current_;  // the setup text gathered so far, but for the held lines
    static constexpr std::size_t kNothingHeld = static_cast<std::size_t>(-1);
    std::size_t held_ = kNothingHeld;  // where in source() the lines not yet in current_ start
    bool currentHasText_ = false;
    bool seenHeader_ = false;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace zentyr::cli
