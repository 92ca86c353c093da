#pragma once

// The name dialog: one small dialog for every name the player types (setups,
// characters, damage profiles, module groups) and for a manual price. Each
// use has its captions and a validation mode; the dialog enables OK only
// while the text is acceptable.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zentyr {

enum class NameDialogMode { Setup = 0, Character = 1, DamageProfile = 2, ModuleGroup = 3, Price = 4 };

enum class NameDialogUse {
    NewSetup,
    RenameSetup,
    DuplicateSetup,
    NewCharacter,
    RenameCharacter,
    NewDamageProfile,
    RenameDamageProfile,
    NewModuleGroup,
    RenameModuleGroup,
    Price,
};

inline constexpr std::string_view kPriceCheckBoxCaption = "Query price from web";
inline constexpr std::string_view kDuplicateCheckBoxCaption = "Open in a new window";

// What the caller knows when it opens the dialog (8-bit text).
struct NameDialogInputs {
    bool duplicateInNew = false;  // SetupsDuplicateInNew, for the duplicate dialog
    std::string currentName;      // the character, damage profile or module group being renamed
    bool priceManual = false;     // the price was typed by the player
    double price = 0;
};

// How the dialog looks for one use (8-bit text).
struct NameDialogLayout {
    std::string windowCaption;
    std::string groupCaption;
    NameDialogMode mode = NameDialogMode::Setup;
    bool checkBoxVisible = false;
    std::string checkBoxCaption;
    bool checkBoxChecked = false;
    std::string okCaption = "OK";
    std::string text;  // pre-filled edit text
};

NameDialogLayout NameDialogFor(NameDialogUse use, const NameDialogInputs& inputs = {});

// Whether a name (8-bit) is already taken in the mode's collection: the
// ship's setups (exact), the characters, the damage profiles, the module
// groups.
using NameTaken = std::function<bool(std::string_view name)>;

struct NameVerdict {
    bool acceptable = false;
    // Why the text cannot be confirmed; empty when acceptable and for an empty
    // name (the disabled OK says enough).
    std::string reason;
};

// The live validation of the edit text, given as UTF-8 (as typed). A text
// with characters that 8-bit names cannot hold is refused in every mode; the
// character mode also refuses names that cannot be file names.
NameVerdict CheckNameText(NameDialogMode mode, std::string_view utf8Text, const NameTaken& taken);

// The edit box of the price dialog is enabled while "Query price from web"
// is not ticked.
inline bool PriceEditEnabled(bool queryTicked) { return !queryTicked; }

// The group box's top when the check box is hidden: centred in the client
// area, two pixels up, halves toward zero.
int NameDialogGroupTop(int clientHeight, int groupHeight);
// The group box's height when the check box is hidden.
inline int NameDialogGroupHeight(int editHeight) { return editHeight + 23; }

}  // namespace zentyr
