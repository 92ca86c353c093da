/*
 * Membership and matching tests on five-place group keys; GroupKeyMatches checks each target up to
 * the first 0 with GroupKeyHas.
 */
#include "core/itemdb/ItemTypes.h"

namespace zentyr {

bool GroupKeyHas(const TGroupKey& groups, std::uint32_t group) {
    for (std::uint32_t g : groups) {
        if (g == group) return true;
    }
    return false;
}

bool GroupKeyMatches(const TGroupKey& targets, const TGroupKey& groups) {
    // An item whose first group is 0 is never matched; targets starting with 0 end the loop at
    // once and match.
    if (groups[0] == 0) return false;
    if (targets[0] == kAllItems) return true;
    for (std::uint32_t target : targets) {
        if (target == 0) break;
        if (!GroupKeyHas(groups, target)) return false;
    }
    return true;
}

}  // namespace zentyr
