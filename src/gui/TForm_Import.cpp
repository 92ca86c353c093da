/*
 * Shows the fittings files of a folder as a tree with one root per file and one child per fitting,
 * and lets the user tick nodes, import the ticked fittings as setups or delete them. The tick
 * states and button captions live in tree_, an ImportTree; the widgets only mirror it, each node
 * carrying the index of its file and fitting so that a press can be handed back to tree_. fillTree
 * rebuilds tree_ and the widget from the folder, showTicks redraws icons and buttons from tree_,
 * and a left press on a tick icon, caught by the viewport's event filter, goes to pressFile or
 * pressFitting before showTicks runs again.
 */
#include "gui/TForm_Import.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "core/setups/Setup.h"
#include "core/util/Error.h"
#include "gui/ImageLists.h"
#include "gui/QtText.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"

namespace zentyr {

namespace {

// Both roles hold indices into tree_.files(), so a node leads back to its ImportTree entry without
// searching.
constexpr int kFileRole = Qt::UserRole + 1;
constexpr int kFittingRole = Qt::UserRole + 2;  // -1 on a file node
// Gap in pixels used by placeControls around the button row and passed to the minimum width
// calculation.
constexpr int kGap = 6;

}  // namespace

TForm_Import::TForm_Import(const WindowServices& services, std::filesystem::path folder, QWidget* parent)
    : QWidget(parent), services_(services), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("TForm_Import"));
    setWindowTitle(toQt(kImportWindowCaption));

    TreeView_Files = new QTreeWidget(this);
    TreeView_Files->setObjectName(QStringLiteral("TreeView_Files"));
    TreeView_Files->setHeaderHidden(true);
    TreeView_Files->setIconSize(QSize(16, 16));
    // Selection and editing are off; the only interaction with nodes is pressing their tick icons.
    TreeView_Files->setSelectionMode(QAbstractItemView::NoSelection);
    TreeView_Files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Presses are caught on the viewport, where item rectangles and mouse positions share the same
    // coordinates.
    TreeView_Files->viewport()->installEventFilter(this);

    Button_Refresh = new QPushButton(QStringLiteral("Refresh"), this);
    Button_Refresh->setObjectName(QStringLiteral("Button_Refresh"));
    Button_Import = new QPushButton(this);
    Button_Import->setObjectName(QStringLiteral("Button_Import"));
    Button_Delete = new QPushButton(this);
    Button_Delete->setObjectName(QStringLiteral("Button_Delete"));
    connect(Button_Refresh, &QPushButton::clicked, this, [this] { Button_RefreshClick(); });
    connect(Button_Import, &QPushButton::clicked, this, [this] { Button_ImportClick(); });
    connect(Button_Delete, &QPushButton::clicked, this, [this] { Button_DeleteClick(); });

    // The buttons are as wide as their longest caption can become.
    const QFontMetrics fm = Button_Delete->fontMetrics();
    // Sized for a four-digit count in the caption, plus four average characters of padding.
    const int buttonWidth = fm.horizontalAdvance(QStringLiteral("Delete (9999)")) + 4 * fm.averageCharWidth();
    for (QPushButton* b : {Button_Refresh, Button_Import, Button_Delete}) b->setFixedWidth(buttonWidth);
    setMinimumSize(ImportWindowMinWidthFor(buttonWidth, kGap), kImportWindowMinHeight);
    // About 20 characters of tree beside three buttons and 22 lines tall, never narrower than the
    // minimum width.
    preferred_ = QSize(std::max(minimumWidth(), 20 * fm.averageCharWidth() + 3 * buttonWidth), 22 * fm.lineSpacing());
    resize(preferred_);

    fillTree();
}

void TForm_Import::fillTree() {
    // Re-reads the folder on every call; the widget is then rebuilt in the same file and fitting
    // order as tree_.
    tree_.fill(ListXmlFittings(folder_));
    TreeView_Files->clear();
    const auto& files = tree_.files();
    for (std::size_t f = 0; f < files.size(); ++f) {
        auto* root = new QTreeWidgetItem(TreeView_Files, QStringList{toQt(files[f].caption)});
        root->setData(0, kFileRole, static_cast<int>(f));
        // -1 marks a file node, whose press goes to pressFile instead of pressFitting.
        root->setData(0, kFittingRole, -1);
        root->setToolTip(0, QString::fromStdString(files[f].path.string()));
        for (std::size_t i = 0; i < files[f].fittings.size(); ++i) {
            auto* child = new QTreeWidgetItem(root, QStringList{toQt(files[f].fittings[i].fitting.name)});
            child->setData(0, kFileRole, static_cast<int>(f));
            child->setData(0, kFittingRole, static_cast<int>(i));
        }
        root->setExpanded(true);
    }
    showTicks();
}

void TForm_Import::showTicks() {
    const ImageLists& images = services_.images;
    const QIcon ticked = images.module(kTickedIcon);
    const QIcon unticked = images.module(kUntickedIcon);
    // Without the icon files a check box shows the state instead.
    const bool boxes = ticked.isNull() || unticked.isNull();
    auto show = [&](QTreeWidgetItem* item, bool on) {
        // Only ItemIsEnabled: without ItemIsUserCheckable a check box, when used, changes only
        // through tree_ and this method.
        item->setFlags(Qt::ItemIsEnabled);
        if (boxes) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        else item->setIcon(0, on ? ticked : unticked);
    };
    const auto& files = tree_.files();
    // Top-level item f and files[f] correspond because fillTree built them in the same order.
    for (int f = 0; f < TreeView_Files->topLevelItemCount(); ++f) {
        QTreeWidgetItem* root = TreeView_Files->topLevelItem(f);
        const ImportTreeFile& file = files[static_cast<std::size_t>(f)];
        show(root, file.ticked);
        for (int i = 0; i < root->childCount(); ++i) show(root->child(i), file.fittings[static_cast<std::size_t>(i)].ticked);
    }
    // Captions and the enabled state both come from tree_, so Import and Delete are enabled or
    // disabled together.
    const ImportButtons buttons = tree_.buttons();
    Button_Import->setText(toQt(buttons.importCaption));
    Button_Delete->setText(toQt(buttons.deleteCaption));
    Button_Import->setEnabled(buttons.enabled);
    Button_Delete->setEnabled(buttons.enabled);
}

int TForm_Import::tickIconLeft(QTreeWidgetItem* item) const {
    return TreeView_Files->visualItemRect(item).left();
}

bool TForm_Import::eventFilter(QObject* watched, QEvent* event) {
    // Only left presses and double clicks on a tick are consumed; any other press falls through to
    // the tree.
    if (watched == TreeView_Files->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        QTreeWidgetItem* item = mouse->button() == Qt::LeftButton ? TreeView_Files->itemAt(at) : nullptr;
        if (item && onTick(item, at.x())) {
            TreeView_FilesMouseDown(item, at.x());
            // Returning true keeps the tree from handling the press itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The tick icon (or the check box standing in for it) starts at the node's
// left edge, after the tree's indentation.
bool TForm_Import::onTick(QTreeWidgetItem* item, int x) const {
    // The clickable width is the icon width plus 4 pixels, 20 for the 16-pixel icons set in the
    // constructor.
    return PressOnTickIcon(x, tickIconLeft(item), TreeView_Files->iconSize().width() + 4);
}

void TForm_Import::TreeView_FilesMouseDown(QTreeWidgetItem* item, int x) {
    // Checked again because the method is also called directly, not only from the event filter.
    if (!item || !onTick(item, x)) return;
    const auto file = static_cast<std::size_t>(item->data(0, kFileRole).toInt());
    const int fitting = item->data(0, kFittingRole).toInt();
    if (fitting < 0) tree_.pressFile(file);
    else tree_.pressFitting(file, static_cast<std::size_t>(fitting));
    showTicks();
}

void TForm_Import::Button_RefreshClick() { fillTree(); }

void TForm_Import::Button_ImportClick() {
    const std::vector<XmlFittingRef> refs = tree_.tickedFittings();
    // With nothing ticked there is no import and no change to the ticks.
    if (refs.empty()) return;
    Session& s = services_.session;
    const SetupsContext context{s.ships, s.modules, s.charges, s.skills, s.keywords};
    const std::vector<TSetup*> setups = ImportXmlFittings(s.setups, context, refs, services_.prompter);
    // Every ticked fitting has been dealt with: imported, or told why not.
    tree_.untickAll();
    showTicks();
    // Only non-null results are opened as setups.
    for (TSetup* setup : setups)
        if (setup) services_.requests.openSetup(*setup);
}

void TForm_Import::Button_DeleteClick() {
    const std::vector<ImportTree::Deletion> deletions = tree_.deletions();
    // Stops on an empty list or when the user declines the question naming what would be deleted.
    if (deletions.empty() || !services_.prompter.askYesNo(ImportDeleteQuestion(deletions))) return;
    for (const ImportTree::Deletion& d : deletions) {
        // Each deletion has its own try, so a file that fails is reported and the remaining
        // deletions still run.
        try {
            if (d.wholeFile) DeleteXmlFile(d.path);
            else DeleteXmlFittings(d.path, d.fittings);
        } catch (const FileError& e) {
            services_.prompter.showMessage(e.what());
        }
    }
    // Re-reads the folder so the tree matches what is left on disk.
    fillTree();
}

void TForm_Import::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void TForm_Import::placeControls() {
    const int w = width();
    const int h = height();
    const int buttonHeight = Button_Refresh->sizeHint().height();
    // Example: a height of 300 and a 24-pixel button give buttonTop 270 and a tree 264 pixels
    // tall; the max keeps the height from going negative in a very short window.
    const int buttonTop = h - buttonHeight - kGap;
    TreeView_Files->setGeometry(0, 0, w, std::max(0, buttonTop - kGap));
    // Horizontal positions come from ImportButtonPlacesFor; all three buttons share the fixed
    // width set in the constructor.
    const ImportButtonPlaces places = ImportButtonPlacesFor(w, Button_Refresh->width());
    Button_Refresh->move(places.refresh, buttonTop);
    Button_Import->move(places.import, buttonTop);
    Button_Delete->move(places.remove, buttonTop);
}

}  // namespace zentyr
