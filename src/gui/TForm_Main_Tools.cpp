// The main window's DPS graphs and doomsday tests: opening them and telling
// them what happens to the setup windows.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/TForm_CapHeatGraph.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/ToolWindow.h"

namespace zentyr {

std::vector<TToolWindow*> TForm_Main::toolWindows() const {
    std::vector<TToolWindow*> out;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (auto* w = qobject_cast<TToolWindow*>(sub->widget())) out.push_back(w);
    return out;
}

void TForm_Main::toolsSetupOpened(TForm_Setups& window) {
    for (TToolWindow* t : toolWindows()) t->setupOpened(window);
    // Every engine run of the setup (its own change or one propagated to it)
    // reaches the graphs and doomsday tests that show it.
    if (SetupDocument* document = window.document()) {
        connect(document, &SetupDocument::refreshed, this, [this, document](bool engine, bool) {
            if (engine && document->context()) toolsSetupsChanged({document->context()});
        });
    }
}

void TForm_Main::toolsSetupsChanged(const std::vector<const TCalcContext*>& contexts) {
    if (contexts.empty()) return;
    for (TToolWindow* t : toolWindows()) t->setupsChanged(contexts);
}

void TForm_Main::toolsSetupRenamed(TForm_Setups& window) {
    for (TToolWindow* t : toolWindows()) t->setupRenamed(window);
}

void TForm_Main::toolsSetupClosing(const TCalcContext* context) {
    if (!context) return;
    for (TToolWindow* t : toolWindows()) t->setupClosing(context);
}

TToolWindow* TForm_Main::addToolWindow(TToolWindow* window, int icon) {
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
    if (session_.ready()) addToolWindow(new TForm_DPSGraph(*this), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_CapHeatGraphClick() {
    if (session_.ready()) addToolWindow(new TForm_CapHeatGraph(*this), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_DDCalcClick() {
    if (session_.ready()) addToolWindow(new TForm_DDCalc(*this), kInterfaceDoomsdayIcon);
}

}  // namespace zentyr
