/*
 * Checks the pure functions behind the character editor. They cover the tool buttons' states, the
 * skill and implant trees built from a TSkillDatabase and a TCharacter, and implant drag and drop.
 * They also cover undoable edits and the API import page. EditorData gives each test the same
 * small database and the character Ada. Edits are built against the character's current values and
 * then applied forwards or backwards with ApplyCharacterEdit.
 */
#include <gtest/gtest.h>

#include "core/characters/SkillDatabase.h"
#include "core/online/CharacterImport.h"
#include "present/CharacterEditor.h"

namespace zentyr {
namespace {

// Two groups ("Gunnery", "Navigation"), three skills, and implants in slots 1
// and 3.
struct EditorData {
    // Skill and implant order here is database order, which the trees and choice lists keep. The
    // group indices 0 and 1 refer to the groups in the order they were added.
    EditorData() {
        db.groups.findOrAdd("Gunnery");
        db.groups.findOrAdd("Navigation");
        db.groups.freeze();
        auto skill = [&](const char* name, int group, const char* description) {
            TSkill s;
            s.name = name;
            s.group = group;
            s.description = description;
            db.skills.push_back(s);
        };
        skill("Gunnery", 0, "Basic turret|operation.");
        skill("Navigation", 1, "");
        skill("Small Hybrid Turret", 0, "");
        auto implant = [&](const char* name, int slot, int icon) {
            TImplant i;
            i.name = name;
            i.slot = slot;
            i.icon = icon;
            db.implants.push_back(i);
        };
        implant("Ocular Filter", 1, 40);
        implant("Neural Boost", 3, 42);
        implant("Ocular Filter II", 1, 41);
        ada.name = "Ada";
        // One level per skill, by database index: Gunnery 3, Navigation 0, Small Hybrid Turret 5.
        ada.skillLevels = {3, 0, 5};
    }
    TSkillDatabase db;
    TCharacter ada;
};

TEST(CharacterEditorTest, ToolButtonsAndTheirEnabledStates) {
    const auto buttons = CharEditorToolButtons();
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_EQ(buttons[0].hint, "Create new character");
    EXPECT_EQ(buttons[1].hint, "Rename character");
    EXPECT_EQ(buttons[2].hint, "Quick import");
    EXPECT_EQ(buttons[3].hint, "Delete character");
    EXPECT_EQ(buttons[0].interfaceIcon, 1);  // Character_New ... Character_Delete
    EXPECT_EQ(buttons[3].interfaceIcon, 4);

    // With no character only creating is possible.
    const CharEditorStates none = CharEditorStatesOf(nullptr);
    EXPECT_TRUE(none.create);
    EXPECT_FALSE(none.rename || none.remove || none.pages || none.quickImport);

    TCharacter c;
    EXPECT_TRUE(CharEditorStatesOf(&c).rename);
    EXPECT_FALSE(CharEditorStatesOf(&c).quickImport);
    c.userId = "123";  // a user ID alone enables it: the sheet request reports what is missing
    EXPECT_TRUE(CharEditorStatesOf(&c).quickImport);
}

// The name and the " - Level: " label are cut together to 50 characters, and the level follows. A
// 45-character name plus the 10-character label is 55, which cuts to 45 + " - Le".
TEST(CharacterEditorTest, SkillNodeTextCutsNameAndLabelTo50) {
    EXPECT_EQ(SkillNodeText("Gunnery", 3), "Gunnery - Level: 3");
    const std::string longName(45, 'x');
    EXPECT_EQ(SkillNodeText(longName, 5), longName + " - Le" + "5");
    EXPECT_EQ(SkillNodeText(std::string(40, 'y'), 7), std::string(40, 'y') + " - Level: 7");  // exactly 50: nothing cut
}

// One node per group in group order, with each group's skills in database order.
TEST(CharacterEditorTest, SkillTreeByGroupInSkillOrder) {
    EditorData d;
    const auto tree = SkillTree(d.db, d.ada);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].name, "Gunnery");
    ASSERT_EQ(tree[0].skills.size(), 2u);
    EXPECT_EQ(tree[0].skills[0].skillIndex, 0);
    EXPECT_EQ(tree[0].skills[0].text, "Gunnery - Level: 3");
    EXPECT_EQ(tree[0].skills[1].text, "Small Hybrid Turret - Level: 5");
    EXPECT_EQ(tree[1].skills[0].text, "Navigation - Level: 0");
}

TEST(CharacterEditorTest, LevelMenuAndDescription) {
    EXPECT_EQ(CheckedLevelItem(0), 0);
    EXPECT_EQ(CheckedLevelItem(5), 5);
    EXPECT_EQ(CheckedLevelItem(6), -1);  // stored as read, nothing checked
    EXPECT_EQ(CheckedLevelItem(-1), -1);
    EXPECT_EQ(LevelItemCaption(4), "Level 4");
    // Each '|' becomes a CRLF line break, including a trailing one.
    EXPECT_EQ(DescriptionText("Basic turret|operation.|"), "Basic turret\r\noperation.\r\n");
}

TEST(CharacterEditorTest, ImplantTreeBySlotWithTheCurrentChoiceChecked) {
    EditorData d;
    // implants is indexed by slot minus 1, so index 0 is slot 1.
    d.ada.implants[0] = &d.db.implants[2];  // Ocular Filter II in slot 1
    const auto tree = ImplantTree(d.db, d.ada);
    // Ten slot nodes, always. A filled slot shows its implant's name and icon. Its choices are "No
    // implant" followed by that slot's implants in database order, with the current one checked.
    ASSERT_EQ(tree.size(), 10u);
    EXPECT_EQ(tree[0].text, "Ocular Filter II");
    EXPECT_EQ(tree[0].icon, 41);
    ASSERT_EQ(tree[0].choices.size(), 3u);
    EXPECT_EQ(tree[0].choices[0].text, "No implant");
    EXPECT_FALSE(tree[0].choices[0].checked);
    EXPECT_EQ(tree[0].choices[1].text, "Ocular Filter");  // database order
    EXPECT_FALSE(tree[0].choices[1].checked);
    EXPECT_TRUE(tree[0].choices[2].checked);
    // A slot with no implant shows its number and icon -1, and only "No implant" is listed and
    // checked.
    EXPECT_EQ(tree[1].text, "Slot 2");
    EXPECT_EQ(tree[1].icon, -1);
    ASSERT_EQ(tree[1].choices.size(), 1u);
    EXPECT_TRUE(tree[1].choices[0].checked);
    EXPECT_EQ(tree[2].choices.size(), 2u);
    EXPECT_EQ(tree[9].text, "Slot 10");
}

TEST(CharacterEditorTest, ImplantDropPlacesAndTheReplaceQuestion) {
    EditorData d;
    const TImplant& filter = d.db.implants[0];  // slot 1
    const TImplant& boost = d.db.implants[1];   // slot 3
    using P = ImplantDropPlace;
    struct Case {
        P place;
        const TImplant* dragged;
        bool accepted;
    };
    // A drop on empty space is accepted. A drop on a slot node needs the slot text to match the
    // implant's slot exactly, or the node's implant to share the dragged one's slot. Choice nodes
    // refuse drops.
    const Case cases[] = {
        {{P::EmptySpace, nullptr, ""}, &filter, true},
        {{P::SlotNode, nullptr, "Slot 1"}, &filter, true},
        {{P::SlotNode, nullptr, "Slot 10"}, &filter, false},  // "Slot 1" is not a prefix match
        {{P::SlotNode, nullptr, "Slot 3"}, &filter, false},
        {{P::SlotNode, &d.db.implants[2], "Ocular Filter II"}, &filter, true},
        {{P::SlotNode, &d.db.implants[2], "Ocular Filter II"}, &boost, false},
        {{P::ChoiceNode, nullptr, ""}, &filter, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImplantDropAccepted(c.place, *c.dragged), c.accepted) << c.place.slotText << " " << c.dragged->name;

    // A question comes only when the target slot is already filled and the drop was not on that
    // slot's own node.
    const P empty{P::EmptySpace, nullptr, ""};
    EXPECT_FALSE(ImplantDropQuestion(empty, d.ada, filter));  // free slot: nothing asked
    d.ada.implants[0] = &d.db.implants[2];
    EXPECT_EQ(ImplantDropQuestion(empty, d.ada, filter), "Replace Ocular Filter II?");
    EXPECT_FALSE(ImplantDropQuestion(empty, d.ada, boost));
    EXPECT_FALSE(ImplantDropQuestion({P::SlotNode, &d.db.implants[2], ""}, d.ada, filter));  // on its slot: no question
}

// A group level is one step; undoing it restores each skill's own level and
// leaves alone a skill changed elsewhere in between.
TEST(CharacterEditorTest, EditsUndoAndRedoOnlyWhatTheyChanged) {
    EditorData d;  // Ada: Gunnery 3, Navigation 0, Small Hybrid Turret 5
    const std::size_t gunneryGroup[] = {0, 2};
    // The group edit keeps only the skills whose level actually changes, each with its old and new
    // level. Undo sets those skills back and touches no other skill.
    const CharacterEdit group = SkillLevelsEdit(d.db, d.ada, gunneryGroup, 5, true);
    EXPECT_EQ(group.caption, "Set all to level 5");
    ASSERT_EQ(group.levels.size(), 1u);  // the turret skill is at 5 already
    EXPECT_EQ(group.levels[0].skill, 0u);
    ApplyCharacterEdit(d.ada, group, false);
    EXPECT_EQ(d.ada.skillLevels, (std::vector<std::int32_t>{5, 0, 5}));
    EXPECT_TRUE(d.ada.modified);
    d.ada.skillLevels[1] = 2;  // set from a setup window meanwhile
    // Undoing restores Gunnery to 3 but keeps the 2 set on Navigation in between, since Navigation
    // is not part of the edit.
    ApplyCharacterEdit(d.ada, group, true);
    EXPECT_EQ(d.ada.skillLevels, (std::vector<std::int32_t>{3, 2, 5}));
    ApplyCharacterEdit(d.ada, group, false);
    EXPECT_EQ(d.ada.skillLevels, (std::vector<std::int32_t>{5, 2, 5}));

    const std::size_t one[] = {1};
    EXPECT_EQ(SkillLevelsEdit(d.db, d.ada, one, 4, false).caption, "Navigation to level 4");
    // Navigation is at 2 already, so there is nothing to change. Level 6 is beyond the highest
    // level and a skill index of 7 is outside the database; both give empty edits.
    EXPECT_TRUE(SkillLevelsEdit(d.db, d.ada, one, 2, false).empty());
    EXPECT_TRUE(SkillLevelsEdit(d.db, d.ada, one, 6, false).empty());  // no such level
    const std::size_t outside[] = {7};
    EXPECT_TRUE(SkillLevelsEdit(d.db, d.ada, outside, 1, false).empty());

    const TImplant& filter = d.db.implants[0];  // slot 1
    // An implant edit is refused when the implant already sits there or belongs to another slot.
    const CharacterEdit put = ImplantEdit(d.ada, 1, &filter);
    EXPECT_EQ(put.caption, "Implant Ocular Filter");
    ApplyCharacterEdit(d.ada, put, false);
    EXPECT_EQ(d.ada.implants[0], &filter);
    EXPECT_TRUE(ImplantEdit(d.ada, 1, &filter).empty());  // already there
    EXPECT_TRUE(ImplantEdit(d.ada, 3, &filter).empty());  // another slot's implant
    // Slot 11 is outside the ten slots.
    EXPECT_TRUE(ImplantEdit(d.ada, 11, nullptr).empty());
    const CharacterEdit take = ImplantEdit(d.ada, 1, nullptr);
    EXPECT_EQ(take.caption, "Remove implant Ocular Filter");
    // Applying the removal and then undoing it puts the filter back.
    ApplyCharacterEdit(d.ada, take, false);
    ApplyCharacterEdit(d.ada, take, true);
    EXPECT_EQ(d.ada.implants[0], &filter);

    const std::vector<std::int32_t> before = d.ada.skillLevels;
    d.ada.skillLevels = {1, 2, 0};
    // Compares the levels before an import with the current ones. Only the two skills that differ
    // go into the edit, so undo restores the earlier levels.
    const CharacterEdit import = LevelsChangedEdit(d.ada, before);
    EXPECT_EQ(import.levels.size(), 2u);
    ApplyCharacterEdit(d.ada, import, true);
    EXPECT_EQ(d.ada.skillLevels, before);
}

TEST(CharacterEditorTest, ImportPageAndDialog) {
    // Connecting needs both the user ID and the key.
    EXPECT_FALSE(ConnectEnabled("", ""));
    EXPECT_FALSE(ConnectEnabled("123", ""));
    EXPECT_FALSE(ConnectEnabled("", "key"));
    EXPECT_TRUE(ConnectEnabled("123", "key"));
    const std::string help = ImportHelpText();
    EXPECT_EQ(help.rfind("Limited access API key required to fetch skill data from Vastell-Online web site.", 0), 0u);
    EXPECT_TRUE(help.ends_with("Warning: skills will be loaded to currently selected character!!!"));

    std::vector<ApiCharacter> rows;
    for (int i = 0; i < 5; ++i) rows.push_back({"Pilot " + std::to_string(i), std::to_string(100 + i)});
    const CharImportDialogView view = CharImportDialogOf(rows, true);
    ASSERT_EQ(view.rows.size(), 5u);  // every row, not only three
    EXPECT_EQ(view.rows[4], "Pilot 4");
    EXPECT_TRUE(view.saveChecked);
    EXPECT_FALSE(CharImportDialogOf(rows, false).saveChecked);
    // OK needs a selected row, and -1 means no selection.
    EXPECT_FALSE(CharImportOkEnabled(-1));
    EXPECT_TRUE(CharImportOkEnabled(0));
}

}  // namespace
}  // namespace zentyr
