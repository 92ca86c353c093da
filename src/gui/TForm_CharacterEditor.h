#pragma once

// The character editor: a character choice with its tool buttons (create,
// rename, quick import, delete), the pages "Skills", "Implants" and "Import",
// the tree in the middle (or the import fields) and the description box
// under a splitter. Every change ends in the document manager, which
// recalculates the setup documents that use the character; skill and implant
// edits made elsewhere reach this window through its characterEdited.

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "gui/TForm_NewRename.h"
#include "gui/WindowServices.h"
#include "present/CharacterEditor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace zentyr {

struct TCharacter;
struct TImplant;

class TForm_CharacterEditor : public QWidget {
    Q_OBJECT
public:
    explicit TForm_CharacterEditor(const WindowServices& services, QWidget* parent = nullptr);
    ~TForm_CharacterEditor() override;

    TCharacter* current() const { return current_; }
    CharEditorPage page() const { return page_; }

    // A character's data changed elsewhere (level, implant, import; the
    // document manager's characterEdited): the page is refreshed when it
    // shows that character.
    void characterChanged(const TCharacter& character);

    // Actions, as the controls run them.
    void selectCharacter(const std::string& name);
    void showPage(CharEditorPage page);
    void createCharacter();
    void renameCharacter();
    void deleteCharacter();
    void connectClick();
    void quickImport();
    // The level menu's item for the selected skill node.
    void chooseLevel(int level);
    // "Set all to level" on a skill group: every skill of the group at once,
    // one change of the character.
    void setGroupLevel(QTreeWidgetItem* group, int level);
    // Double click / Enter on a child of the implant tree.
    void chooseImplant(QTreeWidgetItem* child);
    // An implant dropped on the tree (target null: empty space). False when
    // refused or cancelled.
    bool dropImplant(const TImplant& implant, QTreeWidgetItem* target);
    // Whether an implant may be dropped over this node (null: empty space).
    bool acceptsImplantAt(const TImplant& implant, QTreeWidgetItem* target) const;
    // The drag of an implant node onto a setup window's boosters and
    // implants list (the item drag format); null for a node without one.
    QMimeData* implantDragData(QTreeWidgetItem* node) const;

    // Controls (tests and the main window).
    QComboBox* characterCombo() const { return ComboBox_Characters; }
    QToolButton* toolButton(CharEditorTool tool) const;
    QPushButton* pageButton(CharEditorPage page) const;
    QTreeWidget* tree() const { return TreeView; }
    QLineEdit* userIdEdit() const { return Edit_UserID; }
    QLineEdit* apiKeyEdit() const { return Edit_APIKey; }
    QCheckBox* showKeyBox() const { return CheckBox_ShowKey; }
    QPushButton* connectButton() const { return Button_Connect; }
    QPlainTextEdit* description() const { return Memo_Description; }
    QSplitter* splitter() const { return splitter_; }
    QMenu* levelMenu() const { return PopupMenu_Level; }
    // The level menu as it opens for the selected skill (checked item).
    void prepareLevelMenu();
    // The undo stack of the shown character (null without one): Edit > Undo
    // and Redo act on it while the editor is the active window. Each
    // character has its own, so an undo never changes a pilot out of sight.
    QUndoStack* undoStack();

    // Seams for the tests: the name dialog and the import dialog.
    using NameDialog = std::function<NameDialogResult(NameDialogUse use)>;
    void setNameDialog(NameDialog dialog) { nameDialog_ = std::move(dialog); }
    // Returns the chosen row and the save box, or nothing for Cancel.
    struct ImportChoice {
        int row = -1;
        bool save = false;
    };
    using ImportDialog = std::function<std::optional<ImportChoice>(const CharImportDialogView& view)>;
    void setImportDialog(ImportDialog dialog) { importDialog_ = std::move(dialog); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComboBox_CharactersChange();
    void fillCharacterCombo();
    void updateStates();
    void rebuildPage();
    void refreshPage();
    void buildSkills();
    void refreshSkills();
    void buildImplants();
    void refreshImplants();
    void TreeView_Change();
    void TreeView_DblClick(QTreeWidgetItem* item);
    void runSheetImport();
    NameDialogResult askName(NameDialogUse use);
    // Runs an edit of the shown character as one undo step.
    void commitEdit(CharacterEdit edit);
    // Makes the shown character's stack the active one while the editor is.
    void activateUndoStack();

    WindowServices services_;
    TCharacter* current_ = nullptr;
    CharEditorPage page_ = CharEditorPage::Skills;
    bool shownOnce_ = false;

    QComboBox* ComboBox_Characters = nullptr;
    QToolButton* ToolButtons_[4] = {};
    QPushButton* PageButtons_[3] = {};
    QSplitter* splitter_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTreeWidget* TreeView = nullptr;
    QWidget* Panel_Import = nullptr;
    QLineEdit* Edit_UserID = nullptr;
    QLineEdit* Edit_APIKey = nullptr;
    QCheckBox* CheckBox_ShowKey = nullptr;
    QPushButton* Button_Connect = nullptr;
    QGroupBox* GroupBox_Description = nullptr;
    QPlainTextEdit* Memo_Description = nullptr;
    QMenu* PopupMenu_Level = nullptr;
    QMenu* PopupMenu_Implant = nullptr;
    NameDialog nameDialog_;
    ImportDialog importDialog_;
    std::map<const TCharacter*, QUndoStack*> undoStacks_;
};

// The sheet import dialog: the account's characters as radio buttons (a
// scrolling list when there are many), the save check box, OK and Cancel.
class TForm_CharImport : public QDialog {
    Q_OBJECT
public:
    TForm_CharImport(const CharImportDialogView& view, QWidget* parent = nullptr);
    int chosenRow() const { return chosen_; }
    bool saveChecked() const;
    void choose(int row);
    QPushButton* okButton() const { return Button_OK; }

private:
    int chosen_ = -1;
    QButtonGroup* group_ = nullptr;
    QCheckBox* CheckBox_Save = nullptr;
    QPushButton* Button_OK = nullptr;
};

}  // namespace zentyr
