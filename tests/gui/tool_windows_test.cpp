#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "gui_fixture.h"
#include "gui/QtText.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "present/DpsGraph.h"

namespace zentyr {
namespace {

// The main window on the bundled data pack; setup windows are opened from the examples.
class ToolWindows : public test::PackWindowTest {
protected:
    TForm_Setups* open(const char* example) { return test::importExample(*window, prompter, example); }

    static QAction* entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

TEST_F(ToolWindows, GraphFollowsItsSetupWindowsFromAddingToClosing) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    TForm_Setups* osprey = open("Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(kestrin && osprey);

    QAction* newGraph = window->action(MainMenuItem::File_DPSGraph);
    EXPECT_EQ(newGraph->shortcut(), QKeySequence("Ctrl+D"));
    ASSERT_TRUE(newGraph->isEnabled());
    newGraph->trigger();
    auto tools = toolWindows(*window);
    ASSERT_EQ(tools.size(), 1u);
    auto* graph = qobject_cast<TForm_DPSGraph*>(tools[0]);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle(), "Damage Per Second graphs");
    // The window says how the distance is chosen.
    auto* hint = graph->findChild<QLabel*>(QStringLiteral("Label_Hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(QStringLiteral("Right click")));

    // With nothing selected the menu offers the open setup windows.
    QMenu* menu = graph->buildListMenu();
    QAction* addAttacker = entry(menu, "Add attacker");
    ASSERT_NE(addAttacker, nullptr);
    ASSERT_EQ(addAttacker->menu()->actions().size(), 2);
    EXPECT_EQ(addAttacker->menu()->actions()[0]->text(), "Kestrin - Brawler");
    addAttacker->menu()->actions()[0]->trigger();
    entry(graph->buildListMenu(), "Add target")->menu()->actions()[1]->trigger();

    ASSERT_EQ(graph->list()->topLevelItemCount(), 2);
    EXPECT_EQ(graph->list()->topLevelItem(1)->text(0), "Osprey - Shield Cruiser");
    ASSERT_EQ(graph->graph().pairs().size(), 1u);
    const TGraphPair& pair = *graph->graph().pairs()[0];
    EXPECT_GT(graph->graph().distance(), 0);
    EXPECT_EQ(pair.curve.values.size(), static_cast<std::size_t>(graph->paintBox()->width()));
    const float before = pair.curve.highest;
    EXPECT_GT(before, 0);

    // A right click sets the distance; a left click on the curve selects it.
    const int x = graph->paintBox()->width() / 4;
    graph->clickGraph(Qt::RightButton, {x, 10});
    EXPECT_DOUBLE_EQ(graph->graph().selectedDistance(),
                     static_cast<double>(x) / graph->paintBox()->width() * graph->graph().distance());
    const int y = qRound(graph->paintBox()->yAxis().y(pair.curve.values[static_cast<std::size_t>(x)]));
    graph->clickGraph(Qt::LeftButton, {x, y});
    EXPECT_EQ(graph->graph().selectedPair(), &pair);
    EXPECT_EQ(graph->lowerBox()->title(), "Kestrin - Brawler vs Osprey - Shield Cruiser");
    graph->attackerTrack()->setValue(-5);
    EXPECT_EQ(graph->findChild<QLabel*>("Label_Attacker")->text(), "Attacker: -50% of velocity");
    EXPECT_TRUE(graph->transversalLabel()->text().startsWith("Transversal: "));
    EXPECT_NE(graph->transversalLabel()->text(), "Transversal: 0 m/s");
    // The selected curve is painted in its colour where its values are.
    const QImage picture = graph->paintBox()->grab().toImage();
    const int cx = graph->paintBox()->width() * 3 / 4;
    const int cy = qRound(graph->paintBox()->yAxis().y(pair.curve.values[static_cast<std::size_t>(cx)]));
    EXPECT_EQ(picture.pixelColor(cx, cy), QColor(QRgb(kGraphColours[static_cast<std::size_t>(pair.colour)])))
        << "at " << cx << "," << cy;

    // A row's menu: the roles with the row's checked.
    graph->list()->setCurrentItem(graph->list()->topLevelItem(0));
    QMenu* rowMenu = graph->buildListMenu();
    EXPECT_EQ(entry(rowMenu, "Add attacker"), nullptr);
    EXPECT_TRUE(entry(rowMenu, "Attacker")->isChecked());
    EXPECT_TRUE(entry(rowMenu, "Delete")->isEnabled());

    // Switching a railgun off lowers the curve.
    kestrin->stateClick(6, true, false);
    EXPECT_LT(graph->graph().pairs()[0]->curve.highest, before);
    EXPECT_EQ(graph->graph().selectedPair(), graph->graph().pairs()[0].get());

    // Another name re-captions the row.
    osprey->setNameDialog([](NameDialogUse, const NameDialogLayout&, const NameTaken&) {
        return NameDialogResult{true, "Shield Wall", false};
    });
    osprey->renameSetup();
    EXPECT_EQ(graph->list()->topLevelItem(1)->text(0), "Osprey - Shield Wall");

    // The Delete key removes a row with its pairs.
    graph->addSetup(*kestrin->document(), kRoleTarget);
    ASSERT_EQ(graph->list()->topLevelItemCount(), 3);
    graph->list()->setCurrentItem(graph->list()->topLevelItem(2));
    QTest::keyClick(graph->list(), Qt::Key_Delete);
    EXPECT_EQ(graph->list()->topLevelItemCount(), 2);
    EXPECT_EQ(graph->graph().pairs().size(), 1u);

    // Closing the target's window takes its row and the pair.
    osprey->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(graph->list()->topLevelItemCount(), 1);
    EXPECT_TRUE(graph->graph().pairs().empty());
    EXPECT_EQ(graph->lowerBox()->title(), "No graph selected");
}

TEST_F(ToolWindows, DoomsdayTestHasAColumnPerSetupWindowAndDestroysShips) {
    ASSERT_TRUE(window->action(MainMenuItem::File_DDCalc)->isVisible());
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    ASSERT_NE(kestrin, nullptr);
    window->action(MainMenuItem::File_DDCalc)->trigger();
    auto* test = qobject_cast<TForm_DDCalc*>(toolWindows(*window).at(0));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->list()->headerItem()->text(0), "Event");
    EXPECT_EQ(test->list()->headerItem()->text(1), "Kestrin - Brawler");

    // A window opened later gets its column.
    TForm_Setups* osprey = open("Osprey - Shield Cruiser.txt");
    ASSERT_NE(osprey, nullptr);
    ASSERT_EQ(test->list()->columnCount(), 3);

    QMenu* menu = test->buildListMenu();
    QAction* add = entry(menu, "Add doomsday");
    ASSERT_NE(add, nullptr);
    // Only what does something is offered.
    EXPECT_EQ(entry(menu, "Add repair/damage to"), nullptr);
    entry(add->menu(), "EM")->trigger();
    ASSERT_EQ(test->list()->topLevelItemCount(), 1);
    EXPECT_EQ(test->list()->topLevelItem(0)->text(0), "Doomsday V");
    // A frigate does not survive a doomsday.
    EXPECT_TRUE(DoomsdayDestroyed(test->test().columns()[0].cells[0]));
    EXPECT_EQ(test->list()->topLevelItem(0)->toolTip(1), "Ship destroyed");

    test->list()->setCurrentItem(test->list()->topLevelItem(0));
    QMenu* rowMenu = test->buildListMenu();
    QAction* skill = entry(rowMenu, "Set doomsday skill");
    ASSERT_NE(skill, nullptr);
    EXPECT_TRUE(entry(skill->menu(), "Level 5")->isChecked());
    entry(skill->menu(), "Level 1")->trigger();
    EXPECT_EQ(test->list()->topLevelItem(0)->text(0), "Doomsday I");
    EXPECT_EQ(test->test().strikes()[0].level, 1);
    // The setup's cell is painted by the window (bars or "Ship destroyed"), not left blank.
    const QRect painted = test->list()->visualRect(test->list()->model()->index(0, 1));
    ASSERT_FALSE(painted.isEmpty());
    const QImage picture = test->list()->viewport()->grab(painted).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 1u);

    // Scrolled sideways, selecting a row (the menu's right click) and a
    // change of the row keep the table where it was.
    test->resize(260, 300);
    QApplication::processEvents();
    QScrollBar* sideways = test->list()->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    const int scrolled = sideways->value();
    test->list()->clearSelection();
    const QPoint row = test->list()->visualItemRect(test->list()->topLevelItem(0)).center();
    Q_EMIT test->list()->customContextMenuRequested(row);
    EXPECT_EQ(sideways->value(), scrolled);
    if (QMenu* open = test->findChild<QMenu*>(QStringLiteral("PopupMenu_Events"))) open->close();
    test->setStrike(0, {kDamageEm, 2});
    EXPECT_EQ(sideways->value(), scrolled);
    test->setStrike(0, {kDamageEm, 1});

    // Closing a setup window removes its column.
    kestrin->parentWidget()->close();
    QApplication::processEvents();
    ASSERT_EQ(test->list()->columnCount(), 2);
    EXPECT_EQ(test->list()->headerItem()->text(1), "Osprey - Shield Cruiser");

    // The bars run shield, armor, structure (the hint's order) and are
    // filled in the start-up's frame colour: a capital ship survives.
    QGuiApplication::clipboard()->setText(QStringLiteral("[Bastille, Siege]\r\n"));
    prompter.answers.push_back(true);
    window->checkClipboard();
    ASSERT_EQ(test->test().columns().size(), 2u);
    const TDoomsdayCell cell = test->test().columns()[1].cells[0];
    ASSERT_GT(cell[2], 0.2f);
    EXPECT_TRUE(test->list()->topLevelItem(0)->toolTip(2).startsWith(QStringLiteral("Shield ")));
    test->resize(1000, 400);
    QApplication::processEvents();
    test->list()->horizontalScrollBar()->setValue(0);
    test->list()->clearSelection();
    const QRect rect = test->list()->visualItemRect(test->list()->topLevelItem(0));
    const int left = test->list()->header()->sectionViewportPosition(2) + 3;
    const int third = (test->list()->columnWidth(2) - 6) / 3;
    const QImage shot = test->list()->viewport()->grab().toImage();
    const SystemColour frame = window->session().frameColour;
    EXPECT_EQ(shot.pixelColor(left + 2 * third + 3, rect.center().y()).rgb(),
              QColor(frame & 0xFF, (frame >> 8) & 0xFF, (frame >> 16) & 0xFF).rgb());

    test->addStrike(kDamageKinetic);
    test->list()->setCurrentItem(test->list()->topLevelItem(0));
    entry(test->buildListMenu(), "Remove event")->trigger();
    ASSERT_EQ(test->list()->topLevelItemCount(), 1);
    EXPECT_EQ(test->test().strikes()[0].type, kDamageKinetic);
    // The Delete key removes the selected row too.
    test->list()->setCurrentItem(test->list()->topLevelItem(0));
    QTest::keyClick(test->list(), Qt::Key_Delete);
    EXPECT_EQ(test->list()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace zentyr
