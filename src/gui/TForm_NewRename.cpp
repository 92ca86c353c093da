/*
 * Builds one small fixed-size modal dialog for entering a name or a price, and offers one entry
 * point for each use: setups, characters, damage profiles, favourites module groups and the manual
 * price. Each entry point fills NameDialogInputs, chooses a name-taken predicate and calls run.
 * run builds the dialog from NameDialogFor, runs it modally and copies the outcome, text and check
 * box into a NameDialogResult. While the dialog is open, every edit goes through CheckNameText,
 * which decides whether OK is enabled and what the reason label under the group says.
 */
#include "gui/TForm_NewRename.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/options/DamageProfiles.h"
#include "core/setups/Setup.h"
#include "gui/QtText.h"

namespace zentyr {

namespace {

// The designed client area; the buttons stand at the right.
constexpr int kClientWidth = 360;
// The group box is centred vertically in this height when the check box is hidden.
constexpr int kClientHeight = 112;
constexpr int kGroupLeft = 8;
// The edit box and check box are inset 8 px on each side of this width, which leaves them 244 px
// wide.
constexpr int kGroupWidth = 260;

}  // namespace

// mode_ decides whether the check box controls the edit box. taken_ is kept so that each edit can
// be checked against existing names.
TForm_NewRename::TForm_NewRename(const NameDialogLayout& layout, NameTaken taken, QWidget* parent)
    : QDialog(parent), mode_(layout.mode), taken_(std::move(taken)) {
    setObjectName(QStringLiteral("TForm_NewRename"));
    setWindowTitle(toQt(layout.windowCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // no system icons

    GroupBox_Name = new QGroupBox(toQt(layout.groupCaption), this);
    Edit_Name = new QLineEdit(GroupBox_Name);
    Edit_Name->setObjectName(QStringLiteral("Edit_Name"));
    CheckBox = new QCheckBox(toQt(layout.checkBoxCaption), GroupBox_Name);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    // The check box is hidden rather than left out. checked() still reports the layout's initial
    // state when it is hidden.
    CheckBox->setVisible(layout.checkBoxVisible);
    CheckBox->setChecked(layout.checkBoxChecked);
    Label_Reason = new QLabel(this);
    Label_Reason->setObjectName(QStringLiteral("Label_Reason"));
    QPalette hintPalette = Label_Reason->palette();
    // The hint takes the palette's placeholder colour so it reads as a note rather than as input.
    hintPalette.setColor(QPalette::WindowText, hintPalette.color(QPalette::PlaceholderText));
    Label_Reason->setPalette(hintPalette);
    QFont small = Label_Reason->font();
    // The hint text is drawn at 90% of the label's font; for example, 10 pt becomes 9 pt.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    Label_Reason->setFont(small);

    Button_OK = new QPushButton(toQt(layout.okCaption), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    // Enter presses OK, but only while OK is enabled.
    Button_OK->setDefault(true);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Fixed layout: the group box shrinks around the edit box and is centred
    // when the check box is hidden.
    const int editHeight = Edit_Name->sizeHint().height();
    // With the check box, the group holds the edit box, a 23 px gap, the check box and 6 px. For
    // example, an edit height of 20 and a check box height of 18 give 67.
    const int groupHeight = layout.checkBoxVisible ? editHeight + 23 + CheckBox->sizeHint().height() + 6
                                                   : NameDialogGroupHeight(editHeight);
    const int groupTop = layout.checkBoxVisible ? 8 : NameDialogGroupTop(kClientHeight, groupHeight);
    GroupBox_Name->setGeometry(kGroupLeft, groupTop, kGroupWidth, groupHeight);
    // Coordinates are relative to the group box: 8 px in, and 18 px down to clear the title.
    Edit_Name->setGeometry(8, 18, kGroupWidth - 16, editHeight);
    // The check box sits 4 px below the edit box.
    CheckBox->setGeometry(8, 18 + editHeight + 4, kGroupWidth - 16, CheckBox->sizeHint().height());
    // The reason label starts 1 px under the group and is 340 px wide, so it runs on under the
    // button column.
    Label_Reason->setGeometry(kGroupLeft + 2, groupTop + groupHeight + 1, kGroupWidth + 80, 16);
    // buttonLeft is 8 + 260 + 10 = 278, and buttonWidth is 360 − 278 − 8 = 74.
    const int buttonLeft = kGroupLeft + kGroupWidth + 10;
    const int buttonWidth = kClientWidth - buttonLeft - 8;
    Button_OK->setGeometry(buttonLeft, 16, buttonWidth, Button_OK->sizeHint().height());
    // Cancel stands 6 px below OK.
    Button_Cancel->setGeometry(buttonLeft, 16 + Button_OK->sizeHint().height() + 6, buttonWidth,
                               Button_Cancel->sizeHint().height());
    setFixedSize(kClientWidth, kClientHeight);

    // The text is set before textChanged is connected, so the initial text is checked by the
    // explicit call below rather than by the signal.
    Edit_Name->setText(toQt(layout.text));
    connect(Edit_Name, &QLineEdit::textChanged, this, [this] { TForm_NewRename_Edit_NameChange(); });
    // Only the price dialog ties the edit box's enabled state to the check box.
    if (mode_ == NameDialogMode::Price) {
        connect(CheckBox, &QCheckBox::toggled, this, [this] { TForm_NewRename_CheckBoxClick(); });
        TForm_NewRename_CheckBoxClick();  // the initial state applies at once
    }
    TForm_NewRename_Edit_NameChange();  // OK starts enabled or disabled correctly
    Edit_Name->setFocus();
}

void TForm_NewRename::TForm_NewRename_Edit_NameChange() {
    // The verdict depends on the mode, the UTF-8 text and the name-taken predicate. It both
    // enables OK and supplies the reason shown under the group.
    const NameVerdict verdict = CheckNameText(mode_, utf8Of(Edit_Name->text()), taken_);
    Button_OK->setEnabled(verdict.acceptable);
    Label_Reason->setText(toQt(verdict.reason));
}

// PriceEditEnabled maps the check box state to whether the price can be typed.
void TForm_NewRename::TForm_NewRename_CheckBoxClick() { Edit_Name->setEnabled(PriceEditEnabled(CheckBox->isChecked())); }

std::string TForm_NewRename::text() const { return fromQt(Edit_Name->text()); }
bool TForm_NewRename::checked() const { return CheckBox->isChecked(); }

namespace {

// The dialog lives on the stack for the whole call. Text and check box are read back even on
// Cancel, so callers must test accepted before using them.
NameDialogResult run(QWidget* parent, NameDialogUse use, const NameDialogInputs& inputs, NameTaken taken) {
    TForm_NewRename dialog(NameDialogFor(use, inputs), std::move(taken), parent);
    NameDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    result.text = dialog.text();
    result.checked = dialog.checked();
    return result;
}

// The predicate holds references to the cache and the ship. It is used only inside run, while both
// are alive.
NameTaken setupNameTaken(const TSetupCache& setups, const TShip& ship) {
    return [&setups, &ship](std::string_view name) { return setups.findSetup(&ship, name) != nullptr; };
}

// A name counts as taken when FindCharacter finds a character of that name in the database.
NameTaken characterNameTaken(const TSkillDatabase& db) {
    return [&db](std::string_view name) { return FindCharacter(db, name) != nullptr; };
}

// A name counts as taken when the profile list already has a profile of that name.
NameTaken profileNameTaken(const TDamageProfileList& profiles) {
    return [&profiles](std::string_view name) { return profiles.FindDamageProfile(name) != nullptr; };
}

}  // namespace

NameDialogResult TForm_NewRename_ShowNewDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship) {
    return run(parent, NameDialogUse::NewSetup, {}, setupNameTaken(setups, ship));
}

NameDialogResult TForm_NewRename_ShowRenameDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship) {
    return run(parent, NameDialogUse::RenameSetup, {}, setupNameTaken(setups, ship));
}

// The duplicateInNew choice goes to NameDialogFor through the inputs.
NameDialogResult TForm_NewRename_ShowDuplicateDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship,
                                                    bool duplicateInNew) {
    NameDialogInputs inputs;
    inputs.duplicateInNew = duplicateInNew;
    return run(parent, NameDialogUse::DuplicateSetup, inputs, setupNameTaken(setups, ship));
}

NameDialogResult TForm_NewRename_ShowNewCharacterDialog(QWidget* parent, const TSkillDatabase& characters) {
    return run(parent, NameDialogUse::NewCharacter, {}, characterNameTaken(characters));
}

// The rename starts from the character's current name.
NameDialogResult TForm_NewRename_ShowRenameCharacterDialog(QWidget* parent, const TSkillDatabase& characters,
                                                          const TCharacter& character) {
    NameDialogInputs inputs;
    inputs.currentName = character.name;
    return run(parent, NameDialogUse::RenameCharacter, inputs, characterNameTaken(characters));
}

NameDialogResult TForm_NewRename_ShowNewDamageProfileDialog(QWidget* parent, const TDamageProfileList& profiles) {
    return run(parent, NameDialogUse::NewDamageProfile, {}, profileNameTaken(profiles));
}

NameDialogResult TForm_NewRename_ShowRenameDamageProfileDialog(QWidget* parent, const TDamageProfileList& profiles,
                                                              const std::string& name) {
    NameDialogInputs inputs;
    inputs.currentName = name;
    return run(parent, NameDialogUse::RenameDamageProfile, inputs, profileNameTaken(profiles));
}

NameDialogResult TForm_NewRename_ShowDialog_FavoritesGroup_New(QWidget* parent, NameTaken groupExists) {
    return run(parent, NameDialogUse::NewModuleGroup, {}, std::move(groupExists));
}

NameDialogResult TForm_NewRename_ShowDialog_FavoritesGroup_Rename(QWidget* parent, const std::string& currentName,
                                                                 NameTaken groupExists) {
    NameDialogInputs inputs;
    inputs.currentName = currentName;
    return run(parent, NameDialogUse::RenameModuleGroup, inputs, std::move(groupExists));
}

// The price dialog receives an empty NameTaken in place of a name-taken predicate.
NameDialogResult TForm_NewRename_ShowPriceDialog(QWidget* parent, bool manual, double price) {
    NameDialogInputs inputs;
    inputs.priceManual = manual;
    inputs.price = price;
    return run(parent, NameDialogUse::Price, inputs, {});
}

}  // namespace zentyr
