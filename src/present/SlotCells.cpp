#include "present/SlotCells.h"

#include <cmath>

#include "core/util/Numbers.h"

namespace zentyr {

const char* emptySlotCaption(std::uint8_t kind) {
    switch (kind) {
        case 1: return "Low Slot";
        case 2: return "Med Slot";
        case 3: return "High Slot";
        case 4: return "Rig Slot";
        case 5: return "Subsystem Slot";
        default: return "";
    }
}

const char* slotGroupHeader(std::uint8_t kind) {
    switch (kind) {
        case 1: return "Low slots";
        case 2: return "Med slots";
        case 3: return "High slots";
        case 4: return "Rig slots";
        case 5: return "Subsystem slots";
        default: return "";
    }
}

std::int32_t slotKindIcon(std::uint8_t kind) {
    switch (kind) {
        case 1: return 0;
        case 2: return 1;
        case 3: return 2;
        case 4: return 18;
        case 5: return 30;
        default: return -1;
    }
}

std::int32_t moduleStateIcon(std::uint8_t state, bool canActivate) {
    if (state == 3) return 6;
    if (!canActivate) return -1;
    switch (state) {
        case 0: return 3;
        case 1: return 4;
        case 2: return 5;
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
    if (value == 0 && (kind == 4 || kind == 5)) return "";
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
