#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QMdiArea>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QUrl>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QTest>
#include <QMimeData>
#include <filesystem>
#include <fstream>

#include "gui_fixture.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "gui/QtText.h"
#include "gui/ParametersPanelWidget.h"
#include "gui/SlotList.h"
#include "gui/TForm_Info.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "gui/TForm_Setups.h"
#include "present/ContextFigures.h"
#include "present/ItemInfo.h"
#include "present/PanelControls.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

using test::PackProgram;
using test::importExample;

QString labelText(TForm_Setups& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

// Every text of the panel model is on its control, and the model is what the
// present layer computes from the window's context.
void expectPanelMatchesModel(TForm_Main& main, TForm_Setups& w) {
    TPanelSources sources;
    sources.keywords = &main.panelKeywords();
    sources.skills = &main.session().skills;
    sources.price = w.price();
    sources.requirementsText = w.requirementsText();
    const TPanelView model = BuildParametersPanel(*w.context(), sources, &w.panelView());
    ASSERT_EQ(model.items().size(), w.panelView().items().size());
    int labels = 0;
    int bars = 0;
    for (const TPanelItem& item : model.items()) {
        const TPanelItem* shown = w.panelView().find(item.control);
        ASSERT_NE(shown, nullptr) << item.name();
        EXPECT_EQ(shown->text, item.text) << item.name();
        if (item.text) {
            if (auto* l = w.findChild<QLabel*>(QString::fromLatin1(item.name()))) {
                EXPECT_EQ(l->text(), toQt(*item.text)) << item.name();
                ++labels;
            }
        }
        if (item.value) {
            if (auto* bar = w.findChild<QProgressBar*>(QString::fromLatin1(item.name()))) {
                EXPECT_EQ(bar->value(), *item.value) << item.name();
                ++bars;
            }
        }
    }
    EXPECT_GT(labels, 30);
    EXPECT_GE(bars, 3);  // CPU, powergrid and the drone bars
}

// Every row shows the cells of its slot.
void expectRowsMatchSlots(TForm_Main& main, TForm_Setups& w) {
    for (int slot = 0; slot < static_cast<int>(kSlotCount); ++slot) {
        if (w.setup()->slots[static_cast<std::size_t>(slot)].slotKind == SlotKind::None) {
            EXPECT_EQ(w.slotList()->itemOfSlot(slot), nullptr);
            continue;
        }
        QTreeWidgetItem* row = w.slotList()->itemOfSlot(slot);
        ASSERT_NE(row, nullptr) << slot;
        const TSlotCells cells = slotCells(slotFacts(*w.context(), slot, main.panelKeywords()));
        EXPECT_EQ(row->text(0), toQt(cells.caption));
        EXPECT_EQ(row->text(1), toQt(cells.cpu));
        EXPECT_EQ(row->text(2), toQt(cells.power));
        EXPECT_EQ(row->text(3), toQt(cells.cap));
        EXPECT_EQ(row->text(4), toQt(cells.range));
        EXPECT_EQ(row->text(5), toQt(cells.charge));
    }
}

int firstSlotOf(const TSetup& setup, SlotKind kind, bool withModule) {
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& s = setup.slots[static_cast<std::size_t>(i)];
        if (s.slotKind == kind && (s.module != nullptr) == withModule) return i;
    }
    return -1;
}

using SetupWindowGuiTest = test::PackWindowTest;

TEST_F(SetupWindowGuiTest, ClipboardImportIsOfferedOnceAndOpensTheSetup) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(prompter.questions.back().find("Brawler"), std::string::npos) << prompter.questions.back();
    ASSERT_NE(w->setup(), nullptr);
    EXPECT_EQ(w->setup()->name, "Brawler");
    EXPECT_TRUE(w->setup()->openInWindow);
    EXPECT_EQ(w->windowTitle().left(19), "Setups for Kestrin ");
    EXPECT_EQ(w->setupCombo()->currentText(), "Brawler");
    EXPECT_EQ(w->characterCombo()->currentText(), "[Without skills]");

    // The same text is not offered again, nor is the program's own export.
    window->checkClipboard();
    EXPECT_EQ(prompter.questions.size(), 1u);
    w->copyToClipboard();
    window->checkClipboard();
    EXPECT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(setupForms(*window).size(), 1u);
    // A No leaves everything as it was.
    QGuiApplication::clipboard()->setText(toQt(PackProgram::example("Warden - Fleet Command.txt")));
    window->checkClipboard();
    EXPECT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(setupForms(*window).size(), 1u);

    expectRowsMatchSlots(*window, *w);
    expectPanelMatchesModel(*window, *w);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

TEST_F(SetupWindowGuiTest, ClipboardImportTellsWhatItLeftOutOrReplaced) {
    std::string text = PackProgram::example("Kestrin - Brawler.txt");
    const std::string gun = "Dual 150mm Railgun I, Cobalt Slug S";
    text.replace(text.find(gun), gun.size(), "Dual 150mm Railgun I, Ghost Slug S");
    text.replace(text.find("Co-Processor I"), 14, "Co-Processor I\r\nGhost Plating II");
    QGuiApplication::clipboard()->setText(toQt(text));
    prompter.answers.push_back(true);
    window->checkClipboard();
    ASSERT_EQ(setupForms(*window).size(), 1u);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0],
              "The setup \"Kestrin - Brawler\" was imported with these changes:\n"
              "Unknown module \"Ghost Plating II\" was left out.\n"
              "Unknown charge \"Ghost Slug S\" of Dual 150mm Railgun I was replaced by " +
                  setupForms(*window).front()->setup()->slots[6].charge->name + ".");
}

// At first start (the options' sizes), a fitted setup shows every text whole:
// the module names, the top row's boxes, the toggle buttons and the panel.
TEST_F(SetupWindowGuiTest, TheFirstLayoutCutsNothing) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_GE(sub->x(), 0);
    EXPECT_GE(sub->y(), 0);

    TSlotList* list = w->slotList();
    const int nameColumn = list->header()->sectionSize(0);
    EXPECT_GE(nameColumn, list->widestCaption() + 44) << "module names are cut";
    for (QWidget* box : {static_cast<QWidget*>(w->setupCombo()), static_cast<QWidget*>(w->characterCombo())})
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->objectName().toStdString();
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->objectName().startsWith(QStringLiteral("SpeedButton_"))) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
    TParametersPanel* panel = w->parametersPanel();
    for (QLabel* l : panel->findChildren<QLabel*>()) {
        if (l->text().isEmpty() || !l->isVisible()) continue;
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        EXPECT_LE(l->mapTo(panel, QPoint(l->width(), 0)).x(), panel->width()) << l->text().toStdString();
    }
    for (QGroupBox* g : panel->findChildren<QGroupBox*>())
        EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title()) + 8) << g->title().toStdString();
    // The effective-HP line sits right under the hitpoints group, above the capacitor.
    QLabel* ehp = panel->label(controls::GroupBox_Hitpoints);
    auto* hitpoints = panel->findChild<QGroupBox*>(QStringLiteral("GroupBox_Resistances"));
    auto* capacitor = panel->findChild<QGroupBox*>(QStringLiteral("GroupBox_Capacitor"));
    ASSERT_NE(hitpoints, nullptr);
    ASSERT_NE(capacitor, nullptr);
    const int below = ehp->mapTo(panel, QPoint(0, 0)).y() - hitpoints->mapTo(panel, QPoint(0, hitpoints->height())).y();
    EXPECT_GE(below, 0);
    EXPECT_LE(below, 12);
    EXPECT_LT(ehp->mapTo(panel, QPoint(0, 0)).y(), capacitor->mapTo(panel, QPoint(0, 0)).y());

    // A size the player chose is kept; one below the least size is raised to it.
    const QSize least = w->minimumSize();
    sub->close();
    window->resize(1600, 1000);  // room for the larger window
    QCoreApplication::processEvents();
    window->session().options.setupsWidth = least.width() + 50;
    window->session().options.setupsHeight = least.height() + 40;
    TForm_Setups* second = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->size(), QSize(least.width() + 50, least.height() + 40))
        << window->session().options.setupsWidth;
}

// At the window's first width, with a heat figure shown and the secondary
// list open, no cell of the slot list is cut: every column holds its widest
// text and the columns fit the list, also once the rows no longer fit its
// height and the vertical scroll bar takes its share of the width.
TEST_F(SetupWindowGuiTest, NoSlotCellIsCutWithTheHeatColumnAndTheSecondaryListOpen) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSetup& setup = *w->setup();
    const int gun = firstSlotOf(setup, SlotKind::High, true);
    ASSERT_GE(gun, 0);
    w->stateClick(gun, false, false);
    ASSERT_EQ(setup.slots[static_cast<std::size_t>(gun)].moduleState, ModuleState::Overloaded);
    TSlotList* list = w->slotList();
    for (const char* name : {"SpeedButton_Boosters", "SpeedButton_ProjectedEffects"}) {
        SCOPED_TRACE(name);
        auto* button = w->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        button->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(button->isChecked());
        // The secondary list dragged taller: the rows need the vertical bar.
        auto* split = qobject_cast<QSplitter*>(list->parentWidget());
        ASSERT_NE(split, nullptr);
        split->setSizes({120, 2000});
        QCoreApplication::processEvents();
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows still fit: nothing is tested";
        const std::array<int, kSlotColumns> widest = list->widestCells();
        ASSERT_GT(widest[6], 0);  // the heat column is shown
        EXPECT_GE(list->columnWidth(0), list->widestCaption() + list->captionExtra()) << "module names are cut";
        int total = 0;
        for (int c = 0; c < kSlotColumns; ++c) {
            if (c > 0) {
                EXPECT_GT(list->columnWidth(c), widest[static_cast<std::size_t>(c)]) << "column " << c;
            }
            total += list->columnWidth(c);
        }
        EXPECT_LE(total, list->viewport()->width()) << "the last columns are out of view";
    }
}

// Every control name the panel pass and the calculator use is exactly one
// widget of a real setup window (a missing one would be skipped silently).
TEST_F(SetupWindowGuiTest, EveryPanelControlNameIsOneWidget) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    for (std::string_view name : kPanelControlNames) {
        EXPECT_EQ(w->findChildren<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))).size(), 1)
            << name;
    }
}

// A commander's setup renamed: the window it commands shows the new name at
// once, not at its own next refresh.
TEST_F(SetupWindowGuiTest, ARenamedCommanderSetupShowsInTheWindowItCommands) {
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Warden - Fleet Command.txt");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->document()->setCommanderDocument(kFleetCommander, b->document()));
    auto* line = a->findChild<QLabel*>(QString::fromLatin1(panelControlName(controls::Label_FleetCom)));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QStringLiteral("Fleet Command"))) << line->text().toStdString();
    b->document()->rename("Renamed Fleet");
    EXPECT_TRUE(line->text().contains(QStringLiteral("Renamed Fleet"))) << line->text().toStdString();
}

TEST_F(SetupWindowGuiTest, EditingOperationsRefreshTheListAndThePanel) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSetup& setup = *w->setup();
    TCalcContext& context = *w->context();
    const QString cpuBefore = labelText(*w, "Label_CPU");

    // Remove the first low-slot module; the CPU use changes.
    const int low = firstSlotOf(setup, SlotKind::Low, true);
    ASSERT_GE(low, 0);
    const TModule* removed = setup.slots[static_cast<std::size_t>(low)].module;
    documentOf(*window, context).removeModule(low);
    documentOf(*window, context).refreshMarked();
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(low)].module, nullptr);
    EXPECT_EQ(w->slotList()->itemOfSlot(low)->text(0), "Low Slot");
    EXPECT_NE(labelText(*w, "Label_CPU"), cpuBefore);
    expectPanelMatchesModel(*window, *w);

    // Fit it back through the window (rules and hardpoints checked).
    ASSERT_TRUE(w->AddModuleToFirstFreeSlot(*removed));
    EXPECT_EQ(w->slotList()->itemOfSlot(low)->text(0), toQt(removed->name));
    EXPECT_EQ(labelText(*w, "Label_CPU"), cpuBefore);

    // Move a high-slot gun with its charge, then swap it back.
    const int gun = firstSlotOf(setup, SlotKind::High, true);
    ASSERT_GE(gun, 0);
    const TSlot gunSlot = setup.slots[static_cast<std::size_t>(gun)];
    ASSERT_NE(gunSlot.charge, nullptr);
    documentOf(*window, context).removeModule(gun + 2);
    documentOf(*window, context).refreshMarked();
    documentOf(*window, context).moveModule(gun, gun + 2);
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(gun + 2)], gunSlot);
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(gun)].module, nullptr);
    EXPECT_EQ(w->slotList()->itemOfSlot(gun + 2)->text(5), toQt(gunSlot.charge->name));
    documentOf(*window, context).copyModule(gun + 2, gun);
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(gun)], gunSlot);

    // Unload a charge; the charge cell empties and the change marks the setup.
    setup.modified = false;
    documentOf(*window, context).setCharge(nullptr, gun);
    documentOf(*window, context).refreshMarked();
    EXPECT_TRUE(setup.modified);
    EXPECT_TRUE(w->slotList()->itemOfSlot(gun)->text(5).isEmpty());
    expectRowsMatchSlots(*window, *w);
    expectPanelMatchesModel(*window, *w);

    // Fitting a gun loads the first charge of its group.
    documentOf(*window, context).removeModule(gun);
    documentOf(*window, context).refreshMarked();
    documentOf(*window, context).fitModule(*gunSlot.module, gun);
    ASSERT_NE(setup.slots[static_cast<std::size_t>(gun)].charge, nullptr);
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(gun)].moduleState, ModuleState::Active);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
}

// A module dragged from one window's list onto another's slot is fitted
// there as a copy, through the fitting checks of a drop from the fitting
// panel, as one undo step of the target; the source keeps it. A slot the
// module cannot take refuses it and the status bar says why. Within a list
// the slot moves.
TEST_F(SetupWindowGuiTest, ASlotDroppedOnAnotherWindowFitsACopyThere) {
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(a && b && a != b);
    TSetup& setup = *b->setup();
    TSlotList* list = b->slotList();
    auto drop = [&](TSlotList* from, int fromSlot, int to) {
        std::unique_ptr<QMimeData> data(from->slotDragData(fromSlot));
        list->scrollToItem(list->itemOfSlot(to));
        const QPoint at = list->visualItemRect(list->itemOfSlot(to)).center();
        QDropEvent event(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Without a drag in progress the application routes no drop; the
        // list's handler is called as the drag manager would.
        struct Access : TSlotList {
            using TSlotList::dropEvent;
        };
        (list->*(&Access::dropEvent))(&event);
        return event.isAccepted();
    };
    auto slotWith = [](const TSetup& s, const char* name) {
        for (std::size_t i = 0; i < kSlotCount; ++i)
            if (s.slots[i].module && s.slots[i].module->name == name) return static_cast<int>(i);
        return -1;
    };
    const int coProcessor = slotWith(*a->setup(), "Co-Processor I");
    const int railgun = slotWith(*a->setup(), "Dual 150mm Railgun I");
    const int tuner = slotWith(setup, "Magnetic Rail Tuner I");
    const int empty = firstSlotOf(setup, SlotKind::High, false);
    ASSERT_TRUE(coProcessor >= 0 && railgun >= 0 && tuner >= 0 && empty >= 0);
    const auto aBefore = a->setup()->slots;
    const int steps = b->document()->undoStack().count();

    EXPECT_TRUE(drop(a->slotList(), coProcessor, tuner));
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(tuner)].module->name, "Co-Processor I");
    EXPECT_EQ(a->setup()->slots, aBefore);
    EXPECT_EQ(b->document()->undoStack().count(), steps + 1);
    b->document()->undoStack().undo();
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(tuner)].module->name, "Magnetic Rail Tuner I");

    // The Osprey's four turret hardpoints are taken.
    const auto before = setup.slots;
    EXPECT_FALSE(drop(a->slotList(), railgun, empty));
    EXPECT_EQ(setup.slots, before);
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QStringLiteral("The ship has no turret hardpoint left for the module"));
    EXPECT_FALSE(drop(a->slotList(), coProcessor, empty));
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("The module fits a low slot, not a high slot"));

    // Within the list: a move.
    const int gun = firstSlotOf(setup, SlotKind::High, true);
    ASSERT_GE(gun, 0);
    documentOf(*window, *b->context()).removeModule(gun);
    documentOf(*window, *b->context()).refreshMarked();
    const int other = firstSlotOf(setup, SlotKind::High, true);
    const TModule* moved = setup.slots[static_cast<std::size_t>(other)].module;
    EXPECT_TRUE(drop(list, other, gun));
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(gun)].module, moved);
    EXPECT_EQ(setup.slots[static_cast<std::size_t>(other)].module, nullptr);
}

// The window system reports the context menu on the right press: the slot
// menu waits for the release, so a right press can still start a right drag;
// a menu reported after the release (or from the keyboard) opens at once.
// Every right click waits, not only one after a left click, and a right
// press moved past the drag distance never opens the menu (its release would
// land on an entry such as "Remove Module").
TEST_F(SetupWindowGuiTest, TheSlotMenuOpensOnRightReleaseWhenNoDragStarted) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSlotList* list = w->slotList();
    const int gun = firstSlotOf(*w->setup(), SlotKind::High, true);
    ASSERT_GE(gun, 0);
    QObject::disconnect(list, &TSlotList::slotMenuRequested, nullptr, nullptr);
    int menus = 0;
    QObject::connect(list, &TSlotList::slotMenuRequested, [&menus] { ++menus; });
    list->scrollToItem(list->itemOfSlot(gun));
    const QPoint at = list->visualItemRect(list->itemOfSlot(gun)).center();
    auto menuEvent = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    };
    for (int click = 1; click <= 2; ++click) {
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        menuEvent();
        EXPECT_EQ(menus, 2 * click - 2) << click;
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
        EXPECT_EQ(menus, 2 * click - 1) << click;
        menuEvent();  // after the release
        EXPECT_EQ(menus, 2 * click) << click;
    }

    // A right drag, right after those clicks: the menu reported on the press
    // never opens (offscreen the drag ends at once).
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    menuEvent();
    const QPoint below = at + QPoint(0, 3 * QApplication::startDragDistance());
    QMouseEvent move(QEvent::MouseMove, QPointF(below), QPointF(list->viewport()->mapToGlobal(below)), Qt::NoButton,
                     Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, below);
    EXPECT_EQ(menus, 4);
}

// Columns wider than the slot list give it a bar to scroll sideways with; the
// state icon's hint wins over the row's name in the icon zone; a slot drag
// starts with the pointer back at the press point.
TEST_F(SetupWindowGuiTest, SlotListScrollingHintsAndTheDragPointer) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSlotList* list = w->slotList();
    const int gun = firstSlotOf(*w->setup(), SlotKind::High, true);
    ASSERT_GE(gun, 0);
    QTreeWidgetItem* row = list->itemOfSlot(gun);
    list->setColumnWidth(0, 3000);  // wider than the list: there is room to scroll
    list->setCurrentItem(row);
    list->setFocus();
    for (int i = 0; i < 5; ++i) QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    list->horizontalScrollBar()->setValue(0);

    const QRect rect = list->visualItemRect(row);
    const QPoint icon(rect.left() + 5, rect.center().y());
    const QPoint name(rect.left() + 60, rect.center().y());
    EXPECT_EQ(list->toolTipAt(icon), toQtLines(kStateIconHint));
    EXPECT_EQ(list->toolTipAt(name), row->text(0));
    QHelpEvent help(QEvent::ToolTip, icon, list->viewport()->mapToGlobal(icon));
    QApplication::sendEvent(list->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), toQtLines(kStateIconHint));
    QToolTip::hideText();

    // A left drag from the row's name: the pointer goes back to the press
    // point before the drag runs (offscreen it ends at once, no button is down).
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, name);
    const QPoint moved = name + QPoint(40, 0);
    QCursor::setPos(list->viewport()->mapToGlobal(moved));
    QMouseEvent move(QEvent::MouseMove, QPointF(moved), QPointF(list->viewport()->mapToGlobal(moved)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, name);
    EXPECT_EQ(QCursor::pos(), list->viewport()->mapToGlobal(name));
}

// Help, About: the program's name and version and two link labels, the FAQ
// and the folder of the player's files.
TEST_F(SetupWindowGuiTest, TheAboutBoxHasItsLinkLabels) {
    QStringList links;
    QTimer::singleShot(0, [&] {
        QWidget* about = QApplication::activeModalWidget();
        if (!about) return;
        for (int i = 0; i < 2; ++i)
            if (auto* l = about->findChild<QLabel*>(QStringLiteral("Label_Link%1").arg(i))) links << l->text();
        about->close();
    });
    window->Help_AboutClick();
    const auto href = [](const fs::path& p) {
        return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString();
    };
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].contains(href(program.home.path() / "FAQ.txt"))) << links[0].toStdString();
    EXPECT_TRUE(links[0].contains(QString::fromStdString((program.home.path() / "FAQ.txt").string())));
    EXPECT_TRUE(links[1].contains(href(window->session().paths.userRoot()))) << links[1].toStdString();
}

TEST_F(SetupWindowGuiTest, StateClicksAndTheActiveModuleLimit) {
    TForm_Setups* w = importExample(*window, prompter, "Warden - Fleet Command.txt");
    ASSERT_NE(w, nullptr);
    TSetup& setup = *w->setup();
    // A plain activatable module: left click toggles active/online, right overloads, Ctrl+left offlines.
    const int gun = firstSlotOf(setup, SlotKind::High, true);
    TSlot& g = setup.slots[static_cast<std::size_t>(gun)];
    g.moduleState = ModuleState::Active;
    w->stateClick(gun, true, false);
    EXPECT_EQ(g.moduleState, ModuleState::Online);
    w->stateClick(gun, true, false);
    EXPECT_EQ(g.moduleState, ModuleState::Active);
    w->stateClick(gun, false, false);
    EXPECT_EQ(g.moduleState, ModuleState::Overloaded);
    w->stateClick(gun, true, true);
    EXPECT_EQ(g.moduleState, ModuleState::Offline);
    expectPanelMatchesModel(*window, *w);

    // A second warfare link of the same kind: fitted online, refused activation.
    int link = -1;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i)
        if (const TModule* m = setup.slots[static_cast<std::size_t>(i)].module;
            m && (m->capabilities & kLimitedActive) && setup.slots[static_cast<std::size_t>(i)].moduleState == ModuleState::Active)
            link = i;
    ASSERT_GE(link, 0);
    const TModule& linkModule = *setup.slots[static_cast<std::size_t>(link)].module;
    const int free = firstSlotOf(setup, SlotKind::High, false);
    ASSERT_GE(free, 0);
    ASSERT_TRUE(w->fitModuleInto(linkModule, free));
    TSlot& second = setup.slots[static_cast<std::size_t>(free)];
    EXPECT_EQ(second.moduleState, ModuleState::Online);
    w->stateClick(free, true, false);
    EXPECT_EQ(second.moduleState, ModuleState::Online);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], kModuleLimitMessage);
    // With the first link online the second may go active.
    w->stateClick(link, true, false);
    w->stateClick(free, true, false);
    EXPECT_EQ(second.moduleState, ModuleState::Active);
    EXPECT_EQ(prompter.messages.size(), 1u);
}

TEST_F(SetupWindowGuiTest, NoFreeSetupQuestionsAndSetupCommands) {
    const TShip* ship = window->session().ships.shipByName("Kestrin");
    ASSERT_NE(ship, nullptr);
    // No setups: No closes the window before it shows.
    EXPECT_EQ(window->openSetupWindow(*ship), nullptr);
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0], "There are no setups for this ship. Create a new one?");
    EXPECT_TRUE(setupForms(*window).empty());

    // Yes: the name dialog proposes "New Setup 1"; OK creates and opens it.
    prompter.answers.push_back(true);
    QString proposed;
    QTimer::singleShot(0, [&proposed] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (auto* edit = dialog->findChild<QLineEdit*>()) proposed = edit->text();
            dialog->accept();
        }
    });
    auto* w = qobject_cast<TForm_Setups*>(window->openSetupWindow(*ship));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(proposed, "New Setup 1");
    EXPECT_EQ(w->setup()->name, "New Setup 1");

    // The only setup is open: a second window asks the other question.
    EXPECT_EQ(window->openSetupWindow(*ship), nullptr);
    EXPECT_EQ(prompter.questions.back(), "All setups for this ship are already opened. Create a new one?");

    // Scripted name dialog for rename and duplicate.
    std::deque<NameDialogResult> names;
    std::vector<std::string> proposals;
    w->setNameDialog([&](NameDialogUse, const NameDialogLayout& layout, const NameTaken&) {
        proposals.push_back(layout.text);
        NameDialogResult r = names.front();
        names.pop_front();
        return r;
    });
    names.push_back({true, "Alpha", false});
    w->renameSetup();
    EXPECT_EQ(w->setup()->name, "Alpha");
    EXPECT_EQ(w->setupCombo()->currentText(), "Alpha");

    names.push_back({true, "Alpha copy 1", false});
    w->duplicateSetup();
    EXPECT_EQ(proposals.back(), "Alpha copy 1");
    EXPECT_EQ(w->setup()->name, "Alpha copy 1");
    EXPECT_EQ(w->setupCombo()->count(), 2);
    EXPECT_FALSE(window->session().setups.findSetup(ship, "Alpha")->openInWindow);

    // Duplicate into a new window: the option is stored and a second window shows the copy.
    names.push_back({true, "Beta", true});
    w->duplicateSetup();
    EXPECT_TRUE(window->session().options.setupsDuplicateInNew);
    ASSERT_EQ(setupForms(*window).size(), 2u);
    TForm_Setups* second = setupForms(*window).back();
    EXPECT_EQ(second->setup()->name, "Beta");
    EXPECT_EQ(w->setup()->name, "Alpha copy 1");

    // Delete: No keeps it; Yes deletes and loads the free "Alpha".
    prompter.answers.push_back(false);
    w->deleteSetup();
    EXPECT_EQ(prompter.questions.back(), "Are you sure you want to delete \"Alpha copy 1\" setup ?");
    EXPECT_NE(window->session().setups.findSetup(ship, "Alpha copy 1"), nullptr);
    prompter.answers.push_back(true);
    w->deleteSetup();
    EXPECT_EQ(window->session().setups.findSetup(ship, "Alpha copy 1"), nullptr);
    ASSERT_NE(w->setup(), nullptr);
    EXPECT_EQ(w->setup()->name, "Alpha");

    // Deleting with no free setup left asks; No closes the window.
    prompter.answers.push_back(true);
    prompter.answers.push_back(false);
    w->deleteSetup();
    EXPECT_EQ(prompter.questions.back(), "All setups for this ship are already opened. Create a new one?");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(setupForms(*window).size(), 1u);
    EXPECT_EQ(setupForms(*window).front(), second);
}

TEST_F(SetupWindowGuiTest, SaveAsImageWritesAJpegAfterADelayWithoutBlocking) {
    TForm_Setups* w = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    std::filesystem::path written;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    w->saveAsImage([&](const std::filesystem::path& file) {
        written = file;
        done = true;
    });
    EXPECT_FALSE(done);  // the call returns at once
    while (!done && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);
    EXPECT_GE(clock.elapsed(), 990);
    EXPECT_EQ(written, program.home.path() / "Osprey - Shield Cruiser.jpg");
    const std::string bytes = readFileText(written);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[bytes.size() - 1]), 0xD9);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(written.string()), "JPG"));
    const QWidget* frame = w->parentWidget();
    EXPECT_EQ(image.size(), frame->size());  // the whole sub-window, frame included
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(written.string()));
    // The status bar says where it went, for a while.
    QStatusBar* bar = window->statusBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->currentMessage().contains(QString::fromStdString(written.string())));
    bar->clearMessage();  // as its time running out does
    EXPECT_FALSE(bar->isVisible());
    // The path on the clipboard is no setup: nothing is offered.
    const std::size_t asked = prompter.questions.size();
    window->checkClipboard();
    EXPECT_EQ(prompter.questions.size(), asked);
}

TEST_F(SetupWindowGuiTest, ClosingDropsLockTargetsAndFreesTheSetup) {
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setLockTarget(b);
    EXPECT_TRUE(labelText(*a, "Label_ScanResolution").endsWith(" s"));
    TSetup* bSetup = b->setup();
    b->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(a->lockTarget(), nullptr);
    EXPECT_FALSE(bSetup->openInWindow);
    EXPECT_TRUE(labelText(*a, "Label_ScanResolution").endsWith(" mm"));
}

// Pictures for a person to look at: ZENTYR_SHOT_DIR names the folder that
// receives them, a temporary folder otherwise. Each picture reads back at the
// size of what it shows, and the group view changes the picture.
TEST_F(SetupWindowGuiTest, PicturesOfTwoSetupWindows) {
    test::TempDir temp;
    const char* out = std::getenv("ZENTYR_SHOT_DIR");
    const QString dir = out ? QString::fromLocal8Bit(out) : QString::fromStdString(temp.path().string());
    const auto readBack = [&](const char* name) {
        QImage image;
        EXPECT_TRUE(image.load(dir + "/" + name)) << name;
        return image;
    };
    window->resize(1380, 860);
    TForm_Setups* a = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* b = importExample(*window, prompter, "Warden - Fleet Command.txt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->parentWidget()->setGeometry(0, 0, 685, 640);
    b->parentWidget()->setGeometry(690, 0, 685, 640);
    b->setLockSignature(135);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(window->grab().save(dir + "/two_setups.png"));
    EXPECT_TRUE(a->parentWidget()->grab().save(dir + "/kestrin.png"));
    EXPECT_TRUE(b->parentWidget()->grab().save(dir + "/warden.png"));
    EXPECT_EQ(readBack("two_setups.png").size(), window->size());
    EXPECT_EQ(readBack("kestrin.png").size(), a->parentWidget()->size());
    window->session().options.setupsShowSlotGroups = true;
    b->UpdateSlotList();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(b->parentWidget()->grab().save(dir + "/warden_groups.png"));
    const QImage flat = readBack("warden.png");
    const QImage groups = readBack("warden_groups.png");
    EXPECT_EQ(groups.size(), flat.size());
    EXPECT_NE(groups, flat) << "the group view left the picture as it was";
}

// "Resize to fit text" on the Modules column leaves room for the row's icons
// and, in the group view, its indentation: the widest name is not cut.
TEST_F(SetupWindowGuiTest, TheModulesColumnFitsItsWidestNameBesideTheIcons) {
    TForm_Setups* w = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_NE(w, nullptr);
    window->session().options.setupsColumnSizes[0] = kColumnFitText;
    for (bool groups : {false, true}) {
        SCOPED_TRACE(groups);
        window->session().options.setupsShowSlotGroups = groups;
        w->UpdateSlotList();
        TSlotList* list = w->slotList();
        QStyleOptionViewItem option;
        option.initFrom(list);
        const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, list) + 1;
        const int needed = list->widestCaption() + list->iconSize().width() + 3 * margin + (groups ? list->indentation() : 0);
        EXPECT_GE(list->columnWidth(0), needed);
    }
}

// A fitted setup's ship, a module, its charge; the pages; a required skill
// opened from the requirements page; a manual price that reaches the setup.
TEST_F(SetupWindowGuiTest, InformationWindowsAndAManualPrice) {
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    const std::int64_t priceBefore = w->price();
    int gunSlot = -1;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& slot = w->setup()->slots[static_cast<std::size_t>(i)];
        if (slot.module && slot.module->name == "Dual 150mm Railgun I" && gunSlot < 0) gunSlot = i;
    }
    ASSERT_GE(gunSlot, 0);
    auto infoWindows = [&] { return window->workspace()->findChildren<TForm_Info*>(); };

    TForm_Info* ship = window->showInfo(*ShipInfoOf(*w->context()));
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->Label1->text(), "Kestrin");
    EXPECT_EQ(ship->windowTitle(), "Information");
    EXPECT_EQ(ship->parentWidget()->windowTitle(), "Information");

    TForm_Info* gun = window->showInfo(*ModuleInfoOf(*w->context(), gunSlot));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->Label1->text(), "Dual 150mm Railgun I");
    // The parameters page lists the slot's computed CPU, not the record's.
    const TModuleCopy& copy = w->context()->moduleCopies[static_cast<std::size_t>(gunSlot)];
    const std::string cpu = "CPU " + formatTrimmed(copy.attribute(window->session().keywords.cpu), 5);
    gun->showPage(1);
    EXPECT_FALSE(gun->ListBox->findItems(toQt(cpu), Qt::MatchExactly).isEmpty()) << cpu;
    EXPECT_TRUE(gun->Memo->isHidden());

    // Requirements: the open first section, a skill line opens that skill.
    int requirementsButton = -1;
    for (int i = 0; i < 3; ++i)
        if (gun->SpeedButtons[static_cast<std::size_t>(i)]->text() == "Requirements") requirementsButton = i;
    ASSERT_GE(requirementsButton, 0);
    gun->SpeedButtons[static_cast<std::size_t>(requirementsButton)]->click();
    EXPECT_EQ(gun->state().page, 2);
    ASSERT_GE(gun->ListBox->count(), 2);
    EXPECT_EQ(gun->ListBox->item(0)->text(), QString::fromUtf8("[\u2014] REQUIREMENTS"));
    const QList<TForm_Info*> before = infoWindows();
    gun->ListBoxDblClick(1);
    TForm_Info* skill = nullptr;
    for (TForm_Info* info : infoWindows())
        if (!before.contains(info)) skill = info;
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->request().kind, InfoKind::Skill);
    EXPECT_TRUE(gun->ListBox->item(1)->text().startsWith(skill->Label1->text() + " "));
    // The header closes its section.
    const int open = gun->ListBox->count();
    gun->ListBoxDblClick(0);
    EXPECT_EQ(gun->ListBox->item(0)->text(), "[+] REQUIREMENTS");
    EXPECT_LT(gun->ListBox->count(), open);

    // The charge of the slot.
    TForm_Info* charge = window->showInfo(*ChargeInfoOf(*w->context(), gunSlot));
    ASSERT_NE(charge, nullptr);
    EXPECT_EQ(charge->Label1->text(), "Cobalt Slug S");
    EXPECT_TRUE(charge->ListBox->item(0)->text().startsWith("VOLUME "));

    // A manual price from the price line.
    gun->showPage(1);
    int priceRow = -1;
    for (int i = 0; i < gun->ListBox->count(); ++i)
        if (gun->ListBox->item(i)->text().endsWith("(doubleclick to set)")) priceRow = i;
    ASSERT_GE(priceRow, 0);
    EXPECT_EQ(gun->ListBox->item(priceRow)->text(), "PRICE NOT SET (doubleclick to set)");
    bool queryTicked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm_NewRename*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        queryTicked = dialog->checkBox()->isChecked();
        dialog->checkBox()->setChecked(false);
        dialog->edit()->setText(QStringLiteral("1234567"));
        dialog->okButton()->click();
    });
    gun->ListBoxDblClick(priceRow);
    EXPECT_TRUE(queryTicked);
    EXPECT_EQ(gun->ListBox->item(priceRow)->text(), "PRICE 1,234,567 (doubleclick to set)");
    // Three railguns now cost 1,234,567 each.
    EXPECT_EQ(w->price(), priceBefore + 3 * 1234567);
    EXPECT_EQ(labelText(*w, "Label_Price"), toQt("Price: " + groupDigits(std::to_string(w->price())) + " isk"));

    // Every window frees itself when closed.
    for (TForm_Info* info : infoWindows()) info->parentWidget()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(infoWindows().isEmpty());
}

}  // namespace
}  // namespace zentyr
