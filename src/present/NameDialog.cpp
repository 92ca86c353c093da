/*
 * Maps each naming use to its dialog layout, and judges the typed text for that layout's mode.
 * NameDialogFor sets the mode that the caller later passes to CheckNameText, which keeps each
 * use's captions and its validation paired. NameDialogGroupTop places the group box when the check
 * box is hidden.
 */
#include "present/NameDialog.h"

#include "core/setups/SetupNames.h"
#include "core/util/FileNames.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

NameDialogLayout NameDialogFor(NameDialogUse use, const NameDialogInputs& inputs) {
    NameDialogLayout l;
    // Writes the three fields that every use sets. Whatever a case leaves alone keeps the
    // NameDialogLayout default: hidden check box, "OK" caption and empty edit text.
    auto set = [&](std::string_view window, std::string_view group, NameDialogMode mode) {
        l.windowCaption = window;
        l.groupCaption = group;
        l.mode = mode;
    };
    switch (use) {
        case NameDialogUse::NewSetup:
            set("Create new setup", "Enter setup name", NameDialogMode::Setup);
            break;
        case NameDialogUse::RenameSetup:
            set("Rename setup", "Enter setup name", NameDialogMode::Setup);
            break;
        case NameDialogUse::DuplicateSetup:
            set("Duplicate current setup", "Enter setup name", NameDialogMode::Setup);
            l.checkBoxVisible = true;
            l.checkBoxCaption = kDuplicateCheckBoxCaption;
            l.checkBoxChecked = inputs.duplicateInNew;
            break;
        case NameDialogUse::NewCharacter:
            set("Create new character", "Enter character name", NameDialogMode::Character);
            break;
        case NameDialogUse::RenameCharacter:
            set("Rename character", "Enter character name", NameDialogMode::Character);
            // Only the renames of characters, damage profiles and module groups pre-fill the
            // current name; every setup use starts with an empty edit.
            l.text = inputs.currentName;
            break;
        case NameDialogUse::NewDamageProfile:
            set("Create new damage profile", "Enter damage profile name", NameDialogMode::DamageProfile);
            break;
        case NameDialogUse::RenameDamageProfile:
            set("Rename damage profile", "Enter damage profile name", NameDialogMode::DamageProfile);
            l.text = inputs.currentName;
            break;
        case NameDialogUse::NewModuleGroup:
            set("Create new module group", "Enter module group name", NameDialogMode::ModuleGroup);
            break;
        case NameDialogUse::RenameModuleGroup:
            set("Rename module group", "Enter module group name", NameDialogMode::ModuleGroup);
            l.text = inputs.currentName;
            break;
        case NameDialogUse::Price:
            set("Edit item price", "Enter new price", NameDialogMode::Price);
            l.checkBoxVisible = true;
            l.checkBoxCaption = kPriceCheckBoxCaption;
            // The check box reads "Query price from web", so it starts ticked unless the player
            // typed the price.
            l.checkBoxChecked = !inputs.priceManual;
            l.okCaption = "Update";
            l.text = formatTrimmed(inputs.price, 2);
            break;
    }
    return l;
}

namespace {

// Accepts digits with at most one point. "12.50" and ".5" pass, while "1.2.3", "-5" and "1,5"
// fail. An empty text passes because the loop never runs.
bool isPriceText(std::string_view text) {
    int points = 0;
    for (char c : text) {
        if (c == '.') ++points;
        else if (c < '0' || c > '9') return false;
    }
    return points <= 1;
}

NameVerdict refuse(std::string reason) { return {false, std::move(reason)}; }

}  // namespace

NameVerdict CheckNameText(NameDialogMode mode, std::string_view utf8Text, const NameTaken& taken) {
    // Round trip through the 8-bit form: a character the 8-bit set cannot hold does not come back
    // unchanged, so the texts differ and the text is refused in every mode.
    const std::string text = utf8ToCp1252(utf8Text);
    if (cp1252ToUtf8(text) != utf8Text) return refuse("The text holds characters that cannot be stored.");
    if (mode == NameDialogMode::Price) {
        // Price mode returns before the empty check, so an empty price text is acceptable.
        if (isPriceText(text)) return {true, {}};
        return refuse("Enter the price with digits and at most one decimal point.");
    }
    // An empty name is refused with no reason, which leaves OK disabled without a message.
    if (text.empty()) return refuse({});
    // A null taken callback counts no name as taken. It is asked only after the mode's own format
    // check passes, so a format reason wins over a clash.
    auto isTaken = [&] { return taken && taken(text); };
    switch (mode) {
        case NameDialogMode::Setup:
            if (std::string problem = SetupNameProblem(text); !problem.empty()) return refuse(problem);
            if (isTaken()) return refuse("This ship already has a setup of this name.");
            break;
        case NameDialogMode::Character:
            if (auto problem = FileNameProblem(text)) return refuse(*problem);
            if (isTaken()) return refuse("A character of this name already exists.");
            break;
        case NameDialogMode::DamageProfile:
            if (text.find(',') != std::string::npos) return refuse("A damage profile name cannot contain a comma.");
            if (isTaken()) return refuse("A damage profile of this name already exists.");
            break;
        case NameDialogMode::ModuleGroup:
            if (isTaken()) return refuse("A module group of this name already exists.");
            break;
        case NameDialogMode::Price:
            break;
    }
    return {true, {}};
}

// Example: client 100 and group 45 give 55 / 2 = 27, then 25. Client 40 and group 45 give -5 / 2 =
// -2, then -4.
int NameDialogGroupTop(int clientHeight, int groupHeight) {
    // C++ division truncates toward zero, as the layout asks.
    return (clientHeight - groupHeight) / 2 - 2;
}

}  // namespace zentyr
