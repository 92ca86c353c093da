// The main window's browsing windows: the ship comparison window, opened and
// closed by View, "Browser", and restored at start-up; the XML import window
// of File, "Import fit from XML...".

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>

#include "gui/ImageLists.h"
#include "gui/QtText.h"
#include "gui/TForm_Browser.h"
#include "gui/TForm_Import.h"
#include "gui/TForm_Main.h"

namespace zentyr {

namespace {

// Keeps the bounds of a child window in the options as it is moved and
// resized, and runs `closing` when the player closes it.
class ChildWindowWatcher : public QObject {
public:
    // The watcher is parented to the window, so it is deleted together with the window and needs
    // no owner of its own.
    ChildWindowWatcher(QMdiSubWindow* window, std::function<void(const QRect&)> moved, std::function<void()> closing)
        : QObject(window), moved_(std::move(moved)), closing_(std::move(closing)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QMdiSubWindow*>(watched);
        if (window == nullptr) return false;  // being destroyed
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                // Only bounds in the normal state are stored, so a minimized, maximized or hidden
                // window never overwrites the bounds the browser is restored to.
                if (window->isVisible() && !window->isMinimized() && !window->isMaximized())
                    moved_(window->geometry());
                break;
            case QEvent::Close:
                // The callback runs before the window handles the close itself; with
                // WA_DeleteOnClose the window is deleted after that.
                closing_();
                break;
            default:
                break;
        }
        // Never consumes an event: the window still moves, resizes and closes as usual.
        return false;
    }

private:
    std::function<void(const QRect&)> moved_;
    std::function<void()> closing_;
};

}  // namespace

// Null while no browser window is open, and also when the sub-window's widget is not a
// TForm_Browser.
TForm_Browser* TForm_Main::browser() const {
    return browserWindow_ ? qobject_cast<TForm_Browser*>(browserWindow_->widget()) : nullptr;
}

void TForm_Main::openBrowser() {
    // At most one browser window: a call while one is open does nothing.
    if (browserWindow_) return;
    auto* form = new TForm_Browser(windowServices(), browserColumns_);
    QMdiSubWindow* sub = mdiArea_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon icon = imageLists_.interfaceIcon(kInterfaceShipIcon);
    if (!icon.isNull()) sub->setWindowIcon(icon);
    const BrowserBounds b = BrowserBoundsOf(session_.options);
    // The stored size, but never smaller than what the window needs.
    const QSize least = sub->minimumSizeHint();
    // For example, stored bounds of 300x200 with a minimum hint of 400x250 open at 400x250, while
    // 600x500 stays 600x500; the stored left and top are used as they are.
    sub->setGeometry(b.x, b.y, std::max(b.width, least.width()), std::max(b.height, least.height()));
    browserWindow_ = sub;
    // Moves and resizes store the bounds in the options; a close marks the browser hidden, drops
    // the pointer and refreshes the menus.
    new ChildWindowWatcher(
        sub,
        [this](const QRect& g) { StoreBrowserBounds(session_.options, {g.x(), g.y(), g.width(), g.height()}); },
        [this] {
            StoreBrowserVisible(session_.options, false);
            browserWindow_.clear();
            updateMenuStates();
        });
    // Menus are refreshed once more when the sub-window is actually deleted, after the close has
    // finished.
    connect(sub, &QObject::destroyed, this, [this] { updateMenuStates(); });
    sub->show();
    updateMenuStates();
}

void TForm_Main::View_BrowserClick() {
    if (!session_.ready()) return;
    // A click on an open browser that is not active only brings it to the front; only a click
    // while it is active closes it.
    if (browserWindow_ && mdiArea_->activeSubWindow() != browserWindow_) {
        mdiArea_->setActiveSubWindow(browserWindow_);
        updateMenuStates();
        return;
    }
    if (browserWindow_) {
        browserWindow_->close();  // the watcher clears the option
    } else {
        // The option is set before the window exists, so it is already marked visible when the
        // window's first move and resize events arrive.
        StoreBrowserVisible(session_.options, true);
        openBrowser();
    }
    updateMenuStates();
}

std::filesystem::path TForm_Main::documentsFolder() const {
    // A folder set on the main window takes precedence over the platform's documents folder.
    if (!documentsFolder_.empty()) return documentsFolder_;
    return std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
}

TForm_Import* TForm_Main::importWindow() const {
    return importWindow_ ? qobject_cast<TForm_Import*>(importWindow_->widget()) : nullptr;
}

void TForm_Main::File_ImportClick() {
    if (!session_.ready()) return;
    // An open import window is only activated, so there is never a second one; the option and the
    // pointer must both say open.
    if (session_.options.importWindowOpen && importWindow_) {
        mdiArea_->setActiveSubWindow(importWindow_);
        return;
    }
    auto* form = new TForm_Import(windowServices(), PrepareXmlFittingsFolder(documentsFolder()));
    QMdiSubWindow* sub = mdiArea_->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon icon = imageLists_.interfaceIcon(kInterfaceSetupsIcon);
    if (!icon.isNull()) sub->setWindowIcon(icon);
    // Unlike the browser, it always opens at its size hint, because its move callback stores
    // nothing.
    sub->resize(sub->sizeHint());
    importWindow_ = sub;
    new ChildWindowWatcher(
        sub, [](const QRect&) {},
        [this] {
            session_.options.importWindowOpen = false;
            importWindow_.clear();
        });
    sub->show();
    // Set after the window is shown; the close callback resets it and drops the pointer.
    session_.options.importWindowOpen = true;
}

}  // namespace zentyr
