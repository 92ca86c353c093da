#pragma once

// The slot list of a setup window: one row per slot place, grouped by kind
// when the group view is on, with the state icon in the first 20 pixels of
// every row. It reports what the player does (state clicks, drags between
// rows, drops of items, removal, menus, column resizing); the window decides.

#include <QFont>
#include <QHash>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "gui/ItemDrag.h"
#include "gui/TextWidthCache.h"
#include "present/SetupWindow.h"
#include "present/SlotCells.h"

class QMimeData;

namespace zentyr {

class ImageLists;

inline const QString kSlotDragMime = QStringLiteral("application/x-zentyr-slot");
inline const QString kSlotDragListMime = QStringLiteral("application/x-zentyr-slot-list");

class TSlotList : public QTreeWidget {
    Q_OBJECT
public:
    TSlotList(const ImageLists& images, QWidget* parent = nullptr);
    ~TSlotList() override;

    struct Row {
        int slot = -1;
        bool hasModule = false;
        TSlotCells cells;
    };
    // Shows the rows (keeping the selection of the slots still shown). When
    // the same slots are shown in the same order and grouping, the rows are
    // updated in place, only the cells that changed; otherwise rebuilt.
    void setRows(const std::vector<Row>& rows, bool groupView);
    bool groupView() const { return groupView_; }

    // The slot of a row item; -1 for a group header.
    static int slotOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemOfSlot(int slot) const;
    std::vector<int> selectedSlots() const;  // in row order
    void selectSlots(const std::vector<int>& slots);

    // Column widths as the sizing gave them; programmatic resizes are not
    // reported as the player's.
    void applyColumnWidths(const std::array<int, kSlotColumns>& widths);
    std::array<int, kSlotColumns> columnWidths() const;
    // Widest text of column 0 captions and of cells 1..6, in pixels.
    int widestCaption() const;
    std::array<int, kSlotColumns> widestCells() const;
    std::array<int, kSlotColumns> headerTextWidths() const;
    // What a row of the first column needs beside its caption text: the
    // state and module icons, the margins and, in the group view, the indentation.
    int captionExtra() const;
    bool verticalScrollBarShown() const;

    // Whether a drop of an item over a row is accepted (hardpoints, slot kind).
    std::function<bool(int slot, const TItemDrag& item)> acceptItem;

    // The module of a slot as an item drag (none for an empty slot).
    std::function<std::optional<TItemDrag>(int slot)> slotItem;

    // The drag data of a slot: the slot and the list it comes from, and the
    // module as an item (slotItem). Its own list moves, copies or swaps the
    // slot; another list takes it as a module from the fitting panel.
    QMimeData* slotDragData(int slot) const;
    bool fromThisList(const QMimeData* data) const;

    // The hint shown at a point of the viewport: the state icon's in the icon
    // zone, else the cell's own (the full name or charge).
    QString toolTipAt(const QPoint& pos) const;

    bool suppressNextDrag = false;
    int draggedSlot() const { return dragSlot_; }

Q_SIGNALS:
    void stateClicked(int slot, bool left, bool ctrl);
    void slotDropped(int from, int to, bool rightDrag, QPoint globalPos);
    void removeRequested();
    void slotMenuRequested(QPoint globalPos);
    void columnMenuRequested(int column, QPoint globalPos);
    void columnResizedByUser(int column, int width);
    void widthChanged();
    // A drag of an item left the list (labels go back to normal).
    void itemDragLeft();
    // The drop of an accepted item.
    void itemDropped(int slot, const TItemDrag& item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QIcon rowIcon(std::int32_t stateIcon, std::int32_t icon);
    bool sameRowSet(const std::vector<Row>& rows, bool groupView) const;
    void rebuildRows(const std::vector<Row>& rows, bool groupView);
    void writeRow(QTreeWidgetItem* item, const Row& row, const Row* was);
    bool inIconZone(const QTreeWidgetItem* item, const QPoint& pos) const;
    bool acceptsAt(const QPoint& pos, const QMimeData* data);
    // A cell text's width in the list's font, measured once per text.
    int textWidth(const QString& text) const { return textWidths_.width(font(), text); }

    const ImageLists& images_;
    bool groupView_ = false;
    std::array<QTreeWidgetItem*, 5> groups_{};
    bool sizing_ = false;
    bool headerResized_ = false;
    bool pressInZone_ = false;
    std::optional<QPoint> dragStart_;
    bool rightDrag_ = false;
    int dragSlot_ = -1;
    // The slot menu of a right press that may still become a right drag
    // (the window system reports the menu on press): opened on release.
    std::optional<QPoint> pendingMenu_;
    // A right press on a row whose release has not come yet: its menu waits
    // for the release, and a move past the drag distance drops it.
    bool rightHeld_ = false;
    QPoint pressPoint_;
    mutable TextWidthCache textWidths_;
    mutable TextWidthCache headerWidths_;  // in the header's font
    // What the list shows: the rows as last given, with their items.
    std::vector<Row> shown_;
    std::vector<QTreeWidgetItem*> items_;
    // The brush of empty slots' captions the rows were written with.
    QBrush emptyCaptionBrush_;
    // The state icon and the module icon side by side, by the pair.
    QHash<quint64, QIcon> rowIcons_;
    std::array<QMetaObject::Connection, 2> forgetRows_;
};

}  // namespace zentyr
