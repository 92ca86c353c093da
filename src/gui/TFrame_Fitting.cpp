/*
 * Provides the module browser panel: a category tree of market groups, favorites groups and recent
 * items above a filterable, sortable item list. It also provides the drag format that carries an
 * item as a kind character and a table index, and the glyph pixmaps for the panel's tool buttons.
 * The frame remembers its list mode (category, search, recent or none) with the mode's value.
 * refreshList replays that mode after any change to sort, filter or favorites. Every fill goes
 * through fillList, which sorts the rows, resets the model and resizes the figure columns. Option
 * changes write into the session's options and set modified. applyOptions restores the widgets
 * from the options and builds the tree from categories_, which loadCategories copies from the
 * session.
 */
#include "gui/TFrame_Fitting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <unordered_set>

#include "core/startup/Session.h"
#include "core/util/Files.h"
#include "gui/FittingListModel.h"
#include "gui/ImageLists.h"
#include "gui/ItemDrag.h"
#include "gui/QtText.h"
#include "gui/TForm_NewRename.h"

namespace zentyr {

namespace {

// Each tree item carries its node kind and value in these roles. buildTree's keys, the menus and
// the drop checks all read them back.
constexpr int kNodeKindRole = Qt::UserRole + 2;
constexpr int kNodeValueRole = Qt::UserRole + 3;

// Finds an element's position by address. Example: item equal to table.data() + 3 gives 3. A null
// item, an empty table, or an address outside the table gives -1.
template <typename T>
int indexIn(std::span<const T> table, const T* item) {
    if (!item || table.empty() || item < table.data() || item >= table.data() + table.size()) return -1;
    return static_cast<int>(item - table.data());
}

}  // namespace

// ---------------------------------------------------------------- drag format

QMimeData* FittingItemMimeData(const Session& session, const FittingItem& item) {
    // The item's kind picks the session table to search. If the item's address is not in that
    // table, the index stays -1.
    int index = -1;
    switch (item.kind()) {
        case FittingItemKind::Module: index = indexIn(session.modules.modules(), item.module); break;
        case FittingItemKind::Drone: index = indexIn(session.modules.drones(), item.drone); break;
        case FittingItemKind::Implant:
            index = indexIn(std::span<const TImplant>(session.skills.implants), item.implant);
            break;
        case FittingItemKind::Booster:
            index = indexIn(std::span<const TBooster>(session.skills.boosters), item.booster);
            break;
    }
    // FittingItemFromMime matches the kind against 'M', 'D', 'I' and 'B'. A round trip therefore
    // needs the kinds' values to be those characters.
    QMimeData* mime = makeItemDrag(TItemDrag{static_cast<char>(item.kind()), index});
    // The name is added as plain text for targets that only read text.
    mime->setText(toQt(item.name()));
    return mime;
}

std::optional<FittingItem> FittingItemFromMime(const Session& session, const QMimeData* mime) {
    const std::optional<TItemDrag> drag = readItemDrag(mime);
    if (!drag) return std::nullopt;
    // A negative index becomes a huge size_t, so the bounds checks below reject it. Example: -1
    // becomes SIZE_MAX, which is at least any table size, so the result is nullopt.
    const auto i = static_cast<std::size_t>(drag->index);
    // Exactly one of the pointers is set, which gives the item its kind.
    FittingItem item;
    switch (drag->kind) {
        case 'M':
            if (i >= session.modules.modules().size()) return std::nullopt;
            item.module = &session.modules.modules()[i];
            break;
        case 'D':
            if (i >= session.modules.drones().size()) return std::nullopt;
            item.drone = &session.modules.drones()[i];
            break;
        case 'I':
            if (i >= session.skills.implants.size()) return std::nullopt;
            item.implant = &session.skills.implants[i];
            break;
        case 'B':
            if (i >= session.skills.boosters.size()) return std::nullopt;
            item.booster = &session.skills.boosters[i];
            break;
        default: return std::nullopt;
    }
    return item;
}

// ---------------------------------------------------------------- glyphs

QPixmap FittingGlyphDock(bool docked) {
    // 10x16 matches the icon size the tool buttons are given in createWidgets.
    QPixmap pm(10, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // An arrow pointing out of the strip when docked, back into it when floating.
    QPolygon arrow;
    // Docked, the tip is at x = 8 and points right; floating, the tip is at x = 2 and points left.
    if (docked) arrow << QPoint(2, 4) << QPoint(8, 8) << QPoint(2, 12);
    else arrow << QPoint(8, 4) << QPoint(2, 8) << QPoint(8, 12);
    p.drawPolygon(arrow);
    return pm;
}

QPixmap FittingGlyphLock(bool locked) {
    QPixmap pm(10, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    if (locked) {
        // A pin pushed in: head, needle straight down.
        p.fillRect(2, 3, 6, 5, Qt::black);
        p.drawLine(1, 8, 8, 8);
        p.drawLine(5, 9, 5, 13);
    } else {
        // The pin lying on its side.
        p.fillRect(4, 5, 5, 6, Qt::black);
        p.drawLine(3, 4, 3, 11);
        p.drawLine(0, 8, 2, 8);
    }
    return pm;
}

// Two crossing 2 px lines form the close cross.
QPixmap FittingGlyphClose() {
    QPixmap pm(10, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(2, 5, 8, 11);
    p.drawLine(8, 5, 2, 11);
    return pm;
}

// ---------------------------------------------------------------- the frame

TFrame_Fitting::TFrame_Fitting(Session& session, const ImageLists& icons, QWidget* parent)
    : QWidget(parent), session_(session), icons_(icons) {
    setObjectName(QStringLiteral("TFrame_Fitting"));
    // Only the widgets are built here. The tree, button states and placeholder wait for
    // applyOptions.
    createWidgets();
}

FittingSources TFrame_Fitting::sources() const {
    // A new set of references to the session's tables on each call, so every row query sees the
    // current databases.
    return {session_.modules, session_.skills, session_.keywords.cpu, session_.keywords.power};
}

void TFrame_Fitting::createWidgets() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(1);
    Edit_Search = new QLineEdit(this);
    Edit_Search->setObjectName(QStringLiteral("Edit_Search"));
    // The filter handles the grey placeholder, focus loss and Ctrl+digit shortcuts for the search
    // box.
    Edit_Search->installEventFilter(this);
    top->addWidget(Edit_Search, 1);
    // Each tool button is a 16x20 auto-raise button holding a 10x16 glyph, added to the top row
    // after the search box.
    auto tool = [this, top](const char* name, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QLatin1String(hint));
        b->setAutoRaise(true);
        b->setIconSize(QSize(10, 16));
        b->setFixedSize(16, 20);
        top->addWidget(b);
        return b;
    };
    ToolButton_Dock = tool("ToolButton_Dock", "Dock\\Undock");
    ToolButton_Lock = tool("ToolButton_Lock", "Lock\\Unlock");
    ToolButton_Close = tool("ToolButton_Close", "Close");
    // Only Lock is checkable. Dock gets its icon from setDocked, and Lock gets its icon from
    // applyOptions and its toggled handler.
    ToolButton_Lock->setCheckable(true);
    ToolButton_Close->setIcon(QIcon(FittingGlyphClose()));
    outer->addLayout(top);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter_Fitting"));
    splitter_->setChildrenCollapsible(false);
    TreeView_Categories = new QTreeWidget(splitter_);
    TreeView_Categories->setObjectName(QStringLiteral("TreeView_Categories"));
    TreeView_Categories->setHeaderHidden(true);
    TreeView_Categories->setAcceptDrops(true);
    TreeView_Categories->viewport()->setAcceptDrops(true);
    // The viewport receives the drag events, so drops onto favorites groups are handled in
    // eventFilter.
    TreeView_Categories->viewport()->installEventFilter(this);
    TreeView_Categories->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* lower = new QWidget(splitter_);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->setSpacing(1);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(1);
    // Buttons are pushed in FilterButtons() order, so a button's position in filterButtons_ equals
    // its entry's position. filterButtonClicked and applyOptions rely on this.
    for (const FilterButton& f : FilterButtons()) {
        auto* b = new QToolButton(lower);
        b->setObjectName(toQt(f.name));
        b->setText(toQt(f.caption));
        b->setToolTip(toQt(kFilterButtonHint));
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumWidth(10);
        b->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 0px; }"));
        const int index = static_cast<int>(filterButtons_.size());
        connect(b, &QToolButton::clicked, this, [this, index] {
            // Whether Ctrl is held is read at click time and passed to FilterAfterClick.
            filterButtonClicked(index, QApplication::keyboardModifiers() & Qt::ControlModifier);
        });
        filters->addWidget(b);
        filterButtons_.push_back(b);
    }
    lowerLayout->addLayout(filters);

    ListView_Modules = new QTreeView(lower);
    ListView_Modules->setObjectName(QStringLiteral("ListView_Modules"));
    ListView_Modules->setRootIsDecorated(false);
    // Names that differ only at the end ("... Accelerator I" and "II") stay
    // apart when the column is too narrow.
    ListView_Modules->setTextElideMode(Qt::ElideMiddle);
    // The rows are asked for as they are painted: a fill is one model reset.
    model_ = new FittingListModel(icons_, session_.options, ListView_Modules);
    ListView_Modules->setModel(model_);
    // Column 0 stretches, columns 1 and 2 hold the figures, and column 3 is hidden.
    ListView_Modules->setColumnWidth(0, 176);
    ListView_Modules->setColumnWidth(1, 30);
    ListView_Modules->setColumnWidth(2, 30);
    ListView_Modules->setColumnHidden(3, true);
    ListView_Modules->header()->setStretchLastSection(false);
    ListView_Modules->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Numbers such as "22.5" must stay readable in the font in use.
    ListView_Modules->header()->setMinimumSectionSize(30);
    // Sized to their widest text once per fill (sizeFigureColumns): a column the
    // view sizes to its contents measures every row on every layout pass.
    ListView_Modules->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    ListView_Modules->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    ListView_Modules->header()->setSectionsClickable(true);
    ListView_Modules->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_Modules->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView_Modules->setAcceptDrops(true);
    ListView_Modules->viewport()->setAcceptDrops(true);
    ListView_Modules->viewport()->installEventFilter(this);
    ListView_Modules->setUniformRowHeights(true);
    lowerLayout->addWidget(ListView_Modules, 1);
    outer->addWidget(splitter_, 1);
    // The tree keeps its stored height; the list takes what the panel gains.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);

    // Menus.
    PopupMenu_Tree = new QMenu(this);
    PopupMenu_Tree->setObjectName(QStringLiteral("PopupMenu_Tree"));
    // Object names let prepareTreeMenu and prepareRowMenu find the actions again with findChild.
    auto named = [](QAction* a, const char* name) { a->setObjectName(QLatin1String(name)); return a; };
    connect(named(PopupMenu_Tree->addAction(QStringLiteral("Add Group")), "AddGroup"), &QAction::triggered, this,
            &TFrame_Fitting::addGroup);
    connect(named(PopupMenu_Tree->addAction(QStringLiteral("Rename Group")), "RenameGroup"), &QAction::triggered, this,
            &TFrame_Fitting::renameGroup);
    connect(named(PopupMenu_Tree->addAction(QStringLiteral("Delete Group")), "DeleteGroup"), &QAction::triggered, this,
            &TFrame_Fitting::deleteGroup);
    PopupMenu_Tree->addSeparator();
    // Toggles one option through a member pointer, marks the options modified and rebuilds the
    // tree. The rebuild keeps the expanded and selected nodes.
    auto flip = [this](bool TOptions::*member) {
        session_.options.*member = !(session_.options.*member);
        session_.options.modified = true;
        buildTree();
    };
    struct Show { const char* caption; const char* name; bool TOptions::*member; };
    for (const Show& s : {Show{"Show Market Categories", "ShowMarket", &TOptions::showMarket},
                          Show{"Show Favorites", "ShowFavorites", &TOptions::showFavorites},
                          Show{"Show Recently Used", "ShowRecent", &TOptions::showRecent}}) {
        QAction* a = named(PopupMenu_Tree->addAction(QLatin1String(s.caption)), s.name);
        a->setCheckable(true);
        // The action's own checked state is never read. prepareTreeMenu sets it from the options
        // each time the menu is about to show.
        connect(a, &QAction::triggered, this, [flip, m = s.member] { flip(m); });
    }
    connect(PopupMenu_Tree, &QMenu::aboutToShow, this, &TFrame_Fitting::prepareTreeMenu);

    PopupMenu_Modules = new QMenu(this);
    PopupMenu_Modules->setObjectName(QStringLiteral("PopupMenu_Modules"));
    QAction* info = named(PopupMenu_Modules->addAction(QStringLiteral("Show Info")), "ShowInfo");
    info->setData(QStringLiteral("info"));
    connect(info, &QAction::triggered, this, [this] {
        if (const FittingRow* row = selectedRow()) Q_EMIT showInfo(row->item);
    });
    QAction* open = named(PopupMenu_Modules->addAction(QStringLiteral("Open Market Group")), "OpenMarketGroup");
    connect(open, &QAction::triggered, this, [this] {
        if (const FittingRow* row = selectedRow()) openMarketGroup(row->item.marketGroup());
    });
    QAction* remove = named(PopupMenu_Modules->addAction(QStringLiteral("Remove From Favorites")), "RemoveFromFavorites");
    // Clears the module's folder to 0 and marks the prices database, which holds the favorites, as
    // modified. The list is refreshed only when it shows that very group.
    connect(remove, &QAction::triggered, this, [this] {
        const FittingRow* row = selectedRow();
        if (!row || !row->item.module) return;
        auto* module = const_cast<TModule*>(row->item.module);
        // The group is read before it is cleared, so it can be compared with the shown category.
        const std::int32_t group = module->favoritesFolder;
        module->favoritesFolder = 0;
        if (session_.prices) session_.prices->modified = true;
        if (mode_ == FittingListMode::Category && categoryValue_ == group) refreshList();
    });
    connect(PopupMenu_Modules, &QMenu::aboutToShow, this, &TFrame_Fitting::prepareRowMenu);

    // Signals.
    connect(ToolButton_Dock, &QToolButton::clicked, this, &TFrame_Fitting::dockToggle);
    connect(ToolButton_Close, &QToolButton::clicked, this, &TFrame_Fitting::closePanel);
    // Stores the lock in the options and redraws its glyph. applyOptions sets the check under a
    // signal blocker, so loading the options does not mark them modified.
    connect(ToolButton_Lock, &QToolButton::toggled, this, [this](bool on) {
        session_.options.fittingPanelLocked = on;
        session_.options.modified = true;
        ToolButton_Lock->setIcon(QIcon(FittingGlyphLock(on)));
    });
    connect(TreeView_Categories, &QTreeWidget::itemSelectionChanged, this, &TFrame_Fitting::treeSelectionChanged);
    connect(TreeView_Categories, &QTreeWidget::itemClicked, this, &TFrame_Fitting::nodeClicked);
    // Entering the tree shows the selected node's items again.
    TreeView_Categories->installEventFilter(this);
    connect(TreeView_Categories, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right press selects the node under the pointer.
        if (QTreeWidgetItem* node = TreeView_Categories->itemAt(pos)) TreeView_Categories->setCurrentItem(node);
        PopupMenu_Tree->popup(TreeView_Categories->viewport()->mapToGlobal(pos));
    });
    connect(ListView_Modules, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu acts on the row under the pointer.
        if (const QModelIndex index = ListView_Modules->indexAt(pos); index.isValid())
            ListView_Modules->setCurrentIndex(index.siblingAtColumn(0));
        PopupMenu_Modules->popup(ListView_Modules->viewport()->mapToGlobal(pos));
    });
    connect(ListView_Modules, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The row double-clicked, whatever the current row is.
        // A copy: fitting it may refill the list (the recent items).
        if (const FittingRow* row = rowOf(index)) Q_EMIT addItem(FittingItem(row->item));
    });
    connect(ListView_Modules->header(), &QHeaderView::sectionClicked, this, &TFrame_Fitting::columnClicked);
    connect(Edit_Search, &QLineEdit::textEdited, this, &TFrame_Fitting::searchChanged);
    // The split is stored as the tree's height. applyOptions restores it with a minimum of 40.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        session_.options.fittingPanelSplitPos = TreeView_Categories->height();
        session_.options.modified = true;
    });
}

void TFrame_Fitting::loadCategories() {
    // buildTree reads this copy rather than the session's categories.
    categories_ = session_.categories;
}

void TFrame_Fitting::applyOptions() {
    const TOptions& o = session_.options;
    setDocked(o.fittingPanelDocked);
    {
        // Blocking stops the toggled handler, so restoring the lock does not mark the options
        // modified. The icon is then set directly below.
        const QSignalBlocker block(ToolButton_Lock);
        ToolButton_Lock->setChecked(o.fittingPanelLocked);
    }
    ToolButton_Lock->setIcon(QIcon(FittingGlyphLock(o.fittingPanelLocked)));
    // A button is checked when its value shares a bit with the filter. Example: filter 0b101
    // checks a button of value 0b100 and leaves one of 0b010 unchecked.
    for (std::size_t i = 0; i < filterButtons_.size(); ++i)
        filterButtons_[i]->setChecked((o.moduleFilter & FilterButtons()[i].value) != 0);
    // The tree gets at least 40 px and the list at least 100 px. Example: a stored position of 10
    // on a 300 px panel gives sizes {40, 260}.
    const int tree = std::max(40, o.fittingPanelSplitPos);
    splitter_->setSizes({tree, std::max(100, height() - tree)});
    // The placeholder in grey.
    const QSignalBlocker block(Edit_Search);
    // placeholderShown_ is what searchChanged and eventFilter test to tell the grey hint from a
    // typed search.
    Edit_Search->setText(toQt(kSearchPlaceholder));
    QPalette pal = Edit_Search->palette();
    pal.setColor(QPalette::Text, Qt::gray);
    Edit_Search->setPalette(pal);
    placeholderShown_ = true;
    buildTree();
}

void TFrame_Fitting::setDocked(bool docked) {
    ToolButton_Dock->setIcon(QIcon(FittingGlyphDock(docked)));
    // The lock and close buttons are shown only while the panel is docked.
    ToolButton_Lock->setVisible(docked);
    ToolButton_Close->setVisible(docked);
}

// ---------------------------------------------------------------- tree

void TFrame_Fitting::buildTree() {
    // With signals blocked, clear and setCurrentItem emit no itemSelectionChanged, so the rebuild
    // does not refill the list.
    const QSignalBlocker block(TreeView_Categories);
    // The groups the player opened, and the selected one, stay as they were
    // (the Preferences' OK rebuilds the tree).
    auto keyOf = [](const QTreeWidgetItem* item) {
        QString key;
        for (; item; item = item->parent())
            key += QStringLiteral("/%1:%2").arg(item->data(0, kNodeKindRole).toInt()).arg(item->data(0, kNodeValueRole).toLongLong());
        return key;
    };
    QSet<QString> open;
    QString current = keyOf(TreeView_Categories->currentItem());
    for (QTreeWidgetItemIterator it(TreeView_Categories); *it; ++it)
        if ((*it)->isExpanded()) open.insert(keyOf(*it));
    // On the first build there is nothing to restore, and only the nodes' own expanded flags
    // apply.
    const bool rebuilt = TreeView_Categories->topLevelItemCount() > 0;
    TreeView_Categories->clear();
    // Without a prices database the tree is built with an empty group list.
    const std::list<TFavoriteGroup> none;
    const auto& groups = session_.prices ? session_.prices->FavoriteGroups() : none;
    const TOptions& o = session_.options;
    // Recurses over the node's children before setting its expanded flag.
    std::function<void(const FittingTreeNode&, QTreeWidgetItem*)> add = [&](const FittingTreeNode& n,
                                                                          QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView_Categories);
        item->setText(0, toQt(n.text));
        item->setData(0, kNodeKindRole, static_cast<int>(n.kind));
        item->setData(0, kNodeValueRole, n.value);
        for (const FittingTreeNode& c : n.children) add(c, item);
        if (n.expanded) item->setExpanded(true);
    };
    for (const FittingTreeNode& n : BuildFittingTree(categories_, groups, o.showMarket, o.showFavorites, o.showRecent))
        add(n, nullptr);
    // Restored expansions are added on top of those the nodes ask for. The former current node is
    // reselected if a node with the same key still exists.
    if (!rebuilt) return;
    for (QTreeWidgetItemIterator it(TreeView_Categories); *it; ++it) {
        const QString key = keyOf(*it);
        if (open.contains(key)) (*it)->setExpanded(true);
        if (key == current) TreeView_Categories->setCurrentItem(*it);
    }
}

QTreeWidgetItem* TFrame_Fitting::selectedNode() const { return TreeView_Categories->currentItem(); }

void TFrame_Fitting::treeSelectionChanged() {
    QTreeWidgetItem* node = selectedNode();
    if (!node) return;
    // A recent node shows the recent list. Any other node, roots included, shows the category of
    // its value.
    if (node->data(0, kNodeKindRole).toInt() == static_cast<int>(FittingNodeKind::Recent)) showRecent();
    else showCategory(node->data(0, kNodeValueRole).toInt());
}

void TFrame_Fitting::nodeClicked(QTreeWidgetItem* node) {
    // A click on the node that is already selected brings its items back
    // when the list shows something else (a search).
    if (!node || node != selectedNode()) return;
    const bool recent = node->data(0, kNodeKindRole).toInt() == static_cast<int>(FittingNodeKind::Recent);
    // The list already shows a recent node's items in Recent mode, and another node's items in
    // Category mode with the same value.
    const bool shown = recent ? mode_ == FittingListMode::Recent
                              : mode_ == FittingListMode::Category && categoryValue_ == node->data(0, kNodeValueRole).toInt();
    if (!shown) treeSelectionChanged();
}

void TFrame_Fitting::prepareTreeMenu() {
    QTreeWidgetItem* node = selectedNode();
    std::optional<FittingTreeNode> n;
    if (node) {
        n.emplace();
        n->kind = static_cast<FittingNodeKind>(node->data(0, kNodeKindRole).toInt());
        // The value is read as int, while keyOf and openMarketGroup read the stored value as a
        // long long.
        n->value = node->data(0, kNodeValueRole).toInt();
    }
    // A node without a parent is a top-level node. With no selection, a null node is passed.
    const TreeMenuState s = FittingTreeMenuState(n ? &*n : nullptr, node && !node->parent());
    auto act = [this](const char* name) { return PopupMenu_Tree->findChild<QAction*>(QLatin1String(name)); };
    act("AddGroup")->setEnabled(s.addGroup);
    act("RenameGroup")->setEnabled(s.renameGroup);
    act("DeleteGroup")->setEnabled(s.deleteGroup);
    act("ShowMarket")->setChecked(session_.options.showMarket);
    act("ShowFavorites")->setChecked(session_.options.showFavorites);
    act("ShowRecent")->setChecked(session_.options.showRecent);
}

void TFrame_Fitting::addGroup() {
    // Favorites groups live in the prices database, so without it nothing is added.
    if (!session_.prices) return;
    std::optional<std::string> name;
    // When askGroupName is set, it replaces the dialog. It is told whether this is a rename, and
    // is given the current name.
    if (askGroupName) {
        name = askGroupName(false, {});
    } else {
        TPriceDatabase& prices = *session_.prices;
        const NameDialogResult r = TForm_NewRename_ShowDialog_FavoritesGroup_New(
            this, [&prices](std::string_view n) { return prices.FindFavoriteGroup(n) != nullptr; });
        if (r.accepted) name = r.text;
    }
    if (!name) return;
    TPriceDatabase& prices = *session_.prices;
    // The node is added directly rather than through buildTree, so every other node keeps its
    // expanded and selected state.
    const std::int32_t id = prices.NextFavoriteGroupId();
    prices.AddFavoriteGroup(*name, id);
    prices.modified = true;
    // One child more under "Favorites"; every other node keeps its state.
    for (int i = 0; i < TreeView_Categories->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = TreeView_Categories->topLevelItem(i);
        if (root->data(0, kNodeKindRole).toInt() != static_cast<int>(FittingNodeKind::FavoritesRoot)) continue;
        auto* node = new QTreeWidgetItem(root);
        // The tree shows at most the first 255 characters of the name.
        node->setText(0, toQt(name->substr(0, 255)));
        node->setData(0, kNodeKindRole, static_cast<int>(FittingNodeKind::FavoritesGroup));
        node->setData(0, kNodeValueRole, id);
        root->setExpanded(true);
        // Only the first favorites root gets the new node.
        break;
    }
}

void TFrame_Fitting::renameGroup() {
    QTreeWidgetItem* node = selectedNode();
    if (!node || !session_.prices) return;
    // The selected node's value is taken as a group id. If no group has that id, nothing happens.
    TFavoriteGroup* group = session_.prices->FindFavoriteGroupById(node->data(0, kNodeValueRole).toInt());
    if (!group) return;
    std::optional<std::string> name;
    if (askGroupName) {
        name = askGroupName(true, group->name);
    } else {
        TPriceDatabase& prices = *session_.prices;
        const NameDialogResult r = TForm_NewRename_ShowDialog_FavoritesGroup_Rename(
            this, group->name, [&prices](std::string_view n) { return prices.FindFavoriteGroup(n) != nullptr; });
        if (r.accepted) name = r.text;
    }
    if (!name) return;
    group->name = name->substr(0, 255);
    node->setText(0, toQt(group->name));
    session_.prices->modified = true;
}

void TFrame_Fitting::deleteGroup() {
    QTreeWidgetItem* node = selectedNode();
    // Top-level nodes, and values from kFavoritesRootValue upward, are never deleted.
    if (!node || !session_.prices || !node->parent()) return;
    const std::int32_t id = node->data(0, kNodeValueRole).toInt();
    if (id >= kFavoritesRootValue) return;
    // The modules are passed along with the prices database, so the group's modules can be updated
    // with it.
    DeleteFavoriteGroup(*session_.prices, session_.modules, id);
    delete node;
    // A list showing the deleted group is emptied, and the mode stays Category.
    if (mode_ == FittingListMode::Category && categoryValue_ == id) fillList({});
}

// Builds a node from the item's roles, lets FavoritesDropAccepted decide (true marks a module),
// then moves the module to that group. It returns false without a node, without a prices database,
// or on refusal.
bool TFrame_Fitting::putIntoGroup(TModule& module, QTreeWidgetItem* node) {
    if (!node || !session_.prices) return false;
    FittingTreeNode n;
    n.kind = static_cast<FittingNodeKind>(node->data(0, kNodeKindRole).toInt());
    n.value = node->data(0, kNodeValueRole).toInt();
    if (!FavoritesDropAccepted(&n, true)) return false;
    module.favoritesFolder = n.value;
    session_.prices->modified = true;
    if (mode_ == FittingListMode::Category && categoryValue_ == n.value) refreshList();
    return true;
}

// ---------------------------------------------------------------- list

void TFrame_Fitting::showCategory(std::int32_t value) {
    // The mode is set before fillList, which reads mode_ to decide on shortcut prefixes.
    mode_ = FittingListMode::Category;
    categoryValue_ = value;
    setFilterButtonsEnabled(true);
    fillList(CategoryRows(sources(), value, session_.options.moduleFilter));
}

void TFrame_Fitting::search(const std::string& text) {
    mode_ = FittingListMode::Search;
    searchText_ = text;
    setFilterButtonsEnabled(true);
    fillList(SearchRows(sources(), text, session_.options.moduleFilter));
}

void TFrame_Fitting::showRecent() {
    mode_ = FittingListMode::Recent;
    // The recent list ignores the filter buttons, so they are disabled while it is shown.
    setFilterButtonsEnabled(false);
    fillList(RecentRows(sources(), recent_));
}

// Replays the current mode with its stored value. None leaves the list as it is.
void TFrame_Fitting::refreshList() {
    switch (mode_) {
        case FittingListMode::Search: search(searchText_); break;
        case FittingListMode::Category: showCategory(categoryValue_); break;
        case FittingListMode::Recent: showRecent(); break;
        case FittingListMode::None: break;
    }
}

// The list is refilled only when it shows the recent items.
void TFrame_Fitting::pushRecentItem(const TModule* module) {
    PushRecentItem(recent_, module);
    if (mode_ == FittingListMode::Recent) showRecent();
}

void TFrame_Fitting::setFilterButtonsEnabled(bool enabled) {
    for (QToolButton* b : filterButtons_) b->setEnabled(enabled);
}

void TFrame_Fitting::fillList(std::vector<FittingRow> rows) {
    const TOptions& o = session_.options;
    // Shortcut prefixes are added only to search results, only while shortcuts are enabled, and
    // before the rows are sorted.
    if (mode_ == FittingListMode::Search && o.enableShortcuts) ApplyShortcutPrefixes(rows);
    SortFittingRows(rows, o.moduleSort, session_.keywords.cpu, session_.keywords.power);
    // No selection or press outlives the rows it belonged to: the reset
    // clears the selection and the current row.
    model_->setRows(std::move(rows));
    pressPoint_ = QPoint(-1, -1);
    // Runs after setRows, because it measures the rows the model now holds.
    sizeFigureColumns();
}

void TFrame_Fitting::sizeFigureColumns() {
    const QFont font = ListView_Modules->font();
    QStyleOptionViewItem option;
    option.initFrom(ListView_Modules);
    // The focus frame's horizontal margin plus one pixel, on each side. Example: a metric of 2
    // gives a margin of 6.
    const int margin = 2 * (ListView_Modules->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option,
                                                                     ListView_Modules) + 1);
    QHeaderView* header = ListView_Modules->header();
    for (int column : {1, 2}) {
        // Figures repeat: each distinct text of the fill is looked at once.
        std::unordered_set<std::string_view> seen;
        std::vector<std::string_view> texts;
        for (const FittingRow& r : model_->rows()) {
            const std::string& text = column == 1 ? r.cpu : r.power;
            // Empty texts are skipped. The views point into the model's rows, which stay unchanged
            // during this loop.
            if (!text.empty() && seen.insert(text).second) texts.push_back(text);
        }
        const int widest = figureWidths_.widest(font, texts);
        // Advances are rounded to whole pixels: a text whose exact advance
        // rounded down would be elided without the extra pixel.
        const int width =
            std::max({widest + 1 + margin, header->sectionSizeHint(column), header->minimumSectionSize()});
        // A section is resized only when its width changes, so an unchanged fill causes no
        // relayout.
        if (header->sectionSize(column) != width) header->resizeSection(column, width);
    }
}

const std::vector<FittingRow>& TFrame_Fitting::rows() const { return model_->rows(); }

const FittingRow* TFrame_Fitting::rowOf(const QModelIndex& index) const { return model_->rowAt(index); }

const FittingRow* TFrame_Fitting::selectedRow() const {
    const QModelIndex current = ListView_Modules->currentIndex();
    // After a model reset nothing is selected, so this returns null until the player selects a
    // row.
    if (!current.isValid() || !ListView_Modules->selectionModel()->isSelected(current.siblingAtColumn(0)))
        return nullptr;
    return rowOf(current);
}

void TFrame_Fitting::columnClicked(int column) {
    // Only the name and the two figure columns sort. Other columns are ignored.
    if (column < 0 || column > 2) return;
    session_.options.moduleSort = ModuleSortAfterColumnClick(session_.options.moduleSort, column);
    session_.options.modified = true;
    refreshList();
}

void TFrame_Fitting::filterButtonClicked(int index, bool ctrl) {
    const std::int32_t value = FilterButtons()[static_cast<std::size_t>(index)].value;
    // FilterAfterClick may change other bits as well, so every button is synced from the new
    // filter, not just the one clicked.
    const std::int32_t filter = FilterAfterClick(session_.options.moduleFilter, value, ctrl);
    session_.options.moduleFilter = filter;
    session_.options.modified = true;
    for (std::size_t i = 0; i < filterButtons_.size(); ++i)
        filterButtons_[i]->setChecked((filter & FilterButtons()[i].value) != 0);
    refreshList();
}

void TFrame_Fitting::prepareRowMenu() {
    const FittingRow* row = selectedRow();
    bool favouritesGroup = false;
    if (QTreeWidgetItem* node = selectedNode())
        favouritesGroup = node->data(0, kNodeKindRole).toInt() != static_cast<int>(FittingNodeKind::Market);
    const RowMenuState s = FittingRowMenuState(row, mode_, favouritesGroup && mode_ == FittingListMode::Category);
    auto act = [this](const char* name) { return PopupMenu_Modules->findChild<QAction*>(QLatin1String(name)); };
    // Show Info is enabled only while something is connected to showInfo.
    act("ShowInfo")->setEnabled(s.showInfoEnabled && isSignalConnected(QMetaMethod::fromSignal(&TFrame_Fitting::showInfo)));
    act("OpenMarketGroup")->setVisible(s.openMarketGroupVisible);
    act("RemoveFromFavorites")->setVisible(s.removeFromFavoritesVisible);
}

void TFrame_Fitting::openMarketGroup(std::int64_t marketGroup) {
    // A negative market group opens nothing.
    if (marketGroup < 0) return;
    // With market categories hidden the tree has no market nodes, so only the list changes.
    if (!session_.options.showMarket) {
        showCategory(static_cast<std::int32_t>(marketGroup));
        return;
    }
    // Depth-first search for the market node with this value. The first match wins.
    std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        if (item->data(0, kNodeKindRole).toInt() == static_cast<int>(FittingNodeKind::Market) &&
            item->data(0, kNodeValueRole).toLongLong() == marketGroup)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem* f = find(item->child(i))) return f;
        return nullptr;
    };
    for (int i = 0; i < TreeView_Categories->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* f = find(TreeView_Categories->topLevelItem(i))) {
            // Every ancestor is expanded so the found node can be scrolled into view.
            for (QTreeWidgetItem* p = f->parent(); p; p = p->parent()) p->setExpanded(true);
            TreeView_Categories->setCurrentItem(f);
            TreeView_Categories->scrollToItem(f);
            showCategory(static_cast<std::int32_t>(marketGroup));
            return;
        }
    }
    // If no node matches, the list still shows the category.
    showCategory(static_cast<std::int32_t>(marketGroup));
}

// ---------------------------------------------------------------- search box

void TFrame_Fitting::searchChanged() {
    const std::string text = fromQt(Edit_Search->text());
    // While the hint is shown, the outcome is computed from the hint text, not from what the box
    // holds.
    const SearchBoxOutcome out = SearchBoxChanged(placeholderShown_ ? std::string(kSearchPlaceholder) : text,
                                                  session_.options.minSearchStringLen);
    if (placeholderShown_) {
        placeholderShown_ = false;
        Edit_Search->setPalette(QPalette());
        // The box is cleared only if it still holds exactly the hint.
        if (out.removePlaceholder && text == kSearchPlaceholder) {
            const QSignalBlocker block(Edit_Search);
            Edit_Search->clear();
        }
        // A key typed over the placeholder: go on with what the box holds now.
        if (!Edit_Search->text().isEmpty()) return searchChanged();
        return;
    }
    // When clearList is false, the list keeps what it shows.
    if (!out.clearList) return;
    if (out.runSearch) search(out.text);
    else {
        // A text too short to search leaves an empty list in Search mode.
        mode_ = FittingListMode::Search;
        searchText_.clear();
        fillList({});
    }
}

void TFrame_Fitting::shortcut(int digit) {
    if (!session_.options.enableShortcuts) return;
    // The digit is turned into a row index. A row is added only in Search mode and only when the
    // index is below the row count.
    const int index = ShortcutRowIndex(digit);
    if (mode_ == FittingListMode::Search && index < static_cast<int>(rows().size())) {
        // The row shown at that position.
        if (const FittingRow* row = rowOf(model_->index(index, 0))) Q_EMIT addItem(FittingItem(row->item));
    }
    // Selecting the text makes the next key typed replace the search.
    Edit_Search->selectAll();
}

// ---------------------------------------------------------------- events

bool TFrame_Fitting::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit_Search) {
        // A click on the hint runs searchChanged, which removes it.
        if (event->type() == QEvent::MouseButtonPress && placeholderShown_) {
            searchChanged();
        } else if (event->type() == QEvent::FocusOut && Edit_Search->text().isEmpty()) {
            const QSignalBlocker block(Edit_Search);
            Edit_Search->setText(toQt(kSearchPlaceholder));
            QPalette pal = Edit_Search->palette();
            pal.setColor(QPalette::Text, Qt::gray);
            Edit_Search->setPalette(pal);
            placeholderShown_ = true;
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+0 to Ctrl+9 are consumed here and never reach the line edit.
            if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
                shortcut(key->key() - Qt::Key_0);
                return true;
            }
            // The box is cleared before the edit inserts the key. The textEdited that follows then
            // runs searchChanged with the flag already false.
            if (placeholderShown_ && !key->text().isEmpty()) {
                // Typing over the placeholder replaces it.
                const QSignalBlocker block(Edit_Search);
                Edit_Search->clear();
                Edit_Search->setPalette(QPalette());
                placeholderShown_ = false;
            }
        }
        // Returning false lets the box handle every event, including those looked at above.
        return false;
    }
    if (watched == ListView_Modules->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                // The press point decides which row a following drag carries.
                pressPoint_ = static_cast<QMouseEvent*>(event)->position().toPoint();
                break;
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                // Only a press on a row drags, and it drags that row.
                if ((me->buttons() & Qt::LeftButton) && ListView_Modules->indexAt(pressPoint_).isValid() &&
                    (me->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                    // Example: a start distance of 10 and a move of (6, 5) give a Manhattan length
                    // of 11, so the drag starts.
                    startDrag();
                    return true;
                }
                break;
            }
            case QEvent::DragEnter: {
                auto* de = static_cast<QDragEnterEvent*>(event);
                // Only the item drag format is accepted on entry. DragMove and Drop are then
                // ignored, so nothing is dropped on the list, but leaving it emits dragLeftList.
                if (de->mimeData()->hasFormat(kItemDragMime)) de->acceptProposedAction();
                return true;
            }
            case QEvent::DragMove: static_cast<QDragMoveEvent*>(event)->ignore(); return true;
            case QEvent::DragLeave:
                Q_EMIT dragLeftList();
                return true;
            case QEvent::Drop: static_cast<QDropEvent*>(event)->ignore(); return true;
            default: break;
        }
    }
    if (watched == TreeView_Categories && event->type() == QEvent::FocusIn) {
        // The player entering it, not the window coming back to the front or a menu closing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus gained because the window was activated or a popup closed does not refill the
        // list.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) treeSelectionChanged();
    }
    if (watched == TreeView_Categories->viewport()) {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* de = static_cast<QDragMoveEvent*>(event);
                auto item = FittingItemFromMime(session_, de->mimeData());
                FittingTreeNode n;
                QTreeWidgetItem* node = TreeView_Categories->itemAt(de->position().toPoint());
                if (node) {
                    n.kind = static_cast<FittingNodeKind>(node->data(0, kNodeKindRole).toInt());
                    n.value = node->data(0, kNodeValueRole).toInt();
                }
                // Entry accepts any decodable item, so that DragMove events follow. Each DragMove
                // then checks the node under the pointer, passing whether the item is a module.
                const bool ok = item && (event->type() == QEvent::DragEnter ||
                                         FavoritesDropAccepted(node ? &n : nullptr, item->module != nullptr));
                if (ok) de->acceptProposedAction();
                else de->ignore();
                return true;
            }
            case QEvent::Drop: {
                auto* de = static_cast<QDropEvent*>(event);
                auto item = FittingItemFromMime(session_, de->mimeData());
                QTreeWidgetItem* node = TreeView_Categories->itemAt(de->position().toPoint());
                // Only modules can be dropped, and putIntoGroup decides whether the node accepts
                // them.
                if (item && item->module && putIntoGroup(const_cast<TModule&>(*item->module), node))
                    de->acceptProposedAction();
                else de->ignore();
                return true;
            }
            default: break;
        }
    }
    // Events not consumed above go to the base implementation.
    return QWidget::eventFilter(watched, event);
}

void TFrame_Fitting::startDrag() {
    // The row comes from the press point, not the current row.
    const FittingRow* row = rowOf(ListView_Modules->indexAt(pressPoint_));
    if (!row) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(FittingItemMimeData(session_, row->item));
    // The drag shows the row's icon only when the row has one.
    if (row->icon >= 0) drag->setPixmap(icons_.module(row->icon).pixmap(16, 16));
    // The pointer goes back where the button was pressed.
    QCursor::setPos(ListView_Modules->viewport()->mapToGlobal(pressPoint_));
    // exec runs until the drag ends and offers only a copy.
    drag->exec(Qt::CopyAction);
}

// ---------------------------------------------------------------- floating window

TForm_FittingPanel::TForm_FittingPanel(QWidget* parent) : QWidget(parent) {
    // The floating host for the frame: a titled widget with a zero-margin vertical layout and no
    // child added here.
    setObjectName(QStringLiteral("TForm_FittingPanel"));
    setWindowTitle(QStringLiteral("Fitting"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

}  // namespace zentyr
