#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "gui_fixture.h"
#include "gui/SetupWindowBase.h"
#include "gui/TForm_Browser.h"
#include "gui/TForm_Main.h"

namespace zentyr {
namespace {

QStringList rowNames(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
}

int positionOf(const TForm_Browser& browser, int number) {
    const auto& columns = const_cast<TForm_Browser&>(browser).table().columns();
    return static_cast<int>(std::find(columns.begin(), columns.end(), number) - columns.begin());
}

QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(BrowserWindowGuiTest, ClassesSortColumnsAndDoubleClickAsAPlayerUsesThem) {
    test::ProgramFolder folder;
    folder.home.write("config.ini", std::string("Browser_X=30\r\nBrowser_Y=40\r\nBrowser_Width=700\r\n"));
    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    ASSERT_EQ(window.TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
    window.showAsStored();
    EXPECT_EQ(window.browser(), nullptr);
    QAction* view = window.action(MainMenuItem::View_Browser);
    ASSERT_TRUE(view->isVisible());
    ASSERT_TRUE(view->isEnabled());
    view->trigger();
    TForm_Browser* browser = window.browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(view->isChecked());
    EXPECT_TRUE(window.session().options.browserVisible);
    EXPECT_EQ(browser->parentWidget()->geometry().topLeft(), QPoint(30, 40));
    EXPECT_EQ(browser->windowTitle(), "Browser");
    EXPECT_EQ(browser->Memo_Description->toPlainText(), "Double click a ship to open setups window.");

    // Two classes: "Tech I" has no ship of its own and is not offered.
    QListWidget* classes = browser->ListBox_Classes;
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->item(1)->text(), "Shuttle");
    classes->item(1)->setSelected(true);
    classes->item(0)->setSelected(true);
    QTreeWidget* list = browser->ListView_Ships;
    EXPECT_EQ(rowNames(list), (QStringList{"Ibis", "Rifter", "Slasher"}));
    EXPECT_EQ(list->headerItem()->text(positionOf(*browser, 5)), "Calibration");

    // Sorting by speed, both ways, then off; the columns keep their widths
    // (the headers stay under the pointer).
    const int speed = positionOf(*browser, 20);
    auto widths = [&] {
        std::vector<int> w;
        for (int i = 0; i < list->columnCount(); ++i) w.push_back(list->header()->sectionSize(i));
        return w;
    };
    const std::vector<int> unsorted = widths();
    list->header()->sectionClicked(speed);
    EXPECT_EQ(widths(), unsorted);
    EXPECT_EQ(browser->table().sortKey(), 20);
    list->header()->sectionClicked(speed);
    EXPECT_EQ(browser->table().sortKey(), -20);
    EXPECT_TRUE(list->header()->isSortIndicatorShown());
    list->header()->sectionClicked(speed);
    EXPECT_FALSE(list->header()->isSortIndicatorShown());

    // Hide "Calibration", add it back right of "Speed".
    QMenu* menu = browser->buildColumnMenu(positionOf(*browser, 5));
    menuAction(menu, "Hide")->trigger();
    EXPECT_EQ(list->columnCount(), 30);
    menu = browser->buildColumnMenu(positionOf(*browser, 20));
    QMenu* add = menu->findChild<QMenu*>("Menu_Add");
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->actions().size(), 1);
    EXPECT_EQ(add->actions()[0]->text(), "Calibration");
    add->actions()[0]->trigger();
    EXPECT_EQ(positionOf(*browser, 5), positionOf(*browser, 20) + 1);
    EXPECT_EQ(list->headerItem()->text(positionOf(*browser, 5)), "Calibration");
    EXPECT_FALSE(menuAction(browser->buildColumnMenu(0), "Hide")->isEnabled());

    // Every column moves: Name by "Move right", the next one left back past
    // it, and a header dragged two places to the right takes its column there.
    const int name = positionOf(*browser, 1);
    ASSERT_EQ(name, 0);
    const QString firstName = list->topLevelItem(0)->text(0);
    menuAction(browser->buildColumnMenu(0), "Move right")->trigger();
    EXPECT_EQ(positionOf(*browser, 1), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), firstName);
    EXPECT_TRUE(list->topLevelItem(0)->icon(0).isNull());  // the faction icon went with Name
    menuAction(browser->buildColumnMenu(1), "Move left")->trigger();
    EXPECT_EQ(positionOf(*browser, 1), 0);
    list->header()->moveSection(0, 2);
    EXPECT_EQ(positionOf(*browser, 1), 2);
    EXPECT_EQ(list->header()->visualIndex(2), 2);  // the header's order is the table's
    EXPECT_EQ(list->topLevelItem(0)->text(2), firstName);
    list->header()->moveSection(2, 0);
    EXPECT_EQ(positionOf(*browser, 1), 0);

    // A click on a row shows that row's description (not the one selected
    // before the click); the buttons switch it.
    auto click = [&](int row) {
        list->scrollToItem(list->topLevelItem(row));
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(8, rect.center().y()));
    };
    click(1);
    EXPECT_EQ(browser->selectedShip(), &window.session().ships.ships()[0]);
    EXPECT_EQ(browser->Memo_Description->toPlainText(), "A fast frigate.\n\nSecond text.");
    click(0);
    EXPECT_NE(browser->Memo_Description->toPlainText(), "A fast frigate.\n\nSecond text.");
    click(1);
    EXPECT_EQ(browser->Memo_Description->toPlainText(), "A fast frigate.\n\nSecond text.");
    browser->Button_Special->click();
    EXPECT_EQ(browser->Memo_Description->toPlainText(), "Second text.");
    browser->Button_None->click();
    EXPECT_FALSE(browser->Memo_Description->isVisibleTo(browser));

    // Double click: a setup window for that ship.
    window.session().setups.createSetup("PvP", window.session().ships.ships()[0], window.session().keywords);
    Q_EMIT list->itemDoubleClicked(list->topLevelItem(1), 0);
    ASSERT_EQ(setupForms(window).size(), 1u);
    EXPECT_EQ(setupForms(window)[0]->ship(), &window.session().ships.ships()[0]);

    // The menu item behind another window brings the browser to the front;
    // then it closes the browser, clearing the option.
    view->trigger();
    EXPECT_EQ(window.workspace()->activeSubWindow(), browser->parentWidget());
    EXPECT_NE(window.browser(), nullptr);
    window.session().options.modified = false;
    view->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.browser(), nullptr);
    EXPECT_FALSE(view->isChecked());
    EXPECT_FALSE(window.session().options.browserVisible);
    EXPECT_TRUE(window.session().options.modified);

    // Opened again: the column settings of the run are kept, the classes start unselected.
    view->trigger();
    ASSERT_NE(window.browser(), nullptr);
    EXPECT_EQ(window.browser()->ListView_Ships->topLevelItemCount(), 0);
    EXPECT_EQ(window.browser()->table().columnWidth(5), -1);
    window.close();
}

TEST(BrowserWindowGuiTest, AnOpenBrowserIsRestoredAtStartWithItsBounds) {
    test::ProgramFolder folder;
    folder.home.write("config.ini", std::string("Browser_Visible=1\r\nBrowser_X=15\r\nBrowser_Y=25\r\n"
                                                "Browser_Width=640\r\nBrowser_Height=420\r\n"));
    test::ScriptedPrompter prompter;
    {
        TForm_Main window(prompter);
        ASSERT_EQ(window.TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
        window.showAsStored();
        ASSERT_NE(window.browser(), nullptr);
        EXPECT_TRUE(window.action(MainMenuItem::View_Browser)->isChecked());
        QWidget* sub = window.browser()->parentWidget();
        EXPECT_EQ(sub->geometry().topLeft(), QPoint(15, 25));
        // Moving and resizing keep the bounds in the options.
        sub->setGeometry(50, 60, 720, 480);
        window.close();  // the shutdown leaves the browser marked open
    }
    const std::string config = folder.home.read("config.ini");
    EXPECT_NE(config.find("Browser_Visible=1\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("Browser_X=50\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("Browser_Width=720\r\n"), std::string::npos) << config;
}

}  // namespace
}  // namespace zentyr
