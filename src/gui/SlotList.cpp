#include "gui/SlotList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <memory>
#include <utility>

#include "core/itemdb/Items.h"
#include "gui/ImageLists.h"
#include "gui/QtText.h"

namespace zentyr {

namespace {
constexpr int kIconZone = 20;
constexpr int kSlotRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kModuleRole = Qt::UserRole + 3;
}  // namespace

TSlotList::TSlotList(const ImageLists& images, QWidget* parent) : QTreeWidget(parent), images_(images) {
    setObjectName(QStringLiteral("ListView_Slots"));
    setColumnCount(kSlotColumns);
    setRootIsDecorated(false);
    // A cut name keeps its end (the "I" or "II" of a module).
    setTextElideMode(Qt::ElideMiddle);
    setIndentation(0);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(36, 16));
    setAcceptDrops(true);
    setDragEnabled(false);  // drags start by hand (the press point and the button matter)
    setDropIndicatorShown(false);
    setMouseTracking(true);
    // The columns are sized to the list's width; only where the names and
    // figures need more does it scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    auto* head = new QTreeWidgetItem;
    const auto headers = slotColumnHeaders();
    for (int c = 0; c < kSlotColumns; ++c) {
        head->setText(c, toQt(headers[static_cast<std::size_t>(c)]));
        if (slotColumnHeaderIcon(c) >= 0) head->setIcon(c, images_.module(slotColumnHeaderIcon(c)));
        if (c > 0) head->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    setHeaderItem(head);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(false);
    header()->setMinimumSectionSize(0);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    header()->viewport()->installEventFilter(this);
    connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Q_EMIT columnMenuRequested(header()->logicalIndexAt(pos), header()->mapToGlobal(pos));
    });
    connect(header(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!sizing_) headerResized_ = true;
    });
    // Items removed by anything but a rebuild: the next rows are written anew.
    auto forget = [this] {
        shown_.clear();
        items_.clear();
    };
    forgetRows_ = {connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, forget),
                   connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, forget)};
}

TSlotList::~TSlotList() {
    // The tree's own destruction clears the model after these members are gone.
    for (const QMetaObject::Connection& c : forgetRows_) disconnect(c);
}

int TSlotList::slotOf(const QTreeWidgetItem* item) {
    if (!item) return -1;
    const QVariant v = item->data(0, kSlotRole);
    return v.isValid() ? v.toInt() : -1;
}

QTreeWidgetItem* TSlotList::itemOfSlot(int slot) const {
    for (QTreeWidgetItemIterator it(const_cast<TSlotList*>(this)); *it; ++it)
        if (slotOf(*it) == slot) return *it;
    return nullptr;
}

std::vector<int> TSlotList::selectedSlots() const {
    std::vector<int> out;
    for (QTreeWidgetItemIterator it(const_cast<TSlotList*>(this)); *it; ++it)
        if ((*it)->isSelected() && slotOf(*it) >= 0) out.push_back(slotOf(*it));
    return out;
}

void TSlotList::selectSlots(const std::vector<int>& slots) {
    clearSelection();
    for (int s : slots)
        if (QTreeWidgetItem* item = itemOfSlot(s)) item->setSelected(true);
    if (!slots.empty())
        if (QTreeWidgetItem* item = itemOfSlot(slots.front())) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
}

QIcon TSlotList::rowIcon(std::int32_t stateIcon, std::int32_t icon) {
    const quint64 key = (static_cast<quint64>(static_cast<quint32>(stateIcon)) << 32) | static_cast<quint32>(icon);
    if (const auto it = rowIcons_.constFind(key); it != rowIcons_.constEnd()) return it.value();
    QPixmap pm(36, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (stateIcon >= 0) images_.module(stateIcon).paint(&p, QRect(0, 0, 16, 16));
    if (icon >= 0) images_.module(icon).paint(&p, QRect(20, 0, 16, 16));
    p.end();
    const QIcon composed(pm);
    rowIcons_.insert(key, composed);
    return composed;
}

bool TSlotList::sameRowSet(const std::vector<Row>& rows, bool groupView) const {
    if (groupView != groupView_ || rows.size() != shown_.size() || items_.size() != shown_.size()) return false;
    if (palette().brush(QPalette::Disabled, QPalette::Text) != emptyCaptionBrush_) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].slot != shown_[i].slot || rows[i].cells.group != shown_[i].cells.group) return false;
    return true;
}

void TSlotList::writeRow(QTreeWidgetItem* item, const Row& row, const Row* was) {
    // Each cell is written only when it differs from what the row shows:
    // every write repaints the cell.
    const TSlotCells& c = row.cells;
    const TSlotCells* old = was ? &was->cells : nullptr;
    if (!was) {
        item->setData(0, kSlotRole, row.slot);
        item->setData(0, kKindRole, c.group);
    }
    if (!was || was->hasModule != row.hasModule) {
        item->setData(0, kModuleRole, row.hasModule);
        if (!row.hasModule) item->setForeground(0, emptyCaptionBrush_);
        else if (was) item->setData(0, Qt::ForegroundRole, QVariant());
    }
    if (!old || old->caption != c.caption) {
        item->setText(0, toQt(c.caption));
        item->setToolTip(0, toQt(c.caption));  // the name may be elided in a narrow column
    }
    if (!old || old->stateIcon != c.stateIcon || old->icon != c.icon) item->setIcon(0, rowIcon(c.stateIcon, c.icon));
    const std::string TSlotCells::*cells[] = {&TSlotCells::cpu,   &TSlotCells::power,  &TSlotCells::cap,
                                              &TSlotCells::range, &TSlotCells::charge, &TSlotCells::heat};
    for (int i = 0; i < 6; ++i) {
        const std::string& text = c.*cells[i];
        if (old && (*old).*cells[i] == text) continue;
        item->setText(i + 1, toQt(text));
        if (i == 4) item->setToolTip(5, toQt(text));
        if (!old && i != 4) item->setTextAlignment(i + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TSlotList::setRows(const std::vector<Row>& rows, bool groupView) {
    if (sameRowSet(rows, groupView)) {
        for (std::size_t i = 0; i < rows.size(); ++i) writeRow(items_[i], rows[i], &shown_[i]);
        shown_ = rows;
        return;
    }
    rebuildRows(rows, groupView);
}

void TSlotList::rebuildRows(const std::vector<Row>& rows, bool groupView) {
    const std::vector<int> selected = selectedSlots();
    const int current = slotOf(currentItem());
    const int scroll = verticalScrollBar()->value();
    setUpdatesEnabled(false);
    clear();
    items_.clear();
    shown_.clear();
    groups_.fill(nullptr);
    groupView_ = groupView;
    emptyCaptionBrush_ = palette().brush(QPalette::Disabled, QPalette::Text);
    if (groupView) {
        for (const SlotKind kind : kModuleSlotKinds) {
            auto* g = new QTreeWidgetItem(this);
            g->setText(0, toQt(slotGroupHeader(kind)));
            g->setFirstColumnSpanned(true);
            g->setFlags(Qt::ItemIsEnabled);
            QFont f = g->font(0);
            f.setBold(true);
            g->setFont(0, f);
            // The first row sets every row's height (uniform rows): a header
            // of text alone would leave the slots' icons no room.
            g->setSizeHint(0, QSize(0, iconSize().height() + 2));
            g->setExpanded(true);
            groups_[ModuleSlotIndex(kind)] = g;
        }
    }
    items_.reserve(rows.size());
    for (const Row& row : rows) {
        const TSlotCells& c = row.cells;
        QTreeWidgetItem* parent = groupView && c.group >= 0 && c.group < 5 ? groups_[static_cast<std::size_t>(c.group)] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        writeRow(item, row, nullptr);
        items_.push_back(item);
    }
    shown_ = rows;
    for (QTreeWidgetItem* g : groups_)
        if (g) g->setHidden(g->childCount() == 0), g->setExpanded(true);
    selectSlots(selected);
    if (QTreeWidgetItem* item = itemOfSlot(current)) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    verticalScrollBar()->setValue(scroll);
    setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- columns

void TSlotList::applyColumnWidths(const std::array<int, kSlotColumns>& widths) {
    // A resized column repaints the list from that column on: a refresh that
    // keeps every width touches none.
    if (columnWidths() == widths) return;
    sizing_ = true;
    // Column 0 first (one pixel short), then the narrowing, then the widening,
    // so the total never overflows the list on the way.
    setColumnWidth(0, std::max(widths[0] - 1, 0));
    for (int c = 1; c < kSlotColumns; ++c)
        if (columnWidth(c) > widths[static_cast<std::size_t>(c)]) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    for (int c = 0; c < kSlotColumns; ++c)
        if (columnWidth(c) < widths[static_cast<std::size_t>(c)]) setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    sizing_ = false;
    // Every row takes the first row's height, measured over the columns in
    // view when the rows were laid out: a layout made while the first column
    // had no width (a window not sized yet) leaves the rows too low for their
    // icons. Rows updated in place are not laid out again, so the height is
    // checked against the columns as they are now sized.
    if (QTreeWidgetItem* first = topLevelItem(0)) {
        const QModelIndex index = indexFromItem(first);
        if (rowHeight(index) != indexRowSizeHint(index)) scheduleDelayedItemsLayout();
    }
}

std::array<int, kSlotColumns> TSlotList::columnWidths() const {
    std::array<int, kSlotColumns> w{};
    for (int c = 0; c < kSlotColumns; ++c) w[static_cast<std::size_t>(c)] = columnWidth(c);
    return w;
}

int TSlotList::captionExtra() const {
    QStyleOptionViewItem option;
    option.initFrom(this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    // Icon, the gap after it and the text margins on both sides, with room to spare.
    return iconSize().width() + 4 * margin + 8 + (groupView_ ? indentation() : 0);
}

int TSlotList::widestCaption() const {
    int widest = 0;
    for (QTreeWidgetItemIterator it(const_cast<TSlotList*>(this)); *it; ++it)
        if (slotOf(*it) >= 0) widest = std::max(widest, textWidth((*it)->text(0)));
    return widest;
}

std::array<int, kSlotColumns> TSlotList::widestCells() const {
    std::array<int, kSlotColumns> widest{};
    for (QTreeWidgetItemIterator it(const_cast<TSlotList*>(this)); *it; ++it) {
        if (slotOf(*it) < 0) continue;
        for (int c = 1; c < kSlotColumns; ++c)
            if (!(*it)->text(c).isEmpty())
                widest[static_cast<std::size_t>(c)] =
                    std::max(widest[static_cast<std::size_t>(c)], textWidth((*it)->text(c)));
    }
    return widest;
}

std::array<int, kSlotColumns> TSlotList::headerTextWidths() const {
    std::array<int, kSlotColumns> w{};
    const QFont font = header()->font();
    for (int c = 0; c < kSlotColumns; ++c) w[static_cast<std::size_t>(c)] = headerWidths_.width(font, headerItem()->text(c));
    return w;
}

bool TSlotList::verticalScrollBarShown() const {
    return verticalScrollBar()->maximum() > 0;
}

void TSlotList::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    Q_EMIT widthChanged();
}

bool TSlotList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) headerResized_ = false;
        if (event->type() == QEvent::MouseButtonRelease && headerResized_) {
            headerResized_ = false;
            // The section under the resize handle: the widest change is the one dragged.
            const auto* me = static_cast<QMouseEvent*>(event);
            int column = header()->logicalIndexAt(me->position().toPoint() - QPoint(4, 0));
            if (column < 0) column = kSlotColumns - 1;
            Q_EMIT columnResizedByUser(column, columnWidth(column));
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- mouse

bool TSlotList::inIconZone(const QTreeWidgetItem* item, const QPoint& pos) const {
    if (!item) return false;
    const QRect rect = visualItemRect(item);
    return pos.x() - rect.left() < kIconZone;
}

void TSlotList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    const int slot = slotOf(item);
    pressInZone_ = false;
    dragStart_.reset();
    pendingMenu_.reset();
    rightHeld_ = false;
    if (slot >= 0 && inIconZone(item, pos)) {
        pressInZone_ = true;
        if (item->data(0, kModuleRole).toBool()) {
            const bool left = event->button() == Qt::LeftButton;
            if (left || event->button() == Qt::RightButton)
                Q_EMIT stateClicked(slot, left, event->modifiers() & Qt::ControlModifier);
        }
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
    rightHeld_ = event->button() == Qt::RightButton;
    pressPoint_ = pos;
    if (slot >= 0 && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        // Only a left press is held back after a double click or a drop; a
        // right press may always start a right drag.
        const bool suppressed = std::exchange(suppressNextDrag, false) && event->button() == Qt::LeftButton;
        if (!suppressed && selectedSlots().size() == 1) {
            dragStart_ = pos;
            rightDrag_ = event->button() == Qt::RightButton;
            dragSlot_ = slot;
        }
    }
}

void TSlotList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Past the drag distance a right press is a drag (or nothing, where no
    // drag can start), never a click: its menu is dropped.
    if (rightHeld_ && (pos - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        rightHeld_ = false;
        pendingMenu_.reset();
    }
    if (dragStart_ && (event->buttons() & (Qt::LeftButton | Qt::RightButton)) &&
        (pos - *dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
        // The pointer goes back to where the button was pressed.
        QCursor::setPos(viewport()->mapToGlobal(*dragStart_));
        dragStart_.reset();
        pendingMenu_.reset();
        auto* drag = new QDrag(this);
        drag->setMimeData(slotDragData(dragSlot_));
        if (QTreeWidgetItem* dragged = itemOfSlot(dragSlot_)) drag->setPixmap(dragged->icon(0).pixmap(36, 16));
        drag->exec(Qt::MoveAction);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

QString TSlotList::toolTipAt(const QPoint& pos) const {
    QTreeWidgetItem* item = itemAt(pos);
    if (slotOf(item) < 0) return {};
    // The state icon's hint wins over the row's own (the name) in the icon zone.
    if (inIconZone(item, pos)) return toQtLines(kStateIconHint);
    const int column = columnAt(pos.x());
    return column >= 0 ? item->toolTip(column) : QString();
}

bool TSlotList::viewportEvent(QEvent* event) {
    // The vertical scroll bar coming or going changes the room of the columns.
    if (event->type() == QEvent::Resize) Q_EMIT widthChanged();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

void TSlotList::mouseReleaseEvent(QMouseEvent* event) {
    dragStart_.reset();
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton) return;
    rightHeld_ = false;
    if (pendingMenu_) {
        // A right click without a drag: now the slot menu, where the button
        // was let go.
        pendingMenu_.reset();
        Q_EMIT slotMenuRequested(event->globalPosition().toPoint());
    }
}

void TSlotList::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    if (slotOf(item) >= 0 && inIconZone(item, pos)) {
        // A quick second click on the icon is another state click.
        mousePressEvent(event);
        return;
    }
    if (slotOf(item) >= 0 && item->isSelected() && event->button() == Qt::LeftButton) {
        suppressNextDrag = true;
        dragStart_.reset();
        Q_EMIT removeRequested();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TSlotList::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse && pressInZone_) {
        pressInZone_ = false;
        return;  // the icon zone has no menu
    }
    if (event->reason() == QContextMenuEvent::Mouse && rightHeld_) {
        // Reported on press (X11): the press may still become a right drag,
        // and a menu open under a held button would take its release.
        pendingMenu_ = event->globalPos();
        return;
    }
    dragStart_.reset();
    Q_EMIT slotMenuRequested(event->globalPos());
}

void TSlotList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        Q_EMIT removeRequested();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- drops

QMimeData* TSlotList::slotDragData(int slot) const {
    auto* data = new QMimeData;
    data->setData(kSlotDragMime, QByteArray::number(slot));
    data->setData(kSlotDragListMime, QByteArray::number(reinterpret_cast<quintptr>(this)));
    if (slotItem)
        if (const auto item = slotItem(slot)) {
            const std::unique_ptr<QMimeData> itemData(makeItemDrag(*item));
            data->setData(kItemDragMime, itemData->data(kItemDragMime));
        }
    return data;
}

bool TSlotList::fromThisList(const QMimeData* data) const {
    return data->hasFormat(kSlotDragMime) &&
           data->data(kSlotDragListMime) == QByteArray::number(reinterpret_cast<quintptr>(this));
}

bool TSlotList::acceptsAt(const QPoint& pos, const QMimeData* data) {
    const int slot = slotOf(itemAt(pos));
    if (fromThisList(data)) {
        const int from = data->data(kSlotDragMime).toInt();
        QTreeWidgetItem* fromItem = itemOfSlot(from);
        QTreeWidgetItem* toItem = itemOfSlot(slot);
        if (slot < 0 || slot == from || !fromItem || !toItem) return false;
        return fromItem->data(0, kKindRole) == toItem->data(0, kKindRole);
    }
    if (const auto item = readItemDrag(data)) {
        const bool ok = acceptItem && acceptItem(slot, *item);
        return ok && slot >= 0;
    }
    return false;
}

void TSlotList::dragEnterEvent(QDragEnterEvent* event) {
    if (fromThisList(event->mimeData()) || readItemDrag(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TSlotList::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsAt(event->position().toPoint(), event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TSlotList::dragLeaveEvent(QDragLeaveEvent* event) {
    Q_EMIT itemDragLeft();
    QTreeWidget::dragLeaveEvent(event);
}

void TSlotList::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int slot = slotOf(itemAt(pos));
    if (!acceptsAt(pos, event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (fromThisList(event->mimeData())) {
        const int from = event->mimeData()->data(kSlotDragMime).toInt();
        Q_EMIT slotDropped(from, slot, rightDrag_, mapToGlobal(pos));
    } else if (const auto item = readItemDrag(event->mimeData())) {
        suppressNextDrag = true;
        Q_EMIT itemDragLeft();
        Q_EMIT itemDropped(slot, *item);
    }
}

}  // namespace zentyr
