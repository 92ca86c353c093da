/*
 * Refuses a setup name that holds a byte below 0x20 or equal to 0x7F; bytes above 0x7F pass.
 */
#include "core/setups/SetupNames.h"

namespace zentyr {

std::string SetupNameProblem(std::string_view name) {
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "A setup name cannot contain control characters (such as a line break).";
    }
    return {};
}

}  // namespace zentyr
