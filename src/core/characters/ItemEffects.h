#pragma once

// Whether a list of effects (a skill's, an implant's, a booster's) reaches an
// item: some effect has a non-empty target list that matches the item's
// groups and names an attribute the item has. SkillAffectsItem is this rule
// for a skill's effects.

#include <cstdint>
#include <functional>
#include <span>

#include "core/itemdb/ItemTypes.h"

namespace zentyr {

bool EffectsAffectItem(std::span<const TItemAttribute> effects, const TGroupKey& itemGroups,
                       const std::function<bool(std::int32_t attribute)>& itemHasAttribute);

}  // namespace zentyr
