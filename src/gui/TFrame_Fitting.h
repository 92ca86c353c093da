#pragma once

// The fitting panel: the category tree (market categories, favourites groups,
// recently used modules), the item list, the search box, the four filter
// buttons and the dock, lock and close tool buttons. It lives docked in the
// main window's Panel_Fitting or floating in TForm_FittingPanel; what it shows
// comes from present/FittingPanel.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/itemdb/Categories.h"
#include "gui/TextWidthCache.h"
#include "present/FittingPanel.h"

class QLineEdit;
class QMenu;
class QMimeData;
class QSplitter;
class QModelIndex;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class FittingListModel;
class ImageLists;
class Session;

// A fitting-panel row as the item drag format of ItemDrag.h, and back.
QMimeData* FittingItemMimeData(const Session& session, const FittingItem& item);
std::optional<FittingItem> FittingItemFromMime(const Session& session, const QMimeData* mime);

class TFrame_Fitting : public QWidget {
    Q_OBJECT
public:
    TFrame_Fitting(Session& session, const ImageLists& icons, QWidget* parent = nullptr);


    // Takes the market categories the start-up read (a missing file leaves
    // the market tree empty).
    void loadCategories();
    void setCategories(TCategoryList categories) { categories_ = std::move(categories); }
    void applyOptions();
    void buildTree();
    void refreshList();  // re-runs the current mode
    void setDocked(bool docked);
    // The main window's recent items.
    void pushRecentItem(const TModule* module);
    const std::vector<const TModule*>& recentItems() const { return recent_; }
    // Selects the tree node of a market category (or shows it directly when
    // the market tree is off).
    void openMarketGroup(std::int64_t marketGroup);
    void showCategory(std::int32_t value);
    void search(const std::string& text);
    void showRecent();

    // Tree menu operations (the name dialog is asked through these hooks in tests).
    std::function<std::optional<std::string>(bool rename, const std::string& current)> askGroupName;
    void addGroup();
    void renameGroup();
    void deleteGroup();
    bool putIntoGroup(TModule& module, QTreeWidgetItem* node);

    FittingListMode mode() const { return mode_; }
    const std::vector<FittingRow>& rows() const;
    QTreeWidget* tree() const { return TreeView_Categories; }
    QTreeView* list() const { return ListView_Modules; }
    FittingListModel* listModel() const { return model_; }
    QLineEdit* searchBox() const { return Edit_Search; }
    QToolButton* filterButton(int index) const { return filterButtons_[static_cast<std::size_t>(index)]; }
    QToolButton* dockButton() const { return ToolButton_Dock; }
    QToolButton* lockButton() const { return ToolButton_Lock; }
    QToolButton* closeButton() const { return ToolButton_Close; }
    QMenu* treeMenu() const { return PopupMenu_Tree; }
    QMenu* rowMenu() const { return PopupMenu_Modules; }
    QSplitter* splitter() const { return splitter_; }

    // The Ctrl+digit shortcut of the search box.
    void shortcut(int digit);
    void filterButtonClicked(int index, bool ctrl);
    void columnClicked(int column);
    void prepareRowMenu();
    void prepareTreeMenu();

Q_SIGNALS:
    // What the panel asks of the main window.
    void addItem(const FittingItem& item);   // double click, shortcut
    void dockToggle();
    void closePanel();
    void dragLeftList();                     // HideFittingPanel
    void showInfo(const FittingItem& item);  // "Show Info" of the row menu

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void fillList(std::vector<FittingRow> rows);
    void sizeFigureColumns();
    void treeSelectionChanged();
    void nodeClicked(QTreeWidgetItem* node);
    void searchChanged();
    void startDrag();
    QTreeWidgetItem* selectedNode() const;
    const FittingRow* selectedRow() const;
    const FittingRow* rowOf(const QModelIndex& index) const;
    FittingSources sources() const;
    void setFilterButtonsEnabled(bool enabled);

    Session& session_;
    const ImageLists& icons_;
    TCategoryList categories_;
    std::vector<const TModule*> recent_;
    FittingListMode mode_ = FittingListMode::None;
    std::int32_t categoryValue_ = 0;
    std::string searchText_;
    bool placeholderShown_ = true;
    QPoint pressPoint_;
    // The figures' widths, kept from fill to fill (sizeFigureColumns).
    TextWidthCache figureWidths_;

    QToolButton* ToolButton_Dock = nullptr;
    QToolButton* ToolButton_Lock = nullptr;
    QToolButton* ToolButton_Close = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeWidget* TreeView_Categories = nullptr;
    QTreeView* ListView_Modules = nullptr;
    FittingListModel* model_ = nullptr;
    QLineEdit* Edit_Search = nullptr;
    std::vector<QToolButton*> filterButtons_;
    QMenu* PopupMenu_Tree = nullptr;
    QMenu* PopupMenu_Modules = nullptr;
};

// The floating window of the fitting panel (a child window of the main window).
class TForm_FittingPanel : public QWidget {
    Q_OBJECT
public:
    explicit TForm_FittingPanel(QWidget* parent = nullptr);
};

// The three tool-button glyphs, 10 x 16 pixels, drawn by the program.
QPixmap FittingGlyphDock(bool docked);
QPixmap FittingGlyphLock(bool locked);
QPixmap FittingGlyphClose();

}  // namespace zentyr
