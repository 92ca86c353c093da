#pragma once

// What an import (clipboard text, XML fitting) left out or changed. The
// import rules drop modules and drones the database does not know, drop the
// modules a kind of slot has no room for, and load the default charge where
// the named charge is unknown; the player is told each of these.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/setups/Setup.h"

namespace zentyr {

struct ImportChange {
    enum class Kind : std::uint8_t { UnknownModule, UnknownDrone, SurplusModule, UnknownCharge };
    Kind kind = Kind::UnknownModule;
    std::string name;         // the item as the source names it (a surplus module: its own name)
    std::string module;       // UnknownCharge: the module the charge was named for
    std::string replacement;  // UnknownCharge: the default charge loaded instead, empty when none
    SlotKind slotKind = SlotKind::None;  // SurplusModule: the kind of slot that was full
};

// One line per change, e.g. `Unknown module "X" was left out.`
std::string ImportChangeText(const ImportChange& change);

// The changes of one imported setup; `title` names it ("Ship - Setup").
struct ImportedSetupChanges {
    std::string title;
    std::vector<ImportChange> changes;
};

// The message shown after an import: for each setup that changed, a line
// naming it and one line per change (at most 20 change lines in all, then how
// many more there are). Empty when nothing changed.
std::string ImportChangesMessage(std::span<const ImportedSetupChanges> setups);

// A name from outside as it is shown in a message: control characters become
// "?" and a long name is cut at 80 characters followed by "...".
std::string ShownImportName(std::string_view name);

// The items of one import in the order met, laid out on the new setup by the
// import rules, and what that left out or changed.
class ImportedItems {
public:
    // A module entry (its module set); `unknownCharge` is the charge name
    // given when no charge of that name exists.
    void addModule(const TSlot& entry, std::string_view unknownCharge = {});
    // An empty-slot marker of the clipboard text.
    void addEmptySlot(SlotKind slotKind);
    void addUnknown(ImportChange::Kind kind, std::string_view name);
    // A module beyond the last slot place the setup has room for in any kind.
    void addSurplus(const TModule& module);

    std::size_t entryCount() const { return entries_.size(); }

    // Lays the entries out on `setup` (LayoutImportedSlots), loads the default
    // charges, and returns the changes in the order the items were met.
    std::vector<ImportChange> layOut(TSetup& setup, const TChargeDatabase& charges, const AttributeKeywords& keywords,
                                     const ModuleImportTable* table = nullptr) const;

private:
    // A change known at once, met after the first `entriesBefore` entries.
    // A module entry becomes a change only when it is left out or its charge
    // is unknown, which the layout tells; an import adds one per module, so
    // it keeps nothing more than its entry.
    struct KnownChange {
        std::size_t entriesBefore = 0;
        ImportChange::Kind kind = ImportChange::Kind::UnknownModule;
        SlotKind slotKind = SlotKind::None;
        std::string name;
    };
    struct UnknownCharge {
        std::size_t entry = 0;
        std::string name;
    };
    std::vector<TSlot> entries_;
    std::vector<KnownChange> known_;
    std::vector<UnknownCharge> unknownCharges_;  // in entry order
};

}  // namespace zentyr
