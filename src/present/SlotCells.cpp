#include "present/SlotCells.h"

#include <cmath>

#include "core/itemdb/Items.h"
#include "core/setups/Setup.h"
#include "core/util/Numbers.h"

namespace zentyr {

const char* emptySlotCaption(std::uint8_t kind) {
    switch (kind) {
        case kSlotLow: return "Low Slot";
        case kSlotMedium: return "Med Slot";
        case kSlotHigh: return "High Slot";
        case kSlotRig: return "Rig Slot";
        case kSlotSubsystem: return "Subsystem Slot";
        default: return "";
    }
}

const char* slotGroupHeader(std::uint8_t kind) {
    switch (kind) {
        case kSlotLow: return "Low slots";
        case kSlotMedium: return "Med slots";
        case kSlotHigh: return "High slots";
        case kSlotRig: return "Rig slots";
        case kSlotSubsystem: return "Subsystem slots";
        default: return "";
    }
}

std::int32_t slotKindIcon(std::uint8_t kind) {
    switch (kind) {
        case kSlotLow: return 0;
        case kSlotMedium: return 1;
        case kSlotHigh: return 2;
        case kSlotRig: return 18;
        case kSlotSubsystem: return 30;
        default: return -1;
    }
}

std::int32_t moduleStateIcon(std::uint8_t state, bool canActivate) {
    if (state == kStateOffline) return 6;
    if (!canActivate) return -1;
    switch (state) {
        case kStateActive: return 3;
        case kStateOnline: return 4;
        case kStateOverloaded: return 5;
        default: return -1;
    }
}

double slotCapacitorFigure(const TSlotFacts& slot) {
    if (slot.duration == 0) return 0;
    const long double a = slot.activation, t = slot.duration;
    // A charge of no volume holds without end: the reload term vanishes.
    if (a <= 0 && slot.hasCharge && slot.chargeVolume > 0) {
        const long double n = std::trunc(static_cast<long double>(slot.capacity) / slot.chargeVolume);
        return static_cast<double>(-a * n / (t * n + 10.0L));
    }
    return static_cast<double>(-a / t);
}

std::string slotCpuText(double value, std::uint8_t kind) {
    if (value == 0 && (kind == kSlotRig || kind == kSlotSubsystem)) return "";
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
        if (slot.falloff == 0) return formatTrimmed(slot.optimal / 1000.0, 1);
        return formatTrimmed(slot.optimal / 1000.0, slot.optimal >= 10000 ? 0 : 1) + "+" +
               formatTrimmed(slot.falloff / 1000.0, slot.falloff >= 10000 ? 0 : 1);
    }
    if (slot.hasCharge && slot.chargeHasFlight) {
        return "<" + formatTrimmed(static_cast<double>(static_cast<long double>(slot.chargeVelocity) *
                                                       slot.chargeFlightTime / 1000.0L),
                                   1);
    }
    return "";
}

std::string slotHeatText(double heat) {
    if (heat > 0) return formatTrimmed(heat * 100.0 / 40.0, 1) + "%";
    if (heat < 0) return formatDuration(-heat);
    return "";
}

TSlotCells slotCells(const TSlotFacts& slot) {
    TSlotCells cells;
    cells.group = slot.kind >= 1 && slot.kind <= 5 ? slot.kind - 1 : -1;
    if (!slot.hasModule) {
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
