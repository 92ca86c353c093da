#pragma once

// Why a module dragged onto a slot (from the fitting panel or another setup
// window) cannot go there, as the status bar tells it.

#include <cstdint>
#include <string>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

// Empty when the module fits: the slot's kind matches and the ship keeps
// enough turret and launcher hardpoints (`turretsLeft` and `launchersLeft`
// after the drop, negative when short).
std::string ModuleDropRefusal(SlotKind moduleSlotKind, SlotKind slotKind, std::int64_t turretsLeft,
                              std::int64_t launchersLeft);

}  // namespace zentyr
