/*
 * Converts each ship's setups file to TSetup objects and back, and loads and saves the whole
 * setups folder. BlockParser reads one file line by line. It gathers a block's slot lines until
 * the next header or the end of the text, then lays them into places against the ship's slot
 * capacities. serializeShipSetups writes the same line forms back. LoadSetups pairs ships with
 * files through filesOfShips and fills a separate cache. Saving runs TakeSetupsSnapshot,
 * WriteSetupsSnapshot and FinishSetupsSave in that order, and they share the store's modified
 * flags, deletionUnsaved and recoveryBase.
 */
#include "core/setups/SetupFiles.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/setups/ItemNames.h"
#include "core/setups/SetupNames.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// parseLine and serializeShipSetups both use these prefixes, so what is written reads back.
// parseLine tests them first, so a line that starts with one never counts as a slot line.
constexpr std::string_view kDronesActive = "Drones_Active=";
constexpr std::string_view kDronesInactive = "Drones_Inactive=";
constexpr std::string_view kImplantActive = "Implant_Active=";
constexpr std::string_view kImplantInactive = "Implant_Inactive=";
constexpr std::string_view kBoosterActive = "Booster_Active=";
constexpr std::string_view kBoosterInactive = "Booster_Inactive=";

// The piece of `text` before the first comma and the piece between the first
// and the second comma (empty when there is no comma).
std::pair<std::string_view, std::string_view> firstTwoPieces(std::string_view text) {
    // Example: "Name,5,x" gives {"Name", "5"}, while both "Name," and "Name" give {"Name", ""}.
    // The second piece alone cannot tell a missing comma from an empty piece, so parseLine looks
    // for the comma itself.
    std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return {text, {}};
    std::string_view rest = text.substr(comma + 1);
    return {text.substr(0, comma), rest.substr(0, rest.find(','))};
}

// A value quoted in an error message, cut to a readable length.
std::string quoted(std::string_view value) {
    // Example: a 50-character value becomes its first 40 characters followed by "...", all inside
    // quotes.
    constexpr std::size_t kMax = 40;
    std::string out = "\"";
    out += value.substr(0, kMax);
    if (value.size() > kMax) out += "...";
    out += "\"";
    return out;
}

// Both pointers stay null for an empty line or an unknown module, and layOut turns either into an
// empty place.
struct ParsedSlotLine {
    const TModule* module = nullptr;
    const TCharge* charge = nullptr;
};

// current_ is the block being read, lines_ holds its slot lines and setups_ holds the finished
// blocks. finishBlock must run before a new header replaces current_ and once more at the end of
// the text, or a block is lost.
class BlockParser {
public:
    // The parser keeps references, so the ship, context and file name must outlive it.
    BlockParser(const TShip& ship, const SetupsContext& context, const std::string& fileName)
        : ship_(ship), context_(context), fileName_(fileName) {}

    void parse(std::string_view text) {
        std::size_t lineNumber = 0;
        for (std::string_view line : splitCrLfLines(text)) {
            ++lineNumber;
            // "[]" gives an empty name, which SetupNameProblem accepts because it refuses only
            // control characters.
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                finishBlock();
                std::string_view name = line.substr(1, line.size() - 2);
                if (std::string problem = SetupNameProblem(name); !problem.empty()) {
                    throw FileError::atLine(fileName_, lineNumber, problem);
                }
                current_ = std::make_unique<TSetup>(std::string(name), &ship_);
                LayoutShipSlots(*current_, context_.keywords);
                // A setup read from the file starts unmodified, so the next save does not rewrite
                // an unchanged file.
                current_->modified = false;
                lines_.clear();
                continue;
            }
            // Lines before the first header belong to no setup.
            if (!current_) continue;
            parseLine(line, lineNumber);
        }
        finishBlock();
    }

    std::vector<std::unique_ptr<TSetup>> take() { return std::move(setups_); }

private:
    // Every line that is not a prefix line, empty ones included, takes one entry of lines_ in file
    // order. That order decides the place order in layOut.
    void parseLine(std::string_view line, std::size_t lineNumber) {
        if (line.starts_with(kDronesActive)) return parseDrone(line.substr(kDronesActive.size()), true, lineNumber);
        if (line.starts_with(kDronesInactive)) {
            return parseDrone(line.substr(kDronesInactive.size()), false, lineNumber);
        }
        if (line.starts_with(kImplantActive)) return parseImplant(line.substr(kImplantActive.size()), true);
        if (line.starts_with(kImplantInactive)) return parseImplant(line.substr(kImplantInactive.size()), false);
        if (line.starts_with(kBoosterActive)) return parseBooster(line.substr(kBoosterActive.size()), true);
        if (line.starts_with(kBoosterInactive)) return parseBooster(line.substr(kBoosterInactive.size()), false);

        // Slot lines beyond kSlotCount in a block are dropped without their content being read.
        if (lines_.size() >= kSlotCount) return;
        ParsedSlotLine parsed;
        if (!line.empty()) {
            auto [moduleName, chargeName] = firstTwoPieces(line);
            parsed.module = findModule(context_, moduleName);
            // "Module" looks up no charge, while "Module," looks up an empty charge name.
            if (parsed.module != nullptr && line.find(',') != std::string_view::npos) {
                parsed.charge = findCharge(context_, chargeName);
            }
        }
        lines_.push_back(parsed);
    }

    // Example: "Name,3" adds an entry with count 3, and a count of zero is kept. An unknown drone
    // is skipped before its count is read, so a bad count on it raises nothing.
    void parseDrone(std::string_view rest, bool active, std::size_t lineNumber) {
        auto [name, countText] = firstTwoPieces(rest);
        const TDrone* drone = findDrone(context_, name);
        if (drone == nullptr) return;
        std::optional<std::int32_t> count = parseInt32(countText);
        if (!count) {
            throw FileError::atLine(fileName_, lineNumber, "the drone count " + quoted(countText) + " is not an integer");
        }
        // Refused as the clipboard text refuses it: no writer makes one.
        if (*count < 0) {
            throw FileError::atLine(fileName_, lineNumber,
                                    "the drone count " + std::to_string(*count) + " of " + drone->name + " is negative");
        }
        current_->drones.push_back(TSetupDrone{drone, *count, active});
    }

    // The implant's own 1-based slot decides its place, so slot 3 goes to index 2. A later line
    // for the same slot replaces the earlier one.
    void parseImplant(std::string_view name, bool active) {
        const TImplant* implant = context_.skills.findImplant(name);
        if (implant == nullptr || implant->slot < 1 || implant->slot > static_cast<std::int32_t>(kImplantPlaces)) {
            return;
        }
        auto place = static_cast<std::size_t>(implant->slot - 1);
        current_->implants[place] = implant;
        current_->implantActive[place] = active;
    }

    // Boosters are placed the same way, by their own 1-based slot, and a later line replaces an
    // earlier one.
    void parseBooster(std::string_view name, bool active) {
        const TBooster* booster = context_.skills.findBooster(name);
        if (booster == nullptr || booster->slot < 1 || booster->slot > static_cast<std::int32_t>(kBoosterPlaces)) {
            return;
        }
        auto place = static_cast<std::size_t>(booster->slot - 1);
        // The file keeps only the booster's name: it comes back as a freshly
        // placed booster does, side effects off, so one the player switched
        // off never returns switched on.
        current_->boosters[place] = std::make_unique<TBooster>(BoosterStateOff(*booster));
        current_->boosterActive[place] = active;
    }

    // Lays the parsed slot lines into the setup's places, within the
    // capacities of the ship plus the slot modifiers of the modules kept;
    // the capacity the lines leave is laid out as empty places, kind by kind,
    // so every place of the block is decided by the block.
    void finishBlock() {
        if (!current_) return;
        const auto& kw = context_.keywords;
        // The first callback is a dry run of layOut without a setup: it returns the modules kept
        // at the given capacities and leaves current_ untouched.
        const auto capacities = SlotCapacitiesOfKept(
            ship_, kw, [&](const std::array<std::int64_t, 5>& c) { return layOut(c, nullptr); },
            [](const TModule& module, std::int32_t id) -> std::int64_t {
                // A negative id adds no slots, and the modifier is rounded to whole slots.
                return id < 0 ? 0 : roundValue(module.modifier(id, kAddedSlotsKind));
            });
        // Clearing the slots means places that layOut does not reach keep nothing from
        // LayoutShipSlots.
        current_->slots = {};
        layOut(capacities, current_.get());
        // Moving current_ leaves it null, so a second finishBlock call without a new header does
        // nothing.
        setups_.push_back(std::move(current_));
        lines_.clear();
    }

    // The modules the lines keep with these capacities; with a setup, its
    // places are filled as well.
    std::vector<const TModule*> layOut(std::array<std::int64_t, 5> capacity, TSetup* setup) const {
        // Takes capacity by value. Example with capacities {1,0,2,0,0} and the lines [module of
        // index 0, empty line, module of index 0]: the first module takes place 0. The empty line
        // finds index 0 used up and takes place 1 as index 2. The second module finds no capacity
        // and is dropped. The remaining index-2 capacity becomes place 2.
        std::vector<const TModule*> kept;
        std::size_t place = 0;
        auto put = [&](const TSlot& slot) {
            if (setup != nullptr) setup->slots[place] = slot;
            ++place;
        };
        for (const auto& parsed : lines_) {
            if (place >= kSlotCount) break;
            if (parsed.module != nullptr) {
                const SlotKind kind = parsed.module->slotKind;
                if (!IsModuleSlotKind(kind) || capacity[ModuleSlotIndex(kind)] <= 0) continue;
                --capacity[ModuleSlotIndex(kind)];
                kept.push_back(parsed.module);
                // A kept module comes back Active with its charge, and an empty place comes back
                // Online.
                put(TSlot{kind, ModuleState::Active, parsed.module, parsed.charge});
            } else {
                for (std::size_t k = 0; k < 5; ++k) {
                    if (capacity[k] > 0) {
                        --capacity[k];
                        put(TSlot{kModuleSlotKinds[k], ModuleState::Online, nullptr, nullptr});
                        break;
                    }
                }
            }
        }
        // Capacity that no line used becomes empty places, in index order, until kSlotCount places
        // are filled.
        for (std::size_t k = 0; k < 5; ++k) {
            for (; capacity[k] > 0 && place < kSlotCount; --capacity[k]) {
                put(TSlot{kModuleSlotKinds[k], ModuleState::Online, nullptr, nullptr});
            }
        }
        return kept;
    }

    const TShip& ship_;
    const SetupsContext& context_;
    const std::string& fileName_;
    std::unique_ptr<TSetup> current_;
    std::vector<ParsedSlotLine> lines_;
    std::vector<std::unique_ptr<TSetup>> setups_;
};

}  // namespace

// If parsing throws a FileError, the setups already read are destroyed with the parser.
std::vector<std::unique_ptr<TSetup>> parseShipSetups(std::string_view text, const TShip& ship,
                                                     const SetupsContext& context, const std::string& fileName) {
    BlockParser parser(ship, context, fileName);
    parser.parse(text);
    return parser.take();
}

// Places of kind None are skipped. A place with no module writes an empty line, which parseLine
// reads back as an empty place. A charge is written only after its module.
std::string serializeShipSetups(std::span<TSetup* const> setups) {
    std::string out;
    for (const TSetup* setup : setups) {
        out += '[';
        out += SetupNameOnLine(setup->name);
        out += "]\r\n";
        for (const auto& slot : setup->slots) {
            if (slot.slotKind == SlotKind::None) continue;
            if (slot.module != nullptr) {
                out += slot.module->name;
                if (slot.charge != nullptr) {
                    out += ',';
                    out += slot.charge->name;
                }
            }
            out += "\r\n";
        }
        for (const auto& node : setup->drones) {
            if (node.drone == nullptr) continue;
            out += node.active ? kDronesActive : kDronesInactive;
            out += node.drone->name;
            out += ',';
            out += std::to_string(node.count);
            out += "\r\n";
        }
        for (std::size_t i = 0; i < kImplantPlaces; ++i) {
            if (setup->implants[i] == nullptr) continue;
            out += setup->implantActive[i] ? kImplantActive : kImplantInactive;
            out += setup->implants[i]->name;
            out += "\r\n";
        }
        for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
            if (!setup->boosters[i]) continue;
            out += setup->boosterActive[i] ? kBoosterActive : kBoosterInactive;
            out += setup->boosters[i]->name;
            out += "\r\n";
        }
    }
    return out;
}

fs::path shipSetupsFile(const fs::path& setupsDir, const TShip& ship) {
    const std::string& name = ship.name;
    // The view is built with length 3 so that the NUL is one of the characters searched for; a
    // plain literal would end at it.
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
        return {};
    }
    return setupsDir / (name + ".cfg");
}

namespace {

// The ships that own a setups file, in database order: ships with a usable
// name, the first of several ships sharing a name.
std::vector<std::pair<const TShip*, fs::path>> filesOfShips(const TShipDatabase& ships, const fs::path& setupsDir) {
    // seen holds views of names inside the database, which stay valid as long as ships does.
    std::vector<std::pair<const TShip*, fs::path>> result;
    std::unordered_set<std::string_view> seen;
    for (const auto& ship : ships.ships()) {
        fs::path file = shipSetupsFile(setupsDir, ship);
        if (file.empty() || !seen.insert(ship.name).second) continue;
        result.emplace_back(&ship, std::move(file));
    }
    return result;
}

}  // namespace

std::vector<FileError> LoadSetups(TSetupCache& store, const SetupsContext& context, const fs::path& setupsDir,
                                  bool createMissingFolder) {
    // The store is emptied first, so it is empty even when the folder is missing or has just been
    // created.
    store.releaseAll();
    std::vector<FileError> errors;
    std::error_code ec;
    // An error while checking the folder counts as a missing folder.
    if (!fs::exists(setupsDir, ec)) {
        if (!createMissingFolder) return errors;
        fs::create_directories(setupsDir, ec);
        if (ec) throw FileError(displayPath(setupsDir), "cannot create the folder: " + ec.message());
        return errors;
    }
    std::optional<ItemNameIndex> localNames;
    SetupsContext indexed = context;
    // The names index is built once and shared by every file. localNames lives as long as indexed
    // is used.
    if (indexed.names == nullptr) indexed.names = &localNames.emplace(context);
    // The store is replaced only after every ship has been tried.
    TSetupCache loaded;
    for (const auto& [ship, file] : filesOfShips(context.ships, setupsDir)) {
        std::error_code existsError;
        // Only a file known to be absent is skipped. When the check itself fails, the read is
        // attempted and any failure is reported.
        if (!fs::exists(file, existsError) && !existsError) continue;
        try {
            std::string text = readFileText(file);
            auto setups = parseShipSetups(text, *ship, indexed, displayPath(file));
            if (setups.empty() && !text.empty()) {
                throw FileError(displayPath(file),
                                "holds no setup (no line \"[setup name]\" ended by CR LF was found)");
            }
            // Setups are appended only after the whole file has parsed, so a failing file
            // contributes none of its setups.
            for (auto& setup : setups) loaded.append(std::move(setup));
        } catch (const FileError& e) {
            errors.push_back(e);
            // For a protected ship, TakeSetupsSnapshot writes its setups to the recovery file
            // instead.
            loaded.protectShip(ship);
        }
    }
    store = std::move(loaded);
    return errors;
}

// Example: "Ship.cfg" gives "Ship.cfg.recovered"; the suffix is added rather than replacing the
// extension.
fs::path recoveryFileOf(const fs::path& setupsFile) {
    fs::path file = setupsFile;
    file += ".recovered";
    return file;
}

SetupsSnapshot TakeSetupsSnapshot(TSetupCache& store, const SetupsContext& context, const fs::path& setupsDir,
                                  std::vector<std::string>* notices) {
    SetupsSnapshot snapshot;
    // Setups are grouped by ship in store order, which becomes their order in each file.
    std::unordered_map<const TShip*, std::vector<TSetup*>> byShip;
    for (const auto& setup : store.setups()) byShip[setup->ship].push_back(setup.get());
    static const std::vector<TSetup*> kNone;
    const bool deletions = store.deletionUnsaved;
    auto anyModified = [](const std::vector<TSetup*>& setups) {
        return std::any_of(setups.begin(), setups.end(), [](const TSetup* s) { return s->modified; });
    };
    auto take = [&](const fs::path& file, std::string text, const std::vector<TSetup*>& setups) {
        SetupsSnapshot::File& out = snapshot.files.emplace_back();
        out.path = file;
        out.text = std::move(text);
        out.setups.assign(setups.begin(), setups.end());
    };
    for (const auto& [ship, file] : filesOfShips(context.ships, setupsDir)) {
        auto it = byShip.find(ship);
        const std::vector<TSetup*>& setups = it == byShip.end() ? kNone : it->second;
        try {
            if (store.isProtected(ship)) {
                // The file that failed to load stays as it is; the setups made
                // since go beside it, after whatever an earlier run put there.
                const fs::path recovery = recoveryFileOf(file);
                auto base = store.recoveryBase.find(ship);
                const bool first = base == store.recoveryBase.end();
                // recoveryBase holds the recovery file's text as found at this session's first
                // write. Before that write, a ship with no setups is skipped. After it, the file
                // is rewritten only when something changed or was deleted.
                if (first ? setups.empty() : !anyModified(setups) && !deletions) continue;
                if (first) {
                    std::string text;
                    std::error_code ec;
                    // If the recovery file is absent, or its existence cannot be checked, the base
                    // is empty.
                    if (fs::exists(recovery, ec)) text = readFileText(recovery);
                    base = store.recoveryBase.emplace(ship, std::move(text)).first;
                    if (notices != nullptr) {
                        notices->push_back("The setups of " + ship->name + " made in this session were written to " +
                                           displayPath(recovery) + ", because " + displayPath(file) +
                                           " could not be read at start and is left as it is.");
                    }
                }
                // Each write is the base plus all current setups, so earlier runs' content is kept
                // and this session's setups are never appended twice.
                take(recovery, base->second + serializeShipSetups(setups), setups);
                continue;
            }
            if (setups.empty()) {
                // Only the player's deleting the last setup removes a file.
                if (deletions && store.deletedFrom(ship)) snapshot.removals.push_back(file);
                continue;
            }
            // A ship is written only when one of its setups is modified, and then all its setups
            // are written.
            if (anyModified(setups)) take(file, serializeShipSetups(setups), setups);
        } catch (const FileError& e) {
            // The failure is recorded and the loop moves to the next ship. The ship's setups stay
            // modified because only setups in snapshot.files are cleared below.
            snapshot.failures.push_back(e);
        } catch (const fs::filesystem_error& e) {
            snapshot.failures.push_back(FileError(displayPath(file), e.what()));
        }
    }
    // Flags are cleared only after the loop and only for the files taken.
    for (const SetupsSnapshot::File& file : snapshot.files)
        for (TSetup* s : file.setups) s->modified = false;
    snapshot.deletions = deletions;
    // FinishSetupsSave sets this again when the save fails.
    store.deletionUnsaved = false;
    return snapshot;
}

std::vector<FileError> WriteSetupsSnapshot(const SetupsSnapshot& snapshot, std::vector<bool>& written) {
    std::vector<FileError> errors = snapshot.failures;
    written.assign(snapshot.files.size(), false);
    // Removals run before the writes. Each failure is recorded and does not stop the rest.
    for (const fs::path& file : snapshot.removals) {
        try {
            removeFileIfExists(file);
        } catch (const FileError& e) {
            errors.push_back(e);
        } catch (const fs::filesystem_error& e) {
            errors.push_back(FileError(displayPath(file), e.what()));
        }
    }
    AtomicFileBatch batch;
    // Paths are keyed by their string form so that the paths commit returns can be mapped back to
    // indexes in written.
    std::unordered_map<std::string, std::size_t> indexOf;
    for (std::size_t i = 0; i < snapshot.files.size(); ++i) {
        batch.add(snapshot.files[i].path, snapshot.files[i].text);
        indexOf.emplace(snapshot.files[i].path.string(), i);
    }
    // commit appends its failures to errors. A file it does not return stays false in written.
    for (const fs::path& file : batch.commit(errors)) {
        auto it = indexOf.find(file.string());
        if (it != indexOf.end()) written[it->second] = true;
    }
    return errors;
}

void FinishSetupsSave(TSetupCache& store, const SetupsSnapshot& snapshot, const std::vector<bool>& written,
                      bool failed) {
    // Only setups still in the store are touched, because a setup deleted since the snapshot
    // leaves a pointer that must not be followed.
    std::unordered_set<const TSetup*> present;
    for (const auto& setup : store.setups()) present.insert(setup.get());
    for (std::size_t i = 0; i < snapshot.files.size(); ++i) {
        if (i < written.size() && written[i]) continue;
        for (TSetup* s : snapshot.files[i].setups)
            if (present.count(s) != 0) s->modified = true;
    }
    // A file that could not be removed is tried again by the next save.
    if (failed && snapshot.deletions) store.deletionUnsaved = true;
}

std::vector<FileError> SaveSetups(TSetupCache& store, const SetupsContext& context, const fs::path& setupsDir,
                                  std::vector<std::string>* notices) {
    const SetupsSnapshot snapshot = TakeSetupsSnapshot(store, context, setupsDir, notices);
    std::vector<bool> written;
    std::vector<FileError> errors = WriteSetupsSnapshot(snapshot, written);
    FinishSetupsSave(store, snapshot, written, !errors.empty());
    return errors;
}

}  // namespace zentyr
