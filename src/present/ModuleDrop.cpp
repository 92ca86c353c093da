#include "present/ModuleDrop.h"

#include "core/itemdb/Items.h"

namespace zentyr {

namespace {

const char* slotKindName(std::uint8_t kind) {
    switch (kind) {
        case kSlotLow: return "low";
        case kSlotMedium: return "medium";
        case kSlotHigh: return "high";
        case kSlotRig: return "rig";
        case kSlotSubsystem: return "subsystem";
        default: return "other";
    }
}

}  // namespace

std::string ModuleDropRefusal(std::uint8_t moduleSlotKind, std::uint8_t slotKind, std::int64_t turretsLeft,
                              std::int64_t launchersLeft) {
    if (moduleSlotKind != slotKind)
        return std::string("The module fits a ") + slotKindName(moduleSlotKind) + " slot, not a " +
               slotKindName(slotKind) + " slot";
    if (turretsLeft < 0) return "The ship has no turret hardpoint left for the module";
    if (launchersLeft < 0) return "The ship has no launcher hardpoint left for the module";
    return {};
}

}  // namespace zentyr
