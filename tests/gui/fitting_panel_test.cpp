#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QCheckBox>
#include <QStatusBar>
#include <QTest>
#include <QStyleOptionViewItem>
#include <QStyle>
#include <QToolButton>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>
#include <QScrollBar>
#include <QTimer>
#include <map>

#include "gui_fixture.h"
#include "fakeservices/FakeServices.h"
#include "gui/FittingListModel.h"
#include "gui/FittingPanelHost.h"
#include "gui/SlotList.h"
#include "gui/TForm_DamageProfiles.h"
#include "gui/TForm_Info.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "gui/TForm_Preferences.h"
#include "gui/TForm_Setups.h"
#include "gui/TFrame_Fitting.h"
#include "gui/TSecondaryList.h"
#include "present/PanelControls.h"

namespace zentyr {
namespace {

struct Program {
    explicit Program(const std::string& config = {}) {
        folder.home.write("Data/Categories.dat", std::string("Weapons\r\nWeapons\\Turrets\r\nArmor\r\nDrones\r\n"));
        folder.home.write("Setups/Rifter.cfg", std::string("[PvP]\r\n[Second]\r\n"));
        if (!config.empty()) folder.home.write("config.ini", config);
        window = std::make_unique<TForm_Main>(prompter);
        host = InstallFittingPanel(*window);
        EXPECT_EQ(window->TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
        window->showAsStored();
        frame = host->frame();
    }
    ~Program() { window->close(); }
    TForm_Setups* open() {
        return static_cast<TForm_Setups*>(window->openSetupWindow(*window->session().ships.shipByName("Rifter")));
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        const QAbstractItemModel* model = frame->list()->model();
        for (int i = 0; i < model->rowCount(); ++i) out.push_back(text(i, 0).toStdString());
        return out;
    }
    QModelIndex index(int row, int column = 0) const { return frame->list()->model()->index(row, column); }
    QString text(int row, int column) const { return index(row, column).data().toString(); }
    test::ProgramFolder folder;
    test::ScriptedPrompter prompter;
    std::unique_ptr<TForm_Main> window;
    TFittingPanelHost* host = nullptr;
    TFrame_Fitting* frame = nullptr;
};

// The CPU and powergrid figures are sized once per fill, and every figure is
// shown whole: its exact (fractional) advance fits inside the cell's text
// margins, also in a font where the figures outgrow the least width.
TEST(FittingPanelGui, FigureColumnsHoldTheirWidestText) {
    Program p;
    ASSERT_NE(p.frame, nullptr);
    QTreeView* list = p.frame->list();
    // A name too long for its column is cut in the middle: "... Accelerator I"
    // and "... Accelerator II" stay apart.
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    for (int pointSize : {0, 23, 31}) {
        if (pointSize > 0) {
            QFont font = list->font();
            font.setPointSize(pointSize);
            list->setFont(font);
        }
        p.frame->search("a");
        ASSERT_GT(list->model()->rowCount(), 0);
        QStyleOptionViewItem option;
        option.initFrom(list);
        const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, list) + 1;
        const QFontMetricsF metrics(list->font());
        for (int column : {1, 2}) {
            qreal widest = 0;
            for (int i = 0; i < list->model()->rowCount(); ++i)
                widest = std::max(widest, metrics.horizontalAdvance(p.text(i, column)));
            EXPECT_LE(widest, list->header()->sectionSize(column) - 2 * textMargin) << column << " " << pointSize;
            EXPECT_GE(list->header()->sectionSize(column), 30) << column;
        }
    }
}

TEST(FittingPanelGui, TreeSearchShortcutsFiltersAndSorting) {
    Program p("FittingPanel_EnableShortcuts=1\r\nFittingPanel_MinSearchStringLen=3\r\nModuleFilter=1\r\n");
    ASSERT_NE(p.frame, nullptr);
    QTreeWidget* tree = p.frame->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 5);  // Weapons, Armor, Drones, Favorites, Recently Used
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Turrets");
    EXPECT_EQ(p.frame->searchBox()->text(), "<Enter text to search>");

    // Two letters change nothing; the third searches; shortcut prefixes on.
    p.frame->showCategory(11);
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate"}));
    QTest::mouseClick(p.frame->searchBox(), Qt::LeftButton);
    EXPECT_EQ(p.frame->searchBox()->text(), "");
    QTest::keyClicks(p.frame->searchBox(), "ar");
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate"}));
    EXPECT_EQ(p.frame->mode(), FittingListMode::Category);
    QTest::keyClicks(p.frame->searchBox(), "m");
    EXPECT_EQ(p.frame->mode(), FittingListMode::Search);
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"1) Armor Plate", "2) ARMOR PLATE"}));

    // Ctrl+2 fits the second result into the setup window.
    TForm_Setups* w = p.open();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(p.frame->searchBox(), Qt::Key_2, Qt::ControlModifier);
    int fitted = 0;
    for (const TSlot& s : w->setup()->slots) fitted += s.module && s.module->typeId == 1004;
    EXPECT_EQ(fitted, 1);
    EXPECT_EQ(p.frame->searchBox()->selectedText(), "arm");
    // Double click fits the first; both reach the recent list, newest first.
    p.frame->list()->setCurrentIndex(p.index(0));
    Q_EMIT p.frame->list()->doubleClicked(p.index(0));
    p.frame->showRecent();
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate", "ARMOR PLATE"}));
    EXPECT_FALSE(p.frame->filterButton(0)->isEnabled());

    // Filter buttons: a plain click releases the others; the only pressed one stays.
    p.frame->search("Turret");
    EXPECT_TRUE(p.frame->filterButton(0)->isChecked());
    p.frame->filterButtonClicked(1, false);
    EXPECT_EQ(p.window->session().options.moduleFilter, 2);
    EXPECT_TRUE(p.rows().empty());
    p.frame->filterButtonClicked(0, true);
    EXPECT_EQ(p.window->session().options.moduleFilter, 3);
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"1) Small Turret I"}));
    p.frame->filterButtonClicked(0, false);
    p.frame->filterButtonClicked(0, false);
    EXPECT_EQ(p.window->session().options.moduleFilter, 1);
    EXPECT_TRUE(p.frame->filterButton(0)->isChecked());

    // CPU sort puts the drone before modules; a second click goes back to adding order.
    p.frame->search("i");
    p.frame->columnClicked(1);
    EXPECT_EQ(p.window->session().options.moduleSort, kModuleSortCpu);
    EXPECT_EQ(p.text(0, 3), "D");
    p.frame->columnClicked(1);
    EXPECT_EQ(p.window->session().options.moduleSort, kModuleSortDefault);
}

// Changing the category with a row selected, by real clicks: the list shows
// exactly the rows the panel acts on, and a double click acts on the row
// under the pointer.
TEST(FittingPanelGui, ListShowsTheRowsItActsOnAfterACategoryChange) {
    Program p;
    QTreeWidget* tree = p.frame->tree();
    QTreeView* list = p.frame->list();
    std::vector<std::string> added;
    QObject::disconnect(p.frame, &TFrame_Fitting::addItem, nullptr, nullptr);
    QObject::connect(p.frame, &TFrame_Fitting::addItem, [&](const FittingItem& item) { added.emplace_back(item.name()); });
    auto node = [&](const char* name) {
        const auto found = tree->findItems(QLatin1String(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    };
    auto click = [](QTreeWidget* w, QTreeWidgetItem* item) {
        w->scrollToItem(item);
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, w->visualItemRect(item).center());
    };
    auto clickRow = [&](int row) {
        list->scrollTo(p.index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(p.index(row)).center());
    };
    // As the window system sends it: press, release, double click, release.
    auto doubleClick = [&](int row) {
        const QPoint at = list->visualRect(p.index(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    };
    auto shownAndActedOn = [&] {
        std::vector<std::string> shown, actedOn;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            shown.push_back(p.text(i, 0).toStdString());
            const auto r = p.index(i).data(FittingListModel::kRowRole).toULongLong();
            actedOn.push_back(r < p.frame->rows().size() ? p.frame->rows()[r].caption : "?");
        }
        EXPECT_EQ(shown, actedOn);
        return shown;
    };
    // Categories whose line numbers are the items' market groups.
    std::vector<std::string> lines;
    for (int i = 0; i <= 20; ++i) lines.push_back("Group " + std::to_string(i));
    lines[10] = "Turrets";
    lines[11] = "Armor";
    p.frame->setCategories(TCategoryList(lines));
    p.frame->buildTree();
    tree->expandAll();
    QTreeWidgetItem* turrets = node("Turrets");
    QTreeWidgetItem* armor = node("Armor");
    ASSERT_TRUE(turrets && armor);
    ASSERT_TRUE(tree->isVisible());
    click(tree, turrets);
    ASSERT_EQ(shownAndActedOn(), (std::vector<std::string>{"Small Turret I"}));
    clickRow(0);
    ASSERT_TRUE(list->selectionModel()->isSelected(p.index(0)));
    click(tree, armor);
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate"}));
    EXPECT_EQ(shownAndActedOn(), (std::vector<std::string>{"Armor Plate"}));
    doubleClick(0);
    EXPECT_EQ(added, (std::vector<std::string>{"Armor Plate"}));
    // Back to the first category: the double click still fits what it shows.
    click(tree, turrets);
    EXPECT_EQ(shownAndActedOn(), (std::vector<std::string>{"Small Turret I"}));
    doubleClick(0);
    EXPECT_EQ(added, (std::vector<std::string>{"Armor Plate", "Small Turret I"}));
    // A double click reported on a row that is not the current one acts on that row.
    p.frame->search("armor");
    ASSERT_EQ(list->model()->rowCount(), 2);
    list->setCurrentIndex(p.index(0));
    Q_EMIT list->doubleClicked(p.index(1));
    EXPECT_EQ(added.back(), p.text(1, 0).toStdString());
}

// A right click on a row makes it the selected row the menu acts on; over no
// row the menu acts on nothing; a new fill leaves nothing selected.
TEST(FittingPanelGui, RowMenuActsOnTheRowUnderThePointer) {
    Program p;
    QTreeView* list = p.frame->list();
    std::vector<std::string> shown;
    QObject::disconnect(p.frame, &TFrame_Fitting::showInfo, nullptr, nullptr);
    QObject::connect(p.frame, &TFrame_Fitting::showInfo, [&](const FittingItem& item) { shown.emplace_back(item.name()); });
    QAction* info = p.frame->rowMenu()->findChild<QAction*>("ShowInfo");
    ASSERT_NE(info, nullptr);
    auto rightClick = [&](QPoint at) {
        Q_EMIT list->customContextMenuRequested(at);
        p.frame->rowMenu()->hide();
        p.frame->prepareRowMenu();
    };
    p.frame->search("armor");
    ASSERT_EQ(p.rows().size(), 2u);
    list->setCurrentIndex(p.index(0));
    rightClick(list->visualRect(p.index(1, 1)).center());
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1, {}));
    EXPECT_FALSE(list->selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(info->isEnabled());
    info->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{p.text(1, 0).toStdString()}));

    p.frame->search("plate");
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    rightClick(QPoint(5, list->viewport()->height() - 2));
    EXPECT_FALSE(info->isEnabled());
    info->trigger();
    EXPECT_EQ(shown.size(), 1u);
}

// After a search, clicking the selected category again or entering the tree
// brings its items back; adding a favourites group keeps the open categories open.
TEST(FittingPanelGui, ReenteringTheCategoryAndAddingAGroupKeepTheTree) {
    Program p;
    QTreeWidget* tree = p.frame->tree();
    QTreeWidgetItem* weapons = tree->topLevelItem(0);
    ASSERT_EQ(weapons->text(0), "Weapons");
    weapons->setExpanded(true);
    p.frame->askGroupName = [](bool, const std::string&) { return std::optional<std::string>("Brawl"); };
    p.frame->addGroup();
    EXPECT_TRUE(weapons->isExpanded());  // the same node: the tree was not rebuilt
    QTreeWidgetItem* favourites = tree->topLevelItem(3);
    ASSERT_EQ(favourites->text(0), "Favorites");
    EXPECT_TRUE(favourites->isExpanded());
    ASSERT_EQ(favourites->childCount(), 1);
    QTreeWidgetItem* group = favourites->child(0);
    EXPECT_EQ(group->text(0), "Brawl");

    // The options applied again (OK in the Preferences) rebuild the tree: the
    // open groups stay open and the selection stays.
    tree->setCurrentItem(group);
    p.frame->applyOptions();
    ASSERT_EQ(tree->topLevelItem(0)->text(0), "Weapons");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), "Brawl");
    weapons = tree->topLevelItem(0);
    favourites = tree->topLevelItem(3);
    group = favourites->child(0);

    const auto click = [tree](QTreeWidgetItem* item) {
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    };
    ASSERT_TRUE(p.frame->putIntoGroup(*p.window->session().modules.moduleByName("Armor Plate"), group));
    click(group);
    const std::vector<std::string> shown{"Armor Plate"};
    EXPECT_EQ(p.rows(), shown);
    p.frame->search("Drone");
    ASSERT_NE(p.rows(), shown);
    click(group);
    EXPECT_EQ(p.rows(), shown);
    p.frame->search("Drone");
    // Tabbing into the tree, as the window system reports it.
    QFocusEvent enter(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(tree, &enter);
    EXPECT_EQ(p.rows(), shown);
}

// The floating panel: its caption, its size stored on every resize and its
// place stored at shutdown.
TEST(FittingPanelGui, TheFloatingPanelStoresItsBounds) {
    Program p("FittingPanel_Docked=0\r\nFittingPanel_X=20\r\nFittingPanel_Y=30\r\n");
    QMdiSubWindow* floating = p.host->floatingWindow();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->windowTitle(), "Fitting Panel");
    TOptions& o = p.window->session().options;
    o.modified = false;
    floating->resize(380, 420);
    EXPECT_EQ(o.fittingPanelWidth, 380);
    EXPECT_EQ(o.fittingPanelHeight, 420);
    EXPECT_TRUE(o.modified);
    floating->move(70, 40);
    EXPECT_EQ(o.fittingPanelX, 20);  // the place waits for closing or shutdown
    p.window->close();
    EXPECT_EQ(o.fittingPanelX, 70);
    EXPECT_EQ(o.fittingPanelY, 40);
    const std::string config = readFileText(p.folder.home.path() / "config.ini");
    EXPECT_NE(config.find("FittingPanel_X=70\r\n"), std::string::npos);
    EXPECT_NE(config.find("FittingPanel_Width=380\r\n"), std::string::npos);
}

TEST(FittingPanelGui, FavouritesGroupsTakeFreeIdsAndGiveModulesBack) {
    Program p;
    TPriceDatabase& prices = *p.window->session().prices;
    prices.AddFavoriteGroup("Two", -2);
    prices.AddFavoriteGroup("Four", -4);
    p.frame->buildTree();  // as the start-up builds it from the stored groups
    std::deque<std::string> names{"Three", "Five"};
    p.frame->askGroupName = [&](bool, const std::string&) -> std::optional<std::string> {
        std::string n = names.front();
        names.pop_front();
        return n;
    };
    p.frame->addGroup();
    p.frame->addGroup();
    std::vector<std::int32_t> ids;
    for (const TFavoriteGroup& g : prices.FavoriteGroups()) ids.push_back(g.id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{-2, -4, -3, -5}));

    // A module dropped on a group joins it; deleting the group returns it to its category.
    QTreeWidgetItem* favourites = p.frame->tree()->topLevelItem(3);
    ASSERT_EQ(favourites->text(0), "Favorites");
    TModule& plate = *p.window->session().modules.moduleByName("Armor Plate");
    EXPECT_FALSE(p.frame->putIntoGroup(plate, p.frame->tree()->topLevelItem(0)));
    ASSERT_TRUE(p.frame->putIntoGroup(plate, favourites->child(2)));
    EXPECT_EQ(plate.favoritesFolder, -3);
    p.frame->tree()->setCurrentItem(favourites->child(2));
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate"}));
    p.frame->deleteGroup();
    EXPECT_EQ(plate.favoritesFolder, 0);
    EXPECT_EQ(favourites->childCount(), 3);
    p.frame->showCategory(11);
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Armor Plate"}));
}

TEST(FittingPanelGui, DockingAutoHideSplitterAndFloating) {
    Program p("FittingPanel_Locked=0\r\nFittingPanel_Width=300\r\n");
    QWidget* panel = p.host->panelFitting();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 300);
    // The mouse over the workspace collapses an unpinned panel to the strip.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), QPointF(50, 50), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.window->workspace()->viewport(), &move);
    EXPECT_EQ(panel->width(), kFittingStripWidth);
    EXPECT_FALSE(p.frame->isVisible());
    p.host->expand();
    EXPECT_EQ(panel->width(), 300);
    // Pinned: it stays.
    p.frame->lockButton()->click();
    QApplication::sendEvent(p.window->workspace()->viewport(), &move);
    EXPECT_EQ(panel->width(), 300);
    // The splitter stops at 261 and 500.
    QWidget* splitter = p.host->panelSplitter();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 5));
    QTest::mouseMove(splitter, QPoint(-400, 5));
    EXPECT_EQ(panel->width(), kFittingPanelMinWidth);
    QTest::mouseMove(splitter, QPoint(900, 5));
    EXPECT_EQ(panel->width(), kFittingPanelMaxWidth);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(900, 5));
    EXPECT_EQ(p.window->session().options.fittingPanelWidth, kFittingPanelMaxWidth);
    // Undocked it floats in a child window; docked again it is back in the strip.
    p.frame->dockButton()->click();
    ASSERT_NE(p.host->floatingWindow(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(p.frame->lockButton()->isVisible());
    p.frame->dockButton()->click();
    EXPECT_EQ(p.host->floatingWindow(), nullptr);
    EXPECT_TRUE(panel->isVisible());
    // View, Fitting Panel hides and shows it.
    p.window->action(MainMenuItem::View_Fitting)->trigger();
    EXPECT_FALSE(panel->isVisible());
}

TEST(SecondaryListGui, ImplantsProjectedEffectsAndCommanders) {
    Program p;
    TForm_Setups* a = p.open();
    TForm_Setups* b = p.open();
    ASSERT_TRUE(a && b);
    TSecondaryList* listB = TSecondaryList::of(*b);
    ASSERT_NE(listB, nullptr);
    const Session& s = p.window->session();
    const TDrone& drone = s.modules.drones()[0];

    // A projectable drone dropped from the market list.
    listB->modeChanged(2);
    std::unique_ptr<QMimeData> mime(FittingItemMimeData(s, FittingItem{.drone = &drone}));
    EXPECT_FALSE(listB->acceptsDrop(std::unique_ptr<QMimeData>(FittingItemMimeData(
                                        s, FittingItem{.module = s.modules.moduleByName("Armor Plate")})).get(),
                                    nullptr, nullptr));
    ASSERT_TRUE(listB->drop(mime.get(), nullptr, nullptr));
    // Three drones of another window's stack, as its drag adds them.
    for (int n = 0; n < 3; ++n) b->context()->addProjectedDroneOf(*a->context(), &drone);
    b->UpdateSecondaryList();
    EXPECT_EQ(listB->list()->topLevelItemCount(), 4);
    // The source window closes: its effects are withdrawn, the market one stays.
    a->parentWidget()->close();
    QApplication::processEvents();
    b->UpdateSecondaryList();
    EXPECT_EQ(listB->list()->topLevelItemCount(), 1);
    EXPECT_EQ(listB->list()->topLevelItem(0)->text(0), "Light Drone");

    // "Show Info" of the effects menu opens the effect's drone; the market
    // list's row menu opens its item.
    listB->selectRow(0);
    listB->prepareMenu();
    EXPECT_TRUE(listB->effectsMenu()->findChild<QAction*>("ShowInfo")->isEnabled());
    listB->showInfo();
    Q_EMIT p.frame->showInfo(FittingItem{.module = s.modules.moduleByName("Armor Plate")});
    QStringList titles;
    for (TForm_Info* info : p.window->workspace()->findChildren<TForm_Info*>()) titles << info->Label1->text();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Armor Plate", "Light Drone"}));

    // Commander roles: one character holds one role of a window.
    p.window->session().skills.characters.push_back(std::make_unique<TCharacter>());
    const TCharacter* pilot = s.skills.characters.back().get();
    listB->chooseCommanderCharacter(kFleetCommander, pilot);
    listB->chooseCommanderCharacter(kWingCommander, pilot);
    EXPECT_EQ(b->context()->commander(kFleetCommander).character, nullptr);
    EXPECT_EQ(b->context()->commander(kWingCommander).character, pilot);
    listB->prepareGangMenu(kWingCommander);
    EXPECT_TRUE(listB->gangMenu()->findChild<QAction*>("NoBonuses")->isEnabled());
}

// Del removes the selected row in every mode, also after a menu was opened
// with no row selected; the columns follow the list's width.
TEST(SecondaryListGui, DelKeyInEveryModeAndColumnsFollowResizes) {
    Program p;
    TForm_Setups* a = p.open();
    TForm_Setups* b = p.open();
    ASSERT_TRUE(a && b);
    TSecondaryList* list = TSecondaryList::of(*b);
    ASSERT_NE(list, nullptr);
    const TDrone& drone = p.window->session().modules.drones()[0];
    b->parentWidget()->activateWindow();
    b->parentWidget()->setFocus();

    // Drones: the drone menu prepared on empty space, then Del on a row.
    list->modeChanged(1);
    ASSERT_TRUE(AddDroneToWindow(*b, drone));
    ASSERT_TRUE(AddDroneToWindow(*b, drone));
    list->UpdateSecondaryList();
    ASSERT_GE(list->list()->topLevelItemCount(), 1);
    list->list()->clearSelection();
    list->prepareMenu();
    list->selectRow(0);
    list->list()->setFocus();
    const int dronesBefore = static_cast<int>(b->setup()->drones.size());
    QTest::keyClick(list->list(), Qt::Key_Delete);
    EXPECT_LT(static_cast<int>(b->setup()->drones.size()), dronesBefore);

    // Projected effects: the same after the effects menu was prepared without a row.
    list->modeChanged(2);
    b->context()->addProjectedDroneOf(*a->context(), &drone);
    list->UpdateSecondaryList();
    ASSERT_EQ(list->list()->topLevelItemCount(), 1);
    list->list()->clearSelection();
    list->prepareMenu();
    list->selectRow(0);
    list->list()->setFocus();
    QTest::keyClick(list->list(), Qt::Key_Delete);
    EXPECT_TRUE(b->context()->projectedEffects().empty());

    // Resizing the list re-sizes the columns.
    list->modeChanged(1);
    QTreeWidget* tree = list->list();
    const int w0 = tree->columnWidth(0);
    const int before = tree->columnWidth(1);
    const int viewportBefore = tree->viewport()->width();
    QWidget* frame = b->parentWidget();
    frame->resize(frame->width() + 120, frame->height());
    QApplication::processEvents();
    ASSERT_GT(tree->viewport()->width(), viewportBefore);
    EXPECT_EQ(tree->columnWidth(0), w0);
    int expected = tree->viewport()->width() - w0 - 4;
    if (tree->verticalScrollBar()->isVisible()) expected -= tree->verticalScrollBar()->width();
    EXPECT_EQ(tree->columnWidth(1), std::max(0, expected));
    EXPECT_NE(tree->columnWidth(1), before);
}

TEST(DamageProfilesGui, LabelsUndoAndDeleteFallsBackToUniform) {
    TOptions options;
    options.damageProfiles.AddDamageProfile("Even", 1, 1, 1, 1);
    std::vector<const TDamageProfile*> forgotten;
    TForm_DamageProfiles window(options);
    QObject::connect(&window, &TForm_DamageProfiles::profileDeleting,
                     [&](const TDamageProfile* p) { forgotten.push_back(p); });
    for (int i = 0; i < 4; ++i) EXPECT_EQ(window.label(i)->text(), "what is 25% of 4 damage in total");
    window.field(0)->setText("0");
    window.field(1)->setText("0");
    window.field(2)->setText("3");
    EXPECT_EQ(window.label(2)->text(), "what is 75% of 4 damage in total");
    EXPECT_EQ(window.label(0)->text(), "what is 0% of 4 damage in total");
    window.field(3)->setText("x");
    EXPECT_EQ(window.field(3)->text(), "1");
    window.field(3)->setText("");
    EXPECT_EQ(window.label(2)->text(), "what is 100% of 3 damage in total");
    EXPECT_TRUE(options.modified);
    const TDamageProfile* even = window.current();
    window.deleteProfile();
    EXPECT_EQ(forgotten, (std::vector<const TDamageProfile*>{even}));
    EXPECT_EQ(window.choice()->count(), 0);
    EXPECT_FALSE(window.settings()->isEnabled());
    EXPECT_EQ(window.field(0)->text(), "0");
    window.askName = [](bool, const std::string&) { return std::optional<std::string>("New"); };
    window.newProfile();
    EXPECT_EQ(window.choice()->currentText(), "New");
    EXPECT_TRUE(window.settings()->isEnabled());
}

TEST(PreferencesGui, RulesOkAndCancel) {
    TOptions options;
    options.priceUpdateRate = 4;
    options.proxyServer = "proxy.example";
    {
        TForm_Preferences dialog(PreferencesFromOptions(options));
        EXPECT_EQ(dialog.ComboBox_PriceRate->count(), 7);
        EXPECT_FALSE(dialog.CheckBox_SlotGroups->text().contains("Win"));  // true on every platform here
        EXPECT_EQ(dialog.ComboBox_PriceRate->currentText(), "4 days");
        dialog.CheckBox_Proxy->setChecked(false);
        EXPECT_FALSE(dialog.Edit_Server->isEnabled());
        EXPECT_FALSE(dialog.defaultButtons[3]->isEnabled());
        dialog.CheckBox_ModuleColors->setChecked(true);
        dialog.setColour(3, 0);
        dialog.defaultButtons[3]->click();
        EXPECT_EQ(dialog.colour(3), rgbColour(190, 100, 100));
        dialog.CheckBox_Shortcuts->setChecked(true);
        // Cancel: nothing changes.
        dialog.reject();
        EXPECT_FALSE(options.modified);
        // OK: the values go to the options; the added rate entry keeps 4 days.
        ApplyPreferences(dialog.values(), options);
    }
    EXPECT_TRUE(options.modified);
    EXPECT_EQ(options.priceUpdateRate, 4);
    EXPECT_FALSE(options.proxyEnable);
    EXPECT_EQ(options.proxyServer, "proxy.example");
    EXPECT_TRUE(options.enableShortcuts);
    EXPECT_TRUE(options.enableModuleColors);
}

TEST(PriceFetchGui, PricesArriveFromTheLoopbackServiceAndAbortTurnsUpdatesOff) {
    FakeServicesConfig config;
    config.prices[587] = "1234567.00";
    FakeServicesServer server(config);
    ASSERT_TRUE(server.start());
    Program p("Price_UpdateRate=1\r\nProxy_Enable=0\r\n");
    Session& s = p.window->session();
    s.prices->priceService = {"127.0.0.1", std::to_string(server.port())};
    TForm_Setups* w = p.open();
    ASSERT_NE(w, nullptr);
    w->recomputeRequirementsAndPrice();
    EXPECT_TRUE(p.window->statusBar()->isVisible() || !s.prices->Running());
    for (int i = 0; i < 500 && s.prices->Running(); ++i) QTest::qWait(10);
    QTest::qWait(20);
    ASSERT_FALSE(s.prices->Running());
    EXPECT_FALSE(p.window->statusBar()->isVisible());
    ASSERT_EQ(p.prompter.messages.size(), 1u);  // only the start-up's icon warning
    EXPECT_EQ(w->price(), 1234567);
    QLabel* priceLine = w->findChild<QLabel*>("Label_Price");
    ASSERT_NE(priceLine, nullptr);
    EXPECT_EQ(priceLine->text(), "Price: 1,234,567 isk");

    // A slow service: "Abort" ends the fetch and turns price updates off.
    config.mode = FakeMode::Silent;
    config.silentMs = 3000;
    server.setConfig(config);
    const TModule& turret = *s.modules.moduleByName("Small Turret I");
    s.prices->QueueModule(turret);
    s.prices->StartPriceUpdate();
    ASSERT_TRUE(s.prices->Running());
    QLabel* abort = p.host->statusAbort();
    ASSERT_NE(abort, nullptr);
    QTest::mousePress(abort, Qt::LeftButton);
    QTest::mouseRelease(abort, Qt::LeftButton);
    EXPECT_EQ(p.host->statusText()->text(), "Terminating connection...");
    for (int i = 0; i < 500 && s.prices->Running(); ++i) QTest::qWait(10);
    QTest::qWait(20);
    ASSERT_FALSE(s.prices->Running());
    ASSERT_FALSE(p.prompter.messages.empty());
    EXPECT_EQ(p.prompter.messages.back().rfind("Connection has been terminated.", 0), 0u);
    EXPECT_EQ(s.options.priceUpdateRate, 0);
}

// The bundled pack with the fitting panel host joined, as the program starts.
struct PackPanelProgram {
    PackPanelProgram() {
        window = std::make_unique<TForm_Main>(prompter);
        host = InstallFittingPanel(*window);
        EXPECT_TRUE(program.start(*window));
        window->showAsStored();
    }
    ~PackPanelProgram() { window->close(); }
    test::PackProgram program;
    test::ScriptedPrompter prompter;
    std::unique_ptr<TForm_Main> window;
    TFittingPanelHost* host = nullptr;
};

std::map<std::string, std::string> panelTexts(const TForm_Setups& w) {
    std::map<std::string, std::string> out;
    for (const TPanelItem& item : w.panelView().items())
        if (item.text) out[item.name()] = *item.text;
    return out;
}

// Preferences' "Include reload time in DPS" reaches every setup window's
// calculation: new windows take it, and OK recalculates the open ones; the
// slot groups reach their slot lists.
TEST(PreferencesGui, ReloadTimeInDpsReachesEverySetupWindow) {
    PackPanelProgram p;
    p.window->session().options.dpsIncludeReloads = true;
    TForm_Setups* w = test::importExample(*p.window, p.prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->context()->dpsIncludeReloads);
    const std::string withReloads = panelTexts(*w)[panelControlName(controls::Label_DPS)];
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm_Preferences*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        EXPECT_TRUE(dialog->CheckBox_DPSReloads->isChecked());
        dialog->CheckBox_DPSReloads->setChecked(false);
        dialog->CheckBox_SlotGroups->setChecked(!w->slotList()->groupView());
        dialog->accept();
    });
    p.window->action(MainMenuItem::File_Preferences)->trigger();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(p.window->session().options.dpsIncludeReloads);
    EXPECT_FALSE(w->context()->dpsIncludeReloads);
    const std::string withoutReloads = panelTexts(*w)[panelControlName(controls::Label_DPS)];
    EXPECT_FALSE(withReloads.empty());
    EXPECT_NE(withoutReloads, withReloads);  // railguns with slugs reload
    EXPECT_EQ(w->slotList()->groupView(), p.window->session().options.setupsShowSlotGroups);
    EXPECT_TRUE(p.window->session().options.setupsShowSlotGroups);
}

// Editing a profile's shares refreshes the figures of the windows using it
// (and only those); deleting it sends them back to uniform.
TEST(DamageProfilesGui, EditedSharesRefreshTheWindowsUsingTheProfile) {
    PackPanelProgram p;
    TOptions& options = p.window->session().options;
    options.damageProfiles.AddDamageProfile("Even", 1, 1, 1, 1);
    const TDamageProfile* even = options.damageProfiles.at(0);
    TForm_Setups* a = test::importExample(*p.window, p.prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = test::importExample(*p.window, p.prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(a && b);
    a->setDamageProfile(even);
    const auto aBefore = panelTexts(*a);
    const auto bBefore = panelTexts(*b);
    int step = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm_DamageProfiles*>(QApplication::activeModalWidget());
        if (!dialog) return;
        step = 1;
        dialog->field(0)->setText("10");  // mostly EM now
        const auto aAfter = panelTexts(*a);
        EXPECT_NE(aAfter, aBefore);  // before the dialog closes
        EXPECT_EQ(panelTexts(*b), bBefore);
        a->setDamageProfile(nullptr);
        const auto uniform = panelTexts(*a);
        a->setDamageProfile(dialog->current());
        EXPECT_EQ(panelTexts(*a), aAfter);
        dialog->deleteProfile();
        EXPECT_EQ(a->damageProfile(), nullptr);
        EXPECT_EQ(panelTexts(*a), uniform);
        step = 2;
        dialog->reject();
    });
    p.host->editDamageProfiles(a);
    EXPECT_EQ(step, 2);
}

}  // namespace
}  // namespace zentyr
