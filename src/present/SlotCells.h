#pragma once

// The texts of one row of the slot list: caption, icons and the six figure
// cells, from the row's computed module and charge values.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

// The computed values one row needs. Values absent from the working copies
// read 0. The names are the item records' own.
struct TSlotFacts {
    SlotKind kind = SlotKind::None;
    ModuleState state = ModuleState::Online;
    bool hasModule = false;
    std::string_view moduleName;
    std::int32_t moduleIcon = -1;
    bool canActivate = false;
    double cpu = 0, power = 0, duration = 0, activation = 0, capacity = 0, optimal = 0, falloff = 0;
    bool hasCharge = false;
    std::string_view chargeName;
    double chargeVolume = 0;
    // The charge copy's VELOCITY and FLIGHTTIME, when it has both.
    bool chargeHasFlight = false;
    double chargeVelocity = 0, chargeFlightTime = 0;
    double heat = 0;          // the engine's heat figure of the slot
};

struct TSlotCells {
    std::string caption;      // module name, or the empty-slot caption of the kind
    std::int32_t icon = -1;   // module icon, or the icon of the kind
    std::int32_t stateIcon = -1;  // -1: none
    std::int32_t group = -1;  // kind - 1
    std::string cpu, power, cap, range, charge, heat;
};

// "Low Slot", "Med Slot", "High Slot", "Rig Slot", "Subsystem Slot"; "" for other kinds.
const char* emptySlotCaption(SlotKind kind);
// "Low slots" ... "Subsystem slots".
const char* slotGroupHeader(SlotKind kind);
// 0, 1, 2, 18, 30; -1 for other kinds.
std::int32_t slotKindIcon(SlotKind kind);
// 3 active, 4 online, 5 overloaded, 6 offline for a module that can be
// activated; 6 offline and none otherwise.
std::int32_t moduleStateIcon(ModuleState state, bool canActivate);

// The capacitor figure per second of a module: -ACTIVATION / DURATION, or with
// a charge loaded into a module that gives capacitor (ACTIVATION <= 0) the
// reload-aware -ACTIVATION n / (DURATION n + 10), n = whole charges loaded.
// 0 when DURATION is 0.
double slotCapacitorFigure(const TSlotFacts& slot);

std::string slotCpuText(double value, SlotKind kind);
std::string slotCapacitorText(const TSlotFacts& slot);
std::string slotRangeText(const TSlotFacts& slot);
std::string slotHeatText(double heat);

TSlotCells slotCells(const TSlotFacts& slot);

}  // namespace zentyr
