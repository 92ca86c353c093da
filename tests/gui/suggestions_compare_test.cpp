#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QThread>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "gui_fixture.h"
#include "core/engine/CalcContext.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TForm_Suggestions.h"

namespace zentyr {
namespace {

class SuggestCompareWindows : public test::PackWindowTest {
protected:
    TForm_Setups* open(const char* example) { return test::importExample(*window, prompter, example); }

    // Processes events until the ranking in progress is shown (no nested
    // event loop: a loop another test quit would end it early).
    static bool waitForRanking(TForm_Suggestions& s) {
        QSignalSpy shown(&s, &TForm_Suggestions::rankingShown);
        QElapsedTimer clock;
        clock.start();
        while (shown.count() == 0 && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return shown.count() > 0;
    }
};

TEST_F(SuggestCompareWindows, SuggestionsFollowTheSetupAndFitARowAsOneUndoStep) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    ASSERT_NE(kestrin, nullptr);
    TForm_Suggestions* s = window->openSuggestions(*kestrin, 6);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitForRanking(*s));
    EXPECT_EQ(s->windowTitle(), "Suggestions: Kestrin - Brawler, high slot 6");
    const TSuggestionRanking& first = s->ranking();
    ASSERT_FALSE(first.rows.empty());
    EXPECT_EQ(first.currentModule->name, "Dual 150mm Railgun I");
    EXPECT_EQ(s->list()->topLevelItemCount(), static_cast<int>(first.rows.size()));
    // Nothing was written to the setup while ranking.
    EXPECT_EQ(kestrin->setup()->slots[6].module->name, "Dual 150mm Railgun I");

    // A change of the setup starts the ranking again.
    const int started = s->rankingsStarted();
    const float dps = kestrin->context()->figures.totalDps;
    kestrin->stateClick(7, true, false);
    ASSERT_NE(kestrin->context()->figures.totalDps, dps);
    EXPECT_EQ(s->rankingsStarted(), started + 1);
    ASSERT_TRUE(waitForRanking(*s));
    EXPECT_EQ(static_cast<float>(s->ranking().currentValue), kestrin->context()->figures.totalDps);

    // The filter and "Only what fits" narrow the list.
    s->filterEdit()->setText(QStringLiteral("light ion"));
    ASSERT_GT(s->list()->topLevelItemCount(), 0);
    for (int i = 0; i < s->list()->topLevelItemCount(); ++i)
        EXPECT_TRUE(s->list()->topLevelItem(i)->text(0).contains(QStringLiteral("Light Ion"))) << i;
    s->filterEdit()->clear();
    s->onlyFitsBox()->setChecked(true);
    for (int i = 0; i < s->list()->topLevelItemCount(); ++i)
        EXPECT_TRUE(s->list()->topLevelItem(i)->text(5).isEmpty()) << i;

    // Fitting a row is one undo step; the list follows.
    const QString chosen = s->list()->topLevelItem(0)->text(0);
    QUndoStack& undo = kestrin->document()->undoStack();
    const int steps = undo.count();
    const int before = s->rankingsStarted();
    ASSERT_TRUE(s->fitRow(0));
    EXPECT_EQ(toQt(kestrin->setup()->slots[6].module->name), chosen);
    EXPECT_EQ(undo.count(), steps + 1);
    EXPECT_GT(s->rankingsStarted(), before);
    undo.undo();
    EXPECT_EQ(kestrin->setup()->slots[6].module->name, "Dual 150mm Railgun I");
    EXPECT_EQ(kestrin->setup()->slots[6].charge->name, "Cobalt Slug S");

    // The window closes with its setup window.
    kestrin->parentWidget()->close();
    QApplication::processEvents();
    QApplication::processEvents();
    for (QMdiSubWindow* sub : window->workspace()->subWindowList())
        EXPECT_EQ(qobject_cast<TForm_Suggestions*>(sub->widget()), nullptr);
}

TEST_F(SuggestCompareWindows, CompareFollowsAnEditAndAClose) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    TForm_Setups* osprey = open("Osprey - Shield Cruiser.txt");
    TForm_Setups* paragon = open("Paragon - Skirmisher.txt");
    ASSERT_TRUE(kestrin && osprey && paragon);
    TForm_CompareSetups* c = window->openCompareSetups(kestrin);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->addSetup(osprey->document()));
    EXPECT_TRUE(c->addSetup(paragon->document()));
    EXPECT_FALSE(c->addSetup(osprey->document()));  // once only
    EXPECT_EQ(c->captions(), (std::vector<std::string>{"Kestrin - Brawler", "Osprey - Shield Cruiser",
                                                       "Paragon - Skirmisher"}));
    const auto row = [c](std::string_view key) -> const TComparisonRow& {
        for (const TComparisonRow& r : c->rows())
            if (r.key->key == key) return r;
        throw std::runtime_error("no row");
    };
    EXPECT_EQ(static_cast<float>(row("dps_total").values[0]), kestrin->context()->figures.totalDps);
    EXPECT_EQ(row("dps_total").best, std::optional<std::size_t>(2));
    EXPECT_EQ(c->table()->columnCount(), 3);

    // An edit of a setup reaches its column.
    kestrin->stateClick(6, true, false);
    EXPECT_EQ(static_cast<float>(row("dps_total").values[0]), kestrin->context()->figures.totalDps);

    // Differences from the first, and the clipboard text.
    c->differencesBox()->setChecked(true);
    const std::string text = c->clipboardText();
    EXPECT_NE(text.find("\tKestrin - Brawler ([Without skills])\tOsprey - Shield Cruiser"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nDPS\t"), std::string::npos);
    EXPECT_NE(text.find("\r\nFirepower\r\n"), std::string::npos);
    // Ctrl+C in the table copies the table, not the active setup (Edit > Copy
    // Setup has the same key).
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(c->parentWidget()));
    QGuiApplication::clipboard()->clear();
    c->table()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c->table());
    QTest::keyClick(c->table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), toQt(text));
    QTest::keyRelease(c->table(), Qt::Key_Control, Qt::NoModifier);

    // A closed setup leaves its column.
    osprey->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(c->captions(), (std::vector<std::string>{"Kestrin - Brawler", "Paragon - Skirmisher"}));
    EXPECT_EQ(c->table()->columnCount(), 2);
    EXPECT_EQ(row("dps_total").values.size(), 2u);
}

// Pictures of the two windows for a person to look at: ZENTYR_SHOT_DIR names
// the folder that receives the PNG files; with ZENTYR_SHOT_HOLD=N the windows
// stay up N seconds after each picture, for a picture of the whole screen.
// Skipped otherwise: it ranks two slots' suggestions only to take pictures,
// and what the windows show is checked by the tests above.
TEST_F(SuggestCompareWindows, Screenshots) {
    const char* out = std::getenv("ZENTYR_SHOT_DIR");
    if (!out) GTEST_SKIP() << "set ZENTYR_SHOT_DIR to take pictures";
    const int hold = std::getenv("ZENTYR_SHOT_HOLD") ? std::atoi(std::getenv("ZENTYR_SHOT_HOLD")) : 0;
    const QString dir = QString::fromLocal8Bit(out);
    TForm_Setups* paragon = open("Paragon - Skirmisher.txt");
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    TForm_Setups* osprey = open("Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(paragon && kestrin && osprey);
    const auto shoot = [&](QWidget* w, const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(dir + "/" + name + "-main.png"));
        EXPECT_TRUE(w->window()->grab().save(dir + "/" + name + ".png"));
        if (hold > 0) QTest::qWait(hold * 1000);
    };
    // A high slot ranked by DPS.
    TForm_Suggestions* high = window->openSuggestions(*paragon, 11);
    ASSERT_TRUE(waitForRanking(*high));
    high->parentWidget()->showMaximized();
    shoot(high, "suggest-high-dps");
    high->parentWidget()->close();
    // A low slot ranked by effective hit points.
    TForm_Suggestions* low = window->openSuggestions(*paragon, 4);
    ASSERT_TRUE(waitForRanking(*low));
    ASSERT_TRUE(low->chooseKey("ehp"));
    ASSERT_TRUE(waitForRanking(*low));
    low->parentWidget()->showMaximized();
    shoot(low, "suggest-low-ehp");
    low->parentWidget()->close();
    // Three setups side by side.
    TForm_CompareSetups* c = window->openCompareSetups(kestrin);
    c->addSetup(osprey->document());
    c->addSetup(paragon->document());
    c->parentWidget()->showMaximized();
    shoot(c, "compare-three");
    c->differencesBox()->setChecked(true);
    shoot(c, "compare-three-differences");
}

}  // namespace
}  // namespace zentyr
