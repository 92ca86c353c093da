// The main window's tool windows: DPS graphs, doomsday tests, module suggestions
// and setup comparisons (they follow the setups through the document manager);
// the fitting panel joined to the window.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/FittingPanelHost.h"
#include "gui/TForm_CapHeatGraph.h"
#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TForm_Suggestions.h"
#include "gui/TSecondaryList.h"
#include "gui/ToolWindow.h"
#include "gui/WindowServices.h"
#include "gui/WorkspaceKeeper.h"

namespace zentyr {

// Bundles references to the main window's shared objects; calling panelKeywords() here builds the
// keywords on first use.
WindowServices TForm_Main::windowServices() {
    return {session_,         *documents_, imageLists_, prompter_, panelKeywords(), *this, *characterModel_,
            undoGroup_,       clipboardMemory_};
}

// Both the widget and its sub-window are deleted on close. The sub-window is sized to the widget's
// size hint, and the widget is returned so callers keep their typed pointer.
QWidget* TForm_Main::addToolWindow(QWidget* window, int icon) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdiArea_->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    const QIcon i = imageLists_.interfaceIcon(icon);
    if (!i.isNull()) sub->setWindowIcon(i);
    sub->resize(window->sizeHint());
    sub->show();
    return window;
}

void TForm_Main::File_DPSGraphClick() {
    // Each click opens another graph window; nothing opens until the session is ready.
    if (session_.ready()) addToolWindow(new TForm_DPSGraph(windowServices()), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_CapHeatGraphClick() {
    // The cap and heat graph uses the DPS graph's icon.
    if (session_.ready()) addToolWindow(new TForm_CapHeatGraph(windowServices()), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_DDCalcClick() {
    if (session_.ready()) addToolWindow(new TForm_DDCalc(windowServices()), kInterfaceDoomsdayIcon);
}

TForm_Suggestions* TForm_Main::openSuggestions(TForm_Setups& window, int slot) {
    // Valid slots run from 0 to kSlotCount - 1; -1 or kSlotCount gives null, as does a setup
    // window without a document.
    if (!session_.ready() || !window.document() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return nullptr;
    // One suggestions window per setup window: it follows the slot asked for.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        auto* s = qobject_cast<TForm_Suggestions*>(sub->widget());
        // Matching is by document, so an existing suggestions window on the same document is
        // reused.
        if (!s || s->document() != window.document()) continue;
        s->setSlot(slot);
        mdiArea_->setActiveSubWindow(sub);
        return s;
    }
    auto* s = new TForm_Suggestions(windowServices(), window, slot);
    addToolWindow(s, kInterfaceSuggestionsIcon);
    // addToolWindow does not set a title, so the sub-window takes the form's title.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->setWindowTitle(s->windowTitle());
    return s;
}

TForm_CompareSetups* TForm_Main::openCompareSetups(TForm_Setups* first) {
    if (!session_.ready()) return nullptr;
    auto* compare = new TForm_CompareSetups(windowServices());
    // A null first window gives an empty comparison; setups can be added later.
    if (first) compare->addSetup(first->document());
    addToolWindow(compare, kInterfaceSuggestionsIcon);
    return compare;
}

// ---------------------------------------------------------------- the fitting panel

TFittingPanelHost* InstallFittingPanel(TForm_Main& main) {
    // The secondary list is installed before the host that uses it is built.
    TSecondaryList::install();
    // The host reaches the main window only through these references and callbacks;
    // workspaceKeeper() is read at call time, so the keeper may be installed after the panel.
    auto* host = new TFittingPanelHost({main, *main.workspace(), main.session(), main.documents(), main.imageLists(),
                                        main.prompter(), main,
                                        [&main](MainMenuItem item) { return main.action(item); },
                                        [&main] { main.updateMenuStates(); },
                                        [&main](QMdiSubWindow* sub) { main.placeInsideWorkspace(sub); },
                                        [&main] { return main.workspaceKeeper(); }});
    // Main-window signals for placement, damage profiles, market groups and recent items are
    // handled by the panel host.
    QObject::connect(&main, &TForm_Main::storingPlacement, host, &TFittingPanelHost::storePlacement);
    QObject::connect(&main, &TForm_Main::damageProfilesRequested, host, &TFittingPanelHost::editDamageProfiles);
    QObject::connect(&main, &TForm_Main::marketGroupRequested, host, &TFittingPanelHost::openMarketGroup);
    QObject::connect(&main, &TForm_Main::recentItemUsed, host, &TFittingPanelHost::pushRecentItem);
    return host;
}

TWorkspaceKeeper* InstallWorkspaceKeeper(TForm_Main& main) {
    WorkspaceKeeperHost host{
        main.session(),
        main.documents(),
        *main.workspace(),
        main.prompter(),
        [&main](const QString& text, int ms) { main.showStatusNote(text, ms); },
        [&main] { return main.recentSetups(); },
        [&main](std::vector<WorkspaceRecent> recent) { main.setRecentSetups(std::move(recent)); },
        [&main](TSetup& setup) { return main.openSetup(setup); },
        [&main](const std::string& kind) {
            // Tool windows are restored by the kind names "DPSGraph", "DDCalc" and "Import"; any
            // other kind is ignored.
            if (kind == "DPSGraph") main.File_DPSGraphClick();
            else if (kind == "DDCalc") main.File_DDCalcClick();
            else if (kind == "Import") main.File_ImportClick();
        },
        [&main](QMdiSubWindow* sub) { main.placeInsideWorkspace(sub); },
        [&main] { main.updateMenuStates(); },
    };
    // The keeper is parented to the main window and registered there, so the fitting panel's
    // callback finds it.
    auto* keeper = new TWorkspaceKeeper(std::move(host), &main);
    main.setWorkspaceKeeper(keeper);
    return keeper;
}

}  // namespace zentyr
