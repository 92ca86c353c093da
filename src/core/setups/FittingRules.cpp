/*
 * Decides whether a slot change may happen and rebuilds the low, med and high slot runs
 * afterwards. CanFitMessage runs the ship class, family limit and slot layout checks in turn and
 * returns the first refusal text. The first two checks run only when a module is being placed, so
 * a plain removal is judged by the slot layout alone. RelayoutSlots recomputes each kind's count
 * from the ship and the fitted modules' added-slots modifiers, then moves the modules into a fresh
 * array.
 */
#include "core/setups/FittingRules.h"

#include <algorithm>
#include <cmath>

#include "core/itemdb/NameTable.h"
#include "core/util/Prompter.h"

namespace zentyr {

namespace {

// Null for any index outside the slot array, so the -1 that CanFitMessage gives an unnamed slot
// reads as an empty slot.
const TModule* moduleAt(const TSetup& setup, int slot) {
    if (slot < 0 || slot >= static_cast<int>(kSlotCount)) return nullptr;
    return setup.slots[static_cast<std::size_t>(slot)].module;
}

// A class value as an index into the class-name table; a NaN or infinite value gives -1 instead of
// being rounded.
std::int32_t classIndexOf(float value) { return std::isfinite(value) ? roundValue(value) : -1; }

std::optional<std::string> checkShipClass(const TSetup& setup, const TModule& module, const TNameTable& classNames,
                                          const AttributeKeywords& kw) {
    // Without the fitted-on keyword or a ship there is nothing to check. A module with no
    // fitted-on entry fits any ship; one with entries fits when any entry equals the ship's class
    // or second class.
    if (kw.canBeFittedOn < 0 || setup.ship == nullptr) return std::nullopt;
    bool any = false;
    for (const auto& e : module.entries) {
        if (e.attribute != kw.canBeFittedOn) continue;
        any = true;
        if (e.value == static_cast<float>(setup.ship->secondClassName) ||
            e.value == static_cast<float>(setup.ship->className)) {
            return std::nullopt;
        }
    }
    if (!any) return std::nullopt;
    // The refusal lists every allowed class on its own " - name" line, joined by CR LF with no
    // trailing line end.
    std::string list;
    for (const auto& e : module.entries) {
        if (e.attribute != kw.canBeFittedOn) continue;
        if (!list.empty()) list += "\r\n";
        list += " - ";
        list += classNames.name(classIndexOf(e.value));
    }
    return "Can not fit this module onto this ship. It can be fitted only on following ship classes:\r\n" + list;
}

std::optional<std::string> checkFamilyLimit(const TSetup& setup, const TModule& module, int targetSlot,
                                            int secondSlot, const AttributeKeywords& kw) {
    const TItemAttribute* limit = findModuleEntry(module, kw.onlineLimit, ModifierKind::Plain);
    // Only a negative plain online limit counts. The sum starts at this module's value and adds
    // each other fitted module's value whose limit has the same first target; the target and
    // second slots are skipped because their modules go away. Example: two limits of -1 give -2,
    // below -1, so the change is refused.
    if (limit == nullptr || !(limit->value < 0.0f)) return std::nullopt;
    std::int64_t sum = roundValue(limit->value);
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        if (i == targetSlot || i == secondSlot) continue;
        const TModule* other = setup.slots[static_cast<std::size_t>(i)].module;
        if (other == nullptr) continue;
        const TItemAttribute* otherLimit = findModuleEntry(*other, kw.onlineLimit, ModifierKind::Plain);
        if (otherLimit != nullptr && otherLimit->targets[0] == limit->targets[0]) sum += roundValue(otherLimit->value);
    }
    if (sum < -1) {
        return std::string(
            "You can't fit this module because of limitation on max fitted modules of this type at same time.");
    }
    return std::nullopt;
}

std::optional<std::string> checkSlotLayout(const TSetup& setup, const TModule* module, int targetSlot,
                                           int secondSlot, const AttributeKeywords& kw) {
    const std::array<std::int32_t, 3> ids = {kw.lowSlots, kw.medSlots, kw.hiSlots};
    const TModule* inTarget = moduleAt(setup, targetSlot);
    // When the module stays within one slot, that slot's old module is subtracted once, not twice.
    const TModule* inSecond = secondSlot == targetSlot ? nullptr : moduleAt(setup, secondSlot);
    // change[k] is the net change in added low, med or high slots: the new module's modifier minus
    // those of the modules it replaces.
    std::array<std::int64_t, 3> change{};
    bool decreases = false;
    for (std::size_t k = 0; k < 3; ++k) {
        if (module != nullptr) change[k] += roundValue(module->modifier(ids[k], kAddedSlotsKind));
        if (inTarget != nullptr) change[k] -= roundValue(inTarget->modifier(ids[k], kAddedSlotsKind));
        if (inSecond != nullptr) change[k] -= roundValue(inSecond->modifier(ids[k], kAddedSlotsKind));
        if (change[k] < 0) decreases = true;
    }
    if (!decreases) return std::nullopt;
    std::array<std::int64_t, 3> empty{};
    // Empty places of each kind offset the loss; the count stops at the first place with no kind.
    for (const auto& slot : setup.slots) {
        if (slot.slotKind == SlotKind::None) break;
        if (slot.module == nullptr && slot.slotKind >= SlotKind::Low && slot.slotKind <= SlotKind::High) ++empty[ModuleSlotIndex(slot.slotKind)];
    }
    static constexpr std::array<std::string_view, 3> kOne = {" - 1 low slot", " - 1 med slot", " - 1 high slot"};
    static constexpr std::array<std::string_view, 3> kMany = {" low slots", " med slots", " high slots"};
    std::string list;
    for (std::size_t k = 0; k < 3; ++k) {
        std::int64_t decrease = change[k] < 0 ? -change[k] : 0;
        // Places the player must empty first. Example: losing 3 med slots with 1 empty med slot
        // gives 2, listed as " - 2 med slots"; losing 1 with 1 empty lists nothing.
        std::int64_t toFree = decrease - empty[k];
        if (toFree == 1) {
            list += kOne[k];
            list += "\r\n";
        } else if (toFree > 1) {
            list += " - " + std::to_string(toFree);
            list += kMany[k];
            list += "\r\n";
        }
    }
    if (list.empty()) return std::nullopt;
    list.resize(list.size() - 2);
    return "Unable to perform this action because it will change ship slot layout. Free up following slots first: \r\n" +
           list;
}

}  // namespace

std::optional<std::string> CanFitMessage(const TSetup& setup, const TModule* module, int targetSlot, int secondSlot,
                                         const TNameTable& shipClassNames, const AttributeKeywords& keywords) {
    // Any index outside the array becomes -1, which the checks treat as no slot.
    if (targetSlot < 0 || targetSlot >= static_cast<int>(kSlotCount)) targetSlot = -1;
    if (secondSlot < 0 || secondSlot >= static_cast<int>(kSlotCount)) secondSlot = -1;
    if (module != nullptr) {
        if (auto refusal = checkShipClass(setup, *module, shipClassNames, keywords)) return refusal;
        if (auto refusal = checkFamilyLimit(setup, *module, targetSlot, secondSlot, keywords)) return refusal;
    }
    return checkSlotLayout(setup, module, targetSlot, secondSlot, keywords);
}

bool CanFit(const TSetup& setup, const TModule* module, int targetSlot, int secondSlot,
            const TNameTable& shipClassNames, const AttributeKeywords& keywords, Prompter& prompter) {
    auto refusal = CanFitMessage(setup, module, targetSlot, secondSlot, shipClassNames, keywords);
    if (!refusal) return true;
    prompter.showMessage(*refusal);
    return false;
}

namespace {

// Does nothing without a ship. mayAddSlots, when given, marks the places whose module is read for
// added-slots modifiers; null reads every fitted module.
void relayout(TSetup& setup, const AttributeKeywords& keywords, const std::array<bool, kSlotCount>* mayAddSlots) {
    if (setup.ship == nullptr) return;
    const std::array<std::int32_t, 3> ids = {keywords.lowSlots, keywords.medSlots, keywords.hiSlots};
    std::array<std::int64_t, 3> target{};
    for (std::size_t k = 0; k < 3; ++k) target[k] = shipSlotCount(*setup.ship, ids[k]);
    std::array<std::int64_t, 3> current{};
    std::array<std::int64_t, 3> fitted{};
    std::int64_t others = 0;  // rig and subsystem places
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = setup.slots[i];
        if (slot.module != nullptr && (mayAddSlots == nullptr || (*mayAddSlots)[i])) {
            // The first added-slots modifier of each count, in one pass over the entries.
            std::array<bool, 3> found{};
            for (const TItemAttribute& e : slot.module->entries) {
                if (e.kind != kAddedSlotsKind) continue;
                for (std::size_t k = 0; k < 3; ++k) {
                    // A negative keyword id matches no count and adds nothing.
                    if (found[k] || ids[k] < 0 || e.attribute != ids[k]) continue;
                    found[k] = true;
                    target[k] += roundValue(e.value);
                }
            }
        }
        // current counts the places of each kind, fitted those holding a module, and others the
        // rig and subsystem places, whose count never changes here.
        if (slot.slotKind >= SlotKind::Low && slot.slotKind <= SlotKind::High) {
            ++current[ModuleSlotIndex(slot.slotKind)];
            if (slot.module != nullptr) ++fitted[ModuleSlotIndex(slot.slotKind)];
        } else if (slot.slotKind == SlotKind::Rig || slot.slotKind == SlotKind::Subsystem) {
            ++others;
        }
    }
    if (target == current) return;

    // Every fitted module keeps a place; the total stays within 32 places.
    for (std::size_t k = 0; k < 3; ++k) target[k] = std::max(target[k], fitted[k]);
    // Places beyond the array are cut from empty room, high first, never below a kind's fitted
    // count. Example: targets 20, 10, 5 with 2 others give excess 5; with 1 high and 3 med fitted,
    // high loses 4 and med 1, leaving 20, 9, 1.
    std::int64_t excess = target[0] + target[1] + target[2] + others - static_cast<std::int64_t>(kSlotCount);
    for (std::size_t k = 3; k-- > 0 && excess > 0;) {
        std::int64_t cut = std::min(excess, target[k] - fitted[k]);
        target[k] -= cut;
        excess -= cut;
    }
    if (target == current) return;

    // Runs of low, med and high places in that order, then the rig and subsystem slots copied in
    // their old order; later places stay value-initialised.
    std::array<TSlot, kSlotCount> fresh{};
    std::size_t place = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::int64_t i = 0; i < target[k]; ++i) fresh[place++].slotKind = kModuleSlotKinds[k];
    }
    for (const auto& slot : setup.slots) {
        if (slot.slotKind == SlotKind::Rig || slot.slotKind == SlotKind::Subsystem) fresh[place++] = slot;
    }
    // runEnd is the first place after the three module runs; module searches stay below it.
    const std::size_t runEnd = static_cast<std::size_t>(target[0] + target[1] + target[2]);
    std::array<bool, kSlotCount> taken{};
    std::array<std::int64_t, 3> dropped{};
    std::size_t position = 0;
    // Old places are walked in order with one position into the new runs, so modules keep their
    // order and the gaps between them. An empty old slot is dropped while its kind still has
    // surplus empties, else it keeps its place by moving position on. Example: a low run [empty,
    // A, B] shrinking to 2 gives [A, B]; [A, empty, B] growing to 4 gives [A, empty, B, empty].
    for (const auto& slot : setup.slots) {
        if (slot.slotKind < SlotKind::Low || slot.slotKind > SlotKind::High) continue;
        const std::size_t k = ModuleSlotIndex(slot.slotKind);
        if (slot.module != nullptr) {
            std::size_t at = position;
            while (at < runEnd && (fresh[at].slotKind != slot.slotKind || taken[at])) ++at;
            if (at >= runEnd) {
                // Out of run order: the first free place of the kind (one always exists).
                at = 0;
                while (at < runEnd && (fresh[at].slotKind != slot.slotKind || taken[at])) ++at;
                if (at >= runEnd) continue;
            } else {
                position = at + 1;
            }
            fresh[at] = slot;
            taken[at] = true;
        } else if (target[k] < current[k] && dropped[k] < current[k] - target[k]) {
            ++dropped[k];
        } else {
            ++position;
        }
    }
    // The whole slot array is replaced, including the rig and subsystem places.
    setup.slots = fresh;
}

}  // namespace

void RelayoutSlots(TSetup& setup, const AttributeKeywords& keywords) { relayout(setup, keywords, nullptr); }

void RelayoutSlots(TSetup& setup, const AttributeKeywords& keywords, const std::array<bool, kSlotCount>& mayAddSlots) {
    relayout(setup, keywords, &mayAddSlots);
}

}  // namespace zentyr
