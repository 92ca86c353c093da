#pragma once

// "Change Affecting Skill" of the slot, drone and boosters-and-implants menus:
// one submenu per skill, named after it with the icon of its trained level,
// holding "Level 0" to "Level 5" with the current level checked. Choosing a
// level sets it through the document manager, which re-runs every document
// that uses the character.

class QMenu;

namespace zentyr {

struct WindowServices;
struct TCharacter;
struct TAffectingSkills;

// Empties `menu` and fills it; the charge skills follow a separator.
void FillAffectingSkillMenu(QMenu& menu, const WindowServices& services, const TCharacter* character, const TAffectingSkills& skills);

}  // namespace zentyr
