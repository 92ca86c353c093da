// The main window's DPS graphs and doomsday tests: opening them and telling
// them what happens to the setup windows.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TForm_Suggestions.h"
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

void TForm_Main::File_DDCalcClick() {
    if (session_.ready()) addToolWindow(new TForm_DDCalc(*this), kInterfaceDoomsdayIcon);
}

TForm_Suggestions* TForm_Main::openSuggestions(TForm_Setups& window, int slot) {
    if (!session_.ready() || !window.document() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return nullptr;
    // One suggestions window per setup window: it follows the slot asked for.
    for (TToolWindow* t : toolWindows()) {
        auto* s = qobject_cast<TForm_Suggestions*>(t);
        if (!s || s->document() != window.document()) continue;
        s->setSlot(slot);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) mdiArea_->setActiveSubWindow(sub);
        return s;
    }
    auto* s = new TForm_Suggestions(*this, window, slot);
    addToolWindow(s, kInterfaceSuggestionsIcon);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->setWindowTitle(s->windowTitle());
    return s;
}

TForm_CompareSetups* TForm_Main::openCompareSetups(TForm_Setups* first) {
    if (!session_.ready()) return nullptr;
    auto* compare = new TForm_CompareSetups(*this);
    if (first) compare->addSetup(first->document());
    addToolWindow(compare, kInterfaceSuggestionsIcon);
    return compare;
}

}  // namespace zentyr
