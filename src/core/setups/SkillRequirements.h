#pragma once

// The skill requirements a character does not meet for a setup: the ship,
// each distinct module, charge and drone, as text blocks
//   <item> requires:
//      <skill> <level in Roman numerals>
// joined by CR LF, without a CR LF after the last line.

#include <string>

#include "core/setups/Setup.h"

namespace zentyr {

struct TCharacter;
struct TSkillDatabase;

// Empty when every requirement is met or when there is no character.
// Implants and boosters are not checked.
std::string SkillRequirementsText(const TSetup& setup, const TCharacter* character, const TSkillDatabase& skills);

}  // namespace zentyr
