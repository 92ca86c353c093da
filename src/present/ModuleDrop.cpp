/*
 * Builds the status-bar reason why a dropped module is refused, or an empty text when it fits. A
 * slot-kind mismatch is reported before either hardpoint shortage, and turrets are checked before
 * launchers.
 */
#include "present/ModuleDrop.h"

#include "core/itemdb/Items.h"

namespace zentyr {

namespace {

// Gives the lower-case slot word used in the mismatch message; any kind not listed here reads as
// "other".
const char* slotKindName(SlotKind kind) {
    switch (kind) {
        case SlotKind::Low: return "low";
        case SlotKind::Medium: return "medium";
        case SlotKind::High: return "high";
        case SlotKind::Rig: return "rig";
        case SlotKind::Subsystem: return "subsystem";
        default: return "other";
    }
}

}  // namespace

std::string ModuleDropRefusal(SlotKind moduleSlotKind, SlotKind slotKind, std::int64_t turretsLeft,
                              std::int64_t launchersLeft) {
    if (moduleSlotKind != slotKind)
        return std::string("The module fits a ") + slotKindName(moduleSlotKind) + " slot, not a " +
               slotKindName(slotKind) + " slot";
    // Zero hardpoints left after the drop still fits; only a negative count refuses.
    if (turretsLeft < 0) return "The ship has no turret hardpoint left for the module";
    if (launchersLeft < 0) return "The ship has no launcher hardpoint left for the module";
    return {};
}

}  // namespace zentyr
