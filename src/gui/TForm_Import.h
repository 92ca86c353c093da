#pragma once

// The XML import window: the fittings files of the fittings folder with the
// fittings in each, ticked by a press on their icon, imported as new setups
// or deleted from their files. The rules live in present/ImportWindow.

#include <QWidget>
#include <filesystem>

#include "gui/WindowServices.h"
#include "present/ImportWindow.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class TForm_Import : public QWidget {
    Q_OBJECT
public:
    TForm_Import(const WindowServices& services, std::filesystem::path folder, QWidget* parent = nullptr);

    const std::filesystem::path& folder() const { return folder_; }
    const ImportTree& tree() const { return tree_; }

    // The handlers, public so that tests can drive them.
    void Button_RefreshClick();
    void Button_ImportClick();
    void Button_DeleteClick();
    // A press on a node at x (viewport coordinates).
    void TreeView_FilesMouseDown(QTreeWidgetItem* item, int x);
    // The left edge of a node's tick icon (viewport coordinates).
    int tickIconLeft(QTreeWidgetItem* item) const;

    QTreeWidget* TreeView_Files = nullptr;
    QPushButton* Button_Refresh = nullptr;
    QPushButton* Button_Import = nullptr;
    QPushButton* Button_Delete = nullptr;

    QSize sizeHint() const override { return preferred_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onTick(QTreeWidgetItem* item, int x) const;
    void fillTree();
    void showTicks();
    void placeControls();

    WindowServices services_;
    std::filesystem::path folder_;
    ImportTree tree_;
    QSize preferred_;
};

}  // namespace zentyr
