#pragma once

// The name dialog: one small modal dialog for every name the player types and
// for a manual price. OK is enabled only while the text is acceptable; the
// caller reads the text and the check box and acts.

#include <QDialog>
#include <string>

#include "present/NameDialog.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentyr {

struct TShip;
struct TCharacter;
struct TSkillDatabase;
class TSetupCache;
class TDamageProfileList;

class TForm_NewRename : public QDialog {
    Q_OBJECT
public:
    TForm_NewRename(const NameDialogLayout& layout, NameTaken taken, QWidget* parent = nullptr);

    // The edit text as 8-bit text, and the check box.
    std::string text() const;
    bool checked() const;

    QLineEdit* edit() const { return Edit_Name; }
    QCheckBox* checkBox() const { return CheckBox; }
    QPushButton* okButton() const { return Button_OK; }
    QLabel* reasonLabel() const { return Label_Reason; }
    QGroupBox* groupBox() const { return GroupBox_Name; }

private:
    void TForm_NewRename_Edit_NameChange();
    void TForm_NewRename_CheckBoxClick();

    NameDialogMode mode_;
    NameTaken taken_;
    QGroupBox* GroupBox_Name = nullptr;
    QLineEdit* Edit_Name = nullptr;
    QCheckBox* CheckBox = nullptr;
    QLabel* Label_Reason = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;
};

// What an entry point hands back: whether the dialog closed with OK, the
// text (8-bit) and the check box.
struct NameDialogResult {
    bool accepted = false;
    std::string text;
    bool checked = false;
};

NameDialogResult TForm_NewRename_ShowNewDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship);
NameDialogResult TForm_NewRename_ShowRenameDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship);
NameDialogResult TForm_NewRename_ShowDuplicateDialog(QWidget* parent, const TSetupCache& setups, const TShip& ship,
                                                    bool duplicateInNew);
NameDialogResult TForm_NewRename_ShowNewCharacterDialog(QWidget* parent, const TSkillDatabase& characters);
NameDialogResult TForm_NewRename_ShowRenameCharacterDialog(QWidget* parent, const TSkillDatabase& characters,
                                                          const TCharacter& character);
NameDialogResult TForm_NewRename_ShowNewDamageProfileDialog(QWidget* parent, const TDamageProfileList& profiles);
NameDialogResult TForm_NewRename_ShowRenameDamageProfileDialog(QWidget* parent, const TDamageProfileList& profiles,
                                                              const std::string& name);
// Module groups belong to the favourites; the caller says which names exist.
NameDialogResult TForm_NewRename_ShowDialog_FavoritesGroup_New(QWidget* parent, NameTaken groupExists);
// Starts with the group's current name.
NameDialogResult TForm_NewRename_ShowDialog_FavoritesGroup_Rename(QWidget* parent, const std::string& currentName,
                                                                 NameTaken groupExists);
NameDialogResult TForm_NewRename_ShowPriceDialog(QWidget* parent, bool manual, double price);

}  // namespace zentyr
