// The help a newcomer gets: the questions and answers in a window of the
// program, naming only menu entries and keys that exist.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include "gui/SlotList.h"
#include "gui/StartPage.h"
#include "gui/TForm_FAQ.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/WorkspaceKeeper.h"
#include "gui_fixture.h"

namespace zentyr::test {
namespace {

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// Records the entries of every menu that opens, and closes it at once.
class MenuRecorder : public QObject {
public:
    QSet<QString> captions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                record(menu);
                QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
            }
        return false;
    }

public:
    void record(const QMenu* menu) {
        for (const QAction* a : menu->actions()) {
            captions.insert(plain(a->text()));
            if (a->menu()) record(a->menu());
        }
    }
};

class HelpGuiTest : public PackWindowTest {};

TEST_F(HelpGuiTest, TheFaqShowsInAWindowAndNamesOnlyEntriesAndKeysThatExist) {
    // The questions lie beside the data, as in the build tree and an installed program.
    std::filesystem::copy_file(std::filesystem::path(ZENTYR_PACK_DIR) / "FAQ.txt", program.home.path() / "FAQ.txt");
    window->action(MainMenuItem::Help_FAQ)->trigger();
    auto* faq = window->findChild<TForm_FAQ*>(QStringLiteral("TForm_FAQ"));
    ASSERT_NE(faq, nullptr);
    EXPECT_TRUE(faq->isVisible());
    const QString text = faq->text()->toPlainText();
    ASSERT_TRUE(text.startsWith(QStringLiteral("Zentyr - frequently asked questions"))) << text.left(200).toStdString();
    window->action(MainMenuItem::Help_FAQ)->trigger();  // one window
    EXPECT_EQ(window->findChildren<TForm_FAQ*>().size(), 1);

    // Every entry of the program's menus: the menu bar, the setup window's
    // and fitting panel's menus, the slot menu and the right-drag menu.
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    MenuRecorder recorder;
    qApp->installEventFilter(&recorder);
    for (const QMenu* menu : window->findChildren<QMenu*>()) recorder.record(menu);
    TSlotList* list = w->slotList();
    int gun = -1, other = -1;
    for (int slot = 0; slot < static_cast<int>(kSlotCount); ++slot)
        if (w->setup()->slots[static_cast<std::size_t>(slot)].module && list->itemOfSlot(slot))
            (gun < 0 ? gun : other) = slot;
    ASSERT_GE(gun, 0);
    list->setCurrentItem(list->itemOfSlot(gun));
    const QPoint at = list->visualItemRect(list->itemOfSlot(gun)).center();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menuKey);
    Q_EMIT list->slotDropped(gun, other >= 0 ? other : gun, true, list->viewport()->mapToGlobal(at));
    qApp->removeEventFilter(&recorder);
    ASSERT_TRUE(recorder.captions.contains(QStringLiteral("Remove Module")));
    ASSERT_TRUE(recorder.captions.contains(QStringLiteral("Swap")));

    std::map<QString, QMenu*> menuBar;
    for (QAction* a : window->menuBar()->actions())
        if (a->menu()) menuBar[plain(a->text())] = a->menu();
    QList<QAction*> actions = window->findChildren<QAction*>();
    auto named = [](const QAction* a, const QString& caption) {
        const QString t = plain(a->text());
        return t == caption || t.startsWith(caption + QLatin1Char(' '));  // "Undo Fit module"
    };
    auto hasKey = [](const QAction* a, const QString& key) { return a->shortcuts().contains(QKeySequence(key)); };

    // Menu > "Entry" (Key): the entry is in that menu, with that key.
    static const QRegularExpression path(QStringLiteral(R"re((\w+) > "([^"]+)"(?: \((Ctrl[^)]*)\))?)re"));
    int paths = 0;
    for (auto m = path.globalMatch(text); m.hasNext(); ++paths) {
        const auto match = m.next();
        SCOPED_TRACE(match.captured(0).toStdString());
        ASSERT_TRUE(menuBar.count(match.captured(1)));
        const QList<QAction*> entries = menuBar[match.captured(1)]->actions();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const QAction* a) { return named(a, match.captured(2)); });
        ASSERT_NE(it, entries.end());
        if (!match.captured(3).isEmpty()) {
            EXPECT_TRUE(hasKey(*it, match.captured(3)));
        }
    }
    EXPECT_GE(paths, 8);
    // "Entry" (Key) without its menu, and every other quoted caption.
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]+)"(?: \((Ctrl[^)]*)\))?)re"));
    for (auto m = quoted.globalMatch(text); m.hasNext();) {
        const auto match = m.next();
        const QString caption = match.captured(1);
        if (caption.endsWith(QStringLiteral(".txt")) || caption.endsWith(QStringLiteral(".chr"))) continue;  // files
        SCOPED_TRACE(caption.toStdString());
        const bool listed = recorder.captions.contains(caption) ||
                            std::any_of(actions.begin(), actions.end(), [&](QAction* a) { return named(a, caption); });
        EXPECT_TRUE(listed);
        if (!match.captured(2).isEmpty()) {
            EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
                                    [&](QAction* a) { return named(a, caption) && hasKey(a, match.captured(2)); }));
        }
    }
    // Every key it names is some entry's key.
    static const QRegularExpression key(QStringLiteral(R"(\bCtrl\+(?:Shift\+)?[A-Z0-9]\b)"));
    for (auto m = key.globalMatch(text); m.hasNext();) {
        const QString k = m.next().captured(0);
        EXPECT_TRUE(std::any_of(actions.begin(), actions.end(), [&](QAction* a) { return hasKey(a, k); }))
            << k.toStdString();
    }
}

// A first start on an empty ZENTYR_HOME: the bundled data are read, the start
// page offers the first steps, goes when a window opens and comes back with
// the setup under "Open again"; the player's files land in the home.
TEST(StartPageGuiTest, AnEmptyHomeStartsOnTheBundledPackWithTheStartPage) {
    TempDir home;
    ScriptedPrompter prompter;
    auto window = std::make_unique<TForm_Main>(prompter);
    InstallWorkspaceKeeper(*window);
    StartupEnvironment env;
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.path().string();
    const StartupResult result = window->TForm_Main_FormShow(env);
    ASSERT_EQ(result.outcome, StartupOutcome::Ready) << result.message;
    EXPECT_TRUE(std::filesystem::equivalent(window->session().paths.programDirectory, ZENTYR_PACK_DIR));
    window->showAsStored();
    TStartPage* start = window->startPage();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isVisible());
    for (const char* name : {"Start_NewSetup", "Start_PasteSetup", "Start_OpenExample", "Start_MakePilot"})
        EXPECT_NE(start->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(start->findChild<QPushButton*>(QStringLiteral("Start_Recent")), nullptr);
    // Inside the workspace, whole.
    EXPECT_TRUE(window->workspace()->viewport()->rect().contains(start->geometry()));

    const auto examples = start->examples();
    ASSERT_GE(examples.size(), 5u);
    const auto brawler = std::find_if(examples.begin(), examples.end(), [](const auto& f) {
        return f.filename() == "Kestrin - Brawler.txt";
    });
    ASSERT_NE(brawler, examples.end());
    window->openExampleSetup(*brawler);
    ASSERT_EQ(setupForms(*window).size(), 1u);
    EXPECT_EQ(setupForms(*window)[0]->setup()->name, "Brawler");
    EXPECT_TRUE(prompter.questions.empty());  // asked for: no question
    QCoreApplication::processEvents();
    EXPECT_FALSE(start->isVisible());

    window->closeAllSetups();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(start->isVisible());
    auto* recent = start->findChild<QPushButton*>(QStringLiteral("Start_Recent"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("Kestrin - Brawler"));
    recent->click();
    ASSERT_EQ(setupForms(*window).size(), 1u);
    // The same example again opens the player's setup, not a copy.
    window->closeAllSetups();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->openExampleSetup(*brawler);
    EXPECT_EQ(setupForms(*window).at(0)->setup()->name, "Brawler");

    window->close();
    window.reset();
    EXPECT_TRUE(home.exists("Setups/Kestrin.cfg"));
    EXPECT_TRUE(home.exists("config.ini"));
    EXPECT_NE(home.read("Workspace.ini").find("Recent=Kestrin,Brawler\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ZENTYR_PACK_DIR) / "Setups" / "Kestrin.cfg"));
}

// A setup window opened (pasted) into a low main window stays on the
// workspace: none of it below the screen's edge.
TEST_F(HelpGuiTest, APastedSetupWindowOpensInsideTheWorkspace) {
    window->resize(1000, 560);
    QCoreApplication::processEvents();
    TForm_Setups* w = importExample(*window, prompter, "Leviathan - Line Battleship.txt");
    ASSERT_NE(w, nullptr);
    const QRect area = window->workspace()->viewport()->rect();
    const QRect placed = w->parentWidget()->geometry();
    EXPECT_GE(placed.top(), 0);
    EXPECT_LE(placed.bottom(), std::max(area.bottom(), w->parentWidget()->minimumSizeHint().height()))
        << placed.bottom() << " " << area.bottom();
}

}  // namespace
}  // namespace zentyr::test
