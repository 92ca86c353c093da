/*
 * Builds the main window and carries it through start-up, showing and shutdown. The constructor
 * creates the workspace, the document manager, the character list model and the start page, and
 * connects their signals; it then builds the menus and installs the setup and character services.
 * The session receives callbacks from makeHooks, which use members that exist only once the
 * constructor's body has run. The expected order is the constructor, then TForm_Main_FormShow,
 * then showAsStored, then TForm_Main_FormClose. Every menu action's visibility, enabled state and
 * check mark comes from menuInputs, and updateMenuStates recomputes them whenever windows, undo
 * stacks or activation change.
 */
#include "gui/TForm_Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QUndoGroup>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "core/engine/CalcContext.h"
#include "core/setups/SetupFiles.h"
#include "present/ContextFigures.h"
#include "present/WindowSizes.h"
#include "gui/CharacterListModel.h"
#include "gui/DocumentManager.h"
#include "gui/SetupDocument.h"
#include "gui/FittingPanelHost.h"
#include "gui/QtText.h"
#include "gui/SetupWindowBase.h"
#include "gui/StartPage.h"
#include "gui/TForm_CharacterEditor.h"
#include "gui/TForm_FAQ.h"
#include "gui/TForm_NewSetups.h"
#include "gui/TForm_Setups.h"
#include "gui/WorkspaceKeeper.h"

#ifndef ZENTYR_VERSION
// Used by the About box when the build defines no version of its own.
#define ZENTYR_VERSION "0.0.0"
#endif

namespace zentyr {

namespace {

// Packs a colour into one integer, with red in the lowest byte, green in the next and blue in the
// third; alpha is dropped. For example, (255, 0, 0) gives 255 and (0, 0, 255) gives 16711680.
SystemColour colourOf(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

// Menu items whose windows the program does not have yet.
const std::set<MainMenuItem> kUnavailable = {
};

}  // namespace

// Prefers Qt's path of the running executable and falls back to argv[0] only when Qt returns an
// empty path.
StartupEnvironment PlatformStartupEnvironment(int argc, char** argv) {
    StartupEnvironment env;
    env.executable = QCoreApplication::applicationFilePath().toStdString();
    if (env.executable.empty() && argc > 0) env.executable = argv[0];
    // A ZENTYR_HOME that is set but empty counts as unset. XDG_DATA_HOME and HOME are taken even
    // when empty.
    if (const char* home = std::getenv("ZENTYR_HOME"); home && *home) env.zentyrHome = home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME")) env.home = home;
    for (int i = 1; i < argc; ++i) env.arguments.emplace_back(argv[i]);
    // Without a primary screen, screenDepth keeps the default of StartupEnvironment.
    if (QScreen* screen = QGuiApplication::primaryScreen()) env.screenDepth = screen->depth();
    const QPalette palette = QApplication::palette();
    env.colours.window = colourOf(palette.color(QPalette::Active, QPalette::Base));
    env.colours.buttonFace = colourOf(palette.color(QPalette::Active, QPalette::Button));
    // The active caption and the highlight are both read from the Highlight role.
    env.colours.activeCaption = colourOf(palette.color(QPalette::Active, QPalette::Highlight));
    env.colours.highlight = colourOf(palette.color(QPalette::Active, QPalette::Highlight));
    env.colours.windowFrame = colourOf(palette.color(QPalette::Active, QPalette::Shadow));
    env.proxy = SystemProxyFromEnvironment();
    env.lockUserFolder = true;
    env.scrollBarWidth = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return env;
}

// The session is built with hooks that capture this; they touch imageLists_, mdiArea_ and the
// menus, so they only work once this constructor's body has run.
TForm_Main::TForm_Main(Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), session_(makeHooks()) {
    setObjectName(QStringLiteral("TForm_Main"));
    setWindowTitle(toQt(kMainWindowCaption));
    resize(kMainWindowDefaultWidth, kMainWindowDefaultHeight);

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("MDIClient"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter lets eventFilter catch double-clicks on the empty workspace.
    mdiArea_->viewport()->installEventFilter(this);
    setCentralWidget(mdiArea_);
    documents_ = new DocumentManager(session_, this);
    characterModel_ = new CharacterListModel(session_, this);
    // Every change to the characters through the document manager reloads the list that all
    // character boxes share.
    connect(documents_, &DocumentManager::charactersChanged, characterModel_, &CharacterListModel::reload);
    startPage_ = new TStartPage(*mdiArea_, session_, recentSetups_);
    connect(startPage_, &TStartPage::newSetupRequested, this, &TForm_Main::File_NewSetupsWindowClick);
    connect(startPage_, &TStartPage::pasteSetupRequested, this, &TForm_Main::Edit_PasteSetupClick);
    connect(startPage_, &TStartPage::makePilotRequested, this, &TForm_Main::makePilot);
    connect(startPage_, &TStartPage::recentSetupRequested, this, &TForm_Main::openRecentSetup);
    connect(startPage_, &TStartPage::exampleRequested, this, &TForm_Main::openExampleSetup);
    // A setup window closed by the player: its setup is among those opened lately.
    connect(documents_, &DocumentManager::documentAboutToClose, this, [this](SetupDocument* document) {
        // During shutdown, closing windows does not change the recent list. A document without a
        // setup or a ship has no names to record.
        if (session_.shutDown() || !document->setup() || !document->setup()->ship) return;
        NoteRecentSetup(recentSetups_, document->setup()->ship->name, document->setup()->name);
    });
    // A renamed setup: the windows that name it as commander or projection
    // source show its new name at once.
    connect(documents_, &DocumentManager::documentRenamed, this, [this](SetupDocument* document) {
        for (SetupDocument* dependant : documents_->dependants(document)) dependant->refresh(false, true);
    });

    // Shown only while prices are fetched: status text, and "Abort".
    statusText_ = new QLabel(this);
    // The Abort label is a raised panel with a fixed width of 50 pixels, kept at the right end of
    // the bar.
    statusAbort_ = new QLabel(QStringLiteral("Abort"), this);
    statusAbort_->setFixedWidth(50);
    statusAbort_->setAlignment(Qt::AlignCenter);
    statusAbort_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    statusBar()->addWidget(statusText_, 1);
    statusBar()->addPermanentWidget(statusAbort_);
    // The bar stays hidden until showStatusNote or a price fetch shows it.
    statusBar()->hide();

    // This must come after documents_ is created: createMenus ends in updateMenuStates, and
    // menuInputs dereferences documents_.
    createMenus();
    installSetupServices();
    installCharacterServices();
}

// TForm_Main_FormClose guards itself with closed_, so a window already closed through closeEvent
// writes nothing twice.
TForm_Main::~TForm_Main() {
    // A window destroyed without being closed still saves what the player did.
    if (started_ && session_.ready()) TForm_Main_FormClose();
    // Children go after this object is no longer a TForm_Main: they must not
    // call back into it.
    for (QMdiSubWindow* sub : findChildren<QMdiSubWindow*>()) QObject::disconnect(sub, nullptr, this, nullptr);
    // The subWindowActivated handler uses undoGroup_ and updateMenuStates, so it must not fire
    // while the children are being destroyed.
    QObject::disconnect(mdiArea_, nullptr, this, nullptr);
    QObject::disconnect(undoGroup_, nullptr, this, nullptr);
    QObject::disconnect(documents_, nullptr, this, nullptr);
}

StartupHooks TForm_Main::makeHooks() {
    StartupHooks hooks;
    hooks.loadIcons = [this](Session& s, const std::filesystem::path& dir) {
        // The hook's result is whatever the image lists report for loading the icons from that
        // folder.
        return imageLists_.load(dir, s.iconNames, s.highColorIcons);
    };
    hooks.clearIcons = [this](Session&) { imageLists_.clear(); };
    hooks.restoreWindows = [this](Session& s) {
        const WindowPlacement p = MainWindowPlacementOf(s.options);
        QRect wanted(p.x, p.y, p.width, p.height);
        QScreen* primary = QGuiApplication::primaryScreen();
        // A placement is computed only when the options still hold the default placement, a
        // primary screen exists and at least one ship is loaded; otherwise the stored bounds are
        // used as they are.
        if (mainWindowPlacementIsDefault(s.options) && primary && !s.ships.ships().empty()) {
            // Never placed by the player: room for the docked fitting panel and
            // a setup window in this font, on the screen's free area.
            const QSize setup = setupWindowFirstSize();
            QStyle* st = style();
            const int frame = st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
            // The docked panel counts only when it is both docked and visible. Its width is
            // clamped first, and then the splitter width is added.
            const int docked = s.options.fittingPanelDocked && s.options.fittingPanelVisible
                                   ? ClampFittingPanelWidth(s.options.fittingPanelWidth) + kFittingSplitterWidth
                                   : 0;
            // The chrome is the width and height the frame adds around the setup window. With a
            // frame of 4 and a workspace frame of 1, the width is 8 + 2 + 4 = 14; the height adds
            // the menu bar and a title bar to the same 14.
            const TSize chrome{2 * frame + 2 * mdiArea_->frameWidth() + 4,
                               menuBar()->sizeHint().height() + st->pixelMetric(QStyle::PM_TitleBarHeight) +
                                   2 * frame + 2 * mdiArea_->frameWidth() + 4};
            // The window manager's frame lies outside the geometry set here.
            const QRect free = primary->availableGeometry().adjusted(8, 32, -8, -8);
            // The result is given in screen coordinates within the free area computed above.
            const TRect r = firstMainWindowPlacement({setup.width(), setup.height()}, docked, chrome,
                                                     {free.x(), free.y(), free.width(), free.height()});
            wanted = QRect(r.x, r.y, r.width, r.height);
        }
        // Bounds that no screen shows any more fall back to the default place.
        bool visible = false;
        // Bounds count as visible when any screen's available area overlaps them, even by one
        // pixel.
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().intersects(wanted)) visible = true;
        // Bounds that are too small (under 200 × 150) are also reset. The default size is always
        // applied, but the window is centred only when a primary screen exists.
        if (!visible || wanted.width() < 200 || wanted.height() < 150) {
            wanted.setSize(QSize(kMainWindowDefaultWidth, kMainWindowDefaultHeight));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                wanted.moveCenter(screen->availableGeometry().center());
        }
        setGeometry(wanted);
        // The browser and the editor are opened only after the geometry is set, so they are placed
        // in the final workspace.
        if (s.options.browserVisible) openBrowser();
        if (s.options.charEditorVisible) openCharacterEditor();
        updateMenuStates();
    };
    hooks.userFolderInUse = [this](Session&, const std::string& message) { return prompter_.askYesNo(message); };
    hooks.closeSetupWindows = [this](Session&) { closeAllSetups(); };
    hooks.storeWindowPlacement = [this](Session& s) {
        // The signal goes out before the geometry is read, so listeners such as the floating
        // fitting panel can store their own placement in the same shutdown.
        Q_EMIT storingPlacement();
        const QRect g = geometry();
        // When the window is maximised, this stores the maximised geometry together with the
        // maximised flag.
        StoreMainWindowPlacement(s.options, {g.x(), g.y(), g.width(), g.height(), isMaximized()});
    };
    return hooks;
}

StartupResult TForm_Main::TForm_Main_FormShow(const StartupEnvironment& environment) {
    // started_ is set whatever the outcome. The destructor still closes only when the session is
    // also ready.
    StartupResult result = session_.start(environment);
    started_ = true;
    switch (result.outcome) {
        case StartupOutcome::Ready:
            // Inserting each warning at the front reverses their order: warnings a, b come out as
            // b, a.
            for (const std::string& w : result.warnings) startupWarnings_.insert(startupWarnings_.begin(), w);
            // The caption reflects whether the session opened read-only.
            setWindowTitle(toQt(MainWindowCaption(session_.readOnly())));
            break;
        case StartupOutcome::FolderInUse:  // the player chose to quit
            break;
        case StartupOutcome::Help:
        case StartupOutcome::Version:
            // The help and version texts go to standard output without a message box.
            std::fputs(result.message.c_str(), stdout);
            break;
        case StartupOutcome::ZipArchive:
        case StartupOutcome::NoUserFolder:
        case StartupOutcome::Failed:
            prompter_.showMessage(StartupProblemText(result));
            break;
    }
    return result;
}

void TForm_Main::showAsStored() {
    if (session_.options.mainMaximized) showMaximized();
    else show();
    // ProblemListText is expected to return an empty text when there are no warnings, and then no
    // message is shown.
    const std::string warnings = ProblemListText("Zentyr started, but:", startupWarnings_);
    if (!warnings.empty()) prompter_.showMessage(warnings);
    // The docked fitting panel was shown with the window: its layout is done
    // now, so that the windows restored next are placed inside the workspace
    // as it really is.
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The keeper restores the saved windows only after the layout has settled, so
    // placeInsideWorkspace sees the real viewport.
    if (workspaceKeeper_) workspaceKeeper_->restore();
    // The editor and the browser come back where they were, but inside the
    // workspace as it is now (a smaller main window, another screen).
    for (QMdiSubWindow* sub : {characterEditorWindow_, browserWindow_.data()})
        if (sub) placeInsideWorkspace(sub);
    // The start page is refreshed last, once the restored windows and the recent list are in
    // place.
    startPage_->refresh();
}

void TForm_Main::TForm_Main_FormClose() {
    // closed_ is set before the readiness check, so a second call does nothing even when the first
    // wrote nothing.
    if (closed_) return;
    closed_ = true;
    if (!session_.ready()) return;  // nothing loaded completely: nothing is written
    std::vector<std::string> failures;
    // The keeper's failures are listed first and the session's shutdown failures after them, all
    // in one message.
    if (workspaceKeeper_) failures = workspaceKeeper_->beforeShutdown();
    for (std::string& f : session_.shutdown()) failures.push_back(std::move(f));
    const std::string text = ProblemListText("Some files could not be saved:", failures);
    if (!text.empty()) prompter_.showMessage(text);
}

void TForm_Main::closeEvent(QCloseEvent* event) {
    TForm_Main_FormClose();
    // The close is always accepted; nothing here can veto it.
    event->accept();
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* event) {
    // A double-click on the empty workspace opens the ship browser.
    if (watched == mdiArea_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        File_NewSetupsWindowClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- menus

void TForm_Main::createMenus() {
    std::map<std::string_view, QMenu*> menus;
    for (std::string_view title : MainMenuTitles()) {
        // The leading "&" makes each title's first letter its mnemonic.
        QMenu* menu = menuBar()->addMenu(QStringLiteral("&") + toQt(title));
        menus[title] = menu;
    }
    // The Window menu is found by the literal title "Window", so that title must be among
    // MainMenuTitles.
    windowMenu_ = menus["Window"];
    for (const MainMenuEntry& e : MainMenuEntries()) {
        QMenu* menu = menus[e.menu];
        if (e.separatorBefore) menu->addSeparator();
        QAction* act = menu->addAction(toQt(e.caption));
        act->setObjectName(toQt(e.name));
        act->setCheckable(e.checkable);
        if (!e.shortcut.empty()) act->setShortcut(QKeySequence(toQt(e.shortcut)));
        // Actions are keyed by menu item. If the table listed an item twice, only the last action
        // would be kept in actions_.
        actions_[e.item] = act;
    }
    connect(action(MainMenuItem::File_NewSetupsWindow), &QAction::triggered, this,
            &TForm_Main::File_NewSetupsWindowClick);
    connect(action(MainMenuItem::File_DPSGraph), &QAction::triggered, this, &TForm_Main::File_DPSGraphClick);
    connect(action(MainMenuItem::File_CapHeatGraph), &QAction::triggered, this, &TForm_Main::File_CapHeatGraphClick);
    connect(action(MainMenuItem::File_DDCalc), &QAction::triggered, this, &TForm_Main::File_DDCalcClick);
    connect(action(MainMenuItem::File_Exit), &QAction::triggered, this, &QWidget::close);
    connect(action(MainMenuItem::View_Browser), &QAction::triggered, this, &TForm_Main::View_BrowserClick);
    connect(action(MainMenuItem::View_CompareSetups), &QAction::triggered, this, [this] { openCompareSetups(); });
    connect(action(MainMenuItem::File_Import), &QAction::triggered, this, &TForm_Main::File_ImportClick);
    connect(action(MainMenuItem::Window_CloseSetups), &QAction::triggered, this, &TForm_Main::closeAllSetups);
    connect(action(MainMenuItem::Help_FAQ), &QAction::triggered, this, &TForm_Main::Help_FAQClick);
    connect(action(MainMenuItem::Edit_CopySetup), &QAction::triggered, this, &TForm_Main::Edit_CopySetupClick);
    connect(action(MainMenuItem::Edit_PasteSetup), &QAction::triggered, this, &TForm_Main::Edit_PasteSetupClick);
    connect(action(MainMenuItem::Help_About), &QAction::triggered, this, &TForm_Main::Help_AboutClick);
    connect(windowMenu_, &QMenu::aboutToShow, this, &TForm_Main::rebuildWindowMenu);
    // On activation, the undo stack follows the window: a setup window that has a document uses
    // its document's stack, and the character editor uses its own. Any other window leaves the
    // active stack as it was. The menus are refreshed on every activation, including when no
    // window is active.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (auto* w = sub ? qobject_cast<TForm_Setups*>(sub->widget()) : nullptr; w && w->document())
            undoGroup_->setActiveStack(&w->document()->undoStack());
        else if (auto* editor = sub ? qobject_cast<TForm_CharacterEditor*>(sub->widget()) : nullptr)
            undoGroup_->setActiveStack(editor->undoStack());
        updateMenuStates();
    });
    // undoGroup_ is created only here, after the activation handler above; menuInputs checks it
    // for null in the meantime.
    connectUndoActions();
    updateMenuStates();
}

void TForm_Main::connectUndoActions() {
    undoGroup_ = new QUndoGroup(this);
    QAction* undo = action(MainMenuItem::Edit_Undo);
    QAction* redo = action(MainMenuItem::Edit_Redo);
    // Redo gets both common shortcuts, which replace any shortcut taken from the menu table.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(undo, &QAction::triggered, undoGroup_, &QUndoGroup::undo);
    connect(redo, &QAction::triggered, undoGroup_, &QUndoGroup::redo);
    // Every change in the group rewrites both captions from the group's current texts and
    // refreshes the menu states.
    auto captions = [this, undo, redo] {
        undo->setText(toQt(UndoMenuCaption(false, fromQt(undoGroup_->undoText()))));
        redo->setText(toQt(UndoMenuCaption(true, fromQt(undoGroup_->redoText()))));
        updateMenuStates();
    };
    connect(undoGroup_, &QUndoGroup::indexChanged, this, captions);
    connect(undoGroup_, &QUndoGroup::activeStackChanged, this, captions);
    connect(undoGroup_, &QUndoGroup::undoTextChanged, this, captions);
    connect(undoGroup_, &QUndoGroup::redoTextChanged, this, captions);
    connect(undoGroup_, &QUndoGroup::canUndoChanged, this, captions);
    connect(undoGroup_, &QUndoGroup::canRedoChanged, this, captions);
}

QAction* TForm_Main::action(MainMenuItem item) const {
    auto it = actions_.find(item);
    // This returns null for an item that the menu table does not contain.
    return it == actions_.end() ? nullptr : it->second;
}

MainMenuInputs TForm_Main::menuInputs() const {
    MainMenuInputs in;
    // Open setup windows are counted as documents held by the manager, not as child windows.
    in.openSetupWindows = static_cast<int>(documents_->documents().size());
    in.fittingPanelShown = session_.options.fittingPanelVisible;
    in.canUndo = undoGroup_ && undoGroup_->canUndo();
    in.canRedo = undoGroup_ && undoGroup_->canRedo();
    in.setupWindowActive = activeSetupForm() != nullptr;
    in.browserOpen = !browserWindow_.isNull();
    in.characterEditorOpen = characterEditor() != nullptr;
    in.unavailable = kUnavailable;
    return in;
}

void TForm_Main::updateMenuStates() {
    const MainMenuInputs in = menuInputs();
    for (const auto& [item, act] : actions_) {
        const MenuItemState state = MainMenuItemState(item, in);
        act->setVisible(state.visible);
        act->setEnabled(state.enabled);
        // Only checkable actions take the computed check mark.
        if (act->isCheckable()) act->setChecked(state.checked);
    }
}

// The Window menu: "Close all setups", then the list of child windows.
void TForm_Main::rebuildWindowMenu() {
    updateMenuStates();
    for (QAction* act : windowMenu_->actions())
        if (act != action(MainMenuItem::Window_CloseSetups)) windowMenu_->removeAction(act), act->deleteLater();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    // With no child windows, the menu holds only "Close all setups", without a separator.
    if (windows.isEmpty()) return;
    windowMenu_->addSeparator();
    int n = 0;
    for (QMdiSubWindow* sub : windows) {
        // The entries are numbered from 1, and "&" makes the number the entry's mnemonic. The
        // entry that matches the active child window is checked.
        QAction* act = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        act->setCheckable(true);
        act->setChecked(sub == mdiArea_->activeSubWindow());
        connect(act, &QAction::triggered, this, [this, sub] { mdiArea_->setActiveSubWindow(sub); });
    }
}

// ---------------------------------------------------------------- setup windows

SetupWindowBase* TForm_Main::openSetupWindow(const TShip& ship) {
    // Without a factory, or when the factory returns null, nothing is added and null is returned.
    SetupWindowBase* window = setupWindowFactory_ ? setupWindowFactory_(*this, ship) : nullptr;
    if (!window) return nullptr;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdiArea_->addSubWindow(window);
    // Both the window and its frame are deleted on close. The destroyed handler then refreshes the
    // menus once the count of windows has changed.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon icon = imageLists_.interfaceIcon(kInterfaceSetupsIcon);
    if (!icon.isNull()) sub->setWindowIcon(icon);
    connect(sub, &QObject::destroyed, this, [this] { updateMenuStates(); });
    sub->show();
    // The window is placed after show, when its real size is known.
    placeInsideWorkspace(sub);
    updateMenuStates();
    // Only TForm_Setups windows register their document with the manager.
    if (auto* form = qobject_cast<TForm_Setups*>(window)) documents_->opened(form->document());
    return window;
}

void TForm_Main::placeInsideWorkspace(QMdiSubWindow* sub) const {
    const QSize area = mdiArea_->viewport()->size();
    // Taller or wider than the workspace: no larger than it (nor than the
    // window allows), so that no part opens below the screen.
    if ((sub->width() > area.width() || sub->height() > area.height()) && area.width() > 0 && area.height() > 0)
        sub->resize(sub->size().boundedTo(area).expandedTo(sub->minimumSizeHint()));
    const QRect g = sub->geometry();
    const TRect placed = placeInsideArea({g.x(), g.y(), g.width(), g.height()}, {area.width(), area.height()});
    // The window moves only when placeInsideArea changed its position.
    if (placed.x != g.x() || placed.y != g.y()) sub->move(placed.x, placed.y);
}

void TForm_Main::closeAllSetups() {
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        // Only setup windows are closed; tool windows, the browser and the editor stay open.
        if (!qobject_cast<SetupWindowBase*>(sub->widget())) continue;
        sub->close();
    }
    updateMenuStates();
}

// ---------------------------------------------------------------- handlers

void TForm_Main::File_NewSetupsWindowClick() {
    // Nothing opens before the start-up has completed.
    if (!session_.ready()) return;
    TForm_NewSetups dialog(session_.ships, session_.setups, session_.options, imageLists_, this);
    if (dialog.exec() == QDialog::Accepted) {
        // An accepted dialog without a selected ship opens nothing.
        if (const TShip* ship = dialog.selectedShip()) openSetupWindow(*ship);
    }
}

bool TForm_Main::opensMarketGroups() const {
    // This is true only while some receiver is connected to the signal, so the menu entry follows
    // whether a handler exists.
    return isSignalConnected(QMetaMethod::fromSignal(&TForm_Main::marketGroupRequested));
}

bool TForm_Main::editsDamageProfiles() const {
    return isSignalConnected(QMetaMethod::fromSignal(&TForm_Main::damageProfilesRequested));
}

QString TForm_Main::statusNote() const { return statusBar()->currentMessage(); }

void TForm_Main::showStatusNote(const QString& text, int milliseconds) {
    QStatusBar* bar = statusBar();
    // The handler is connected once only; statusNoteConnected_ keeps later notes from adding more
    // connections.
    if (!statusNoteConnected_) {
        statusNoteConnected_ = true;
        // The note gone: the bar is hidden again unless prices are being fetched.
        connect(bar, &QStatusBar::messageChanged, this, [this](const QString& message) {
            // A non-empty message means a note is still showing. When the message clears, the
            // Abort label returns and the bar hides unless a fetch is running.
            if (!message.isEmpty()) return;
            const bool fetching = session_.prices && session_.prices->Running();
            statusAbort_->setVisible(true);
            if (!fetching) statusBar()->hide();
        });
    }
    const bool fetching = session_.prices && session_.prices->Running();
    // With no fetch running, the Abort label is hidden so that only the note is shown.
    if (!fetching) statusAbort_->setVisible(false);
    bar->show();
    // A timeout of 0 keeps the note until another message replaces it or it is cleared.
    bar->showMessage(text, milliseconds);
}

void TForm_Main::Help_FAQClick() {
    // One window: a second click brings it to the front.
    auto* faq = findChild<TForm_FAQ*>(QStringLiteral("TForm_FAQ"), Qt::FindDirectChildrenOnly);
    // The FAQ text is read from FAQ.txt in the program directory.
    if (!faq) faq = new TForm_FAQ(session_.paths.programDirectory / "FAQ.txt", this);
    faq->show();
    faq->raise();
    faq->activateWindow();
}

void TForm_Main::Help_AboutClick() {
    // The dialog lives on the stack, and every label is its child, so all of them go when this
    // handler returns.
    QDialog about(this);
    about.setObjectName(QStringLiteral("TForm_About"));
    about.setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(&about);
    const auto lines = AboutBoxLines(ZENTYR_VERSION);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(toQt(lines[i]), &about);
        // Only the first line is bold and 1.3 times larger.
        if (i == 0) {
            QFont f = label->font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 1.3);
            label->setFont(f);
        }
        layout->addWidget(label);
    }
    // Link labels: a click opens the file or folder the label names.
    int n = 0;
    for (const std::filesystem::path& target : AboutBoxLinks(session_.paths)) {
        const QString text = QString::fromStdString(target.string());
        const QUrl url = QUrl::fromLocalFile(text);
        // Both the URL and the shown path are HTML-escaped, so characters such as "&" or "<" in a
        // path cannot break the markup.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString().toHtmlEscaped(), text.toHtmlEscaped()),
                                &about);
        // The link labels are named Label_Link0, Label_Link1 and so on, in the order AboutBoxLinks
        // returns them.
        link->setObjectName(QStringLiteral("Label_Link%1").arg(n++));
        link->setTextFormat(Qt::RichText);
        link->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // Qt does not open links by itself here; the linkActivated handler passes the local file
        // URL to QDesktopServices.
        link->setOpenExternalLinks(false);
        connect(link, &QLabel::linkActivated, link, [](const QString& href) { QDesktopServices::openUrl(QUrl(href)); });
        layout->addWidget(link);
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(box, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(box);
    about.exec();
}

}  // namespace zentyr
