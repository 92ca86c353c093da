#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "gui_fixture.h"
#include "core/engine/CalcContext.h"
#include "core/online/CharacterImport.h"
#include "fakeservices/FakeServices.h"
#include "gui/QtText.h"
#include "gui/SlotList.h"
#include "gui/DocumentManager.h"
#include "gui/FittingPanelHost.h"
#include "gui/TForm_Browser.h"
#include "gui/TForm_CharacterEditor.h"
#include "gui/TForm_Info.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TSecondaryList.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"
#include "gui/TFrame_Fitting.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;
using test::importExample;
using test::PackProgram;

constexpr const char* kRapidFire = "Hardwiring - Arkon Ballistics 'Gunwright' RF-5";
constexpr const char* kRapidFireLow = "Hardwiring - Arkon Ballistics 'Gunwright' RF-1";

QTreeWidgetItem* findNode(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

QTreeWidgetItem* findNodeStarting(QTreeWidget* tree, const QString& prefix) {
    const auto found = tree->findItems(prefix, Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

class CharacterEditorGuiTest : public test::PackWindowTest {
protected:
    TForm_CharacterEditor* openEditor() {
        window->action(MainMenuItem::View_CharacterEditor)->trigger();
        return window->characterEditor();
    }
    // Creates a character through the editor's name dialog.
    TCharacter* create(TForm_CharacterEditor& editor, const std::string& name) {
        editor.setNameDialog([name](NameDialogUse) { return NameDialogResult{true, name, false}; });
        editor.createCharacter();
        return FindCharacter(window->session().skills, name);
    }
    void setLevel(TForm_CharacterEditor& editor, const QString& skill, int level) {
        QTreeWidgetItem* node = findNodeStarting(editor.tree(), skill + " - Level: ");
        ASSERT_NE(node, nullptr) << skill.toStdString();
        editor.tree()->setCurrentItem(node);
        editor.chooseLevel(level);
    }
    const TImplant& implant(const char* name) { return *window->session().skills.findImplant(name); }
    // The editor with Ada and Bob, showing Ada's skills.
    TForm_CharacterEditor* editorWithAdaAndBob() {
        TForm_CharacterEditor* editor = openEditor();
        if (!editor || !create(*editor, "Ada") || !create(*editor, "Bob")) return nullptr;
        editor->selectCharacter("Ada");
        editor->showPage(CharEditorPage::Skills);
        return editor;
    }
};

TEST_F(CharacterEditorGuiTest, ANewPilotFromCreationToTheSetupWindow) {
    EXPECT_TRUE(window->action(MainMenuItem::View_CharacterEditor)->isEnabled());
    TForm_CharacterEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(window->action(MainMenuItem::View_CharacterEditor)->isChecked());
    // No character yet: only "Create new character" is enabled.
    EXPECT_EQ(editor->current(), nullptr);
    EXPECT_TRUE(editor->toolButton(CharEditorTool::Create)->isEnabled());
    EXPECT_FALSE(editor->toolButton(CharEditorTool::Rename)->isEnabled());
    EXPECT_FALSE(editor->pageButton(CharEditorPage::Implants)->isEnabled());
    EXPECT_EQ(editor->toolButton(CharEditorTool::QuickImport)->toolTip(), "Quick import");

    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    const float dpsWithout = w->context()->figures.totalDps;

    TCharacter* ada = create(*editor, "Ada");
    ASSERT_NE(ada, nullptr);
    EXPECT_EQ(editor->current(), ada);
    EXPECT_EQ(editor->characterCombo()->currentText(), "Ada");
    EXPECT_TRUE(editor->toolButton(CharEditorTool::Delete)->isEnabled());
    EXPECT_FALSE(editor->toolButton(CharEditorTool::QuickImport)->isEnabled());
    EXPECT_TRUE(ada->modified);
    // The setup window offers her at once.
    EXPECT_GE(w->characterCombo()->findText(QStringLiteral("Ada")), 1);

    // Skills: the level menu checks the current level; choosing sets it.
    setLevel(*editor, QStringLiteral("Gunnery"), 5);
    setLevel(*editor, QStringLiteral("Rapid Firing"), 4);
    EXPECT_NE(findNode(editor->tree(), QStringLiteral("Gunnery - Level: 5")), nullptr);
    editor->prepareLevelMenu();
    EXPECT_TRUE(editor->levelMenu()->actions()[4]->isChecked());
    EXPECT_FALSE(editor->levelMenu()->actions()[5]->isChecked());
    EXPECT_FALSE(editor->description()->toPlainText().isEmpty());
    // A double click on a skill opens its information window.
    const auto infoBefore = window->findChildren<TForm_Info*>().size();
    Q_EMIT editor->tree()->itemDoubleClicked(findNode(editor->tree(), QStringLiteral("Gunnery - Level: 5")), 0);
    EXPECT_EQ(window->findChildren<TForm_Info*>().size(), infoBefore + 1);

    // Implants: a double click on a child chooses it.
    editor->showPage(CharEditorPage::Implants);
    QTreeWidgetItem* child = findNode(editor->tree(), QString::fromUtf8(kRapidFire));
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->parent(), nullptr);
    Q_EMIT editor->tree()->itemDoubleClicked(child, 0);
    EXPECT_EQ(child->parent()->text(0), QString::fromUtf8(kRapidFire));
    EXPECT_EQ(editor->tree()->currentItem(), child);
    EXPECT_FALSE(child->icon(0).isNull());                 // the check image moved here
    EXPECT_TRUE(child->parent()->child(0)->icon(0).isNull());  // "No implant" lost it
    EXPECT_EQ(ada->implants[6], &implant(kRapidFire));

    // Picking her in the setup window: the figures change.
    w->selectCharacter(ada);
    EXPECT_EQ(w->characterCombo()->currentText(), "Ada");
    const float dpsAda = w->context()->figures.totalDps;
    EXPECT_GT(dpsAda, dpsWithout);
    // A change in the editor recalculates the window that flies her.
    editor->chooseImplant(child->parent()->child(0));  // "No implant"
    EXPECT_EQ(child->parent()->text(0), "Slot 7");
    EXPECT_LT(w->context()->figures.totalDps, dpsAda);
    editor->chooseImplant(child);
    EXPECT_FLOAT_EQ(w->context()->figures.totalDps, dpsAda);

    // Rename: the pilot is written under the new name at once, then the old
    // file goes (a kill right after loses nothing).
    const fs::path characters = program.home.path() / "Characters";
    SaveCharacters(window->session().skills);
    ASSERT_TRUE(fs::exists(characters / "Ada.chr"));
    editor->setNameDialog([](NameDialogUse use) {
        EXPECT_EQ(use, NameDialogUse::RenameCharacter);
        return NameDialogResult{true, "Ada Lovelace", false};
    });
    editor->renameCharacter();
    EXPECT_FALSE(fs::exists(characters / "Ada.chr"));
    EXPECT_TRUE(fs::exists(characters / "Ada Lovelace.chr"));
    EXPECT_EQ(editor->characterCombo()->currentText(), "Ada Lovelace");
    EXPECT_EQ(w->characterCombo()->currentText(), "Ada Lovelace");
    EXPECT_EQ(w->character(), ada);

    // Delete while the window uses her: No keeps her, Yes moves the window to
    // the first character left (Bo, new, without skills trained).
    TCharacter* bo = create(*editor, "Bo");
    ASSERT_NE(bo, nullptr);
    editor->selectCharacter("Ada Lovelace");
    prompter.answers = {false};
    editor->deleteCharacter();
    EXPECT_EQ(prompter.questions.back(), "Are you sure you want to delete selected character?");
    EXPECT_EQ(FindCharacter(window->session().skills, "Ada Lovelace"), ada);
    prompter.answers = {true};
    editor->deleteCharacter();
    EXPECT_EQ(FindCharacter(window->session().skills, "Ada Lovelace"), nullptr);
    EXPECT_EQ(w->character(), bo);
    EXPECT_EQ(w->characterCombo()->currentText(), "Bo");
    EXPECT_EQ(w->characterCombo()->count(), 2);
    EXPECT_FLOAT_EQ(w->context()->figures.totalDps, dpsWithout);
    EXPECT_EQ(editor->current(), bo);
    EXPECT_EQ(editor->characterCombo()->count(), 1);
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
    // The last one gone: no pilot.
    prompter.answers = {true};
    editor->deleteCharacter();
    EXPECT_EQ(w->character(), nullptr);
    EXPECT_EQ(w->characterCombo()->currentText(), "[Without skills]");
    EXPECT_EQ(w->characterCombo()->count(), 1);

    // At close only the characters that exist are written.
    create(*editor, "Bo");
    window->close();
    window.reset();
    EXPECT_TRUE(fs::exists(characters / "Bo.chr"));
    EXPECT_FALSE(fs::exists(characters / "Ada Lovelace.chr"));
}

TEST_F(CharacterEditorGuiTest, EveryWindowOfTheCharacterIsRecalculated) {
    TForm_CharacterEditor* editor = openEditor();
    TCharacter* ada = create(*editor, "Ada");
    TCharacter* bo = create(*editor, "Bo");
    editor->selectCharacter("Ada");
    ASSERT_EQ(editor->current(), ada);
    TForm_Setups* pilot = importExample(*window, prompter, "Kestrin - Brawler.txt");
    TForm_Setups* other = importExample(*window, prompter, "Paragon - Skirmisher.txt");
    TForm_Setups* fleet = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(pilot && other && fleet);
    pilot->selectCharacter(ada);
    other->selectCharacter(bo);
    // The third window has Ada as its fleet commander.
    fleet->context()->setCommanderCharacter(0, ada);
    Recalculate(*fleet->context());

    // Watch which contexts ran: a run rewrites the figures.
    for (TForm_Setups* f : {pilot, other, fleet}) f->context()->figures.totalDps = -1;
    setLevel(*editor, QStringLiteral("Gunnery"), 3);
    EXPECT_GE(pilot->context()->figures.totalDps, 0);
    EXPECT_GE(fleet->context()->figures.totalDps, 0);
    EXPECT_EQ(other->context()->figures.totalDps, -1);  // Bo's window was left alone

    // The same from the slot menu's level items (SetSkillLevel).
    for (TForm_Setups* f : {pilot, other, fleet}) f->context()->figures.totalDps = -1;
    window->documents().setSkillLevel(*ada, window->session().skills.findSkillIndex("Gunnery"), 4);
    EXPECT_NE(findNode(editor->tree(), QStringLiteral("Gunnery - Level: 4")), nullptr);  // the editor follows
    EXPECT_GE(pilot->context()->figures.totalDps, 0);
    EXPECT_EQ(other->context()->figures.totalDps, -1);
}

// Skill and implant edits from the menus go through the document manager:
// a skill or slot out of range, or an implant for another slot, changes
// nothing and is announced to no one; a valid edit is announced once.
TEST_F(CharacterEditorGuiTest, MenuEditsOutOfRangeChangeNothing) {
    TForm_CharacterEditor* editor = editorWithAdaAndBob();
    ASSERT_NE(editor, nullptr);
    TCharacter* ada = editor->current();
    DocumentManager& documents = window->documents();
    int announced = 0;
    QObject::connect(&documents, &DocumentManager::characterEdited, [&](const TCharacter* c) { announced += c == ada; });
    const auto levels = ada->skillLevels;
    const auto implants = ada->implants;
    const TImplant& rapid = implant(kRapidFire);
    documents.setSkillLevel(*ada, -1, 3);
    documents.setSkillLevel(*ada, static_cast<int>(levels.size()), 3);
    documents.setImplant(*ada, 0, nullptr);
    documents.setImplant(*ada, kImplantSlots + 1, nullptr);
    documents.setImplant(*ada, rapid.slot % kImplantSlots + 1, &rapid);
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(ada->skillLevels, levels);
    EXPECT_EQ(ada->implants, implants);

    documents.setImplant(*ada, rapid.slot, &rapid);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(ada->implants[static_cast<std::size_t>(rapid.slot - 1)], &rapid);
}

TEST_F(CharacterEditorGuiTest, ImplantDropsFromTheFittingPanel) {
    TForm_CharacterEditor* editor = openEditor();
    TCharacter* ada = create(*editor, "Ada");
    editor->showPage(CharEditorPage::Implants);
    QTreeWidget* tree = editor->tree();
    const TImplant& high = implant(kRapidFire);
    const TImplant& low = implant(kRapidFireLow);
    QTreeWidgetItem* slot7 = tree->topLevelItem(6);
    QTreeWidgetItem* slot8 = tree->topLevelItem(7);
    ASSERT_EQ(slot7->text(0), "Slot 7");

    // Accepted over empty space and over its own slot; refused elsewhere.
    EXPECT_TRUE(editor->acceptsImplantAt(high, nullptr));
    EXPECT_TRUE(editor->acceptsImplantAt(high, slot7));
    EXPECT_FALSE(editor->acceptsImplantAt(high, slot8));
    EXPECT_FALSE(editor->acceptsImplantAt(high, slot7->child(0)));

    // A drop on empty space, slot free: nothing is asked; the implant's child is selected.
    EXPECT_TRUE(editor->dropImplant(high, nullptr));
    EXPECT_EQ(ada->implants[6], &high);
    EXPECT_TRUE(prompter.questions.empty());
    EXPECT_EQ(slot7->text(0), QString::fromUtf8(kRapidFire));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QString::fromUtf8(kRapidFire));
    EXPECT_EQ(tree->currentItem()->parent(), slot7);
    // Refused places change nothing.
    EXPECT_FALSE(editor->dropImplant(high, slot8));
    EXPECT_FALSE(editor->dropImplant(low, slot7->child(0)));

    // On empty space with the slot taken: the replace question; No cancels, Yes replaces.
    prompter.answers = {false};
    EXPECT_FALSE(editor->dropImplant(low, nullptr));
    ASSERT_EQ(prompter.questions.size(), 1u);
    EXPECT_EQ(prompter.questions[0], std::string("Replace ") + kRapidFire + "?");
    EXPECT_EQ(ada->implants[6], &high);
    prompter.answers = {true};
    EXPECT_TRUE(editor->dropImplant(low, nullptr));
    EXPECT_EQ(ada->implants[6], &low);
    EXPECT_EQ(slot7->text(0), QString::fromUtf8(kRapidFireLow));
    // On its own slot node it replaces without a question.
    EXPECT_TRUE(editor->dropImplant(high, slot7));
    EXPECT_EQ(prompter.questions.size(), 2u);
    EXPECT_EQ(ada->implants[6], &high);

    // Not on the other pages.
    editor->showPage(CharEditorPage::Skills);
    EXPECT_FALSE(editor->acceptsImplantAt(high, nullptr));
}

// An implant node of the tree is dragged onto a setup window's boosters and
// implants list; nodes without an implant and the other pages give no drag.
TEST_F(CharacterEditorGuiTest, ImplantNodesDragOntoTheBoostersAndImplantsList) {
    TSecondaryList::install();
    TForm_CharacterEditor* editor = openEditor();
    TCharacter* ada = create(*editor, "Ada");
    ASSERT_NE(ada, nullptr);
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    TSecondaryList* list = TSecondaryList::of(*w);
    list->modeChanged(3);
    editor->showPage(CharEditorPage::Implants);
    QTreeWidget* tree = editor->tree();
    QTreeWidgetItem* slot7 = tree->topLevelItem(6);
    QTreeWidgetItem* high = findNode(tree, QString::fromUtf8(kRapidFire));
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(editor->implantDragData(slot7->child(0)), nullptr);  // "No implant"
    EXPECT_EQ(editor->implantDragData(slot7), nullptr);            // an empty slot

    std::unique_ptr<QMimeData> drag(editor->implantDragData(high));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(list->acceptsDrop(drag.get(), tree, nullptr));
    ASSERT_TRUE(list->drop(drag.get(), tree, nullptr));
    EXPECT_EQ(w->setup()->implants[6], &implant(kRapidFire));
    EXPECT_EQ(ada->implants[6], nullptr);  // the pilot keeps its own
    ASSERT_EQ(list->list()->topLevelItemCount(), 1);

    // The character's own implant on its slot node drags too; onto the slot's
    // row it replaces without a question.
    editor->chooseImplant(findNode(tree, QString::fromUtf8(kRapidFireLow)));
    std::unique_ptr<QMimeData> own(editor->implantDragData(slot7));
    ASSERT_NE(own, nullptr);
    QTreeWidgetItem* row = list->list()->topLevelItem(0);
    const std::size_t asked = prompter.questions.size();
    ASSERT_TRUE(list->drop(own.get(), tree, row));
    EXPECT_EQ(w->setup()->implants[6], &implant(kRapidFireLow));
    EXPECT_EQ(prompter.questions.size(), asked);

    editor->showPage(CharEditorPage::Skills);
    EXPECT_EQ(editor->implantDragData(tree->topLevelItem(0)), nullptr);
}

TEST_F(CharacterEditorGuiTest, ViewMenuToggleGeometryAndRestoreAtStart) {
    QAction* view = window->action(MainMenuItem::View_CharacterEditor);
    EXPECT_EQ(view->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    window->session().options.modified = false;
    TForm_CharacterEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(window->session().options.charEditorVisible);
    EXPECT_TRUE(window->session().options.modified);  // the next autosave keeps it open
    // Nothing is cut at first start: the window is at least as large as its controls want.
    QWidget* frame = editor->parentWidget();
    EXPECT_GE(frame->width(), frame->minimumSizeHint().width());
    const int longest = editor->tree()->fontMetrics().horizontalAdvance(QString::fromUtf8(kRapidFire));
    EXPECT_GT(frame->width(), longest);  // the long implant names are not cut
    EXPECT_GE(editor->splitter()->sizes().at(1), kCharEditorDescriptionMin);

    // Behind a setup window the item brings it to the front instead of closing it.
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    view->trigger();
    EXPECT_EQ(window->characterEditor(), editor);
    EXPECT_EQ(window->workspace()->activeSubWindow(), frame);

    // Resizing is stored; closing stores the place and clears the flag.
    frame->move(33, 44);
    frame->resize(frame->width() + 20, frame->height() + 30);
    const int width = frame->width();
    EXPECT_EQ(window->session().options.charEditorWidth, width);
    view->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->characterEditor(), nullptr);
    EXPECT_FALSE(view->isChecked());
    EXPECT_FALSE(window->session().options.charEditorVisible);
    EXPECT_EQ(window->session().options.charEditorX, 33);
    EXPECT_EQ(window->session().options.charEditorY, 44);

    // Open at close: it opens again at the next start, where it was, and the
    // docked fitting panel's first showing does not move it (nor the browser).
    openEditor();
    window->action(MainMenuItem::View_Browser)->trigger();
    ASSERT_NE(window->browser(), nullptr);
    QWidget* browserFrame = window->browser()->parentWidget();
    browserFrame->setGeometry(QRect(QPoint(20, 50), browserFrame->minimumSizeHint()));
    ASSERT_TRUE(QRect(QPoint(0, 0), window->workspace()->viewport()->size()).contains(browserFrame->geometry()));
    ASSERT_TRUE(window->session().options.fittingPanelDocked && window->session().options.fittingPanelLocked);
    window->close();
    window.reset();
    window = std::make_unique<TForm_Main>(prompter);
    InstallFittingPanel(*window);  // docked and locked: it shows with the window
    ASSERT_TRUE(program.start(*window));
    ASSERT_NE(window->characterEditor(), nullptr);
    EXPECT_TRUE(window->action(MainMenuItem::View_CharacterEditor)->isChecked());
    EXPECT_EQ(window->characterEditor()->parentWidget()->pos(), QPoint(33, 44));
    window->showAsStored();
    EXPECT_EQ(window->characterEditor()->parentWidget()->pos(), QPoint(33, 44));
    ASSERT_NE(window->browser(), nullptr);
    // Where it was, unless the narrower workspace (the panel is docked now)
    // makes it move just enough to stay inside.
    QWidget* restored = window->browser()->parentWidget();
    const int room = window->workspace()->viewport()->width() - restored->width();
    EXPECT_EQ(restored->pos(), QPoint(std::max(0, std::min(20, room)), 50));
}

// Ctrl+C and Ctrl+V copy and paste setups where no text field takes them;
// the character editor has a key of its own.
TEST_F(CharacterEditorGuiTest, CtrlCCopiesTheSetupCtrlVPastesOneAndTextFieldsStillCopy) {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    // On a widget that does not copy, Ctrl+C copies the active setup.
    QGuiApplication::clipboard()->clear();
    w->slotList()->setFocus();
    QTest::keyClick(w->slotList(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("[Kestrin, Brawler]\r\n")))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(window->characterEditor(), nullptr);

    // Ctrl+V asks about the clipboard's setup even though the program has seen
    // that text (the activation would not ask again), and opens it after Yes.
    const std::size_t asked = prompter.questions.size();
    prompter.answers.push_back(true);
    QTest::keyClick(w->slotList(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(prompter.questions.size(), asked + 1);
    EXPECT_NE(prompter.questions.back().find("Brawler"), std::string::npos) << prompter.questions.back();
    ASSERT_EQ(setupForms(*window).size(), 2u);
    // Text that is no setup: a note, no question.
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    setupForms(*window).back()->slotList()->setFocus();
    QTest::keyClick(setupForms(*window).back()->slotList(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompter.questions.size(), asked + 1);
    EXPECT_EQ(window->statusBar()->currentMessage(), QString::fromUtf8(kPasteNoSetupText.data(),
                                                                       static_cast<int>(kPasteNoSetupText.size())));

    QTest::keyClick(w->slotList(), Qt::Key_E, Qt::ControlModifier);
    TForm_CharacterEditor* editor = window->characterEditor();
    ASSERT_NE(editor, nullptr);

    // In a text field it copies the selection and leaves the editor alone.
    editor->showPage(CharEditorPage::Import);
    TCharacter* ada = create(*editor, "Ada");
    ASSERT_NE(ada, nullptr);
    editor->showPage(CharEditorPage::Import);
    QLineEdit* user = editor->userIdEdit();
    user->setText(QStringLiteral("12345"));
    user->selectAll();
    user->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(user, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "12345");
    EXPECT_EQ(window->characterEditor(), editor);

    // The read-only description box copies too.
    editor->description()->selectAll();
    editor->description()->setFocus();
    QTest::keyClick(editor->description(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Limited access API key")));
    EXPECT_EQ(window->characterEditor(), editor);

    // A list with a copy action of its own runs that action, once.
    QTreeWidget list(w);
    int copies = 0;
    auto* copy = new QAction(&list);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, [&copies] { ++copies; });
    list.addAction(copy);
    list.show();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(window->characterEditor(), editor);
    // Ctrl is let go, so that no later selection takes it as held.
    QTest::keyRelease(&list, Qt::Key_Control, Qt::NoModifier);
}


// Skill levels by number key, a whole group at once, groups that stay open
// when the character changes, and an API key hidden until asked for.
TEST_F(CharacterEditorGuiTest, LevelKeysGroupLevelsOpenGroupsAndTheHiddenKey) {
    TForm_CharacterEditor* editor = editorWithAdaAndBob();
    ASSERT_NE(editor, nullptr);
    TCharacter* ada = editor->current();
    QTreeWidget* tree = editor->tree();
    ASSERT_GT(tree->topLevelItemCount(), 0);
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_GT(group->childCount(), 1);
    group->setExpanded(true);
    QTreeWidgetItem* skill = group->child(0);
    tree->setCurrentItem(skill);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_3);
    EXPECT_TRUE(skill->text(0).endsWith(QStringLiteral("Level: 3"))) << skill->text(0).toStdString();
    EXPECT_EQ(std::count(ada->skillLevels.begin(), ada->skillLevels.end(), 3), 1);
    QTest::keyClick(tree, Qt::Key_9);  // no such level: nothing
    EXPECT_EQ(std::count(ada->skillLevels.begin(), ada->skillLevels.end(), 3), 1);

    editor->setGroupLevel(group, 4);
    for (int i = 0; i < group->childCount(); ++i)
        EXPECT_TRUE(group->child(i)->text(0).endsWith(QStringLiteral("Level: 4"))) << group->child(i)->text(0).toStdString();
    EXPECT_EQ(std::count(ada->skillLevels.begin(), ada->skillLevels.end(), 4), group->childCount());

    // Another character: the same groups stay open, showing its levels.
    editor->selectCharacter("Bob");
    ASSERT_EQ(tree->topLevelItem(0), group);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_TRUE(group->child(0)->text(0).endsWith(QStringLiteral("Level: 0")));

    editor->showPage(CharEditorPage::Import);
    EXPECT_EQ(editor->apiKeyEdit()->echoMode(), QLineEdit::Password);
    editor->showKeyBox()->setChecked(true);
    EXPECT_EQ(editor->apiKeyEdit()->echoMode(), QLineEdit::Normal);
}

// "Set all to level" is one step of Edit > Undo (Ctrl+Z) while the editor is
// active; every character keeps its own steps.
TEST_F(CharacterEditorGuiTest, SetAllToLevelIsOneUndoStepOfItsCharacter) {
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    TForm_CharacterEditor* editor = editorWithAdaAndBob();
    ASSERT_NE(editor, nullptr);
    TCharacter* ada = editor->current();
    window->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(editor->parentWidget()));
    QTreeWidget* tree = editor->tree();
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_GT(group->childCount(), 1);
    const std::vector<std::int32_t> start = ada->skillLevels;

    editor->setGroupLevel(group, 4);
    const std::vector<std::int32_t> grouped = ada->skillLevels;
    tree->setCurrentItem(group->child(0));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_2);
    QAction* undo = window->action(MainMenuItem::Edit_Undo);
    QAction* redo = window->action(MainMenuItem::Edit_Redo);
    ASSERT_TRUE(undo->isEnabled());

    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ada->skillLevels, grouped);
    EXPECT_EQ(undo->text(), "Undo Set all to level 4");
    undo->trigger();
    EXPECT_EQ(ada->skillLevels, start);
    for (int i = 0; i < group->childCount(); ++i)
        EXPECT_TRUE(group->child(i)->text(0).endsWith(QStringLiteral("Level: 0"))) << group->child(i)->text(0).toStdString();
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    EXPECT_EQ(ada->skillLevels, grouped);

    // Bob has no steps; Ada's come back with her.
    editor->selectCharacter("Bob");
    EXPECT_FALSE(undo->isEnabled());
    editor->selectCharacter("Ada");
    EXPECT_TRUE(undo->isEnabled());
    QTest::keyRelease(tree, Qt::Key_Control, Qt::NoModifier);
}

// "Change Affecting Skill" in the drone menu and the boosters and implants
// menu: shown when something is listed, enabled with a pilot, and a level
// item sets the pilot's skill.
TEST_F(CharacterEditorGuiTest, ChangeAffectingSkillInTheSecondaryMenus) {
    TSecondaryList::install();
    TForm_CharacterEditor* editor = openEditor();
    TCharacter* ada = create(*editor, "Ada");
    TForm_Setups* w = importExample(*window, prompter, "Osprey - Shield Cruiser.txt");
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->setup()->drones.empty());
    TSecondaryList* list = TSecondaryList::of(*w);
    ASSERT_NE(list, nullptr);
    auto skillItem = [](QMenu* menu) { return menu->findChild<QAction*>(QStringLiteral("ChangeAffectingSkill")); };
    const TSkillDatabase& db = window->session().skills;

    list->modeChanged(1);
    list->selectRow(0);
    list->prepareMenu();
    QAction* drones = skillItem(list->dronesMenu());
    const TAffectingSkills expected = droneAffectingSkills(db, *w->ship(), *w->setup()->drones.front().drone);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(drones->isVisible());
    EXPECT_FALSE(drones->isEnabled());  // no pilot yet
    w->selectCharacter(ada);
    list->modeChanged(1);
    list->selectRow(0);
    list->prepareMenu();
    EXPECT_TRUE(drones->isEnabled());
    const QList<QAction*> skills = drones->menu()->actions();
    ASSERT_EQ(skills.size(), static_cast<qsizetype>(expected.skills.size()));
    const int first = expected.skills[0];
    EXPECT_EQ(skills[0]->text(), toQt(db.skills[static_cast<std::size_t>(first)].name));
    QList<QAction*> levels = skills[0]->menu()->actions();
    ASSERT_EQ(levels.size(), 6);
    EXPECT_TRUE(levels[0]->isChecked());
    levels[3]->trigger();
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(first)], 3);
    list->prepareMenu();
    EXPECT_TRUE(drones->menu()->actions()[0]->menu()->actions()[3]->isChecked());

    // A booster lists the skills that touch it; an implant row lists none.
    const TBooster* booster = nullptr;
    for (const TBooster& b : db.boosters)
        if (!boosterAffectingSkills(db, b).empty()) booster = &b;
    ASSERT_NE(booster, nullptr);
    PutBooster(*w->setup(), *booster);
    PutImplant(*w->setup(), implant(kRapidFire));
    w->setupContentChanged();
    list->modeChanged(3);
    QAction* boosters = skillItem(list->boostersMenu());
    ASSERT_EQ(list->list()->topLevelItemCount(), 2);
    int shown = 0;
    for (int row = 0; row < 2; ++row) {
        list->selectRow(row);
        list->prepareMenu();
        if (!boosters->isVisible()) continue;
        ++shown;
        EXPECT_EQ(boosters->menu()->actions().size(),
                  static_cast<qsizetype>(boosterAffectingSkills(db, *booster).skills.size()));
    }
    EXPECT_EQ(shown, 1);  // the booster's row, not the implant's
}

// The Import page against the loopback fake services.
class CharacterImportGuiTest : public CharacterEditorGuiTest {
protected:
    void SetUp() override {
        CharacterEditorGuiTest::SetUp();
        const TSkillDatabase& db = window->session().skills;
        gunnery = db.findSkillIndex("Gunnery");
        rapid = db.findSkillIndex("Rapid Firing");
        ASSERT_GE(gunnery, 0);
        ASSERT_GE(rapid, 0);
        FakeAccount account{"1234", "SECRET", {}};
        for (int i = 0; i < 5; ++i) account.characters.push_back({std::to_string(900 + i), "Pilot " + std::to_string(i), {}});
        account.characters[3].skills = {{db.skills[static_cast<std::size_t>(gunnery)].typeId, 0, 4}};
        config.accounts.push_back(account);
        server = std::make_unique<FakeServicesServer>(config);
        ASSERT_TRUE(server->start());
        useHost(server->hostAndPort());
        editor = openEditor();
        ada = create(*editor, "Ada");
        ASSERT_NE(ada, nullptr);
        editor->showPage(CharEditorPage::Import);
    }
    void TearDown() override {
        if (hadHost) setenv("ZENTYR_API_HOST", oldHost.c_str(), 1);
        else unsetenv("ZENTYR_API_HOST");
        CharacterEditorGuiTest::TearDown();
        server.reset();
    }
    void useHost(const std::string& host) {
        if (const char* old = std::getenv("ZENTYR_API_HOST"); old && !saved) hadHost = true, oldHost = old;
        saved = true;
        setenv("ZENTYR_API_HOST", host.c_str(), 1);
    }
    void fill(const char* user, const char* key) {
        editor->userIdEdit()->setText(QString::fromLatin1(user));
        editor->apiKeyEdit()->setText(QString::fromLatin1(key));
    }

    FakeServicesConfig config;
    std::unique_ptr<FakeServicesServer> server;
    TForm_CharacterEditor* editor = nullptr;
    TCharacter* ada = nullptr;
    int gunnery = -1, rapid = -1;
    bool saved = false, hadHost = false;
    std::string oldHost;
};

TEST_F(CharacterImportGuiTest, ConnectChooseAndImport) {
    EXPECT_FALSE(editor->connectButton()->isEnabled());
    editor->userIdEdit()->setText(QStringLiteral("1234"));
    EXPECT_FALSE(editor->connectButton()->isEnabled());
    editor->apiKeyEdit()->setText(QStringLiteral("SECRET"));
    EXPECT_TRUE(editor->connectButton()->isEnabled());
    EXPECT_TRUE(editor->description()->toPlainText().endsWith(
        QStringLiteral("Warning: skills will be loaded to currently selected character!!!")));

    TForm_Setups* w = importExample(*window, prompter, "Kestrin - Brawler.txt");
    ASSERT_NE(w, nullptr);
    w->selectCharacter(ada);
    window->documents().setSkillLevel(*ada, rapid, 3);  // not on the sheet: becomes 0
    const float before = w->context()->figures.totalDps;

    // Cancel changes nothing.
    std::vector<std::string> listed;
    editor->setImportDialog([&](const CharImportDialogView& view) -> std::optional<TForm_CharacterEditor::ImportChoice> {
        listed = view.rows;
        return std::nullopt;
    });
    editor->connectClick();
    EXPECT_EQ(listed.size(), 5u);  // every character of the account
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(rapid)], 3);
    EXPECT_TRUE(ada->userId.empty());

    // OK with the save box: credentials kept, levels imported, the window recalculated.
    editor->setImportDialog([](const CharImportDialogView& view) -> std::optional<TForm_CharacterEditor::ImportChoice> {
        EXPECT_FALSE(view.saveChecked);
        return TForm_CharacterEditor::ImportChoice{3, true};
    });
    editor->connectClick();
    EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(gunnery)], 4);
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(rapid)], 0);
    EXPECT_EQ(ada->userId, "1234");
    EXPECT_EQ(ada->charId, "903");
    EXPECT_TRUE(ada->apiComplete);
    // The import says what it did (Gunnery 0 to 4, Rapid Firing 3 to 0).
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("Skills of Ada imported: 2 skills changed"));
    EXPECT_TRUE(editor->toolButton(CharEditorTool::QuickImport)->isEnabled());
    EXPECT_NE(w->context()->figures.totalDps, before);
    const std::string text = characterText(window->session().skills, *ada);
    EXPECT_NE(text.find("UserID=1234\r\nAPIKey=SECRET\r\nCharID=903\r\n"), std::string::npos);

    // Quick import repeats the sheet request with the stored credentials.
    window->documents().setSkillLevel(*ada, gunnery, 1);
    const std::size_t requests = server->requestCount();
    editor->quickImport();
    ASSERT_EQ(server->requestCount(), requests + 1);
    EXPECT_NE(server->requests().back().find("/char/CharacterSheet.xml.aspx"), std::string::npos);
    EXPECT_NE(server->requests().back().find("characterID=903"), std::string::npos);
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(gunnery)], 4);

    // Without the save box the skills come, but no credentials are written.
    editor->setImportDialog([](const CharImportDialogView& view) -> std::optional<TForm_CharacterEditor::ImportChoice> {
        EXPECT_TRUE(view.saveChecked);  // starts checked now
        return TForm_CharacterEditor::ImportChoice{3, false};
    });
    editor->connectClick();
    EXPECT_FALSE(ada->apiComplete);
    EXPECT_EQ(characterText(window->session().skills, *ada).find("UserID="), std::string::npos);
}

// An account without characters says so instead of a dialog whose OK can
// never be enabled.
TEST_F(CharacterImportGuiTest, AnAccountWithoutCharactersSaysSo) {
    config.accounts.push_back({"77", "EMPTY", {}});
    server->setConfig(config);
    fill("77", "EMPTY");
    bool asked = false;
    editor->setImportDialog([&](const CharImportDialogView&) -> std::optional<TForm_CharacterEditor::ImportChoice> {
        asked = true;
        return std::nullopt;
    });
    editor->connectClick();
    EXPECT_FALSE(asked);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0], kCharImportNoCharacters);
}

TEST_F(CharacterImportGuiTest, FailuresSayWhatHappenedAndChangeNothing) {
    fill("1234", "SECRET");
    editor->setImportDialog([](const CharImportDialogView&) -> std::optional<TForm_CharacterEditor::ImportChoice> {
        return TForm_CharacterEditor::ImportChoice{3, true};
    });
    editor->connectClick();
    ASSERT_TRUE(ada->apiComplete);
    window->documents().setSkillLevel(*ada, rapid, 2);

    // A service error 204: the text and the cache hint; the list request clears the credentials flag.
    FakeServicesConfig failing = config;
    failing.mode = FakeMode::Error;
    failing.errorCode = "204";
    failing.errorText = "Authentication failure.";
    server->setConfig(failing);
    editor->connectClick();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0],
              "Error: Authentication failure.\r\n\r\nIf you just changed your API key the old one could not yet expire "
              "from the web server cache. In that case try again few minutes later.");
    EXPECT_FALSE(ada->apiComplete);
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(rapid)], 2);

    // A garbage sheet: the answer goes to APIError.txt, the levels stay.
    failing.mode = FakeMode::Garbage;
    server->setConfig(failing);
    editor->quickImport();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_EQ(prompter.messages[1].rfind("Parsing error. Server response has been saved to: \r\n", 0), 0u);
    EXPECT_NE(prompter.messages[1].find("APIError.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(program.home.path() / "APIError.txt"));
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(rapid)], 2);

    // A refused port: "Connection failed.", once.
    server->stop();
    editor->quickImport();
    ASSERT_EQ(prompter.messages.size(), 3u);
    EXPECT_EQ(prompter.messages[2], "Connection failed.");
    EXPECT_EQ(ada->skillLevels[static_cast<std::size_t>(rapid)], 2);
}

TEST_F(CharacterImportGuiTest, TheDialogListsEveryRowAndEnablesOkOnceChosen) {
    std::vector<ApiCharacter> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({"Pilot " + std::to_string(i), std::to_string(i)});
    TForm_CharImport dialog(CharImportDialogOf(rows, true), window.get());
    EXPECT_EQ(dialog.windowTitle(), "Characters");
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().size(), 12);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.saveChecked());
    dialog.choose(11);
    EXPECT_EQ(dialog.chosenRow(), 11);
    EXPECT_TRUE(dialog.okButton()->isEnabled());
}

}  // namespace
}  // namespace zentyr
