/*
 * Turns one slot row's computed values into the texts and icon indices the slot list draws.
 * slotCells is the entry point. An empty slot gets only the caption and icon of its kind. A fitted
 * slot also gets its state icon, five figure texts and the charge name, each built by one of the
 * helpers above it.
 */
#include "present/SlotCells.h"

#include <cmath>

#include "core/itemdb/Items.h"
#include "core/setups/Setup.h"
#include "core/util/Numbers.h"

namespace zentyr {

const char* emptySlotCaption(SlotKind kind) {
    switch (kind) {
        case SlotKind::Low: return "Low Slot";
        case SlotKind::Medium: return "Med Slot";
        case SlotKind::High: return "High Slot";
        case SlotKind::Rig: return "Rig Slot";
        case SlotKind::Subsystem: return "Subsystem Slot";
        default: return "";
    }
}

const char* slotGroupHeader(SlotKind kind) {
    switch (kind) {
        case SlotKind::Low: return "Low slots";
        case SlotKind::Medium: return "Med slots";
        case SlotKind::High: return "High slots";
        case SlotKind::Rig: return "Rig slots";
        case SlotKind::Subsystem: return "Subsystem slots";
        default: return "";
    }
}

std::int32_t slotKindIcon(SlotKind kind) {
    switch (kind) {
        case SlotKind::Low: return 0;
        case SlotKind::Medium: return 1;
        case SlotKind::High: return 2;
        case SlotKind::Rig: return 18;
        case SlotKind::Subsystem: return 30;
        default: return -1;
    }
}

// Offline is tested before canActivate, so an offline module shows its icon even when it cannot be
// activated. Any other state of such a module gets no icon.
std::int32_t moduleStateIcon(ModuleState state, bool canActivate) {
    if (state == ModuleState::Offline) return 6;
    if (!canActivate) return -1;
    switch (state) {
        case ModuleState::Active: return 3;
        case ModuleState::Online: return 4;
        case ModuleState::Overloaded: return 5;
        default: return -1;
    }
}

double slotCapacitorFigure(const TSlotFacts& slot) {
    if (slot.duration == 0) return 0;
    const long double a = slot.activation, t = slot.duration;
    // A charge of no volume holds without end: the reload term vanishes.
    if (a <= 0 && slot.hasCharge && slot.chargeVolume > 0) {
        // n counts the whole charges the capacity holds. With activation -40, duration 12,
        // capacity 1 and charge volume 0.25, n is 4 and the figure is 40*4 / (12*4 + 10) ≈ 2.76,
        // where the plain branch below would give 40 / 12 ≈ 3.33.
        const long double n = std::trunc(static_cast<long double>(slot.capacity) / slot.chargeVolume);
        return static_cast<double>(-a * n / (t * n + 10.0L));
    }
    return static_cast<double>(-a / t);
}

std::string slotCpuText(double value, SlotKind kind) {
    // Used for both the CPU and powergrid cells. A zero on a rig or subsystem row leaves the cell
    // empty, while other kinds show the zero.
    if (value == 0 && (kind == SlotKind::Rig || kind == SlotKind::Subsystem)) return "";
    return formatTrimmed(value, 1);
}

std::string slotCapacitorText(const TSlotFacts& slot) {
    const double figure = slotCapacitorFigure(slot);
    if (figure < 0) return formatTrimmed(figure, 1);
    if (figure > 0) return "+" + formatTrimmed(figure, 1);
    return "";
}

std::string slotRangeText(const TSlotFacts& slot) {
    if (slot.optimal > 0) {
        // Optimal and falloff are shown in thousands, and a value of 10000 or more drops the
        // decimal, so 24500 and 12000 give 24.5 and 12 joined by a plus.
        if (slot.falloff == 0) return formatTrimmed(slot.optimal / 1000.0, 1);
        return formatTrimmed(slot.optimal / 1000.0, slot.optimal >= 10000 ? 0 : 1) + "+" +
               formatTrimmed(slot.falloff / 1000.0, slot.falloff >= 10000 ? 0 : 1);
    }
    // With no optimal range, a charge with both flight values shows velocity times flight time
    // over 1000 after a less-than sign: 3000 and 4000 give 12000.
    if (slot.hasCharge && slot.chargeHasFlight) {
        return "<" + formatTrimmed(static_cast<double>(static_cast<long double>(slot.chargeVelocity) *
                                                       slot.chargeFlightTime / 1000.0L),
                                   1);
    }
    return "";
}

std::string slotHeatText(double heat) {
    // A positive heat figure is scaled by 100 / 40 into a percentage, so 10 shows as 25%. A
    // negative one is shown as a duration of its magnitude.
    if (heat > 0) return formatTrimmed(heat * 100.0 / 40.0, 1) + "%";
    if (heat < 0) return formatDuration(-heat);
    return "";
}

TSlotCells slotCells(const TSlotFacts& slot) {
    TSlotCells cells;
    cells.group = IsModuleSlotKind(slot.kind) ? static_cast<std::int32_t>(ModuleSlotIndex(slot.kind)) : -1;
    if (!slot.hasModule) {
        // An empty slot fills only the caption and icon. The figure cells stay empty strings and
        // the state icon stays -1.
        cells.caption = emptySlotCaption(slot.kind);
        cells.icon = slotKindIcon(slot.kind);
    } else {
        cells.caption = slot.moduleName;
        cells.icon = slot.moduleIcon;
        cells.stateIcon = moduleStateIcon(slot.state, slot.canActivate);
        cells.cpu = slotCpuText(slot.cpu, slot.kind);
        cells.power = slotCpuText(slot.power, slot.kind);
        cells.cap = slotCapacitorText(slot);
        cells.range = slotRangeText(slot);
        if (slot.hasCharge) cells.charge = slot.chargeName;
        // An empty place has nothing to burn out: the engine's figure for it
        // is not shown.
        cells.heat = slotHeatText(slot.heat);
    }
    return cells;
}

}  // namespace zentyr
