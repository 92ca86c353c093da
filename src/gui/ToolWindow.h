#pragma once

// The DPS graphs and the doomsday tests follow the open setups through the
// document manager (gui/DocumentManager.h); here are their icons.

namespace zentyr {

// Positions in the interface image list.
inline constexpr int kInterfaceDoomsdayIcon = 12;
inline constexpr int kInterfaceDPSGraphIcon = 13;

}  // namespace zentyr
