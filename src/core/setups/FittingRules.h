#pragma once

// Fitting rules: whether a change to a slot is allowed (ship class, family
// limit, slot layout) and the slot relayout that follows every change.

#include <optional>
#include <string>

#include "core/setups/Setup.h"

namespace zentyr {

class Prompter;
class TNameTable;

// Whether `module` (null when a module is only being removed) may go into
// slot `targetSlot`, leaving `secondSlot` (the slot a dragged module leaves,
// or -1). Returns the refusal message, or nullopt when the change is allowed.
// Slot indexes outside 0..31 name no slot. `shipClassNames` is the ship
// database's class-name table.
std::optional<std::string> CanFitMessage(const TSetup& setup, const TModule* module, int targetSlot, int secondSlot,
                                         const TNameTable& shipClassNames, const AttributeKeywords& keywords);

// The same, showing a refusal through `prompter`; true when allowed.
bool CanFit(const TSetup& setup, const TModule* module, int targetSlot, int secondSlot,
            const TNameTable& shipClassNames, const AttributeKeywords& keywords, Prompter& prompter);

// Brings the low, med and high slot runs in line with the ship and the slot
// modifiers of the fitted modules; rigs and subsystems keep their slots.
// Never loses a fitted module and never goes past the 32 places: a kind that
// holds more modules than its target count keeps a place for each, and when
// the places would exceed 32 the surplus empty slots are dropped (high, then
// med, then low).
void RelayoutSlots(TSetup& setup, const AttributeKeywords& keywords);
// The same where the caller knows the places whose module has no added-slots
// modifier (false); their modules' entries are not read.
void RelayoutSlots(TSetup& setup, const AttributeKeywords& keywords, const std::array<bool, kSlotCount>& mayAddSlots);

}  // namespace zentyr
