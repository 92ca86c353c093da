#pragma once

// What the character editor shows and decides: its tool buttons and which of
// them are enabled, the skill tree by group with the level menu, the implant
// tree by slot with the checked choice, which implant drops it accepts, the
// texts of the Import page, and the sheet import dialog's rows.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/characters/Character.h"

namespace zentyr {

struct TSkillDatabase;
struct ApiCharacter;

inline constexpr std::string_view kCharacterEditorCaption = "Character Editor";
inline constexpr std::string_view kDeleteCharacterQuestion = "Are you sure you want to delete selected character?";
inline constexpr std::string_view kNoImplantText = "No implant";
inline constexpr std::string_view kSkillLevelText = " - Level: ";
// The skill name and " - Level: " together are cut to this length.
inline constexpr std::size_t kSkillNodeTextMax = 50;
inline constexpr int kCharEditorDescriptionMin = 92;
inline constexpr int kSkillLevels = 6;  // "Level 0" to "Level 5"

// The Import page's help text in the description box (CR LF line ends).
std::string ImportHelpText();

enum class CharEditorPage { Skills = 0, Implants = 1, Import = 2 };
inline constexpr std::string_view kCharEditorPageCaptions[] = {"Skills", "Implants", "Import"};

enum class CharEditorTool { Create, Rename, QuickImport, Delete };
struct CharEditorToolButton {
    CharEditorTool tool;
    std::string_view name;  // component name
    std::string_view hint;
    int interfaceIcon;      // position in the interface icon list
};
// The four tool buttons beside the character choice, in order.
std::span<const CharEditorToolButton> CharEditorToolButtons();
// The window's own icon in the interface list.
inline constexpr int kCharEditorWindowIcon = 8;

// Which controls a current character (or none) enables.
struct CharEditorStates {
    bool create = true;
    bool rename = false;
    bool quickImport = false;  // the character has a user ID
    bool remove = false;
    bool pages = false;        // the three page buttons
};
CharEditorStates CharEditorStatesOf(const TCharacter* current);

// ---- Skills page

// Skill name + " - Level: " cut to 50 characters, then the level.
std::string SkillNodeText(std::string_view skillName, std::int32_t level);

struct SkillNode {
    int skillIndex = 0;
    std::string text;
};
struct SkillGroupNode {
    std::string name;
    std::vector<SkillNode> skills;  // skill index order
};
// One node per skill group in group order, each with its skills. Groups
// without a skill are shown too (empty).
std::vector<SkillGroupNode> SkillTree(const TSkillDatabase& db, const TCharacter& character);

// The level menu item checked for a level (0..5); none (-1) outside.
int CheckedLevelItem(std::int32_t level);
// "Level N".
std::string LevelItemCaption(int level);

// A description as the box shows it: "|" stands for a line break (CR LF).
std::string DescriptionText(std::string_view description);

// ---- Undo of the editor's changes

// One change of a character made in the editor, as the skills and implant
// slots it changed with their values before and after, so that undoing it
// leaves alone whatever else changed the character in between.
struct SkillLevelChange {
    std::size_t skill = 0;
    std::int32_t before = 0;
    std::int32_t after = 0;
};
struct ImplantSlotChange {
    int slot = 0;  // 1..10
    const TImplant* before = nullptr;
    const TImplant* after = nullptr;
};
struct CharacterEdit {
    std::string caption;  // the step's name in Edit > Undo / Redo
    std::vector<SkillLevelChange> levels;
    std::vector<ImplantSlotChange> implants;
    bool empty() const { return levels.empty() && implants.empty(); }
};
// These skills at one level: "Set all to level 4" for a group, "Gunnery to
// level 4" for one skill. Skills already at the level, or outside the
// character, are left out; levels outside 0..5 make no change.
CharacterEdit SkillLevelsEdit(const TSkillDatabase& db, const TCharacter& character, std::span<const std::size_t> skills,
                              std::int32_t level, bool wholeGroup);
// An implant (null: none) in a slot: "Implant <name>" or "Remove implant
// <name>". No change for a slot outside 1..10, an implant of another slot, or
// the slot's own implant.
CharacterEdit ImplantEdit(const TCharacter& character, int slot, const TImplant* implant);
// The levels that differ between `before` and the character now: "Import
// skills" after a sheet import wrote them.
CharacterEdit LevelsChangedEdit(const TCharacter& character, const std::vector<std::int32_t>& before);
// Writes the edit's values after (redo) or before (undo) into the character
// and sets Modified; entries outside the character are skipped.
void ApplyCharacterEdit(TCharacter& character, const CharacterEdit& edit, bool undo);

// ---- Implants page

// "Slot " + number.
std::string EmptySlotText(int slot);

struct ImplantChoiceNode {
    const TImplant* implant = nullptr;  // null: "No implant"
    std::string text;
    int icon = -1;                      // module icon list, -1: none
    bool checked = false;               // the current choice shows the check image
};
struct ImplantSlotNode {
    int slot = 0;                       // 1..10
    const TImplant* implant = nullptr;  // the character's implant in the slot
    std::string text;                   // its name, or "Slot N"
    int icon = -1;
    std::vector<ImplantChoiceNode> choices;  // "No implant", then the slot's implants in database order
};
std::vector<ImplantSlotNode> ImplantTree(const TSkillDatabase& db, const TCharacter& character);

// Where an implant dragged from the fitting panel is over. A slot node is
// described by its record (null for an empty slot) and its text.
struct ImplantDropPlace {
    enum Kind { EmptySpace, SlotNode, ChoiceNode } kind = EmptySpace;
    const TImplant* slotImplant = nullptr;
    std::string slotText;
};
// Accepted over empty space; over a slot node whose implant has the dragged
// implant's slot, or an empty slot node reading "Slot " + that slot; nowhere
// else.
bool ImplantDropAccepted(const ImplantDropPlace& place, const TImplant& dragged);
// The question a drop asks before it replaces the character's implant: only a
// drop on empty space where the slot is taken asks.
std::optional<std::string> ImplantDropQuestion(const ImplantDropPlace& place, const TCharacter& character,
                                               const TImplant& dragged);

// ---- Import page and the sheet import dialog

// "Connect" is enabled while both fields hold something.
bool ConnectEnabled(std::string_view userId, std::string_view apiKey);

inline constexpr std::string_view kCharImportCaption = "Characters";
inline constexpr std::string_view kCharImportGroupCaption = "Choose the character to load skills from";
inline constexpr std::string_view kCharImportSaveCaption = "Save user ID and API key for this character";
inline constexpr std::string_view kCharImportNoCharacters =
    "The account has no characters to import skills from.";
// The group menu of the skill tree.
inline constexpr std::string_view kSetAllToLevelCaption = "Set all to level";
// The status bar after a sheet import: "Skills of Ada imported: 12 skills
// changed" ("1 skill changed", "no skill changed").
std::string SheetImportDoneText(std::string_view character, const std::vector<std::int32_t>& before,
                                const std::vector<std::int32_t>& after);

struct CharImportDialogView {
    std::vector<std::string> rows;  // every character of the answer, in answer order
    bool saveChecked = false;       // starts checked when the character's credentials are complete
};
CharImportDialogView CharImportDialogOf(std::span<const ApiCharacter> characters, bool apiComplete);
// OK is enabled once an entry is chosen.
inline bool CharImportOkEnabled(int chosenRow) { return chosenRow >= 0; }

}  // namespace zentyr
