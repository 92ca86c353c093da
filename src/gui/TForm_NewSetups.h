#pragma once

// The ship browser dialog: ten faction toggles, the ships by class with their
// setup counts, the selected ship's description. OK opens the ship.

#include <QDialog>
#include <array>
#include <map>

#include "present/ShipBrowser.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class ImageLists;
class TSetupCache;

class TForm_NewSetups : public QDialog {
    Q_OBJECT
public:
    TForm_NewSetups(const TShipDatabase& ships, const TSetupCache& setups, TOptions& options,
                    const ImageLists& images, QWidget* parent = nullptr);

    // The ship of the selected node; null for a class node or nothing.
    const TShip* selectedShip() const;
    // Selects a ship's node (for the caller and tests); false when not shown.
    bool selectShip(const TShip* ship);

    QToolButton* factionButton(int k) const { return buttons_[static_cast<std::size_t>(k)]; }
    QTreeWidget* treeView() const { return TreeView; }
    QPlainTextEdit* memo() const { return Memo; }
    QPushButton* okButton() const { return Button_OK; }
    QPushButton* cancelButton() const { return Button_Cancel; }

    // Hiding stores the buttons' filter in the options (also on Cancel).
    void done(int result) override;

private:
    void TForm_NewSetups_FormShow();
    void TForm_NewSetups_TreeViewChange();
    void TForm_NewSetups_TreeViewDblClick(QTreeWidgetItem* item);
    void TForm_NewSetups_ToolButtonClick(int k, bool down);
    void syncTree();
    QTreeWidgetItem* shipItem(const TShip* ship);

    const TShipDatabase& ships_;
    const TSetupCache& setups_;
    TOptions& options_;
    const ImageLists& images_;
    ShipTree tree_;

    QGroupBox* GroupBox = nullptr;
    QToolBar* ToolBar = nullptr;
    QTreeWidget* TreeView = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;
    std::array<QToolButton*, kFactionCount> buttons_{};
};

}  // namespace zentyr
