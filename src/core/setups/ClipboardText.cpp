/*
 * Turns a setup into clipboard text and back. ExportSetupText writes a "[ship, name]" header line,
 * module lines grouped by slot kind with blank lines between kinds, and "name xCOUNT" drone lines,
 * then stores the text in TClipboardMemory. CheckClipboardText compares each clipboard text with
 * that memory, so neither the program's own export nor a text already seen is offered again, and
 * it offers an import only when the header names a known ship. ImportSetupText reads the body line
 * by line into drones and slot items and appends the result to the store as a new setup.
 */
#include "core/setups/ClipboardText.h"

#include <cstring>
#include <memory>

#include "core/itemdb/ItemDatabase.h"
#include "core/setups/ItemNames.h"
#include "core/setups/SetupNames.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// Export picks a text with ModuleSlotIndex and import pairs it with kModuleSlotKinds by index, so
// this order must agree with both or an empty marker would come back as a different slot kind.
constexpr std::array<std::string_view, 5> kEmptySlotTexts = {
    "[empty low slot]", "[empty med slot]", "[empty high slot]", "[empty rig slot]", "[empty subsystem slot]"};

// The text up to its first NUL.
std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The form in which texts are compared with the last text.
std::string comparable(std::string_view text) {
    text = untilNul(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Dropping CR makes "a\r\nb" and "a\nb" both "a\nb", so a text whose line ends were
        // changed still matches the remembered one.
        if (c != '\r') out += c;
    }
    return out;
}

// Loops, not find_first_not_of / find_first_of: those test each character
// with a library call, and every line of every setup passes here.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The place of the last " x" in a line (rfind's answer). Lines seldom hold
// an 'x', so each is found by memchr and only those are checked.
std::size_t lastCountMark(std::string_view line) {
    std::size_t mark = std::string_view::npos;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // Starting at the second character keeps x[-1] inside the line; an 'x' at index 0 has no space
    // before it.
    for (const char* from = begin + (line.empty() ? 0 : 1); from < end;) {
        const auto* x = static_cast<const char*>(std::memchr(from, 'x', static_cast<std::size_t>(end - from)));
        if (x == nullptr) break;
        // Later matches overwrite earlier ones, so the last " x" wins: for "Drone x5" the 'x' is
        // at 6 and mark is 5.
        if (x[-1] == ' ') mark = static_cast<std::size_t>(x - 1 - begin);
        from = x + 1;
    }
    return mark;
}

std::size_t lineEndAt(std::string_view text) {
    std::string_view line;
    TextLineReader(text).next(line);
    // The index of the first line break, or npos when the first line runs to the end of the text;
    // parseHeader then indexes the text at this value to tell CR from LF.
    return line.size() < text.size() ? line.size() : std::string_view::npos;
}

struct Header {
    std::string_view shipName;
    std::string_view setupName;
    std::string_view body;  // the text after the header line
};

std::optional<Header> parseHeader(std::string_view text) {
    text = untilNul(text);
    // Leading blanks and blank lines are skipped, so a header after empty lines is still found.
    while (!text.empty() && (text.front() == '\t' || text.front() == '\n' || text.front() == '\r' || text.front() == ' ')) {
        text.remove_prefix(1);
    }
    // "[a,b]" has five characters and is rejected here even though it has the bracket form.
    if (text.size() < 6) return std::nullopt;
    std::size_t end = lineEndAt(text);
    std::string_view line = trimBlanks(text.substr(0, end));
    Header header;
    if (end != std::string_view::npos) {
        std::size_t next = end + 1;
        // CR LF counts as one break; a lone CR or LF is skipped on its own.
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        header.body = text.substr(next);
    }
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    std::string_view inside = line.substr(1, line.size() - 2);
    // The first comma splits the line, so a ship name cannot hold a comma but a setup name can.
    std::size_t comma = inside.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    header.shipName = inside.substr(0, comma);
    std::string_view rest = inside.substr(comma + 1);
    // min guards the npos of an all-space rest: "[Ship,   ]" gives an empty setup name.
    header.setupName = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
    return header;
}

}  // namespace

std::string ExportSetupText(const TSetup& setup, TClipboardMemory& memory) {
    std::string text = "[";
    // A setup without a ship writes an empty ship name; a longer name is cut to kShipNameMax
    // characters.
    if (setup.ship != nullptr) text += std::string_view(setup.ship->name).substr(0, kShipNameMax);
    text += ", ";
    text += SetupNameOnLine(setup.name);
    text += "]\r\n";
    // Starting at Low adds no blank line before leading low slots; any other first kind gets one,
    // which import skips like every blank line.
    SlotKind previousKind = SlotKind::Low;
    for (const auto& slot : setup.slots) {
        if (slot.slotKind != previousKind) {
            text += "\r\n";
            previousKind = slot.slotKind;
        }
        if (slot.module != nullptr) {
            text += slot.module->name;
            if (slot.charge != nullptr) {
                text += ", ";
                text += slot.charge->name;
            }
            if (slot.moduleState == ModuleState::Offline) text += " /OFFLINE";
            text += "\r\n";
        } else if (IsModuleSlotKind(slot.slotKind)) {
            text += kEmptySlotTexts[ModuleSlotIndex(slot.slotKind)];
            text += "\r\n";
        }
    }
    if (!setup.drones.empty()) {
        text += "\r\n";
        for (const auto& node : setup.drones) {
            if (node.drone == nullptr) continue;
            text += node.drone->name;
            text += " x";
            text += std::to_string(node.count);
            text += "\r\n";
        }
    }
    // Remembering the exported text keeps CheckClipboardText from offering it back as an import.
    memory.lastText = comparable(text);
    return text;
}

std::optional<ClipboardOffer> CheckClipboardText(std::string_view clipboardText, TClipboardMemory& memory,
                                                 const TShipDatabase& ships) {
    std::string seen = comparable(clipboardText);
    // Empty text, or text equal to the last one apart from CRs, gives no offer.
    if (seen.empty() || seen == memory.lastText) return std::nullopt;
    // The memory is updated before parsing, so a text that is not a setup is also not parsed again
    // until the clipboard changes.
    memory.lastText = std::move(seen);
    auto header = parseHeader(clipboardText);
    if (!header) return std::nullopt;
    const TShip* ship = ships.shipByName(header->shipName);
    if (ship == nullptr) return std::nullopt;
    ClipboardOffer offer;
    offer.ship = ship;
    offer.shipName = std::string(header->shipName);
    offer.setupName = std::string(header->setupName);
    offer.question = "Do you want to import setup for " + offer.shipName + " named \"" + offer.setupName +
                     "\" from the clipboard?";
    // The offer keeps the text up to its first NUL, CRs included; only the comparison drops them.
    offer.text = std::string(untilNul(clipboardText));
    return offer;
}

std::optional<SetupTextHeader> ReadSetupTextHeader(std::string_view text, const SetupsContext& context) {
    auto header = parseHeader(text);
    if (!header) return std::nullopt;
    return SetupTextHeader{findShip(context, header->shipName), header->shipName, header->setupName};
}

ClipboardImport ImportSetupText(TSetupCache& store, const SetupsContext& context, const ClipboardOffer& offer) {
    if (offer.ship == nullptr) {
        ClipboardImport result;
        result.error = "The text is not a setup.";
        return result;
    }
    return ImportSetupText(store, context, SetupTextHeader{offer.ship, offer.shipName, offer.setupName}, offer.text);
}

ClipboardImport ImportSetupText(TSetupCache& store, const SetupsContext& context, const SetupTextHeader& named,
                                std::string_view text) {
    ClipboardImport result;
    text = untilNul(text);
    auto header = parseHeader(text);
    // The header is parsed again only to find the body; the ship and names come from `named`, not
    // from the text.
    if (!header || named.ship == nullptr) {
        result.error = "The text is not a setup.";
        return result;
    }
    const TShip& ship = *named.ship;
    const std::string setupName(named.setupName);
    // A bad setup name stops the import before any line is read.
    if (std::string problem = SetupNameProblem(setupName); !problem.empty()) {
        result.error = problem;
        return result;
    }

    ImportedItems items;
    std::vector<TSetupDrone> drones;
    // Line numbers for the messages count from the text's first line.
    const auto bodyAt = static_cast<std::size_t>(header->body.data() - text.data());
    std::size_t lineNumber = 0;
    TextLineReader headLines(text.substr(0, bodyAt));
    for (std::string_view line; headLines.next(line);) ++lineNumber;
    TextLineReader bodyLines(header->body);
    for (std::string_view rawLine; bodyLines.next(rawLine);) {
        ++lineNumber;
        std::string_view line = trimBlanks(rawLine);
        if (line.empty()) continue;

        // Drones are tried first: for "Drone x5" the name is "Drone" and the count text starts at
        // mark + 2, giving "5".
        std::size_t mark = lastCountMark(line);
        if (mark != std::string_view::npos) {
            if (const TDrone* drone = findDrone(context, line.substr(0, mark))) {
                std::string_view countText = line.substr(mark + 2);
                auto count = parseInt32(countText);
                // A bad drone count aborts the whole import; the message shows at most 40
                // characters of the count.
                if (!count) {
                    result.error = "Line " + std::to_string(lineNumber) + ": the drone count \"" +
                                   std::string(countText.substr(0, 40)) + "\" of " + drone->name +
                                   " is not an integer.";
                    return result;
                }
                if (*count < 0) {
                    result.error = "Line " + std::to_string(lineNumber) + ": the drone count " +
                                   std::to_string(*count) + " of " + drone->name + " is negative.";
                    return result;
                }
                drones.push_back(TSetupDrone{drone, *count, false});
                continue;
            }
        }
        // Once kSlotCount entries exist, empty markers are dropped and found modules go to surplus
        // instead of slots.
        const bool full = items.entryCount() >= kSlotCount;

        bool marker = false;
        for (std::size_t k = 0; k < kEmptySlotTexts.size(); ++k) {
            if (line == kEmptySlotTexts[k]) {
                if (!full) items.addEmptySlot(kModuleSlotKinds[k]);
                marker = true;
                break;
            }
        }
        if (marker) continue;

        bool offline = false;
        // The last-character test is a cheap filter before the case-insensitive suffix compare.
        if (line.size() >= 9 && (line.back() == 'E' || line.back() == 'e') &&
            sameTextIgnoreCase(line.substr(line.size() - 9), " /OFFLINE")) {
            line.remove_suffix(9);
            offline = true;
        }
        const TModule* module = nullptr;
        const TCharge* charge = nullptr;
        std::string_view moduleName = line;
        std::string_view chargeName;
        std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            module = findModule(context, line);
        } else {
            moduleName = line.substr(0, comma);
            module = findModule(context, moduleName);
            chargeName = line.substr(comma + 1);
            // The charge is the text between the first and second commas, with at most one leading
            // space removed, and only when more follows that space.
            chargeName = chargeName.substr(0, chargeName.find(','));
            if (chargeName.size() > 1 && chargeName.front() == ' ') chargeName.remove_prefix(1);
            charge = findCharge(context, chargeName);
        }
        // An unmatched "name xN" with an integer count is reported as an unknown drone rather than
        // an unknown module.
        if (module == nullptr && comma == std::string_view::npos && mark != std::string_view::npos &&
            parseInt32(line.substr(mark + 2))) {
            // "name xCOUNT" that names neither a drone nor a module
            items.addUnknown(ImportChange::Kind::UnknownDrone, line.substr(0, mark));
        } else if (module == nullptr) {
            items.addUnknown(ImportChange::Kind::UnknownModule, moduleName);
        } else if (full) {
            items.addSurplus(*module);
        } else {
            // The charge text goes to layOut only when it named no known charge.
            items.addModule(TSlot{module->slotKind, offline ? ModuleState::Offline : ModuleState::Active, module, charge},
                            charge == nullptr ? chargeName : std::string_view());
        }
    }

    // The imported layout replaces every slot, so the ship's own is not made first.
    TSetup* setup = store.append(std::make_unique<TSetup>(UniqueImportName(store, &ship, setupName), &ship));
    result.changes = items.layOut(*setup, context.charges, context.keywords, context.moduleTable);
    // Drones are added after layOut, in text order; duplicates are kept as separate entries.
    for (const auto& d : drones) setup->drones.push_back(d);
    setup->modified = true;
    result.setup = setup;
    if (auto notice = ProtectedShipNotice(store, &ship)) result.notice = *notice;
    return result;
}

}  // namespace zentyr
