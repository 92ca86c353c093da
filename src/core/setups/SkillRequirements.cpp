/*
 * Builds the text of a setup's unmet skill requirements. addItem appends an item's block only when
 * at least one requirement exceeds the character's trained level. SkillRequirementsText passes it
 * the ship, then modules, then charges, then drones, with one shared seen set so no item appears
 * twice.
 */
#include "core/setups/SkillRequirements.h"

#include <unordered_set>

#include "core/characters/SkillDatabase.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

void addItem(std::string& text, const std::string& itemName, const TSkillRequirements& requirements,
             const TCharacter& character, const TSkillDatabase& skills) {
    std::string lines;
    for (const auto& requirement : requirements) {
        if (requirement.skill == nullptr) continue;
        // Levels are found by the skill's index in the database. An unknown or out-of-range index
        // counts as level 0, so any requirement of level 1 or more is unmet.
        std::int32_t index = skills.findSkillIndex(requirement.skill->name);
        std::int32_t trained = 0;
        if (index >= 0 && static_cast<std::size_t>(index) < character.skillLevels.size()) {
            trained = character.skillLevels[static_cast<std::size_t>(index)];
        }
        if (trained < requirement.level) {
            lines += "   ";
            lines += requirement.skill->name;
            lines += ' ';
            lines += romanNumeral(requirement.level);
            lines += "\r\n";
        }
    }
    if (lines.empty()) return;
    text += itemName;
    text += " requires:\r\n";
    text += lines;
}

}  // namespace

std::string SkillRequirementsText(const TSetup& setup, const TCharacter* character, const TSkillDatabase& skills) {
    std::string text;
    if (character == nullptr) return text;
    if (setup.ship != nullptr) addItem(text, setup.ship->name, setup.ship->requirements, *character, skills);
    // Pointers of every item kind share one set as const void*.
    std::unordered_set<const void*> seen;
    for (const auto& slot : setup.slots) {
        if (slot.module != nullptr && seen.insert(slot.module).second) {
            addItem(text, slot.module->name, slot.module->requirements, *character, skills);
        }
    }
    for (const auto& slot : setup.slots) {
        if (slot.module != nullptr && slot.charge != nullptr && seen.insert(slot.charge).second) {
            addItem(text, slot.charge->name, slot.charge->requirements, *character, skills);
        }
    }
    for (const auto& node : setup.drones) {
        if (node.drone != nullptr && seen.insert(node.drone).second) {
            addItem(text, node.drone->name, node.drone->requirements, *character, skills);
        }
    }
    // Drops the final CR LF: "X requires:\r\n   S II\r\n" ends at "II".
    if (!text.empty()) text.resize(text.size() - 2);
    return text;
}

}  // namespace zentyr
