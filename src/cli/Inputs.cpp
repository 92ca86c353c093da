// Reading what the calculator works on: the data files, setup texts (one or a
// batch), pilots, and the commanders and projections the options name.

#include <istream>
#include <utility>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/ItemNames.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr::cli {


CalcData::CalcData() = default;
CalcData::~CalcData() = default;

// Builds every table in dependency order and throws FileError when the folder is missing. The load
// contexts and SetupsContext get pointers into this heap-held CalcData, so those pointers stay
// valid only while the CalcData is neither moved nor freed.
std::unique_ptr<CalcData> CalcData::load(const std::filesystem::path& dataDir) {
    auto data = std::make_unique<CalcData>();
    auto file = [&](const char* name) { return dataDir / name; };
    if (!std::filesystem::is_directory(dataDir)) {
        throw FileError(dataDir.string(), "the data folder does not exist");
    }
    // The two name tables come first because the skill and item loaders read them through the
    // contexts set up below.
    data->attributeNames = TNameTable::load(file("AttributeNames.dat").string());
    data->itemGroups = TNameTable::load(file("ItemGroups.dat").string());
    TSkillLoadContext skillContext;
    skillContext.attributeNames = &data->attributeNames;
    skillContext.itemGroups = &data->itemGroups;
    data->skills = LoadSkillDatabase(dataDir, &skillContext);
    ItemLoadContext itemContext;
    // Items load after skills because the item context carries the loaded skill list.
    itemContext.skills = data->skills.skills;
    itemContext.attributeNames = &data->attributeNames;
    itemContext.itemGroups = &data->itemGroups;
    data->charges = TChargeDatabase::load(file("Charges.dat"), itemContext);
    data->modules = TModuleDatabase::load(file("Modules.dat"), file("Drones.dat"), itemContext);
    data->ships = TShipDatabase::load(file("Ships.dat"), itemContext);
    data->keywords = ResolveAttributeKeywords(data->attributeNames, data->itemGroups);
    // The name index and the import table are built from the finished ship, module and charge
    // databases. SetupsContext then keeps raw pointers to both, so both must exist before it is
    // made.
    data->names = std::make_unique<ItemNameIndex>(data->ships, data->modules, data->charges);
    data->moduleTable = std::make_unique<ModuleImportTable>(data->modules, data->charges, data->keywords);
    data->setups = std::make_unique<SetupsContext>(SetupsContext{data->ships, data->modules, data->charges, data->skills,
                                                                 data->keywords, data->names.get(),
                                                                 data->moduleTable.get()});
    data->engine = std::make_unique<TEngineData>(&data->skills, data->keywords, &data->attributeNames);
    data->panelKeywords = std::make_unique<TPanelKeywords>(ResolvePanelKeywords(data->attributeNames));
    // Each attribute name is quoted once, at the index of its id, so reports copy ready JSON
    // instead of escaping the name again for every setup.
    for (const auto& name : data->attributeNames.names()) data->attributeJson.push_back(JsonWriter::quoted(name));
    return data;
}

// Hands the engine the list of every loaded module ahead of a batch. It needs load to have filled
// both the engine and the module database.
void CalcData::prepareForBatch() { engine->noteModules(modules.modules()); }

// ---------------------------------------------------------------------------
// Input

namespace {

// Only these four bytes count as blanks; other whitespace such as a form feed is kept by trimmed.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view line) {
    // A loop, not find_first_not_of: that tests each character with a library call.
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return line;
}

// After trimming, a header must be at least two bytes, open with '[', close with ']' and hold a
// comma. So "[A, B]" passes, while "[A]" and "A, B" do not.
bool isHeaderLine(std::string_view line) {
    // Most lines start with a letter, which no header does.
    if (!line.empty() && line.front() != '[' && !isBlank(line.front())) return false;
    line = trimmed(line);
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           line.find(',') != std::string_view::npos;
}

// The ship name of a header line, as written.
std::string headerShipName(std::string_view text) {
    // Only the first non-blank line is looked at. If it is not a header the result is empty;
    // otherwise it is the text between '[' and the first comma, so "[Alpha, Beta]" gives "Alpha".
    for (std::string_view line : splitTextLines(text)) {
        line = trimmed(line);
        if (line.empty()) continue;
        if (!isHeaderLine(line)) return {};
        return std::string(line.substr(1, line.find(',') - 1));
    }
    return {};
}

}  // namespace

// Returns views into `text` itself, one per setup the reader finds, so they are valid only while
// the caller's text is.
std::vector<std::string_view> splitSetupTexts(std::string_view text) {
    std::vector<std::string_view> setups;
    SetupTextReader reader(text);
    std::size_t end = 0;
    for (std::string setup; reader.next(setup);) {
        // The reader gives the parts in order; each is found again in `text`
        // as the view of its bytes.
        const std::size_t at = text.find(setup, end);
        setups.push_back(text.substr(at, setup.size()));
        end = at + setup.size();
    }
    return setups;
}

// Text mode: the whole input is in text_ and in_ stays null, so readMore never adds to it.
SetupTextReader::SetupTextReader(std::string_view text) : text_(text) {}
// Stream mode: bytes arrive in pieces of 1 << 16 bytes into buffer_, and source() switches to that
// buffer.
SetupTextReader::SetupTextReader(std::istream& in) : in_(&in) {}

// Yields the next line with its '\n', or the unterminated last line once the input is used up.
// Positions are offsets into source(), whose front moves whenever readMore drops consumed bytes.
bool SetupTextReader::nextLine(std::string_view& line) {
    std::size_t searchFrom = pos_;
    while (true) {
        const std::string_view source = this->source();
        // In text mode a position at the end means nothing is left; a stream may still have bytes
        // to give.
        if (pos_ >= source.size() && in_ == nullptr) return false;
        const std::size_t end = source.find('\n', searchFrom);
        if (end != std::string_view::npos) {
            line = source.substr(pos_, end + 1 - pos_);
            pos_ = end + 1;
            return true;
        }
        const std::size_t dropped = readMore();
        if (dropped == kNothingHeld) {
            if (pos_ >= source.size()) return false;
            line = source.substr(pos_);
            pos_ = source.size();
            return true;
        }
        // After readMore, the old bytes from pos_ on sit at the buffer's start, so the search
        // resumes where the new piece begins instead of rescanning. Example: old size 70000 with
        // pos_ 65000 dropped resumes at 5000.
        searchFrom = source.size() - dropped;
    }
}

// Returns how many bytes were dropped from the buffer's front, or kNothingHeld when there is no
// stream or it has stopped. Callers shift their offsets by that count.
std::size_t SetupTextReader::readMore() {
    if (in_ == nullptr || !*in_) return kNothingHeld;
    // Keep the unsplit rest, then read the next piece after it.
    constexpr std::size_t kPiece = 1u << 16;
    const std::size_t dropped = pos_;
    // The held bytes between held_ and pos_ are copied into current_ before the erase below
    // discards them.
    holdUntil(pos_);
    buffer_.erase(0, pos_);
    pos_ = 0;
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + kPiece);
    in_->read(buffer_.data() + kept, static_cast<std::streamsize>(kPiece));
    // Shrinks the buffer to what was really read, since a short read at the end of the stream
    // leaves gcount below the piece size.
    buffer_.resize(kept + static_cast<std::size_t>(in_->gcount()));
    // A hard read error is remembered so that next drops the setup being gathered.
    if (in_->bad()) failed_ = true;
    return dropped;
}

// Moves pos_ forward to `end` and marks the skipped bytes as part of the current setup. If no held
// run is open, one starts at the old pos_.
void SetupTextReader::holdTo(std::size_t end) {
    if (end <= pos_) return;
    if (held_ == kNothingHeld) held_ = pos_;
    pos_ = end;
}

// Used once a header has been seen. It jumps from '[' to '[' instead of going line by line and
// holds every byte it passes over. It returns the first line whose first non-blank byte is '[', or
// false at the end of input with everything held.
bool SetupTextReader::nextBracketLine(std::string_view& line) {
    std::size_t from = pos_;            // where the search goes on
    std::size_t start = kNothingHeld;  // a line starting with '[' whose end is looked for
    while (true) {
        const std::string_view source = this->source();
        if (start == kNothingHeld) {
            const std::size_t open = source.find('[', from);
            if (open == std::string_view::npos) {
                // Every whole line read belongs to the setup.
                const std::size_t lastEnd = source.substr(from).rfind('\n');
                // Holding up to the last newline leaves only the unfinished last line unheld.
                // readMore then keeps that line at the buffer's start, so a '[' that begins it is
                // still seen at a line start.
                if (lastEnd != std::string_view::npos) holdTo(from + lastEnd + 1);
                const std::size_t dropped = readMore();
                if (dropped == kNothingHeld) {
                    holdTo(source.size());
                    return false;
                }
                from = source.size() - dropped;
                continue;
            }
            // pos_ is always a line's start; a '[' starts one after blanks only.
            std::size_t at = open;
            while (at > pos_ && (source[at - 1] == ' ' || source[at - 1] == '\t' || source[at - 1] == '\r')) --at;
            // A '[' that follows other text on its line, as in "x [y", starts no line, so the
            // search goes on after it.
            if (at > pos_ && source[at - 1] != '\n') {
                from = open + 1;
                continue;
            }
            start = at;
            from = open;
        }
        const std::size_t end = source.find('\n', from);
        if (end == std::string_view::npos) {
            // The candidate line is unfinished. The bytes before it are held, so readMore drops
            // exactly start bytes and start becomes 0 below.
            holdTo(start);
            const std::size_t dropped = readMore();
            if (dropped != kNothingHeld) {
                start -= dropped;
                from = source.size() - dropped;
                continue;
            }
        }
        // When a newline was found, or the input has ended, the bytes before the line belong to
        // the setup. The line itself is returned unheld for next to judge.
        holdTo(start);
        // The last line of the input may lack '\n'; it then runs to the end of the source.
        const std::size_t next = end == std::string_view::npos ? source.size() : end + 1;
        line = source.substr(start, next - start);
        pos_ = next;
        return true;
    }
}

std::string_view SetupTextReader::source() const { return in_ != nullptr ? std::string_view(buffer_) : text_; }

// Copies the held run [held_, end) into current_ and closes it; does nothing when no run is open.
void SetupTextReader::holdUntil(std::size_t end) {
    if (held_ == kNothingHeld) return;
    current_.append(source().substr(held_, end - held_));
    held_ = kNothingHeld;
}

// Gives each setup's text in order. Blank text before the first header is dropped, and non-blank
// text before it comes out as a setup of its own. Each header starts a new setup that runs to the
// next header or to the end.
bool SetupTextReader::next(std::string& text) {
    if (done_) return false;
    std::string_view line;
    // After a header every line is the setup's up to the next header, so
    // only lines starting with '[' are looked at then.
    while (seenHeader_ ? nextBracketLine(line) : nextLine(line)) {
        // The lines of a setup lie one after another in the source until it
        // is read further; they are copied as one run.
        const auto at = static_cast<std::size_t>(line.data() - source().data());
        std::string_view bare = line;
        if (!bare.empty() && bare.back() == '\n') bare.remove_suffix(1);
        if (isHeaderLine(bare)) {
            // A header starts a setup; what came before is one when a header
            // began it or it is not blank.
            const bool emit = seenHeader_ || currentHasText_;
            seenHeader_ = true;
            currentHasText_ = true;
            if (emit) {
                holdUntil(at);
                text = std::move(current_);
                current_.clear();
                // The header line opens the held run of the next setup, so it becomes part of that
                // setup's text.
                held_ = at;
                return true;
            }
            current_.clear();
            held_ = at;
            continue;
        }
        // A line opens a held run only when none is open; later lines join it because the run ends
        // wherever holdUntil is next called.
        if (held_ == kNothingHeld) held_ = at;
        if (!currentHasText_ && !trimmed(bare).empty()) currentHasText_ = true;
    }
    // Once done_ is set, every later call returns false.
    done_ = true;
    holdUntil(pos_);
    // A setup cut off by a read failure is not one.
    if (failed_ || (!seenHeader_ && !currentHasText_)) return false;
    text = std::move(current_);
    current_.clear();
    return true;
}

// Needs more than the four suffix bytes, so ".chr" alone is not a pilot file; the case of the
// suffix is ignored.
bool endsWithChr(std::string_view text) {
    return text.size() > 4 && sameTextIgnoreCase(text.substr(text.size() - 4), ".chr");
}

std::pair<std::string, std::string> splitSetupSpec(const std::string& spec) {
    const std::size_t at = spec.rfind('@');
    if (at != std::string::npos && at > 0 && endsWithChr(std::string_view(spec).substr(at + 1)))
        return {spec.substr(0, at), spec.substr(at + 1)};
    return {spec, {}};
}

namespace {

// Why a text is not a character file, empty when it is one: a character file
// is text whose lines name skills, attributes, implants or the API keys. Any
// other file (a setup, a picture, an empty file) would otherwise fly as a
// pilot without skills named after the file.
std::string characterTextProblem(const TSkillDatabase& skills, std::string_view text) {
    // Any control byte other than tab, CR or LF rejects the file before its lines are read.
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') return "it is not a text file";
    }
    static constexpr std::string_view kKeys[] = {"INTELLIGENCE", "PERCEPTION", "CHARISMA", "WILLPOWER",
                                                 "MEMORY",       "IMPLANT",    "USERID",   "APIKEY", "CHARID"};
    for (std::string_view line : splitTextLines(text)) {
        // Lines without '=' are skipped. The first line whose key is a known skill or one of kKeys
        // accepts the whole file.
        const KeyValue kv = splitKeyValue(line);
        if (!kv.hasEquals) continue;
        const std::string key = upperText(kv.key);
        // The skill lookup gets the key as written, while kKeys are matched against the
        // upper-cased key.
        if (skills.findSkillIndex(kv.key) >= 0) return {};
        for (std::string_view known : kKeys) {
            if (key == known) return {};
        }
    }
    return "it names no skill (lines such as \"Skill name=5\")";
}

}  // namespace

// Throws CalcError for an unreadable file or for text that characterTextProblem rejects. Otherwise
// it returns a pilot named after the file's stem, with every skill first set to level 0, so skills
// the file leaves out stay at 0.
std::unique_ptr<TCharacter> loadCharacter(const CalcData& data, const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFileText(file);
    } catch (const FileError& e) {
        throw CalcError{"Cannot read the character file " + e.file() + ": " + e.detail() + "."};
    }
    if (std::string problem = characterTextProblem(data.skills, text); !problem.empty()) {
        throw CalcError{"The character file " + file.string() + " is not a character: " + problem + "."};
    }
    auto character = std::make_unique<TCharacter>();
    character->name = file.stem().string();
    character->skillLevels.assign(data.skills.skills.size(), 0);
    readCharacterText(data.skills, text, file.string(), *character);
    return character;
}

// Reads at most kMaxInputBytes, turning a FileError into a CalcError that names the file.
std::string readInputFile(const std::filesystem::path& file) {
    try {
        return readFileText(file, kMaxInputBytes);
    } catch (const FileError& e) {
        throw CalcError{"Cannot read " + e.file() + ": " + e.detail() + "."};
    }
}

// Reads to the end of the stream in 65536-byte chunks. It throws CalcError once the text would
// pass maxBytes, or on a hard read error.
std::string readStandardInput(std::istream& in, std::size_t maxBytes) {
    std::string text;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        // Compares against the room left instead of adding, which cannot wrap because text.size()
        // never exceeds maxBytes. Example: with maxBytes 100 and 90 bytes held, a 20-byte read
        // throws because 20 > 10.
        if (n > maxBytes - text.size()) {
            throw CalcError{"Cannot read standard input: the file is larger than " + std::to_string(maxBytes) +
                            " bytes."};
        }
        text.append(buffer, n);
    }
    if (in.bad()) throw CalcError{"Cannot read standard input: read error."};
    return text;
}

TSetup* importSetup(const CalcData& data, TSetupCache& store, std::string_view text,
                    std::vector<ImportChange>* changes) {
    // The clipboard ends its text at a NUL; a file holding one is damaged.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        // The count of lines before the NUL, plus one when the NUL begins a new line, gives the
        // 1-based line that holds it.
        const bool lineStart = nul == 0 || text[nul - 1] == '\n' || text[nul - 1] == '\r';
        const std::size_t line = splitTextLines(text.substr(0, nul)).size() + (lineStart ? 1 : 0);
        throw CalcError{"Line " + std::to_string(line) + ": the text holds a NUL byte."};
    }
    // A header naming an unknown ship is told apart from a missing header: when a ship name can be
    // read, the error names it.
    const auto header = ReadSetupTextHeader(text, *data.setups);
    if (!header || header->ship == nullptr) {
        const std::string ship = headerShipName(text);
        if (!ship.empty()) throw CalcError{"Unknown ship \"" + ship + "\"."};
        throw CalcError{"The input is not a setup: its first line must be \"[Ship name, Setup name]\"."};
    }
    // The setup lives in store, so the returned pointer is valid only as long as that cache is.
    // Import notes go to changes only when the caller passes a place for them.
    ClipboardImport imported = ImportSetupText(store, *data.setups, *header, text);
    if (imported.setup == nullptr) throw CalcError{imported.error};
    if (changes != nullptr) *changes = std::move(imported.changes);
    return imported.setup;
}

namespace {

std::unique_ptr<CommanderSource> loadCommander(const CalcData& data, const CalcOptions& options,
                                               const std::string& spec) {
    auto source = std::make_unique<CommanderSource>();
    std::string setupFile = spec;
    std::optional<std::string> pilotFile;
    if (endsWithChr(spec) && spec.rfind('@') == std::string::npos) {
        source->character = loadCharacter(data, spec);
        return source;
    }
    const std::size_t at = spec.rfind('@');
    if (at != std::string::npos && endsWithChr(spec.substr(at + 1))) {
        setupFile = spec.substr(0, at);
        pilotFile = spec.substr(at + 1);
    }
    const std::string text = readInputFile(setupFile);
    TSetup* setup = importSetup(data, source->store, text);
    if (pilotFile) source->character = loadCharacter(data, *pilotFile);
    source->context = std::make_unique<TCalcContext>(*data.engine, setup, source->character.get());
    source->context->dpsIncludeReloads = options.reloads;
    // Computes the commander's figures once, here, using the run's reload option.
    Recalculate(*source->context);
    return source;
}

}  // namespace

CommanderSource::~CommanderSource() = default;
RunEnvironment::RunEnvironment() = default;
RunEnvironment::RunEnvironment(RunEnvironment&&) noexcept = default;
RunEnvironment& RunEnvironment::operator=(RunEnvironment&&) noexcept = default;
RunEnvironment::~RunEnvironment() = default;

namespace {

// "NAME[:ATTR,ATTR...]": the booster and the entries of the side effects named.
RunEnvironment::Booster boosterArgument(const CalcData& data, const std::string& spec) {
    // Without a colon, the booster is taken with no side effects chosen. Booster and attribute
    // names are matched ignoring case.
    const std::size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    RunEnvironment::Booster out;
    out.record = findIgnoringCase(data.skills.boosters, name);
    if (!out.record) throw CalcError{"Unknown booster \"" + name + "\" for --booster."};
    if (colon == std::string::npos) return out;
    std::string_view rest = std::string_view(spec).substr(colon + 1);
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string attribute(rest.substr(0, comma));
        bool found = false;
        // Every penalty entry whose attribute name equals this one has its index recorded, so one
        // name can select several entries. A name that matches none throws.
        for (std::size_t i = 0; i < out.record->effects.size(); ++i) {
            const TItemAttribute& e = out.record->effects[i];
            if (e.kind != kBoosterPenaltyKind || !data.attributeNames.contains(e.attribute)) continue;
            const std::string& n = data.attributeNames.name(e.attribute);
            if (n.size() == attribute.size() && sameTextIgnoreCase(n, attribute)) {
                out.sideEffects.push_back(i);
                found = true;
            }
        }
        if (!found) {
            throw CalcError{"--booster " + spec + ": \"" + attribute + "\" is not a side effect of " + out.record->name +
                            "."};
        }
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return out;
}

}  // namespace

// Resolves every name the options give and throws CalcError on the first unknown one, so a run
// never starts with part of its environment missing.
RunEnvironment prepareEnvironment(const CalcData& data, const CalcOptions& options) {
    RunEnvironment env;
    if (options.character) env.character = loadCharacter(data, *options.character);
    // There is one commander place per level, three in all; a level the options leave empty stays
    // null.
    for (std::size_t level = 0; level < 3; ++level) {
        if (options.commanders[level]) env.commanders[level] = loadCommander(data, options, *options.commanders[level]);
    }
    for (const auto& name : options.projected) {
        // Module names are tried before drone names, so a name that is both is taken as a module.
        if (const TModule* module = findModule(*data.setups, name)) {
            env.projectedModules.push_back(module);
            // projectedIsModule keeps the order of the projected names across the two lists: its
            // n-th flag tells which list holds the n-th item.
            env.projectedIsModule.push_back(true);
        } else if (const TDrone* drone = findDrone(*data.setups, name)) {
            env.projectedDrones.push_back(drone);
            env.projectedIsModule.push_back(false);
        } else {
            throw CalcError{"Unknown module or drone \"" + name + "\" for --project."};
        }
    }
    for (const auto& name : options.implants) {
        const TImplant* implant = findIgnoringCase(data.skills.implants, name);
        if (!implant) throw CalcError{"Unknown implant \"" + name + "\" for --implant."};
        env.implants.push_back(implant);
    }
    for (const auto& spec : options.boosters) env.boosters.push_back(boosterArgument(data, spec));
    env.profile = options.profile;
    return env;
}

}  // namespace zentyr::cli
