/*
 * Turns the changes an import made into message text and tracks an import's items for layout on a
 * new setup. ImportedItems collects module entries and empty-slot markers in the order met, and
 * beside them the unknown items and surplus modules known at once, each tagged with how many
 * entries came before it. layOut lays the entries out, loads default charges and merges both kinds
 * of change back into that order. ImportChangeText and ImportChangesMessage then word the result,
 * quoting outside names through ShownImportName.
 */
#include "core/setups/ImportChanges.h"

#include <array>

#include "core/itemdb/ItemDatabase.h"

namespace zentyr {

namespace {

constexpr std::size_t kShownNameMax = 80;
// A message box lists at most this many changes, then how many more there are.
constexpr std::size_t kMessageLinesMax = 20;

std::string_view slotKindName(SlotKind kind) {
    static constexpr std::array<std::string_view, 5> kNames = {"low", "medium", "high", "rig", "subsystem"};
    // Module slot kinds pick their name by slot index; any other kind reads as "matching".
    return IsModuleSlotKind(kind) ? kNames[ModuleSlotIndex(kind)] : std::string_view("matching");
}

std::string inQuotes(std::string_view name) { return "\"" + ShownImportName(name) + "\""; }

}  // namespace

std::string ShownImportName(std::string_view name) {
    // Cuts at 80 bytes and replaces each byte below 0x20 and DEL with '?', so a name cannot break
    // the message's lines.
    std::string out(name.substr(0, kShownNameMax));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (name.size() > kShownNameMax) out += "...";
    return out;
}

std::string ImportChangeText(const ImportChange& change) {
    switch (change.kind) {
        case ImportChange::Kind::UnknownModule:
            return "Unknown module " + inQuotes(change.name) + " was left out.";
        case ImportChange::Kind::UnknownDrone:
            return "Unknown drone " + inQuotes(change.name) + " was left out.";
        case ImportChange::Kind::SurplusModule:
            return inQuotes(change.name) + " was left out: the ship has no free " +
                   std::string(slotKindName(change.slotKind)) + " slot for it.";
        case ImportChange::Kind::UnknownCharge:
            if (change.replacement.empty()) {
                return "Unknown charge " + inQuotes(change.name) + " of " + change.module + " was left out.";
            }
            return "Unknown charge " + inQuotes(change.name) + " of " + change.module + " was replaced by " +
                   change.replacement + ".";
    }
    // A kind value outside the enumeration gives an empty line.
    return {};
}

std::string ImportChangesMessage(std::span<const ImportedSetupChanges> setups) {
    std::string text;
    std::size_t shown = 0, left = 0;
    // Setups without changes are skipped. Once 20 change lines are shown, a later setup gets no
    // title and its changes only add to the count. Example: setups with 15 and 10 changes show 15
    // and 5 lines and end with "... and 5 more.".
    for (const ImportedSetupChanges& setup : setups) {
        if (setup.changes.empty()) continue;
        if (shown >= kMessageLinesMax) {
            left += setup.changes.size();
            continue;
        }
        if (!text.empty()) text += "\n\n";
        text += "The setup " + inQuotes(setup.title) + " was imported with these changes:";
        for (const ImportChange& change : setup.changes) {
            if (shown < kMessageLinesMax) {
                text += "\n" + ImportChangeText(change);
                ++shown;
            } else {
                ++left;
            }
        }
    }
    if (left > 0) text += "\n... and " + std::to_string(left) + " more.";
    return text;
}

void ImportedItems::addModule(const TSlot& entry, std::string_view unknownCharge) {
    if (entries_.empty()) entries_.reserve(kSlotCount);
    // The charge is tied to the index this entry is about to get.
    if (!unknownCharge.empty()) unknownCharges_.push_back(UnknownCharge{entries_.size(), std::string(unknownCharge)});
    entries_.push_back(entry);
}

void ImportedItems::addEmptySlot(SlotKind slotKind) {
    if (entries_.empty()) entries_.reserve(kSlotCount);
    entries_.push_back(TSlot{slotKind, ModuleState::Online, nullptr, nullptr});
}

void ImportedItems::addUnknown(ImportChange::Kind kind, std::string_view name) {
    // entriesBefore is the entry count at this moment, which places the change between entries
    // when layOut merges them.
    known_.push_back(KnownChange{entries_.size(), kind, SlotKind::None, std::string(name)});
}

void ImportedItems::addSurplus(const TModule& module) {
    known_.push_back(KnownChange{entries_.size(), ImportChange::Kind::SurplusModule, module.slotKind, module.name});
}

std::vector<ImportChange> ImportedItems::layOut(TSetup& setup, const TChargeDatabase& charges,
                                                const AttributeKeywords& keywords,
                                                const ModuleImportTable* table) const {
    // Without a ship nothing is laid out and every place stays -1, so each module is reported as
    // surplus.
    std::vector<int> places;
    if (setup.ship != nullptr) {
        setup.slots = LayoutImportedSlots(*setup.ship, entries_, keywords, &places, table);
    }
    places.resize(entries_.size(), -1);
    // Default charges load after the layout, so a replacement name below is read from the charge
    // in the module's final place.
    setup.loadDefaultCharges(charges, keywords, table);
    std::vector<ImportChange> changes;
    std::size_t nextKnown = 0, nextCharge = 0;
    // Emits, in order, each known change met before entry `entry`, so an unknown item read between
    // two modules is reported between their changes.
    auto knownBefore = [&](std::size_t entry) {
        for (; nextKnown < known_.size() && known_[nextKnown].entriesBefore <= entry; ++nextKnown) {
            const KnownChange& known = known_[nextKnown];
            ImportChange change;
            change.kind = known.kind;
            change.name = known.name;
            change.slotKind = known.slotKind;
            changes.push_back(std::move(change));
        }
    };
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        knownBefore(e);
        const TSlot& entry = entries_[e];
        const UnknownCharge* unknownCharge = nullptr;
        // The charge cursor is matched by entry index before the empty-slot check, so it stays in
        // step with the entries.
        if (nextCharge < unknownCharges_.size() && unknownCharges_[nextCharge].entry == e) {
            unknownCharge = &unknownCharges_[nextCharge++];
        }
        if (entry.module == nullptr) continue;  // an empty-slot marker
        const int place = places[e];
        // A module the layout gave no place is reported under its entry's slot kind.
        if (place < 0) {
            ImportChange surplus;
            surplus.kind = ImportChange::Kind::SurplusModule;
            surplus.name = entry.module->name;
            surplus.slotKind = entry.slotKind;
            changes.push_back(std::move(surplus));
        } else if (unknownCharge != nullptr) {
            const TSlot& slot = setup.slots[static_cast<std::size_t>(place)];
            ImportChange charge;
            charge.kind = ImportChange::Kind::UnknownCharge;
            charge.name = unknownCharge->name;
            charge.module = entry.module->name;
            if (slot.charge != nullptr) charge.replacement = slot.charge->name;
            changes.push_back(std::move(charge));
        }
    }
    // Known changes met after the last entry.
    knownBefore(entries_.size());
    return changes;
}

}  // namespace zentyr
