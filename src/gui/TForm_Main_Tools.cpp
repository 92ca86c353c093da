// The main window's tool windows: DPS graphs, doomsday tests, module suggestions
// and setup comparisons (they follow the setups through the document manager).

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/TForm_CapHeatGraph.h"
#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TForm_Suggestions.h"
#include "gui/ToolWindow.h"
#include "gui/WindowServices.h"

namespace zentyr {

namespace {

// What the tool windows work with, instead of the main window.
WindowServices servicesOf(TForm_Main& main) {
    return {main.session(), main.documents(), main.imageLists(), main.prompter(), main.panelKeywords()};
}

}  // namespace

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
    if (session_.ready()) addToolWindow(new TForm_DPSGraph(servicesOf(*this)), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_CapHeatGraphClick() {
    if (session_.ready()) addToolWindow(new TForm_CapHeatGraph(servicesOf(*this)), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_DDCalcClick() {
    if (session_.ready()) addToolWindow(new TForm_DDCalc(servicesOf(*this)), kInterfaceDoomsdayIcon);
}

TForm_Suggestions* TForm_Main::openSuggestions(TForm_Setups& window, int slot) {
    if (!session_.ready() || !window.document() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return nullptr;
    // One suggestions window per setup window: it follows the slot asked for.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        auto* s = qobject_cast<TForm_Suggestions*>(sub->widget());
        if (!s || s->document() != window.document()) continue;
        s->setSlot(slot);
        mdiArea_->setActiveSubWindow(sub);
        return s;
    }
    auto* s = new TForm_Suggestions(servicesOf(*this), window, slot);
    addToolWindow(s, kInterfaceSuggestionsIcon);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->setWindowTitle(s->windowTitle());
    return s;
}

TForm_CompareSetups* TForm_Main::openCompareSetups(TForm_Setups* first) {
    if (!session_.ready()) return nullptr;
    auto* compare = new TForm_CompareSetups(servicesOf(*this));
    if (first) compare->addSetup(first->document());
    addToolWindow(compare, kInterfaceSuggestionsIcon);
    return compare;
}

}  // namespace zentyr
