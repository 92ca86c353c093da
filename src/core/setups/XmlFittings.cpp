#include "core/setups/XmlFittings.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "core/itemdb/ItemDatabase.h"
#include "core/setups/ItemNames.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Prompter.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFittingKey = "<fitting name=\"";
constexpr std::string_view kFittingEnd = "</fitting>";
constexpr std::string_view kFittingsEnd = "</fittings>";
constexpr std::string_view kShipTypeKey = "<shipType value=\"";
constexpr std::string_view kHardwareSlotKey = "<hardware slot=\"";
constexpr std::string_view kHardwareQtyKey = "<hardware qty=\"";
constexpr std::string_view kTypeKey = "type=\"";
constexpr std::string_view kElementEnd = "\"/>";
constexpr std::string_view kNewFileHeader = "<?xml version=\"1.0\" ?>\n\t<fittings>\n\t";
constexpr std::string_view kFileEnd = "</fittings>\n";

constexpr std::size_t npos = std::string_view::npos;

std::string escapeName(std::string_view name) { return replaceAll(name, "\"", "&quot;"); }

// Position of `what` in text[from, to), npos when absent.
std::size_t findIn(std::string_view text, std::string_view what, std::size_t from, std::size_t to) {
    if (from > to || to > text.size()) return npos;
    std::size_t at = text.substr(0, to).find(what, from);
    return at;
}

// Where one fitting lies in a text.
struct FittingSpan {
    std::size_t start = 0;       // the tab before the key, or the key
    std::size_t key = 0;         // the key "<fitting name=\""
    std::size_t contentEnd = 0;  // "</fitting>", or the end of what belongs to it
    std::size_t end = 0;         // after "</fitting>" and the LF and tab that follow it
    bool closed = false;         // whether it has its "</fitting>"
    XmlFitting fitting;
};

std::vector<FittingSpan> scanSpans(std::string_view text) {
    std::vector<std::size_t> keys;
    for (std::size_t at = text.find(kFittingKey); at != npos; at = text.find(kFittingKey, at + kFittingKey.size())) {
        keys.push_back(at);
    }
    const std::size_t rootEnd = text.rfind(kFittingsEnd);
    std::vector<FittingSpan> spans;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FittingSpan span;
        span.key = keys[i];
        span.start = (span.key > 0 && text[span.key - 1] == '\t') ? span.key - 1 : span.key;
        std::size_t limit = text.size();
        if (i + 1 < keys.size()) {
            limit = keys[i + 1];
            if (limit > 0 && text[limit - 1] == '\t' && limit - 1 > span.key) --limit;
        } else if (rootEnd != npos && rootEnd > span.key) {
            limit = rootEnd;
        }
        std::size_t nameStart = span.key + kFittingKey.size();
        std::size_t nameEnd = std::min(text.find('"', nameStart), text.size());
        span.fitting.rawName = std::string(text.substr(nameStart, nameEnd - nameStart));
        span.fitting.name = replaceAll(span.fitting.rawName, "&quot;", "\"");
        std::size_t close = findIn(text, kFittingEnd, nameStart, limit);
        if (close != npos) {
            span.closed = true;
            span.contentEnd = close;
            span.end = close + kFittingEnd.size();
            if (span.end < limit && text[span.end] == '\n') ++span.end;
            if (span.end < limit && text[span.end] == '\t') ++span.end;
        } else {
            span.contentEnd = limit;
            span.end = limit;
        }
        for (const auto& earlier : spans) {
            if (earlier.fitting.rawName == span.fitting.rawName) ++span.fitting.occurrence;
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

const FittingSpan* findSpan(const std::vector<FittingSpan>& spans, std::string_view rawName, std::size_t occurrence) {
    for (const auto& span : spans) {
        if (span.fitting.rawName == rawName && span.fitting.occurrence == occurrence) return &span;
    }
    return nullptr;
}

std::string fittingText(const TSetup& setup) {
    const std::string shipName = setup.ship != nullptr ? setup.ship->name : std::string();
    std::string out = "\t";
    out += kFittingKey;
    out += shipName;
    out += " - ";
    out += escapeName(setup.name);
    out += "\">\n\t\t\t<description value=\"\"/>\n\t\t\t";
    out += kShipTypeKey;
    out += shipName;
    out += "\"/>\n\t";
    out += xmlHardwareText(setup);
    out += "\t</fitting>\n\t";
    return out;
}

bool isExistingFile(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// The text between `from` and the next `until` inside [from, to); the rest of
// the range when `until` does not occur.
std::string_view valueUntil(std::string_view text, std::size_t from, std::size_t to, std::string_view until) {
    if (from > to || to > text.size()) return {};
    std::size_t end = findIn(text, until, from, to);
    if (end == npos) end = to;
    return text.substr(from, end - from);
}

struct ParsedFitting {
    const TShip* ship = nullptr;
    std::string shipName;
    std::vector<TSlot> modules;
    std::vector<TSetupDrone> drones;
    std::string error;
};

ParsedFitting parseFitting(std::string_view text, const FittingSpan& span, const SetupsContext& context,
                           const std::string& fileName) {
    ParsedFitting parsed;
    const std::size_t from = span.key + kFittingKey.size();
    const std::size_t to = span.contentEnd;
    std::size_t shipType = findIn(text, kShipTypeKey, from, to);
    std::size_t hardwareFrom = from;
    if (shipType != npos) {
        std::size_t nameStart = shipType + kShipTypeKey.size();
        parsed.shipName = std::string(valueUntil(text, nameStart, to, kElementEnd));
        hardwareFrom = nameStart;
    }
    parsed.ship = findShip(context, parsed.shipName);
    if (parsed.ship == nullptr) return parsed;

    std::size_t hardware = findIn(text, kHardwareSlotKey, hardwareFrom, to);
    if (hardware != npos) {
        for (std::size_t at = findIn(text, kTypeKey, hardware, to); at != npos;
             at = findIn(text, kTypeKey, at + kTypeKey.size(), to)) {
            std::string_view name = valueUntil(text, at + kTypeKey.size(), to, kElementEnd);
            if (const TModule* module = findModule(context, name)) {
                parsed.modules.push_back(TSlot{module->slotKind, kStateActive, module, nullptr});
            }
        }
    }
    for (std::size_t at = findIn(text, kHardwareQtyKey, from, to); at != npos;
         at = findIn(text, kHardwareQtyKey, at + kHardwareQtyKey.size(), to)) {
        std::size_t qtyStart = at + kHardwareQtyKey.size();
        std::string_view quantity = valueUntil(text, qtyStart, to, "\"");
        std::size_t type = findIn(text, kTypeKey, qtyStart, to);
        if (type == npos) continue;
        std::string_view name = valueUntil(text, type + kTypeKey.size(), to, kElementEnd);
        const TDrone* drone = findDrone(context, name);
        if (drone == nullptr) continue;
        auto count = parseInt32(quantity);
        if (!count) {
            parsed.error = FileError::atOffset(fileName, qtyStart,
                                               "the drone quantity \"" + std::string(quantity.substr(0, 40)) +
                                                   "\" is not an integer")
                               .what();
            return parsed;
        }
        parsed.drones.push_back(TSetupDrone{drone, *count, true});
    }
    return parsed;
}

}  // namespace

std::string xmlHardwareText(const TSetup& setup) {
    static constexpr std::array<std::string_view, 5> kLabels = {"low slot ", "med slot ", "hi slot ", "rig slot ",
                                                                 "subsystem slot"};
    std::array<int, 5> counters{};
    std::string out;
    for (const auto& slot : setup.slots) {
        if (slot.module == nullptr || slot.slotKind < kSlotLow || slot.slotKind > kSlotSubsystem) continue;
        const std::size_t k = slot.slotKind - 1;
        out += "\t\t";
        out += kHardwareSlotKey;
        out += kLabels[k];
        out += std::to_string(counters[k]++);
        out += "\" type=\"";
        out += slot.module->name;
        out += "\"/>\n\t";
    }
    for (const auto& node : setup.drones) {
        if (node.drone == nullptr) continue;
        out += "\t\t";
        out += kHardwareQtyKey;
        out += std::to_string(node.count);
        out += "\" slot=\"drone bay\" type=\"";
        out += node.drone->name;
        out += "\"/>\n\t";
    }
    return out;
}

std::string xmlNewFileText(const TSetup& setup) {
    std::string out(kNewFileHeader);
    out += fittingText(setup);
    out += kFileEnd;
    return out;
}

std::string xmlUpdatedText(std::string_view existing, const TSetup& setup) {
    if (existing.empty()) return xmlNewFileText(setup);
    const std::string shipName = setup.ship != nullptr ? setup.ship->name : std::string();
    const std::string rawName = shipName + " - " + escapeName(setup.name);
    const auto spans = scanSpans(existing);
    const FittingSpan* match = nullptr;
    for (const auto& span : spans) {
        if (span.fitting.rawName == rawName) {
            match = &span;
            break;
        }
    }
    if (match != nullptr && match->closed) {
        const std::size_t close = match->contentEnd;
        const std::size_t tail = (close > 0 && existing[close - 1] == '\t') ? close - 1 : close;
        std::size_t hardware = findIn(existing, "<hardware ", match->key + kFittingKey.size(), close);
        if (hardware == npos) {
            hardware = tail;
        } else if (hardware >= 2 && existing.substr(hardware - 2, 2) == "\t\t") {
            hardware -= 2;
        }
        if (hardware > tail) hardware = tail;
        std::string out(existing.substr(0, hardware));
        out += xmlHardwareText(setup);
        out += existing.substr(tail);
        return out;
    }
    std::string out;
    std::size_t rootEnd = existing.rfind(kFittingsEnd);
    if (rootEnd != npos) {
        out = std::string(existing.substr(0, rootEnd));
    } else {
        out = std::string(existing);
        if (out.size() >= 2 && out.substr(out.size() - 2) == "\n\t") {
        } else if (out.back() == '\n') {
            out += '\t';
        } else {
            out += "\n\t";
        }
    }
    out += fittingText(setup);
    out += kFileEnd;
    return out;
}

fs::path ExportSetupToXml(const TSetup& setup, const fs::path& file) {
    fs::path target = file;
    if (!isExistingFile(target) && target.extension() == ".XML") target.replace_extension(".xml");
    if (isExistingFile(target)) {
        std::string existing = readFileText(target);
        writeFileAtomic(target, xmlUpdatedText(existing, setup));
    } else {
        writeFileAtomic(target, xmlNewFileText(setup));
    }
    return target;
}

std::vector<XmlFitting> scanXmlFittings(std::string_view text) {
    std::vector<XmlFitting> fittings;
    for (auto& span : scanSpans(text)) fittings.push_back(std::move(span.fitting));
    return fittings;
}

std::vector<XmlFittingsFile> ListXmlFittings(const fs::path& folder) {
    std::vector<XmlFittingsFile> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return files;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        if (upperText(entry.path().extension().string()) != ".XML") continue;
        XmlFittingsFile file;
        file.path = entry.path();
        file.fileName = entry.path().filename().string();
        try {
            file.fittings = scanXmlFittings(readFileText(file.path));
        } catch (const FileError&) {
            continue;
        }
        if (!file.fittings.empty()) files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const XmlFittingsFile& a, const XmlFittingsFile& b) { return a.fileName < b.fileName; });
    return files;
}

std::vector<TSetup*> ImportXmlFittings(TSetupCache& store, const SetupsContext& context,
                                       std::span<const XmlFittingRef> fittings, Prompter& prompter) {
    std::vector<TSetup*> result(fittings.size(), nullptr);
    std::optional<ItemNameIndex> localNames;
    SetupsContext indexed = context;
    if (indexed.names == nullptr && !fittings.empty()) indexed.names = &localNames.emplace(context);
    std::optional<fs::path> loadedPath;
    std::optional<std::string> text;
    std::vector<FittingSpan> spans;
    for (std::size_t i = 0; i < fittings.size(); ++i) {
        const XmlFittingRef& ref = fittings[i];
        if (!loadedPath || *loadedPath != ref.file) {
            loadedPath = ref.file;
            text.reset();
            spans.clear();
            if (isExistingFile(ref.file)) {
                try {
                    text = readFileText(ref.file);
                    spans = scanSpans(*text);
                } catch (const FileError& e) {
                    prompter.showMessage(e.what());
                }
            }
        }
        if (!text) continue;
        const FittingSpan* span = findSpan(spans, ref.rawName, ref.occurrence);
        if (span == nullptr) continue;
        ParsedFitting parsed = parseFitting(*text, *span, indexed, displayPath(ref.file));
        if (parsed.ship == nullptr) {
            prompter.showMessage("Unknown ship type: " + parsed.shipName);
            continue;
        }
        if (!parsed.error.empty()) {
            prompter.showMessage(parsed.error);
            continue;
        }
        std::string name = span->fitting.name;
        const std::string prefix = parsed.ship->name + " - ";
        if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
        if (auto problem = SetupNameProblem(name)) {
            prompter.showMessage(*problem);
            continue;
        }
        if (auto notice = ProtectedShipNotice(store, parsed.ship)) prompter.showMessage(*notice);
        TSetup* setup = store.createSetup(UniqueImportName(store, parsed.ship, name), *parsed.ship, context.keywords);
        setup->slots = LayoutImportedSlots(*parsed.ship, parsed.modules, context.keywords);
        for (const auto& d : parsed.drones) setup->drones.push_back(d);
        setup->loadDefaultCharges(context.charges, context.keywords);
        result[i] = setup;
    }
    return result;
}

void DeleteXmlFile(const fs::path& file) { removeFileIfExists(file); }

void DeleteXmlFittings(const fs::path& file, std::span<const XmlFitting> remove) {
    if (!isExistingFile(file)) return;
    std::string text = readFileText(file);
    auto spans = scanSpans(text);
    if (spans.empty()) return;
    std::string out = text.substr(0, spans.front().start);
    bool removed = false;
    for (const auto& span : spans) {
        bool drop = std::any_of(remove.begin(), remove.end(), [&](const XmlFitting& f) {
            return f.rawName == span.fitting.rawName && f.occurrence == span.fitting.occurrence;
        });
        if (drop) {
            removed = true;
            continue;
        }
        out += text.substr(span.start, span.end - span.start);
    }
    if (!removed) return;
    out += kFileEnd;
    writeFileAtomic(file, out);
}

}  // namespace zentyr
