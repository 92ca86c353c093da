// The main window's character services: the editor's changes to skill levels
// and implants, the character editor window and its View menu item, and the
// routing of Ctrl+C between Edit > Copy Setup and the widgets that copy.

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>

#include "core/characters/SkillDatabase.h"
#include "gui/DocumentManager.h"
#include "gui/TForm_CharacterEditor.h"
#include "gui/TForm_Main.h"

namespace zentyr {

namespace {

// Ctrl+C is Edit > Copy Setup, but a text field, or a widget with a copy
// action of its own, still copies.
class CopyKeyRouter : public QObject {
public:
    explicit CopyKeyRouter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Copy)) return false;
        QWidget* focus = QApplication::focusWidget();
        if (watched != focus || !focus) return false;
        if (event->type() == QEvent::KeyPress) {
            // The key press after an override that a copy action already handled.
            if (!swallow_) return false;
            swallow_ = false;
            return true;
        }
        swallow_ = false;
        if (copiesText(focus)) {
            key->accept();  // the widget copies on its own key press
            return true;
        }
        if (QAction* copy = copyActionOf(focus)) {
            copy->trigger();
            key->accept();
            swallow_ = true;
            return true;
        }
        return false;
    }

private:
    static bool copiesText(QWidget* w) {
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->echoMode() == QLineEdit::Normal;
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return true;
        if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->isEditable();
        if (auto* label = qobject_cast<QLabel*>(w)) return label->hasSelectedText();
        // The viewport of a text edit has the focus proxy's parent as owner.
        if (w->parentWidget() && (qobject_cast<QTextEdit*>(w->parentWidget()) ||
                                  qobject_cast<QPlainTextEdit*>(w->parentWidget())))
            return true;
        return false;
    }
    // An enabled action with the copy shortcut on the widget or one of its
    // parents inside the same window.
    static QAction* copyActionOf(QWidget* w) {
        for (QWidget* at = w; at; at = at->parentWidget()) {
            for (QAction* a : at->actions())
                if (a->isEnabled() && a->shortcuts().contains(QKeySequence(QKeySequence::Copy)) &&
                    a->shortcutContext() != Qt::WindowShortcut && a->shortcutContext() != Qt::ApplicationShortcut)
                    return a;
            if (at->isWindow() || qobject_cast<QMdiSubWindow*>(at)) break;
        }
        return nullptr;
    }
    bool swallow_ = false;
};

// Runs `closing` when its window is closed.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QObject* parent, std::function<void()> closing) : QObject(parent), closing_(std::move(closing)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Close) closing_();
        return false;
    }

private:
    std::function<void()> closing_;
};

}  // namespace

void TForm_Main::installCharacterServices() {
    if (QAction* view = action(MainMenuItem::View_CharacterEditor))
        connect(view, &QAction::triggered, this, &TForm_Main::View_CharacterEditorClick);
    qApp->installEventFilter(new CopyKeyRouter(this));
}

TForm_CharacterEditor* TForm_Main::characterEditor() const {
    return characterEditorWindow_ ? qobject_cast<TForm_CharacterEditor*>(characterEditorWindow_->widget()) : nullptr;
}

TForm_CharacterEditor* TForm_Main::openCharacterEditor() {
    if (TForm_CharacterEditor* editor = characterEditor()) {
        mdiArea_->setActiveSubWindow(characterEditorWindow_);
        return editor;
    }
    auto* editor = new TForm_CharacterEditor(windowServices());
    QMdiSubWindow* sub = mdiArea_->addSubWindow(editor);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(editor->windowIcon());
    characterEditorWindow_ = sub;
    // Left and top are restored on creation and stored on close.
    sub->move(session_.options.charEditorX, session_.options.charEditorY);
    sub->installEventFilter(new CloseWatcher(sub, [this, sub] {
        // Closed by the player: its place is kept, and it stays closed.
        session_.options.charEditorX = sub->x();
        session_.options.charEditorY = sub->y();
        session_.options.charEditorVisible = false;
        session_.options.modified = true;
    }));
    connect(sub, &QObject::destroyed, this, [this, sub] {
        if (characterEditorWindow_ == sub) characterEditorWindow_ = nullptr;
        updateMenuStates();
    });
    // Open is kept like closed: an autosave writes it, so that it comes back
    // after a crash too.
    if (!session_.options.charEditorVisible) {
        session_.options.charEditorVisible = true;
        session_.options.modified = true;
    }
    sub->show();
    updateMenuStates();
    return editor;
}

void TForm_Main::View_CharacterEditorClick() {
    if (!session_.ready()) return;
    if (characterEditorWindow_ && mdiArea_->activeSubWindow() != characterEditorWindow_) {
        mdiArea_->setActiveSubWindow(characterEditorWindow_);
        updateMenuStates();
        return;
    }
    session_.options.modified = true;
    if (characterEditorWindow_) characterEditorWindow_->close();
    else openCharacterEditor();
    updateMenuStates();
}

}  // namespace zentyr
