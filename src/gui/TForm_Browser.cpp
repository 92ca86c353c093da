/*
 * A ship comparison window. The class list on the left filters the rows of a ShipComparisonTable,
 * a tree view shows that table's columns and rows, and three exclusive buttons choose how much of
 * the selected ship's description the read-only box below shows. The table owns the column order,
 * widths, sort key and class selection. The widget forwards clicks, header drags and menu actions
 * to the table, then redraws with fillHeader (sections, icons, sort arrow) and fillRows (rows,
 * kept selection, widths, description). Column changes emit tableChanged. A double-click asks for
 * a setup window of that ship, and the rows' menu exports the table as CSV.
 */
#include "gui/TForm_Browser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/ImageLists.h"
#include "gui/GraphExport.h"
#include "gui/QtText.h"
#include "gui/ShipTreeItems.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "present/Exports.h"

namespace zentyr {

TForm_Browser::TForm_Browser(const WindowServices& services, ShipColumnWidths& widths, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("TForm_Browser"));
    setWindowTitle(toQt(kShipComparisonCaption));
    Session& session = services_.session;
    table_ = std::make_unique<ShipComparisonTable>(session.ships, session.attributeNames, session.setups, widths);

    ListBox_Classes = new QListWidget(this);
    ListBox_Classes->setObjectName(QStringLiteral("ListBox_Classes"));
    // In MultiSelection mode each click toggles one class without Ctrl, and every change
    // re-filters through the handler connected below.
    ListBox_Classes->setSelectionMode(QAbstractItemView::MultiSelection);
    int classWidth = 0;
    for (const ShipClassEntry& entry : table_->classes()) {
        ListBox_Classes->addItem(toQt(entry.caption));
        classWidth = std::max(classWidth, fontMetrics().horizontalAdvance(toQt(entry.caption)));
    }
    // The minimum width is the widest caption plus two average characters, both frame sides and 20
    // pixels. For example, 120 + 2*7 + 2*1 + 20 = 156.
    ListBox_Classes->setMinimumWidth(classWidth + 2 * fontMetrics().averageCharWidth() +
                                     ListBox_Classes->frameWidth() * 2 + 20);
    connect(ListBox_Classes, &QListWidget::itemSelectionChanged, this, [this] { TForm_Browser_ListBox_ClassesClick(); });

    ListView_Ships = new QTreeWidget(this);
    ListView_Ships->setObjectName(QStringLiteral("ListView_Ships"));
    ListView_Ships->setRootIsDecorated(false);
    ListView_Ships->setUniformRowHeights(true);
    ListView_Ships->setIconSize(QSize(16, 16));
    ListView_Ships->setAllColumnsShowFocus(true);
    ListView_Ships->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = ListView_Ships->header();
    // A header dragged elsewhere moves its column as "Move left" / "Move
    // right" do, one place at a time; the table keeps the order, so the
    // header's own move is taken back first.
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(true);
    // moveSection below emits sectionMoved again, and the flag makes that nested call return at
    // once. The table then moves the column one place at a time. From 1 to 4 this calls
    // moveColumn(1,+1), (2,+1) and (3,+1), which carries the column to 4.
    connect(header, &QHeaderView::sectionMoved, this, [this, header](int, int from, int to) {
        if (movingHeader_ || from == to) return;
        movingHeader_ = true;
        header->moveSection(to, from);
        movingHeader_ = false;
        const int step = to > from ? 1 : -1;
        for (int at = from; at != to; at += step) table_->moveColumn(at, step);
        fillHeader();
        fillRows();
        Q_EMIT tableChanged();
    });
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on a section goes to the table's clickHeader; that handler redraws the header and
    // rows.
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int position) { TForm_Browser_ListView_ShipsColumnClick(position); });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        const int position = header->logicalIndexAt(at);
        // A point past the last section gives -1, so no menu opens.
        if (position < 0) return;
        buildColumnMenu(position)->popup(header->mapToGlobal(at));
    });
    // The rows' menu: the table as shown, to a CSV file.
    ListView_Ships->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView_Ships, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu is built anew on each request and deletes itself when it closes.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(QStringLiteral("Export\u2026")), &QAction::triggered, this, [this] { exportTable(); });
        menu->popup(ListView_Ships->viewport()->mapToGlobal(at));
    });
    connect(ListView_Ships, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { TForm_Browser_ListView_ShipsDblClick(item); });
    // The selection, not the current item: a click moves the current item
    // before it selects the row.
    connect(ListView_Ships, &QTreeWidget::itemSelectionChanged, this, [this] { showDescription(); });

    Button_Full = new QPushButton(toQt(kShipComparisonDescriptionButtons[0]), this);
    Button_Special = new QPushButton(toQt(kShipComparisonDescriptionButtons[1]), this);
    Button_None = new QPushButton(toQt(kShipComparisonDescriptionButtons[2]), this);
    // TForm_Browser_DescriptionButtonClick indexes its own array by the mode's value, so the order
    // of the buttons here and there must match.
    const std::array<std::pair<QPushButton*, ShipDescriptionMode>, 3> buttons = {{
        {Button_Full, ShipDescriptionMode::Full},
        {Button_Special, ShipDescriptionMode::SpecialOnly},
        {Button_None, ShipDescriptionMode::None},
    }};
    for (const auto& [button, mode] : buttons) {
        button->setCheckable(true);
        // Auto-exclusive buttons in the same parent uncheck each other, so only one mode shows as
        // checked.
        button->setAutoExclusive(true);
        connect(button, &QPushButton::clicked, this, [this, m = mode] { TForm_Browser_DescriptionButtonClick(m); });
    }
    Button_Full->setChecked(true);

    Memo_Description = new QPlainTextEdit(this);
    Memo_Description->setObjectName(QStringLiteral("Memo_Description"));
    Memo_Description->setReadOnly(true);
    // The stored height, but never so low that three lines do not fit.
    const int lines = 3 * fontMetrics().lineSpacing() + 2 * Memo_Description->frameWidth() + 8;
    // With a 16-pixel line spacing and a 1-pixel frame, the floor is 48 + 2 + 8 = 58. A stored
    // height of 40 therefore becomes 58.
    Memo_Description->setFixedHeight(std::max(session.options.browserDescHeight, lines));

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(ListView_Ships, 1);
    auto* buttonRow = new QHBoxLayout;
    for (const auto& entry : buttons) buttonRow->addWidget(entry.first, 1);  // equal shares of the width
    right->addLayout(buttonRow);
    right->addWidget(Memo_Description);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ListBox_Classes);
    layout->addLayout(right, 1);

    fillHeader();
    fillRows();
    showDescription();
}

TForm_Browser::~TForm_Browser() = default;

// Returns the ship of the first selected row, or null when nothing is selected.
const TShip* TForm_Browser::selectedShip() const {
    const QList<QTreeWidgetItem*> selected = ListView_Ships->selectedItems();
    return selected.isEmpty() ? nullptr : shipOf(selected.front());
}

void TForm_Browser::fillHeader() {
    const ImageLists& images = services_.images;
    const TModuleDatabase& modules = services_.session.modules;
    const std::vector<int>& columns = table_->columns();
    ListView_Ships->setColumnCount(static_cast<int>(columns.size()));
    QTreeWidgetItem* header = ListView_Ships->headerItem();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const ShipColumn& column = ShipColumnOf(columns[static_cast<std::size_t>(i)]);
        QIcon icon;
        // A fixed image index takes priority over a named module. The module's icon is used only
        // when the database knows that name.
        if (column.fixedImage >= 0) {
            icon = images.module(column.fixedImage);
        } else if (!column.iconModule.empty()) {
            if (const TModule* module = modules.moduleByName(column.iconModule))
                icon = images.module(static_cast<int>(module->iconIndex));
        }
        header->setIcon(i, icon);
        // A column whose image is missing shows its name instead.
        header->setText(i, icon.isNull() ? toQt(column.name) : QString());
        // The tooltip always carries the name, even when the icon replaces the text.
        header->setToolTip(i, toQt(column.name));
    }
    // The key is signed: its magnitude is a column number and its sign the direction. Key -7 with
    // column 7 at position 2 puts a descending arrow on section 2. Key 0, or a key whose column is
    // hidden, shows no arrow.
    const int key = table_->sortKey();
    auto at = std::find(columns.begin(), columns.end(), std::abs(key));
    ListView_Ships->header()->setSortIndicatorShown(key != 0 && at != columns.end());
    if (key != 0 && at != columns.end())
        ListView_Ships->header()->setSortIndicator(static_cast<int>(at - columns.begin()),
                                                   key > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TForm_Browser::fillRows() {
    // The selected ship is remembered before clear() deletes the items, so the row of the same
    // ship can be found again in the new list.
    const TShip* keep = selectedShip();
    const ImageLists& images = services_.images;
    ListView_Ships->clear();
    QList<QTreeWidgetItem*> items;
    QTreeWidgetItem* reselect = nullptr;
    for (const ShipRow& row : table_->rows()) {
        auto* item = new QTreeWidgetItem;
        for (int i = 0; i < static_cast<int>(row.cells.size()); ++i) {
            item->setText(i, toQt(row.cells[static_cast<std::size_t>(i)]));
            // Every cell except the icon column is right-aligned.
            if (i != table_->iconColumn()) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        }
        if (const int name = table_->iconColumn(); name >= 0) item->setIcon(name, images.module(row.factionIcon));
        setShipOf(item, row.ship);
        if (row.ship == keep) reselect = item;
        items.push_back(item);
    }
    ListView_Ships->addTopLevelItems(items);
    // Making the kept row current also selects it, because the view allows a single selection.
    if (reselect) ListView_Ships->setCurrentItem(reselect);
    applyWidths();
    showDescription();
}

void TForm_Browser::applyWidths() {
    // The header reserves room for the sort arrow in every section while one
    // is shown: measured with it, a sort would widen every fitted column and
    // move the headers under the pointer.
    QHeaderView* header = ListView_Ships->header();
    const bool arrow = header->isSortIndicatorShown();
    header->setSortIndicatorShown(false);
    const std::vector<int>& columns = table_->columns();
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const int width = table_->columnWidth(columns[static_cast<std::size_t>(i)]);
        // -1 fits the column to its contents, any other value below 1 takes the fallback width,
        // and anything else is the stored width.
        if (width == -1) ListView_Ships->resizeColumnToContents(i);
        else ListView_Ships->setColumnWidth(i, width < 1 ? kShipColumnFallbackWidth : width);
    }
    header->setSortIndicatorShown(arrow);
}

void TForm_Browser::showDescription() {
    // The text is written even while hidden, so the box is current when another mode shows it
    // again.
    Memo_Description->setVisible(mode_ != ShipDescriptionMode::None);
    Memo_Description->setPlainText(toQtLines(ShipComparisonDescription(selectedShip(), mode_)));
}

void TForm_Browser::TForm_Browser_ListBox_ClassesClick() {
    std::vector<bool> selected;
    // One flag per list row, in row order, is what the table filters by.
    for (int i = 0; i < ListBox_Classes->count(); ++i) selected.push_back(ListBox_Classes->item(i)->isSelected());
    table_->selectClasses(selected);
    fillRows();
}

void TForm_Browser::TForm_Browser_ListView_ShipsColumnClick(int position) {
    table_->clickHeader(position);
    fillHeader();
    fillRows();
}

void TForm_Browser::TForm_Browser_ListView_ShipsDblClick(QTreeWidgetItem* item) {
    if (const TShip* ship = shipOf(item)) services_.requests.openSetupWindow(*ship);
}

void TForm_Browser::TForm_Browser_DescriptionButtonClick(ShipDescriptionMode mode) {
    mode_ = mode;
    const std::array<QPushButton*, 3> buttons = {Button_Full, Button_Special, Button_None};
    // The clicked button is already checked; this keeps the check in step when the mode is set by
    // other means.
    buttons[static_cast<std::size_t>(mode)]->setChecked(true);
    showDescription();
}

QMenu* TForm_Browser::buildColumnMenu(int position) {
    // The previous menu is deleted here because menus built here do not delete themselves on
    // close. Each action captures its section position and redraws through changed.
    delete columnMenu_;
    columnMenu_ = new QMenu(this);
    columnMenu_->setObjectName(QStringLiteral("PopupMenu_Columns"));
    const ShipColumnMenu state = table_->columnMenu(position);
    auto changed = [this] {
        fillHeader();
        fillRows();
        Q_EMIT tableChanged();
    };
    QAction* fixed = columnMenu_->addAction(QStringLiteral("Fixed size"));
    fixed->setCheckable(true);
    fixed->setChecked(state.fixedChecked);
    connect(fixed, &QAction::triggered, this, [this, position, changed] {
        // Fixed size stores the width the section currently has on screen.
        table_->setFixedWidth(position, ListView_Ships->columnWidth(position));
        changed();
    });
    QAction* fit = columnMenu_->addAction(QStringLiteral("Resize to fit text"));
    fit->setCheckable(true);
    fit->setChecked(state.resizeChecked);
    connect(fit, &QAction::triggered, this, [this, position, changed] {
        table_->setResizeToFit(position);
        changed();
    });
    columnMenu_->addSeparator();
    QAction* hide = columnMenu_->addAction(QStringLiteral("Hide"));
    hide->setEnabled(state.hideEnabled);
    connect(hide, &QAction::triggered, this, [this, position, changed] {
        table_->hideColumn(position);
        changed();
    });
    QMenu* add = columnMenu_->addMenu(QStringLiteral("Add"));
    add->setObjectName(QStringLiteral("Menu_Add"));
    // The Add submenu is disabled when no column can be added. Otherwise each entry inserts its
    // column at the clicked position.
    add->setEnabled(!state.addable.empty());
    for (int number : state.addable) {
        QAction* entry = add->addAction(toQt(ShipColumnOf(number).name));
        connect(entry, &QAction::triggered, this, [this, number, position, changed] {
            table_->addColumn(number, position);
            changed();
        });
    }
    columnMenu_->addSeparator();
    QAction* left = columnMenu_->addAction(QStringLiteral("Move left"));
    left->setEnabled(state.moveLeftEnabled);
    connect(left, &QAction::triggered, this, [this, position, changed] {
        table_->moveColumn(position, -1);
        changed();
    });
    QAction* right = columnMenu_->addAction(QStringLiteral("Move right"));
    right->setEnabled(state.moveRightEnabled);
    connect(right, &QAction::triggered, this, [this, position, changed] {
        table_->moveColumn(position, +1);
        changed();
    });
    return columnMenu_;
}

std::string TForm_Browser::tableCsv() const {
    const Session& session = services_.session;
    std::vector<std::string> header{"Class"};
    for (int number : table_->columns()) header.emplace_back(ShipColumnOf(number).name);
    std::vector<std::vector<std::string>> rows;
    for (const ShipRow& row : table_->rows()) {
        std::vector<std::string>& cells = rows.emplace_back();
        // The first cell is the ship's class name, or empty for a row without a ship; the table's
        // own cells follow unchanged.
        cells.push_back(row.ship ? session.ships.classNames().name(row.ship->className) : std::string());
        cells.insert(cells.end(), row.cells.begin(), row.cells.end());
    }
    return TableCsv(header, rows);
}

QString TForm_Browser::exportTable() {
    // Hands the CSV to the shared export routine with "Ships" and the session's prompter, and
    // returns its result.
    return zentyr::exportTable(this, services_.prompter, QStringLiteral("Ships"), tableCsv());
}

}  // namespace zentyr
