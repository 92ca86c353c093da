/*
 * Ship browser dialog: a vertical toolbar of checkable faction actions, a tree of ship classes
 * with ship children, and a read-only description memo. The faction buttons start from
 * options_.shipFilter, and BuildShipTree fills tree_ with the ships that filter lets through.
 * Toggling a faction edits tree_ through ShowFactionInTree or HideFactionInTree. syncTree then
 * makes the widget's children match tree_ while reusing the items that remain. The current item
 * drives the memo and OK, and done writes the buttons' states back into the options however the
 * dialog closes.
 */
#include "gui/TForm_NewSetups.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/setups/Setup.h"
#include "gui/ImageLists.h"
#include "gui/QtText.h"
#include "gui/ShipTreeItems.h"

namespace zentyr {

// The database, setup cache, options and images are held by reference and must outlive the dialog.
TForm_NewSetups::TForm_NewSetups(const TShipDatabase& ships, const TSetupCache& setups, TOptions& options,
                                 const ImageLists& images, QWidget* parent)
    : QDialog(parent), ships_(ships), setups_(setups), options_(options), images_(images) {
    setObjectName(QStringLiteral("TForm_NewSetups"));
    setWindowTitle(toQt(kShipBrowserCaption));

    GroupBox = new QGroupBox(toQt(kShipBrowserGroupCaption), this);
    ToolBar = new QToolBar(GroupBox);
    ToolBar->setOrientation(Qt::Vertical);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int k = 0; k < kFactionCount; ++k) {
        auto* act = new QAction(toQt(FactionName(k)), ToolBar);
        act->setCheckable(true);
        act->setToolTip(toQt(FactionButtonHint(k)));
        // For example, faction 3 is tagged with 8. The click handler recomputes the same bit from
        // k.
        act->setData(1 << k);  // the button's tag is its faction bit
        // Faction icons are consecutive in the module image list, starting at
        // kFirstFactionIconIndex.
        const QIcon icon = images_.module(kFirstFactionIconIndex + k);
        if (!icon.isNull()) {
            // A faction that is off shows its icon greyed, so the ten states
            // read at a glance.
            QIcon states;
            states.addPixmap(icon.pixmap(16, 16), QIcon::Normal, QIcon::On);
            // The checked (On) state uses the plain pixmap, and the unchecked (Off) state uses the
            // disabled-mode rendering, both under Normal mode.
            states.addPixmap(icon.pixmap(16, 16, QIcon::Disabled), QIcon::Normal, QIcon::Off);
            act->setIcon(states);
        }
        ToolBar->addAction(act);
        // addAction creates a tool button for the action; the cast expects widgetForAction to
        // return that QToolButton.
        auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(act));
        // Button names count from 1: ToolButton1 is faction 0.
        button->setObjectName(QStringLiteral("ToolButton%1").arg(k + 1));
        // Without an icon the button shows the faction's initials.
        if (icon.isNull()) {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            // The text fallback is the first three characters of the faction name.
            act->setIconText(toQt(FactionName(k)).left(3));
        }
        // FormShow and done read the check states back through these buttons.
        buttons_[static_cast<std::size_t>(k)] = button;
        // triggered carries the checked state after the user's toggle.
        connect(act, &QAction::triggered, this, [this, k](bool down) { TForm_NewSetups_ToolButtonClick(k, down); });
    }

    TreeView = new QTreeWidget(GroupBox);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setIconSize(QSize(16, 16));
    TreeView->setExpandsOnDoubleClick(true);
    // Every change of current item refreshes the memo and OK's enabled state.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TForm_NewSetups_TreeViewChange(); });
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { TForm_NewSetups_TreeViewDblClick(item); });

    // The memo sits under the tree at a fixed 120 px, and the tree takes the remaining height
    // through its stretch factor.
    Memo = new QPlainTextEdit(GroupBox);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setFocusPolicy(Qt::NoFocus);  // the memo never holds the caret
    Memo->setFixedHeight(120);

    auto* right = new QVBoxLayout;
    right->addWidget(TreeView, 1);
    right->addWidget(Memo);
    auto* inner = new QHBoxLayout(GroupBox);
    inner->addWidget(ToolBar);
    inner->addLayout(right, 1);

    auto* box = new QDialogButtonBox(this);
    Button_OK = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    Button_Cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_OK->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox, 1);
    layout->addWidget(box);
    // The dialog is not resizable: 440 × 520.
    setFixedSize(440, 520);

    TForm_NewSetups_FormShow();
}

// Checking the actions with setChecked does not emit triggered, so restoring the buttons here does
// not refilter the tree.
void TForm_NewSetups::TForm_NewSetups_FormShow() {
    const auto down = FactionButtonsOf(static_cast<std::uint32_t>(options_.shipFilter));
    for (int k = 0; k < kFactionCount; ++k)
        buttons_[static_cast<std::size_t>(k)]->defaultAction()->setChecked(down[static_cast<std::size_t>(k)]);
    TreeView->clear();
    // The top-level items are created in tree_'s order. syncTree relies on item c matching
    // tree_[c].
    tree_ = BuildShipTree(ships_, static_cast<std::uint32_t>(options_.shipFilter));
    for (const ShipTreeClass& node : tree_) {
        auto* item = new QTreeWidgetItem(TreeView, QStringList(toQt(node.caption)));
        item->setIcon(0, images_.module(kShipClassIconIndex));
        // Class nodes carry no ship, so selectedShip is null on them.
        setShipOf(item, nullptr);
    }
    syncTree();
    TForm_NewSetups_TreeViewChange();
}

// A linear search through every class's children. It returns null when the ship is not currently
// shown.
QTreeWidgetItem* TForm_NewSetups::shipItem(const TShip* ship) {
    for (int c = 0; c < TreeView->topLevelItemCount(); ++c) {
        QTreeWidgetItem* cls = TreeView->topLevelItem(c);
        for (int i = 0; i < cls->childCount(); ++i)
            if (shipOf(cls->child(i)) == ship) return cls->child(i);
    }
    return nullptr;
}

// Makes the widget's children follow tree_, reusing the nodes that stay so
// that selection and expansion survive a faction toggle.
void TForm_NewSetups::syncTree() {
    // The selection is taken before takeChildren detaches the items, so it can be restored
    // afterwards.
    const TShip* selected = selectedShip();
    TreeView->setUpdatesEnabled(false);
    for (std::size_t c = 0; c < tree_.size(); ++c) {
        QTreeWidgetItem* cls = TreeView->topLevelItem(static_cast<int>(c));
        std::map<const TShip*, QTreeWidgetItem*> existing;
        // Detached items are indexed by ship so that ships still in the tree keep their item, with
        // its icon and caption.
        for (QTreeWidgetItem* child : cls->takeChildren()) existing[shipOf(child)] = child;
        for (const TShip* ship : tree_[c].ships) {
            QTreeWidgetItem* item = nullptr;
            if (auto it = existing.find(ship); it != existing.end()) {
                item = it->second;
                existing.erase(it);
            } else {
                // Only new nodes count their setups. A reused node keeps the caption it was
                // created with.
                const auto count = setups_.countSetupsOfShip(ship, false);
                item = new QTreeWidgetItem(QStringList(toQt(ShipNodeCaption(ship->name, count))));
                item->setIcon(0, images_.module(FactionIconIndex(ship->factionBit)));
                setShipOf(item, ship);
            }
            cls->addChild(item);
        }
        // Items whose ship left tree_ were not re-added and are deleted here.
        for (auto& [ship, item] : existing) delete item;
    }
    TreeView->setUpdatesEnabled(true);
    // The old selection is restored only if its ship is still listed.
    if (selected) {
        if (QTreeWidgetItem* item = shipItem(selected)) TreeView->setCurrentItem(item);
    }
    TForm_NewSetups_TreeViewChange();
}

const TShip* TForm_NewSetups::selectedShip() const { return shipOf(TreeView->currentItem()); }

bool TForm_NewSetups::selectShip(const TShip* ship) {
    QTreeWidgetItem* item = shipItem(ship);
    if (!item) return false;
    TreeView->setCurrentItem(item);
    return true;
}

void TForm_NewSetups::TForm_NewSetups_TreeViewChange() {
    const TShip* ship = selectedShip();
    Memo->setPlainText(ship ? toQtLines(ShipDescriptionText(*ship)) : QString());
    Button_OK->setEnabled(ShipBrowserCanConfirm(ship));
}

void TForm_NewSetups::TForm_NewSetups_TreeViewDblClick(QTreeWidgetItem* item) {
    // A double-click on a class node only expands it. On a ship node it accepts when OK allows it.
    if (shipOf(item) && Button_OK->isEnabled()) accept();
}

void TForm_NewSetups::TForm_NewSetups_ToolButtonClick(int k, bool down) {
    // For example, k = 2 gives the bit 4.
    const std::uint32_t bit = 1u << k;
    if (down) ShowFactionInTree(tree_, ships_, bit);
    else HideFactionInTree(tree_, bit);
    syncTree();
}

// The buttons' states are stored before QDialog::done closes the dialog, so Cancel keeps the
// faction choice too.
void TForm_NewSetups::done(int result) {
    std::array<bool, kFactionCount> down{};
    for (int k = 0; k < kFactionCount; ++k)
        down[static_cast<std::size_t>(k)] = buttons_[static_cast<std::size_t>(k)]->defaultAction()->isChecked();
    StoreShipFilter(options_, FactionFilterOf(down));
    QDialog::done(result);
}

}  // namespace zentyr
