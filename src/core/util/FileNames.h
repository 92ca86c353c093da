#pragma once

// Names typed by the player that become file names (characters, setups in
// image file names). One rule for every caller, so that no such name can
// leave its folder or fail on another platform the files may move to.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zentyr {

// Longest accepted name by default: leaves room for an extension within the
// usual 255-byte limit of a file name.
inline constexpr std::size_t kMaxFileNameStem = 250;

// nullopt when `name` (8-bit text) can be used as a file name, possibly with
// an extension appended; otherwise a reason the player can read. Refused:
// empty names, "." and "..", path separators ("/" and "\"), control
// characters, the characters < > : " | ? *, a trailing blank or full stop,
// names longer than maxLength, and the reserved device names CON, PRN, AUX,
// NUL, COM0-COM9, LPT0-LPT9 (any letter case, also followed by an extension).
std::optional<std::string> FileNameProblem(std::string_view name, std::size_t maxLength = kMaxFileNameStem);

}  // namespace zentyr
