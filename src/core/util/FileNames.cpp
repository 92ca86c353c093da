/*
 * Checks a player-typed name against the rules for a portable file name, returning the first
 * problem found as readable text, or nullopt when there is none. FileNameProblem tests emptiness,
 * length, separators, control and forbidden characters and the last character in turn, then calls
 * isReservedDeviceName, which drops any extension and trailing blanks before comparing in upper
 * case.
 */
#include "core/util/FileNames.h"

#include <array>

#include "core/util/Text.h"

namespace zentyr {

namespace {

bool isReservedDeviceName(std::string_view name) {
    // The device names are reserved with any extension too ("nul.txt").
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper = upperText(base);
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view reserved : kPlain) {
        if (upper == reserved) return true;
    }
    // Exactly one character after COM or LPT: "COM" alone and "COM10" are not reserved.
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
        unsigned char last = static_cast<unsigned char>(upper[3]);
        // Digits and the superscript digits 1, 2 and 3 of Windows-1252.
        return (last >= '0' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
    }
    return false;
}

}  // namespace

std::optional<std::string> FileNameProblem(std::string_view name, std::size_t maxLength) {
    if (name.empty()) return "The name is empty.";
    if (name == "." || name == "..") return "The name cannot be \".\" or \"..\".";
    // The length is counted in bytes of the 8-bit text.
    if (name.size() > maxLength) {
        return "The name is too long (at most " + std::to_string(maxLength) + " characters).";
    }
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return "The name cannot contain \"/\" or \"\\\".";
        if (u < 0x20 || u == 0x7F) return "The name cannot contain control characters.";
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
            return "The name cannot contain any of these characters: < > : \" | ? *";
        }
    }
    // name is known to be non-empty here, so back() is valid.
    if (name.back() == ' ' || name.back() == '.') return "The name cannot end with a blank or a full stop.";
    if (isReservedDeviceName(name)) return "The name is reserved by the system.";
    return std::nullopt;
}

}  // namespace zentyr
