/*
 * Checks the pure functions behind the shared name dialog, with no window involved. NameDialogFor
 * turns a use plus a NameDialogInputs into a NameDialogLayout holding captions, mode, prefilled
 * text and check-box state. CheckNameText then judges typed text for that mode against a NameTaken
 * lookup. NameDialogGroupHeight and NameDialogGroupTop place the group box. Each function is
 * driven from a table of cases, so a new use or naming rule needs a new row here.
 */
#include <gtest/gtest.h>

#include <set>

#include "present/NameDialog.h"

namespace zentyr {
namespace {

TEST(NameDialogTest, EveryEntryPointHasItsCaptionsModeAndCheckBox) {
    // Each row holds one dialog use with its expected window and group captions, the validation
    // mode the dialog runs in, and whether the extra check box shows.
    struct Case {
        NameDialogUse use;
        const char* window;
        const char* group;
        NameDialogMode mode;
        bool checkBox;
    };
    // Only DuplicateSetup and Price show the check box; every other use hides it.
    const Case cases[] = {
        {NameDialogUse::NewSetup, "Create new setup", "Enter setup name", NameDialogMode::Setup, false},
        {NameDialogUse::RenameSetup, "Rename setup", "Enter setup name", NameDialogMode::Setup, false},
        {NameDialogUse::DuplicateSetup, "Duplicate current setup", "Enter setup name", NameDialogMode::Setup, true},
        {NameDialogUse::NewCharacter, "Create new character", "Enter character name", NameDialogMode::Character,
         false},
        {NameDialogUse::RenameCharacter, "Rename character", "Enter character name", NameDialogMode::Character,
         false},
        {NameDialogUse::NewDamageProfile, "Create new damage profile", "Enter damage profile name",
         NameDialogMode::DamageProfile, false},
        {NameDialogUse::RenameDamageProfile, "Rename damage profile", "Enter damage profile name",
         NameDialogMode::DamageProfile, false},
        {NameDialogUse::NewModuleGroup, "Create new module group", "Enter module group name",
         NameDialogMode::ModuleGroup, false},
        {NameDialogUse::RenameModuleGroup, "Rename module group", "Enter module group name",
         NameDialogMode::ModuleGroup, false},
        {NameDialogUse::Price, "Edit item price", "Enter new price", NameDialogMode::Price, true},
    };
    // Only currentName is set, so prefilled text can be checked against "Old" while both check
    // boxes keep their defaults.
    NameDialogInputs inputs;
    inputs.currentName = "Old";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const NameDialogLayout l = NameDialogFor(c.use, inputs);
        EXPECT_EQ(l.windowCaption, c.window);
        EXPECT_EQ(l.groupCaption, c.group);
        EXPECT_EQ(l.mode, c.mode);
        EXPECT_EQ(l.checkBoxVisible, c.checkBox);
        // Of the rename uses only character, damage profile and module group start with the
        // current name; RenameSetup opens empty, like the New uses.
        const bool prefilled = c.use == NameDialogUse::RenameCharacter || c.use == NameDialogUse::RenameDamageProfile ||
                               c.use == NameDialogUse::RenameModuleGroup;
        // Price mode fills the edit from the price input rather than the name, so its text is
        // checked in the next test instead.
        if (c.mode != NameDialogMode::Price) {
            EXPECT_EQ(l.text, prefilled ? "Old" : "");
        }
        EXPECT_EQ(l.okCaption, c.mode == NameDialogMode::Price ? "Update" : "OK");
    }
}

// The duplicate check box mirrors duplicateInNew, while the price check box is the inverse of
// priceManual: a manual price leaves "Query price from web" unchecked.
TEST(NameDialogTest, DuplicateAndPriceCheckBoxesStartFromTheirInputs) {
    NameDialogInputs inputs;
    inputs.duplicateInNew = true;
    NameDialogLayout dup = NameDialogFor(NameDialogUse::DuplicateSetup, inputs);
    EXPECT_EQ(dup.checkBoxCaption, "Open in a new window");
    EXPECT_TRUE(dup.checkBoxChecked);
    inputs.duplicateInNew = false;
    EXPECT_FALSE(NameDialogFor(NameDialogUse::DuplicateSetup, inputs).checkBoxChecked);

    inputs.price = 1250.5;
    inputs.priceManual = true;
    NameDialogLayout price = NameDialogFor(NameDialogUse::Price, inputs);
    EXPECT_EQ(price.checkBoxCaption, "Query price from web");
    EXPECT_FALSE(price.checkBoxChecked);
    // The price is written as plain decimal text, without thousands separators.
    EXPECT_EQ(price.text, "1250.5");
    inputs.priceManual = false;
    EXPECT_TRUE(NameDialogFor(NameDialogUse::Price, inputs).checkBoxChecked);
    // PriceEditEnabled takes the check box state, so the edit is usable only while the web query
    // is off.
    EXPECT_TRUE(PriceEditEnabled(false));
    EXPECT_FALSE(PriceEditEnabled(true));
}

// Each row pairs a mode and a text with the expected verdict; "Main" and "Alt" are the only names
// the lookup reports as taken.
TEST(NameDialogTest, ValidationOfEveryMode) {
    const std::set<std::string> existing = {"Main", "Alt"};
    const NameTaken taken = [&](std::string_view n) { return existing.count(std::string(n)) != 0; };
    struct Case {
        NameDialogMode mode;
        const char* text;
        bool acceptable;
    };
    // Character names refuse a slash, "..", "CON" and "?", while setup names accept a slash;
    // damage profile names refuse a comma. Price text accepts digits with at most one dot and may
    // be empty, but a second dot, a comma, a sign or an exponent is refused.
    const Case cases[] = {
        {NameDialogMode::Setup, "", false},
        {NameDialogMode::Setup, "Main", false},  // renaming to the current name
        {NameDialogMode::Setup, "main", true},   // setup names compare exactly
        {NameDialogMode::Setup, "PvP / gank", true},
        {NameDialogMode::Character, "Alt", false},
        {NameDialogMode::Character, "Bob", true},
        {NameDialogMode::Character, "a/b", false},
        {NameDialogMode::Character, "..", false},
        {NameDialogMode::Character, "CON", false},
        {NameDialogMode::Character, "What?", false},
        {NameDialogMode::Character, "Ren\xC3\xA9", true},  // UTF-8 e acute: in 8-bit text
        {NameDialogMode::Setup, "\xE2\x98\x83", false},     // a snowman has no 8-bit code
        {NameDialogMode::DamageProfile, "EM, thermal", false},
        {NameDialogMode::DamageProfile, "Main", false},
        {NameDialogMode::DamageProfile, "Blasters", true},
        {NameDialogMode::ModuleGroup, "Alt", false},
        {NameDialogMode::ModuleGroup, "Tank", true},
        {NameDialogMode::ModuleGroup, "", false},
        {NameDialogMode::Price, "12.5", true},
        {NameDialogMode::Price, "12", true},
        {NameDialogMode::Price, "", true},
        {NameDialogMode::Price, ".5", true},
        {NameDialogMode::Price, "1.2.3", false},
        {NameDialogMode::Price, "12,5", false},
        {NameDialogMode::Price, "-3", false},
        {NameDialogMode::Price, "1e5", false},
    };
    for (const Case& c : cases) {
        // The mode is printed as its integer so a failing row can be identified.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " '" << c.text << "'");
        const NameVerdict v = CheckNameText(c.mode, c.text, taken);
        EXPECT_EQ(v.acceptable, c.acceptable);
        // A refused non-empty text always says why.
        if (!v.acceptable && *c.text) {
            EXPECT_FALSE(v.reason.empty());
        }
        if (v.acceptable) {
            EXPECT_TRUE(v.reason.empty());
        }
    }
    // Without a lookup nothing counts as taken.
    EXPECT_TRUE(CheckNameText(NameDialogMode::Setup, "Main", {}).acceptable);
}

// NameDialogGroupTop halves the free height with integer division, which truncates toward zero,
// then moves the box 2 up: (100 - 44) / 2 = 28 becomes 26.
TEST(NameDialogTest, GroupBoxIsCentredWhenTheCheckBoxIsHidden) {
    EXPECT_EQ(NameDialogGroupHeight(21), 44);
    EXPECT_EQ(NameDialogGroupTop(100, 44), 26);
    EXPECT_EQ(NameDialogGroupTop(101, 44), 26);  // 28.5 toward zero
    EXPECT_EQ(NameDialogGroupTop(40, 44), -4);   // -2 toward zero, then 2 up
}

}  // namespace
}  // namespace zentyr
