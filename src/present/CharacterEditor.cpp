/*
 * Turns a character and the skill database into what the character editor shows, and builds the
 * undoable edits it applies. SkillTree and ImplantTree rebuild their nodes from the character's
 * current levels and implant slots. SkillLevelsEdit and ImplantEdit read the character's current
 * values as the "before" side, so they are built before anything is written. LevelsChangedEdit
 * instead compares a saved copy of the levels with the character after an import has already
 * written them. ApplyCharacterEdit later writes either side back for redo or undo, and the drop
 * helpers decide whether a dragged implant lands and whether to ask first.
 */
#include "present/CharacterEditor.h"

#include <algorithm>

#include "core/characters/SkillDatabase.h"
#include "core/online/CharacterImport.h"
#include "present/SecondaryList.h"

namespace zentyr {

std::string ImportHelpText() {
    return "Limited access API key required to fetch skill data from Vastell-Online web site.\r\n\r\n"
           "Log in at https://www.vastell-online.com/api/ to see your user ID and to create a limited access API "
           "key; copy both into the fields above and press Connect.\r\n\r\n"
           "Warning: skills will be loaded to currently selected character!!!";
}

// The array is static, so the returned span stays valid after the call; the interface icons run 1
// to 4 in button order.
std::span<const CharEditorToolButton> CharEditorToolButtons() {
    static constexpr CharEditorToolButton buttons[] = {
        {CharEditorTool::Create, "ToolButton_New", "Create new character", 1},
        {CharEditorTool::Rename, "ToolButton_Rename", "Rename character", 2},
        {CharEditorTool::QuickImport, "ToolButton_QuickImport", "Quick import", 3},
        {CharEditorTool::Delete, "ToolButton_Delete", "Delete character", 4},
    };
    return buttons;
}

CharEditorStates CharEditorStatesOf(const TCharacter* current) {
    CharEditorStates s;
    // Rename, delete and the page buttons need only a selected character; quick import also needs
    // a stored user ID.
    s.rename = s.remove = s.pages = current != nullptr;
    s.quickImport = current && !current->userId.empty();
    return s;
}

std::string SkillNodeText(std::string_view skillName, std::int32_t level) {
    std::string text = std::string(skillName) + std::string(kSkillLevelText);
    // The cut is made before the level is appended, so the level number is never lost: a
    // 60-character name gives its first 50 characters and then the level.
    if (text.size() > kSkillNodeTextMax) text.resize(kSkillNodeTextMax);
    return text + std::to_string(level);
}

std::vector<SkillGroupNode> SkillTree(const TSkillDatabase& db, const TCharacter& character) {
    // Clamping at 0 keeps a negative group count from turning into a huge size_t.
    std::vector<SkillGroupNode> groups(static_cast<std::size_t>(std::max(db.groups.count(), 0)));
    for (std::int32_t g = 0; g < db.groups.count(); ++g) groups[static_cast<std::size_t>(g)].name = db.groups.name(g);
    for (std::size_t i = 0; i < db.skills.size(); ++i) {
        const TSkill& skill = db.skills[i];
        // Skills whose group index lies outside the database's groups are left out of the tree
        // instead of indexing past it.
        if (skill.group < 0 || skill.group >= db.groups.count()) continue;
        // A character with fewer levels than the database has skills shows the missing ones at
        // level 0.
        const std::int32_t level = i < character.skillLevels.size() ? character.skillLevels[i] : 0;
        // skillIndex is the database position, which also indexes character.skillLevels, so menu
        // actions map straight back to the skill.
        groups[static_cast<std::size_t>(skill.group)].skills.push_back({static_cast<int>(i), SkillNodeText(skill.name, level)});
    }
    return groups;
}

// For example, 5 gives 5, while 6 or -1 gives -1.
int CheckedLevelItem(std::int32_t level) { return level >= 0 && level < kSkillLevels ? level : -1; }

std::string LevelItemCaption(int level) { return "Level " + std::to_string(level); }

std::string DescriptionText(std::string_view description) {
    std::string out;
    // Each '|' grows into two characters, so this reserve is only a lower bound.
    out.reserve(description.size());
    for (char c : description) {
        if (c == '|') out += "\r\n";
        else out += c;
    }
    return out;
}

CharacterEdit SkillLevelsEdit(const TSkillDatabase& db, const TCharacter& character, std::span<const std::size_t> skills,
                              std::int32_t level, bool wholeGroup) {
    CharacterEdit edit;
    // A level outside 0..5 returns an edit with no caption and no entries, so empty() is true.
    if (level < 0 || level >= kSkillLevels) return edit;
    for (const std::size_t skill : skills) {
        // Skills already at the level are skipped. A group that is already entirely at the level
        // therefore yields a captioned edit for which empty() is still true.
        if (skill >= character.skillLevels.size() || character.skillLevels[skill] == level) continue;
        edit.levels.push_back({skill, character.skillLevels[skill], level});
    }
    const std::string to = "level " + std::to_string(level);
    // wholeGroup wins even for a single skill. A single index outside the database falls through
    // to the generic "Skills to level N".
    if (wholeGroup) edit.caption = std::string(kSetAllToLevelCaption) + " " + std::to_string(level);
    else if (skills.size() == 1 && skills[0] < db.skills.size()) edit.caption = db.skills[skills[0]].name + " to " + to;
    else edit.caption = "Skills to " + to;
    return edit;
}

CharacterEdit ImplantEdit(const TCharacter& character, int slot, const TImplant* implant) {
    CharacterEdit edit;
    // An implant belonging to another slot is refused, as well as an out-of-range slot.
    if (slot < 1 || slot > kImplantSlots || (implant && implant->slot != slot)) return edit;
    const TImplant* current = character.implants[static_cast<std::size_t>(slot - 1)];
    // Equal pointers also cover removing from an empty slot. So when the caption below uses
    // current->name, current is non-null.
    if (current == implant) return edit;
    edit.implants.push_back({slot, current, implant});
    edit.caption = implant ? "Implant " + implant->name : "Remove implant " + current->name;
    return edit;
}

CharacterEdit LevelsChangedEdit(const TCharacter& character, const std::vector<std::int32_t>& before) {
    CharacterEdit edit;
    edit.caption = "Import skills";
    for (std::size_t i = 0; i < character.skillLevels.size(); ++i) {
        // Indices past the end of `before` count as 0. Entries of `before` past the character's
        // levels are never compared.
        const std::int32_t was = i < before.size() ? before[i] : 0;
        if (was != character.skillLevels[i]) edit.levels.push_back({i, was, character.skillLevels[i]});
    }
    return edit;
}

void ApplyCharacterEdit(TCharacter& character, const CharacterEdit& edit, bool undo) {
    // Undo writes each entry's before value and redo its after value. Entries whose skill or slot
    // lies outside the character are skipped.
    for (const SkillLevelChange& c : edit.levels)
        if (c.skill < character.skillLevels.size())
            SetCharacterSkillLevel(character, c.skill, undo ? c.before : c.after);
    for (const ImplantSlotChange& c : edit.implants)
        if (c.slot >= 1 && c.slot <= kImplantSlots) SetCharacterImplant(character, c.slot, undo ? c.before : c.after);
}

std::string EmptySlotText(int slot) { return "Slot " + std::to_string(slot); }

std::vector<ImplantSlotNode> ImplantTree(const TSkillDatabase& db, const TCharacter& character) {
    std::vector<ImplantSlotNode> slots;
    for (int slot = 1; slot <= kImplantSlots; ++slot) {
        ImplantSlotNode node;
        node.slot = slot;
        // Slot numbers start at 1, while the implants array starts at 0.
        node.implant = character.implants[static_cast<std::size_t>(slot - 1)];
        node.text = node.implant ? node.implant->name : EmptySlotText(slot);
        node.icon = node.implant ? node.implant->icon : -1;
        // The "No implant" choice always comes first and is checked when the slot is empty.
        // Database choices are checked by address, so only the database's own record matches.
        node.choices.push_back({nullptr, std::string(kNoImplantText), -1, node.implant == nullptr});
        for (const TImplant& implant : db.implants)
            if (implant.slot == slot) node.choices.push_back({&implant, implant.name, implant.icon, &implant == node.implant});
        slots.push_back(std::move(node));
    }
    return slots;
}

bool ImplantDropAccepted(const ImplantDropPlace& place, const TImplant& dragged) {
    switch (place.kind) {
        case ImplantDropPlace::EmptySpace:
            return true;
        case ImplantDropPlace::SlotNode:
            // An occupied slot node matches on its implant's slot. An empty one matches on its
            // text: dragged slot 3 lands on a node reading "Slot 3".
            if (place.slotImplant) return place.slotImplant->slot == dragged.slot;
            return place.slotText == EmptySlotText(dragged.slot);
        case ImplantDropPlace::ChoiceNode:
            return false;
    }
    // Reached only for a kind value outside the enum.
    return false;
}

std::optional<std::string> ImplantDropQuestion(const ImplantDropPlace& place, const TCharacter& character,
                                               const TImplant& dragged) {
    // Only drops on empty space can ask, and only for a slot within 1..kImplantSlots.
    if (place.kind != ImplantDropPlace::EmptySpace || dragged.slot < 1 || dragged.slot > kImplantSlots)
        return std::nullopt;
    const TImplant* current = character.implants[static_cast<std::size_t>(dragged.slot - 1)];
    if (!current) return std::nullopt;
    // The question is built from the name of the implant about to be replaced.
    return ReplaceQuestion(current->name);
}

bool ConnectEnabled(std::string_view userId, std::string_view apiKey) { return !userId.empty() && !apiKey.empty(); }

CharImportDialogView CharImportDialogOf(std::span<const ApiCharacter> characters, bool apiComplete) {
    CharImportDialogView view;
    for (const ApiCharacter& c : characters) view.rows.push_back(c.name);
    view.saveChecked = apiComplete;
    return view;
}

std::string SheetImportDoneText(std::string_view character, const std::vector<std::int32_t>& before,
                                const std::vector<std::int32_t>& after) {
    std::size_t changed = 0;
    // Both lists are walked to the longer length, with missing entries counted as 0. Before {1,2}
    // and after {1,3,4} gives 2 changes, shown as "2 skills changed".
    for (std::size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
        const std::int32_t a = i < before.size() ? before[i] : 0;
        const std::int32_t b = i < after.size() ? after[i] : 0;
        if (a != b) ++changed;
    }
    const std::string count = changed == 0   ? std::string("no skill changed")
                              : changed == 1 ? std::string("1 skill changed")
                                             : std::to_string(changed) + " skills changed";
    return "Skills of " + std::string(character) + " imported: " + count;
}

}  // namespace zentyr
