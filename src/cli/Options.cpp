// The command line: the option table, the usage text made from it, and the
// mode table.

#include <span>
#include <string_view>

#include "cli/Run.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr::cli {

namespace {

// Accepts only a whole number from 0 up to but not including kSlotCount. Text that parseInt32
// rejects, or a number out of that range, gives nullopt, and each caller words its own error.
std::optional<int> slotArgument(const std::string& text) {
    auto value = parseInt32(text);
    if (!value || *value < 0 || *value >= static_cast<int>(kSlotCount)) return std::nullopt;
    return *value;
}

// Splits the argument at commas and parses each piece with parseDecimal. For the last piece
// `comma` is npos, so the length passed to substr is huge and substr clamps it to the rest of the
// text. Example: "0.5,0.5,0,0" gives four shares with a sum of 1 and a profile named "Command
// line".
std::optional<TDamageProfile> profileArgument(const std::string& text) {
    std::vector<float> shares;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        auto value = parseDecimal(std::string_view(text).substr(start, comma - start));
        // The negated comparison also rejects NaN, since any comparison with NaN is false. The
        // 1e30 ceiling keeps the value well inside float range before the cast.
        if (!value || !(*value >= 0) || *value > 1e30) return std::nullopt;
        shares.push_back(static_cast<float>(*value));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The count is checked only after every piece has parsed, so "1,1,1" and "1,1,1,1,1" both fail
    // here. The sum test rejects all-zero shares, and four shares of at most 1e30 each cannot add
    // up to infinity.
    if (shares.size() != 4 || !(shares[0] + shares[1] + shares[2] + shares[3] > 0)) return std::nullopt;
    return TDamageProfile{"Command line", shares[0], shares[1], shares[2], shares[3]};
}

// The upper bound for --jobs; its error message quotes it too.
constexpr int kMaxJobs = 1024;

// One command-line option.
struct CalcOption {
    // The spellings, separated by "|" ("--fleet|--wing|--squad"); the
    // synopsis shows them so.
    const char* names;
    // The argument's placeholder in the synopsis ("DIR"); nullptr for a switch.
    const char* argument = nullptr;
    // What a missing argument should have been: "Option --datadir needs a folder."
    const char* needs = nullptr;
    // An empty argument counts as missing (otherwise `set` judges it).
    bool emptyIsMissing = false;
    // "..." after it in the synopsis.
    bool repeatable = false;
    // Left out of the synopsis.
    bool hidden = false;
    // The option's sentence in the usage text's paragraph, or nullptr.
    const char* help = nullptr;
    // Sets what the option gives; `name` is the spelling used. Returns an
    // error message, or "" when the argument is good.
    std::string (*set)(CalcOptions& options, const std::string& name, const std::string& argument);
};

// HOW TO ADD AN OPTION OR A MODE
// An option is a row below: its spellings, its argument, its usage sentence
// and a `set` that stores it in CalcOptions (add the field to Calculator.h).
// The usage text and the parser are made from these rows; nothing else lists
// options. A mode (what the program does, e.g. "batch") is a row of kModes
// further down plus one file holding its function (declared in cli/Run.h,
// added to src/cli/CMakeLists.txt): a mode over setup texts gives
// `eachInput`, any other gives `whole`. Document both in README's calculator
// section.
const CalcOption kOptions[] = {
    {.names = "--datadir", .argument = "DIR", .needs = "a folder", .emptyIsMissing = true,
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.dataDir = std::filesystem::path(v);
         return std::string();
     }},
    {.names = "--character", .argument = "FILE.chr", .needs = "a .chr file", .emptyIsMissing = true,
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.character = std::filesystem::path(v);
         return std::string();
     }},
    {.names = "--fleet|--wing|--squad", .argument = "SPEC", .needs = "a .chr file or a setup file",
     .emptyIsMissing = true,
     .help = "SPEC is a pilot's .chr file, or a setup text file optionally followed by @ and its pilot's "
             ".chr file.",
     .set = [](CalcOptions& o, const std::string& name, const std::string& v) {
         // The spelling used picks the commander level: --fleet is 0, --wing is 1 and --squad is
         // 2. Each level may be set only once, so "--wing a.chr --wing b.chr" fails, while --fleet
         // and --wing together are accepted.
         const std::size_t level = name == "--fleet" ? 0 : name == "--wing" ? 1 : 2;
         if (o.commanders[level]) return "Option " + name + " is given twice.";
         o.commanders[level] = v;
         return std::string();
     }},
    {.names = "--project", .argument = "NAME", .needs = "a module or drone name", .emptyIsMissing = true,
     .repeatable = true,
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         // Repeatable options collect their arguments in the order given on the command line.
         o.projected.push_back(v);
         return std::string();
     }},
    {.names = "--implant", .argument = "NAME", .needs = "an implant name", .emptyIsMissing = true,
     .repeatable = true,
     .help = "--implant puts an implant into the setup's own implant place.",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.implants.push_back(v);
         return std::string();
     }},
    {.names = "--booster", .argument = "NAME[:ATTR,...]", .needs = "a booster name", .emptyIsMissing = true,
     .repeatable = true,
     .help = "--booster adds a booster whose listed side effects (by attribute name) apply, the others off.",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.boosters.push_back(v);
         return std::string();
     }},
    {.names = "--overload", .argument = "SLOT", .needs = "a slot place", .repeatable = true,
     .help = "SLOT is a 0-based slot place.",
     .set = [](CalcOptions& o, const std::string& name, const std::string& v) {
         // slotArgument does the range check. The message quotes the spelling used and the
         // rejected text.
         auto slot = slotArgument(v);
         if (!slot) return "Option " + name + ": \"" + v + "\" is not a slot place from 0 to 31.";
         o.overload.push_back(*slot);
         return std::string();
     }},
    {.names = "--online", .argument = "SLOT", .needs = "a slot place", .repeatable = true,
     .set = [](CalcOptions& o, const std::string& name, const std::string& v) {
         auto slot = slotArgument(v);
         if (!slot) return "Option " + name + ": \"" + v + "\" is not a slot place from 0 to 31.";
         o.online.push_back(*slot);
         return std::string();
     }},
    {.names = "--drones-active",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.dronesActive = true;
         return std::string();
     }},
    {.names = "--profile", .argument = "EM,TH,KI,EX", .needs = "four damage shares EM,TH,KI,EX",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         auto profile = profileArgument(v);
         if (!profile) {
             return "Option --profile: \"" + v + "\" is not four shares EM,TH,KI,EX of 0 or more with a sum above 0.";
         }
         o.profile = *profile;
         return std::string();
     }},
    {.names = "--lock-signature", .argument = "METRES", .needs = "a signature radius in metres",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         // The negated test rejects zero, negatives and NaN. The upper bound caps the radius at
         // 1e9 metres.
         auto metres = parseDecimal(v);
         if (!metres || !(*metres > 0) || *metres > 1e9) {
             return "Option --lock-signature: \"" + v + "\" is not a signature radius above 0.";
         }
         o.lockSignature = *metres;
         return std::string();
     }},
    {.names = "--reloads",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.reloads = true;
         return std::string();
     }},
    {.names = "--json",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.json = true;
         return std::string();
     }},
    {.names = "--csv",
     .help = "--csv writes the table of --graph, --cap-curve, --heat-curve or --ships as comma-separated values "
             "(a header row; numbers as --json writes them).",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.csv = true;
         return std::string();
     }},
    {.names = "--batch",
     .help = "--batch reads many setups back to back from each input and writes one report (with --json one "
             "JSON line) per setup.",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.batch = true;
         return std::string();
     }},
    {.names = "--ships",
     .help = "--ships prints the ship comparison table of the ship classes named instead of FILEs (every class "
             "when none is named); --setupdir DIR is the folder of the setups it counts.",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.ships = true;
         return std::string();
     }},
    {.names = "--setupdir", .argument = "DIR", .needs = "a folder", .emptyIsMissing = true,
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.setupDir = std::filesystem::path(v);
         return std::string();
     }},
    {.names = "--info", .argument = "NAME", .needs = "an item name", .emptyIsMissing = true,
     .help = "--info prints what the item information window shows for the ship, module, charge, drone, "
             "skill, implant or booster named NAME (the first found in that order); with a setup, "
             "--info-slot SLOT shows the slot's computed module and --info-ship the computed ship.",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         // The three info options exclude one another. Each one checks whether the others are
         // already set, so whichever comes later on the command line reports the conflict.
         if (o.infoSlot || o.infoShip) return std::string("Option --info cannot be combined with --info-slot or --info-ship.");
         o.info = v;
         return std::string();
     }},
    {.names = "--info-slot", .argument = "SLOT", .needs = "a slot place",
     .set = [](CalcOptions& o, const std::string& name, const std::string& v) {
         if (o.info || o.infoShip) return std::string("Option --info-slot cannot be combined with --info or --info-ship.");
         auto slot = slotArgument(v);
         if (!slot) return "Option " + name + ": \"" + v + "\" is not a slot place from 0 to 31.";
         o.infoSlot = *slot;
         return std::string();
     }},
    {.names = "--info-ship",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         if (o.info || o.infoSlot) return std::string("Option --info-ship cannot be combined with --info or --info-slot.");
         o.infoShip = true;
         return std::string();
     }},
    {.names = "--doomsday", .argument = "LIST", .needs = "a list of strikes such as EM5,TH3,KI",
     .help = "--doomsday tests each setup against doomsday strikes, LIST such as EM5,TH3,KI,EX1 (type EM, TH, KI "
             "or EX, level 1 to 5, 5 when left out).",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         // ParseDoomsdayList reports failure through a non-empty error, which is passed on with a
         // full stop added. The strikes are moved into the options only when there is no error.
         TDoomsdayList list = ParseDoomsdayList(v);
         if (!list.error.empty()) return "Option --doomsday: " + list.error + ".";
         o.doomsday = std::move(list.strikes);
         return std::string();
     }},
    {.names = "--graph",
     .help = "--graph draws the DPS graph: each input setup attacks each --target setup (FILE, or FILE@PILOT.chr "
             "for its pilot); --points is the number of distances (default 600), --attacker-speed and "
             "--target-speed the track bars from -10 to 10, --at the selected distance in metres.",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.graph = true;
         return std::string();
     }},
    {.names = "--cap-curve",
     .help = "--cap-curve writes each setup's capacitor level over time, one point a second from full charge "
             "until it runs out or settles (at most an hour), with the time it lasts or the level it is stable "
             "at; --heat-curve writes the heat of each rack and the heat damage of each slot over time, with "
             "the burn-out times, for the modules overloaded by the setup or --overload.",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.capCurve = true;
         return std::string();
     }},
    {.names = "--heat-curve",
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.heatCurve = true;
         return std::string();
     }},
    {.names = "--target", .argument = "FILE[@PILOT.chr]", .needs = "a setup file", .emptyIsMissing = true,
     .repeatable = true,
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         o.targets.push_back(v);
         return std::string();
     }},
    {.names = "--points", .argument = "N", .needs = "a number of points",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         auto n = parseInt32(v);
         // Both bounds are inclusive: 2 and 100000 are accepted.
         if (!n || *n < 2 || *n > 100000) return "Option --points: \"" + v + "\" is not a number from 2 to 100000.";
         o.points = *n;
         return std::string();
     }},
    {.names = "--attacker-speed|--target-speed", .argument = "K", .needs = "a track bar position from -10 to 10",
     .set = [](CalcOptions& o, const std::string& name, const std::string& v) {
         auto k = parseInt32(v);
         if (!k || *k < -10 || *k > 10) return "Option " + name + ": \"" + v + "\" is not a whole number from -10 to 10.";
         (name == "--attacker-speed" ? o.attackerSpeed : o.targetSpeed) = *k;
         return std::string();
     }},
    {.names = "--at", .argument = "METRES", .needs = "a distance in metres",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         auto metres = parseDecimal(v);
         // Unlike --lock-signature, zero is accepted here. NaN still fails the negated test.
         if (!metres || !(*metres >= 0) || *metres > 1e9) return "Option --at: \"" + v + "\" is not a distance of 0 or more.";
         o.at = *metres;
         return std::string();
     }},
    {.names = "--jobs", .argument = "N", .needs = "a number of jobs",
     .help = "--jobs N calculates N setups of a batch at once (default: one per processor core); the output "
             "is the same for any N.",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         auto jobs = parseInt32(v);
         // The accepted range is 1 to kMaxJobs, both included.
         if (!jobs || *jobs < 1 || *jobs > kMaxJobs) {
             return "Option --jobs: \"" + v + "\" is not a number of jobs from 1 to " + std::to_string(kMaxJobs) +
                    ".";
         }
         o.jobs = *jobs;
         return std::string();
     }},
    {.names = "--fields", .argument = "LIST", .needs = "a list of JSON fields",
     .help = "--fields LIST writes only the named top-level JSON fields (comma-separated, e.g. figures,panel).",
     .set = [](CalcOptions& o, const std::string&, const std::string& v) {
         // Builds a bitmask from the comma-separated names using jsonFieldBit, so repeating a name
         // only sets the same bit again. On an unknown name, the error lists every entry of
         // kJsonFields joined with ", ".
         unsigned fields = 0;
         std::size_t start = 0;
         while (true) {
             const std::size_t comma = v.find(',', start);
             // For the last name `comma` is npos, so the whole rest of the text is taken. An empty
             // piece, such as one left by a trailing comma, is looked up like any other name.
             const std::string name = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
             const unsigned bit = jsonFieldBit(name);
             if (bit == 0) {
                 std::string known;
                 for (const char* field : kJsonFields) known += (known.empty() ? "" : ", ") + std::string(field);
                 return "Option --fields: \"" + name + "\" is not a JSON field (" + known + ").";
             }
             fields |= bit;
             if (comma == std::string::npos) break;
             start = comma + 1;
         }
         o.jsonFields = fields;
         // This is recorded separately so that parseCalcArguments can require --json once all
         // arguments have been read.
         o.fieldsGiven = true;
         return std::string();
     }},
    {.names = "--help|-h", .hidden = true,
     .set = [](CalcOptions& o, const std::string&, const std::string&) {
         o.help = true;
         return std::string();
     }},
};

// The modes, first match first. The last row takes what no other takes.
const CalcMode kModes[] = {
    {.name = "help", .chosen = [](const CalcOptions& o) { return o.help; }, .eachInput = nullptr,
     .whole = helpWhole},
    {.name = "ships", .chosen = [](const CalcOptions& o) { return o.ships; }, .eachInput = nullptr,
     .whole = shipsWhole},
    {.name = "info", .chosen = [](const CalcOptions& o) { return o.info.has_value(); }, .eachInput = nullptr,
     .whole = infoWhole},
    {.name = "info-setup", .chosen = [](const CalcOptions& o) { return o.infoSlot.has_value() || o.infoShip; },
     .eachInput = infoEachInput, .whole = nullptr},
    {.name = "graph", .chosen = [](const CalcOptions& o) { return o.graph; }, .eachInput = nullptr,
     .whole = graphWhole},
    {.name = "cap-curve", .chosen = [](const CalcOptions& o) { return o.capCurve; }, .eachInput = nullptr,
     .whole = capCurveWhole},
    {.name = "heat-curve", .chosen = [](const CalcOptions& o) { return o.heatCurve; }, .eachInput = nullptr,
     .whole = heatCurveWhole},
    {.name = "batch", .chosen = [](const CalcOptions& o) { return o.batch; }, .eachInput = batchEachInput,
     .whole = nullptr, .eachStream = batchEachStream},
    {.name = "calc", .chosen = [](const CalcOptions&) { return true; }, .eachInput = calcEachInput,
     .whole = nullptr},
};

// Splits `names` at each '|' and compares whole spellings, so a prefix such as "--fle" matches
// nothing. Trace for "--wing" against "--fleet|--wing|--squad": the first piece "--fleet" fails,
// remove_prefix(8) leaves "--wing|--squad", and its first piece matches.
bool hasName(const CalcOption& option, std::string_view name) {
    std::string_view names = option.names;
    while (!names.empty()) {
        const std::size_t bar = names.find('|');
        if (names.substr(0, bar) == name) return true;
        if (bar == std::string_view::npos) break;
        names.remove_prefix(bar + 1);
    }
    return false;
}

// Scans the table in order and returns the first row with that spelling. A nullptr result means
// the argument is an input or an unknown option.
const CalcOption* findOption(std::string_view name) {
    for (const CalcOption& option : kOptions) {
        if (hasName(option, name)) return &option;
    }
    return nullptr;
}

// Widths of the usage text: the synopsis and the paragraph under it.
constexpr std::size_t kSynopsisWidth = 100;
constexpr std::size_t kParagraphWidth = 90;

// Appends `words` to `out` with a space between, breaking lines before
// `width`; a new line starts with `indent`. `column` is where `out` ends.
void appendWrapped(std::string& out, const std::vector<std::string>& words, std::size_t width,
                   std::string_view indent, std::size_t column) {
    // lineStarted is false for the first word, so that word is appended at the given column even
    // if the column is already past `width`. A word longer than `width` likewise stays whole, on a
    // line of its own.
    bool lineStarted = false;
    for (const std::string& word : words) {
        // A line may reach exactly `width`. Example: with width 100, column 95 and a 6-letter
        // word, 95 + 1 + 6 = 102, so the word moves to a new line that starts at indent.size().
        if (lineStarted && column + 1 + word.size() > width) {
            out += '\n';
            out += indent;
            column = indent.size();
            lineStarted = false;
        }
        if (lineStarted) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStarted = true;
    }
}

// Splits only at single spaces. The end > start test drops the empty pieces that a run of spaces,
// or a leading or trailing space, would give. Newlines are not separators, so they stay inside
// words.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

}  // namespace

// Field i of kJsonFields gets the bit 1u << i, so 0 never names a field and serves as "unknown".
// The shift is defined only while kJsonFields has fewer entries than unsigned has bits.
unsigned jsonFieldBit(std::string_view name) {
    for (std::size_t i = 0; i < kJsonFields.size(); ++i) {
        if (name == kJsonFields[i]) return 1u << i;
    }
    return 0;
}

// Exposes kModes as a span, in the same first-match order that chosenMode uses.
std::span<const CalcMode> calcModes() { return kModes; }

// The first row whose `chosen` returns true wins, so the row order sets precedence: help beats
// every other mode, and info beats info-setup. The last row answers true for any options, which
// makes calc the default.
const CalcMode& chosenMode(const CalcOptions& options) {
    for (const CalcMode& mode : kModes) {
        if (mode.chosen(options)) return mode;
    }
    return kModes[std::size(kModes) - 1];
}

// The synopsis is built from every non-hidden option, giving entries such as
// "[--fleet|--wing|--squad SPEC]" or "[--overload SLOT]...". It is wrapped at 100 columns after
// the 19-character prefix, followed by a fixed --check line, a fixed description, and one
// paragraph wrapped at 90.
std::string calcUsage() {
    const std::string program = "Usage: zentyr-calc ";
    const std::string indent(program.size(), ' ');
    std::vector<std::string> synopsis;
    for (const CalcOption& option : kOptions) {
        if (option.hidden) continue;
        std::string entry = std::string("[") + option.names;
        if (option.argument != nullptr) entry += std::string(" ") + option.argument;
        entry += ']';
        if (option.repeatable) entry += "...";
        synopsis.push_back(std::move(entry));
    }
    std::string usage = program;
    // Starting at column program.size() puts the first entry on the prefix's line. Continuation
    // lines begin with `indent`, so they line up under it.
    appendWrapped(usage, synopsis, kSynopsisWidth, indent, program.size());
    // The FILE operand and the --check form are fixed text, not rows of kOptions.
    usage += '\n' + indent + "[FILE|-]\n";
    usage += "       zentyr-calc --check [/DATADIR DIR] [/SETUPDIR DIR]\n\n";
    appendWrapped(
        usage,
        wordsOf("Reads a setup in the clipboard text format from each FILE (or standard input) and prints the "
                "figures of the setup window. A .chr FILE among them is the pilot, as --character."),
        kParagraphWidth, "", 0);
    usage += '\n';
    std::string notes;
    // Options without help add nothing. The other options' sentences are joined with single
    // spaces, so their order in kOptions is their order in the paragraph.
    for (const CalcOption& option : kOptions) {
        if (option.help == nullptr) continue;
        if (!notes.empty()) notes += ' ';
        notes += option.help;
    }
    appendWrapped(usage, wordsOf(notes), kParagraphWidth, "", 0);
    usage += '\n';
    return usage;
}

// Reads the arguments left to right: each one is either a known spelling, possibly followed by its
// argument, or an input. The rules that combine options are checked only after the loop, so they
// do not depend on argument order.
ParsedArguments parseCalcArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    CalcOptions& o = parsed.options;
    // Returns a copy of `parsed` with the error set; the first error found ends parsing.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const CalcOption* option = findOption(a);
        if (option == nullptr) {
            // A lone "-" is kept as an input rather than treated as an unknown option, and so is
            // any argument that does not start with '-'.
            if (a.size() > 1 && a[0] == '-') return fail("Unknown option " + a + ".");
            o.inputs.push_back(a);
            continue;
        }
        std::string value;
        if (option->argument != nullptr) {
            // An argument counts as missing when the option is the last argument, or when the next
            // argument is empty and the row has emptyIsMissing. Any other empty argument reaches
            // `set`, which judges it.
            if (i + 1 >= arguments.size() || (option->emptyIsMissing && arguments[i + 1].empty())) {
                return fail("Option " + a + " needs " + option->needs + ".");
            }
            // The next argument is taken even if it looks like an option: "--datadir --json" sets
            // dataDir to "--json". Advancing i keeps that argument from being read again as an
            // input.
            value = arguments[++i];
        }
        // `set` receives the spelling actually used, so a row with several spellings can tell them
        // apart.
        if (std::string error = option->set(o, a, value); !error.empty()) return fail(std::move(error));
    }
    if (o.fieldsGiven && !o.json) return fail("Option --fields needs --json.");
    if (o.csv && o.json) return fail("Options --csv and --json cannot be combined.");
    // --csv applies only to the modes that write tables.
    if (o.csv && !(o.graph || o.capCurve || o.heatCurve || o.ships)) {
        return fail("Option --csv needs --graph, --cap-curve, --heat-curve or --ships.");
    }
    if (o.capCurve && o.heatCurve) return fail("Options --cap-curve and --heat-curve cannot be combined.");
    // With --ships the inputs are class names.
    if (o.ships) return parsed;
    // A pilot file among the inputs stands for --character.
    std::vector<std::string> setups;
    // .chr inputs become the pilot only after --ships has been ruled out, and every other input is
    // a setup. A second pilot fails, whether it is another .chr input or one given alongside
    // --character, because o.character is already set.
    for (const auto& input : o.inputs) {
        if (endsWithChr(input)) {
            if (o.character) return fail("Only one pilot may be given (\"" + input + "\").");
            o.character = std::filesystem::path(input);
        } else {
            setups.push_back(input);
        }
    }
    // After this, `inputs` holds only the setups, in their original order.
    o.inputs = std::move(setups);
    return parsed;
}

}  // namespace zentyr::cli
