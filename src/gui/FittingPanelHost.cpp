/*
 * Places the fitting panel beside the main window's MDI workspace. The panel is either docked in a
 * strip with a drag splitter or floating as a workspace subwindow, and the options follow its
 * visibility, dock state, width and floating geometry. It also routes the session's price-update
 * events to the status bar. The frame is created on the first Show of the main window once the
 * session is ready; until then each method that needs frame_ returns early. One eventFilter serves
 * the main window, application-wide mouse moves, the Abort label, the splitter and the floating
 * subwindow.
 */
#include "gui/FittingPanelHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gui/DocumentManager.h"
#include "gui/ImageLists.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/WindowRequests.h"
#include "gui/TForm_NewRename.h"
#include "gui/TForm_Setups.h"
#include "gui/TForm_DamageProfiles.h"
#include "gui/TForm_Preferences.h"
#include "gui/WorkspaceKeeper.h"
#include "gui/TFrame_Fitting.h"
#include "gui/TSecondaryList.h"
#include "present/ItemInfo.h"

namespace zentyr {

// The same width limits apply to the docked strip and to the floating window.
int ClampFittingPanelWidth(int width) { return std::clamp(width, kFittingPanelMinWidth, kFittingPanelMaxWidth); }

// The host is parented to the main window, so it lives exactly as long as that window does.
TFittingPanelHost::TFittingPanelHost(FittingPanelFrame frame) : QObject(&frame.window), owner_(std::move(frame)) {
    setObjectName(QStringLiteral("FittingPanelHost"));
    // The workspace moves into a row after the panel strip and its splitter.
    QMdiArea* workspace = &owner_.workspace;
    auto* central = new QWidget(&owner_.window);
    central->setObjectName(QStringLiteral("Panel_Client"));
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Panel_Fitting = new QWidget(central);
    Panel_Fitting->setObjectName(QStringLiteral("Panel_Fitting"));
    Panel_Fitting->setFixedWidth(257);
    auto* inner = new QVBoxLayout(Panel_Fitting);
    inner->setContentsMargins(0, 0, 0, 0);
    Panel_Splitter = new QWidget(central);
    Panel_Splitter->setObjectName(QStringLiteral("Panel_Splitter"));
    Panel_Splitter->setFixedWidth(kFittingSplitterWidth);
    Panel_Splitter->setCursor(Qt::SizeHorCursor);
    Panel_Splitter->setMouseTracking(true);
    // Presses, drags and releases on the splitter arrive through eventFilter.
    Panel_Splitter->installEventFilter(this);
    // takeCentralWidget hands back the workspace without deleting it, which lets the workspace be
    // moved into the new row before that row becomes the central widget.
    owner_.window.takeCentralWidget();
    row->addWidget(Panel_Fitting);
    row->addWidget(Panel_Splitter);
    row->addWidget(workspace, 1);
    owner_.window.setCentralWidget(central);
    // Both the panel and the splitter stay hidden until restore or the View toggle shows them.
    Panel_Fitting->hide();
    Panel_Splitter->hide();
    // With mouse tracking on the viewport, moves without a pressed button reach the
    // application-wide filter, which collapses an unpinned docked panel.
    workspace->viewport()->setMouseTracking(true);
    qApp->installEventFilter(this);
    // The main window's first Show, once the session is ready, triggers create and restore.
    owner_.window.installEventFilter(this);
    installPriceEvents();
    // View, Fitting Panel shows and hides the panel itself.
    if (QAction* view = owner_.action(MainMenuItem::View_Fitting)) {
        // Removes every connection from this action's triggered signal to the main window, so only
        // the host handles the toggle.
        disconnect(view, &QAction::triggered, &owner_.window, nullptr);
        connect(view, &QAction::triggered, this, &TFittingPanelHost::View_FittingClick);
    }
    if (QAction* prefs = owner_.action(MainMenuItem::File_Preferences))
        connect(prefs, &QAction::triggered, this, &TFittingPanelHost::File_PreferencesClick);
}

void TFittingPanelHost::openMarketGroup(std::int64_t marketGroup) {
    if (frame_) frame_->openMarketGroup(marketGroup);
}

void TFittingPanelHost::pushRecentItem(const TModule* module) {
    if (frame_) frame_->pushRecentItem(module);
}

void TFittingPanelHost::installPriceEvents() {
    // The status bar's two panels (text, "Abort") are the main window's; the
    // progress indicator joins them.
    for (QLabel* label : owner_.window.statusBar()->findChildren<QLabel*>()) {
        // The labels are told apart by their text: the one reading "Abort" becomes the abort
        // panel, and the first other label becomes the text panel.
        if (label->text() == QStringLiteral("Abort")) statusAbort_ = label;
        else if (!statusText_) statusText_ = label;
    }
    if (statusText_) statusText_->setObjectName(QStringLiteral("StatusBar_Text"));
    if (statusAbort_) {
        statusAbort_->setObjectName(QStringLiteral("StatusBar_Abort"));
        statusAbort_->installEventFilter(this);
    }
    progress_ = new QProgressBar(owner_.window.statusBar());
    progress_->setObjectName(QStringLiteral("ProgressBar_Prices"));
    // A range of 0 to 0 makes the bar an endless busy indicator rather than a percentage.
    progress_->setRange(0, 0);
    progress_->setFixedWidth(80);
    progress_->setMaximumHeight(14);
    owner_.window.statusBar()->addPermanentWidget(progress_);
    progress_->hide();

    TPriceEvents& events = owner_.session.priceEvents;
    QMainWindow* main = &owner_.window;
    // The worker's end runs on this thread, through the event loop; a window
    // already gone drops it.
    events.dispatch = [main](std::function<void()> fn) {
        QMetaObject::invokeMethod(main, std::move(fn), Qt::QueuedConnection);
    };
    events.showStatus = [this](const std::string& text) {
        if (statusText_) statusText_->setText(toQt(text));
        owner_.window.statusBar()->show();
    };
    events.showProgress = [this](bool visible) {
        // The status bar is visible exactly while progress shows, and each change resets the Abort
        // label to raised.
        progress_->setVisible(visible);
        owner_.window.statusBar()->setVisible(visible);
        if (statusAbort_) statusAbort_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    };
    events.finished = [this](const TPriceUpdateEnd& end) {
        if (!end.message.empty()) owner_.prompter.showMessage(end.message);
        // Prices are recomputed only when the update stored new ones; a message alone is shown
        // without any refresh.
        if (end.pricesStored) refreshPrices();
    };
}

void TFittingPanelHost::StatusBar_Abort() {
    Session& s = owner_.session;
    // Does nothing unless a price update is running.
    if (!s.prices || !s.prices->Running()) return;
    if (s.options.connectionNotification && statusText_) statusText_->setText(toQt(kTerminatingConnectionText));
    s.prices->AbortPriceUpdate();
}

void TFittingPanelHost::refreshPrices() { Q_EMIT owner_.documents.pricesChanged(); }

void TFittingPanelHost::File_PreferencesClick() {
    Session& s = owner_.session;
    PreferencesValues values = PreferencesFromOptions(s.options);
    TWorkspaceKeeper* keeper = owner_.workspaceKeeper();
    // The autosave setting is offered only when a workspace keeper exists.
    values.showAutosave = keeper != nullptr;
    if (keeper) values.autosave = keeper->autosave();
    TForm_Preferences dialog(values, &owner_.window);
    if (dialog.exec() != QDialog::Accepted) return;
    ApplyPreferences(dialog.values(), s.options);
    if (keeper) keeper->setAutosave(dialog.values().autosave);
    if (frame_) {
        // The panel's tree and list are rebuilt under the new options before the documents
        // refresh.
        frame_->buildTree();
        frame_->refreshList();
    }
    owner_.documents.applyOptions();
}

void TFittingPanelHost::editDamageProfiles(QWidget* parent) {
    TForm_DamageProfiles window(owner_.session.options, parent ? parent : &owner_.window);
    DocumentManager* documents = &owner_.documents;
    // Connects the dialog's signals straight to the manager's signals, so open windows react while
    // the modal dialog is still up.
    connect(&window, &TForm_DamageProfiles::profileDeleting, documents, &DocumentManager::damageProfileDeleting);
    connect(&window, &TForm_DamageProfiles::profileChanged, documents, &DocumentManager::damageProfileChanged);
    window.exec();
}

TFittingPanelHost::~TFittingPanelHost() {
    // The filter was installed application-wide in the constructor. qApp is checked because it may
    // already be gone at program end.
    if (qApp) qApp->removeEventFilter(this);
}

bool TFittingPanelHost::shown() const { return owner_.session.options.fittingPanelVisible; }

void TFittingPanelHost::create() {
    Session& session = owner_.session;
    frame_ = new TFrame_Fitting(session, owner_.images, Panel_Fitting);
    Panel_Fitting->layout()->addWidget(frame_);
    frame_->loadCategories();
    frame_->applyOptions();
    connect(frame_, &TFrame_Fitting::addItem, this, &TFittingPanelHost::addItemToSetupWindow);
    connect(frame_, &TFrame_Fitting::dockToggle, this, &TFittingPanelHost::toggleDock);
    connect(frame_, &TFrame_Fitting::closePanel, this, &TFittingPanelHost::View_FittingClick);
    connect(frame_, &TFrame_Fitting::dragLeftList, this, &TFittingPanelHost::HideFittingPanel);
    // The first non-null pointer decides the kind of info shown, in the order module, drone,
    // implant, booster.
    connect(frame_, &TFrame_Fitting::showInfo, this, [this](const FittingItem& item) {
        if (item.module) owner_.requests.showInfo(InfoRequest::Module(*item.module));
        else if (item.drone) owner_.requests.showInfo(InfoRequest::Drone(*item.drone));
        else if (item.implant) owner_.requests.showInfo(InfoRequest::Implant(*item.implant));
        else if (item.booster) owner_.requests.showInfo(InfoRequest::Booster(*item.booster));
    });
}

void TFittingPanelHost::restore() {
    if (!frame_) return;
    const TOptions& o = owner_.session.options;
    if (!o.fittingPanelVisible) return;
    // A docked panel is restored with keepInPlace false, so no child window is shifted.
    if (o.fittingPanelDocked) showDocked(true, false);
    else showFloating(true);
}

void TFittingPanelHost::storePlacement() {
    // Only a floating panel has a geometry worth storing.
    if (!floating_) return;
    TOptions& o = owner_.session.options;
    const QRect g = floating_->geometry();
    // The options are flagged modified only when a value actually changed.
    if (o.fittingPanelX != g.x() || o.fittingPanelY != g.y()) {
        o.fittingPanelX = g.x();
        o.fittingPanelY = g.y();
        o.modified = true;
    }
    storeSize();
}

void TFittingPanelHost::storeSize() {
    if (!floating_) return;
    TOptions& o = owner_.session.options;
    const QSize size = floating_->size();
    if (o.fittingPanelWidth != size.width() || o.fittingPanelHeight != size.height()) {
        o.fittingPanelWidth = size.width();
        o.fittingPanelHeight = size.height();
        o.modified = true;
    }
}

void TFittingPanelHost::moveChildren(int dx) {
    // Shifts every workspace child except the floating panel sideways by dx. For example,
    // moveChildren(-300) moves a window at x = 400 to x = 100.
    if (dx == 0) return;
    for (QMdiSubWindow* sub : owner_.workspace.subWindowList()) {
        if (sub == floating_) continue;
        sub->move(sub->pos() + QPoint(dx, 0));
    }
}

void TFittingPanelHost::showDocked(bool show, bool keepInPlace) {
    TOptions& o = owner_.session.options;
    const int width = ClampFittingPanelWidth(o.fittingPanelWidth);
    if (show) {
        // The frame may still sit in the floating window's layout, so it is moved into the strip
        // first.
        if (frame_->parentWidget() != Panel_Fitting) {
            frame_->setParent(Panel_Fitting);
            Panel_Fitting->layout()->addWidget(frame_);
        }
        frame_->setDocked(true);
        Panel_Fitting->setFixedWidth(width);
        Panel_Fitting->show();
        Panel_Splitter->show();
        frame_->show();
        // Children shift left by the panel width only when the panel is locked and the caller asks
        // for it.
        if (o.fittingPanelLocked && keepInPlace) moveChildren(-width);
    } else {
        // The width is read before the hide, so children move back by what the panel actually
        // took, which may be the collapsed strip width.
        const int was = Panel_Fitting->width();
        Panel_Fitting->hide();
        Panel_Splitter->hide();
        if (o.fittingPanelLocked && keepInPlace) moveChildren(was);
    }
}

void TFittingPanelHost::showFloating(bool show) {
    TOptions& o = owner_.session.options;
    if (show) {
        // Each call builds a new floating window. WA_DeleteOnClose makes the subwindow delete
        // itself when it closes.
        auto* window = new TForm_FittingPanel;
        window->layout()->addWidget(frame_);
        frame_->setDocked(false);
        frame_->show();
        floating_ = owner_.workspace.addSubWindow(window);
        floating_->setAttribute(Qt::WA_DeleteOnClose);
        floating_->setWindowTitle(toQt(kFittingPanelWindowCaption));
        const QIcon icon = owner_.images.interfaceIcon(kInterfaceHighSlotIcon);
        if (!icon.isNull()) floating_->setWindowIcon(icon);
        const int w = ClampFittingPanelWidth(o.fittingPanelWidth);
        // The height is at least 200 and the width is clamped. The stored position is used as it
        // is, and placeInsideWorkspace then adjusts it.
        floating_->setGeometry(o.fittingPanelX, o.fittingPanelY, w, std::max(200, o.fittingPanelHeight));
        // Resizes store the size, closing (from its frame too) the placement.
        floating_->installEventFilter(this);
        floating_->show();
        owner_.placeInsideWorkspace(floating_);
    } else if (floating_) {
        storePlacement();
        frame_->hide();
        // The frame is moved back into the strip first, so the closing subwindow's deletion does
        // not take the frame with it.
        frame_->setParent(Panel_Fitting);
        Panel_Fitting->layout()->addWidget(frame_);
        // The filter is removed and floating_ cleared before close, so the Close branch of
        // eventFilter does not run and fittingPanelVisible keeps the value the caller set.
        floating_->removeEventFilter(this);
        QMdiSubWindow* w = floating_;
        floating_ = nullptr;
        w->close();
    }
}

void TFittingPanelHost::View_FittingClick() {
    if (!frame_) return;
    TOptions& o = owner_.session.options;
    // A floating panel behind another child window only comes to the front.
    if (o.fittingPanelVisible && !o.fittingPanelDocked && floating_ &&
        owner_.workspace.activeSubWindow() != floating_) {
        owner_.workspace.setActiveSubWindow(floating_);
        return;
    }
    // Flips visibility, marks the options modified and shows or hides the panel in its current
    // mode before the menu states update.
    o.fittingPanelVisible = !o.fittingPanelVisible;
    o.modified = true;
    if (o.fittingPanelDocked) showDocked(o.fittingPanelVisible);
    else showFloating(o.fittingPanelVisible);
    owner_.updateMenuStates();
}

void TFittingPanelHost::toggleDock() {
    if (!frame_) return;
    TOptions& o = owner_.session.options;
    o.fittingPanelDocked = !o.fittingPanelDocked;
    o.modified = true;
    if (o.fittingPanelDocked) {
        // The floating window is closed first, which frees the frame to move into the strip.
        showFloating(false);
        const int width = ClampFittingPanelWidth(o.fittingPanelWidth);
        frame_->setParent(Panel_Fitting);
        Panel_Fitting->layout()->addWidget(frame_);
        frame_->setDocked(true);
        Panel_Fitting->setFixedWidth(width);
        Panel_Fitting->show();
        Panel_Splitter->show();
        frame_->show();
        // Unlike showDocked, docking here always shifts the children, whether or not the panel is
        // locked.
        moveChildren(-width);
    } else {
        // A panel that was hidden counts as width 0, so no child moves.
        const int was = Panel_Fitting->isVisible() ? Panel_Fitting->width() : 0;
        Panel_Fitting->hide();
        Panel_Splitter->hide();
        moveChildren(was);
        showFloating(true);
    }
    // The tree is rebuilt after every dock change, in both directions.
    frame_->buildTree();
}

void TFittingPanelHost::HideFittingPanel() {
    if (!frame_) return;
    const TOptions& o = owner_.session.options;
    // Only a docked, unlocked and visible panel collapses.
    if (!o.fittingPanelDocked || o.fittingPanelLocked || !Panel_Fitting->isVisible()) return;
    // A panel already at the strip width is left as it is.
    if (Panel_Fitting->width() <= kFittingStripWidth) return;
    const int stored = ClampFittingPanelWidth(o.fittingPanelWidth);
    Panel_Fitting->setFixedWidth(kFittingStripWidth);
    frame_->hide();
    // Children shift right by the width freed. If the stored width were 300 and the strip 20, they
    // would move 280.
    moveChildren(stored - kFittingStripWidth);
}

void TFittingPanelHost::expand() {
    if (!frame_) return;
    const TOptions& o = owner_.session.options;
    const int stored = ClampFittingPanelWidth(o.fittingPanelWidth);
    // Expands only a docked, visible panel that is not already at its stored width.
    if (!o.fittingPanelDocked || !Panel_Fitting->isVisible() || Panel_Fitting->width() == stored) return;
    Panel_Fitting->setFixedWidth(stored);
    frame_->show();
    // Undoes the shift that HideFittingPanel made.
    moveChildren(-(stored - kFittingStripWidth));
}

bool TFittingPanelHost::addItemToSetupWindow(const FittingItem& item) {
    const QList<QMdiSubWindow*> order = owner_.workspace.subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists windows from bottom to top, so the reversed walk tries the topmost setup
    // window first. Windows that are closing, and windows that are not setup windows, are skipped.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        auto* window = qobject_cast<TForm_Setups*>((*it)->widget());
        if (!window || window->closing()) continue;
        switch (item.kind()) {
            // The first eligible window takes the item, and its result is returned without trying
            // any other window.
            case FittingItemKind::Module: return window->AddModuleToFirstFreeSlot(*item.module);
            case FittingItemKind::Drone: return AddDroneToWindow(*window, *item.drone);
            case FittingItemKind::Implant: return AddImplantToWindow(*window, *item.implant, -1);
            case FittingItemKind::Booster: return AddBoosterToWindow(*window, *item.booster, -1);
        }
    }
    return false;
}

bool TFittingPanelHost::eventFilter(QObject* watched, QEvent* event) {
    // Runs once, on the first Show after the session is ready; a Show before that is ignored so a
    // later one can try again. It returns false so the window still shows.
    if (watched == &owner_.window && event->type() == QEvent::Show && !created_ && owner_.session.ready()) {
        created_ = true;
        create();
        restore();
        return false;
    }
    if (statusAbort_ && watched == statusAbort_) {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        // The label behaves as a button: a left press sinks it and is consumed.
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            abortPressed_ = true;
            statusAbort_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            return true;
        }
        // A release aborts only when a press came first and the pointer is still inside the label;
        // the label is raised either way.
        if (event->type() == QEvent::MouseButtonRelease && abortPressed_) {
            abortPressed_ = false;
            statusAbort_->setFrameStyle(QFrame::Panel | QFrame::Raised);
            if (statusAbort_->rect().contains(me->position().toPoint())) StatusBar_Abort();
            return true;
        }
        return false;
    }
    if (watched == Panel_Splitter) {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove &&
            event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                dragging_ = true;
                // Global coordinates are used because the splitter itself moves as the panel
                // widens, which would skew local ones.
                dragStartX_ = static_cast<int>(me->globalPosition().x());
                dragStartWidth_ = Panel_Fitting->width();
                return true;
            case QEvent::MouseMove:
                if (dragging_) {
                    const int dx = static_cast<int>(me->globalPosition().x()) - dragStartX_;
                    // The width is clamped while dragging and is written to the options only on
                    // release.
                    Panel_Fitting->setFixedWidth(ClampFittingPanelWidth(dragStartWidth_ + dx));
                } else {
                    // Hovering over the splitter without a drag expands a collapsed panel.
                    expand();
                }
                return true;
            case QEvent::MouseButtonRelease:
                if (dragging_) {
                    dragging_ = false;
                    TOptions& o = owner_.session.options;
                    o.fittingPanelWidth = Panel_Fitting->width();
                    o.modified = true;
                }
                return true;
            default: break;
        }
        return false;
    }
    // Resizes of a hidden subwindow are not stored.
    if (floating_ && watched == floating_ && event->type() == QEvent::Resize && floating_->isVisible()) {
        storeSize();
        return false;
    }
    if (floating_ && watched == floating_ && event->type() == QEvent::Close) {
        // Closed from its own frame: the panel is hidden.
        TOptions& o = owner_.session.options;
        // Closed from its own frame: the same handover as showFloating(false), except that
        // visibility is also cleared here. The frame leaves before WA_DeleteOnClose deletes the
        // subwindow.
        storePlacement();
        frame_->hide();
        frame_->setParent(Panel_Fitting);
        Panel_Fitting->layout()->addWidget(frame_);
        floating_ = nullptr;
        if (o.fittingPanelVisible) {
            o.fittingPanelVisible = false;
            o.modified = true;
        }
        owner_.updateMenuStates();
        return false;
    }
    if (event->type() == QEvent::MouseMove && frame_ && Panel_Fitting->isVisible()) {
        // Over the workspace or a setup window: the unpinned panel collapses.
        auto* widget = qobject_cast<QWidget*>(watched);
        QMdiArea* workspace = &owner_.workspace;
        // Any widget in or under the workspace counts, except those inside the floating panel.
        // HideFittingPanel itself checks the docked and locked state.
        if (widget && (widget == workspace->viewport() || workspace->isAncestorOf(widget)) &&
            !(floating_ && floating_->isAncestorOf(widget)))
            HideFittingPanel();
    }
    // Events are never consumed here, so every other receiver still gets them.
    return false;
}

}  // namespace zentyr
