// The main window's DPS graphs and doomsday tests: opening them (they follow
// the setups through the document manager).

#include <QMdiArea>
#include <QMdiSubWindow>

#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/ToolWindow.h"

namespace zentyr {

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
    if (session_.ready()) addToolWindow(new TForm_DPSGraph(*this), kInterfaceDPSGraphIcon);
}

void TForm_Main::File_DDCalcClick() {
    if (session_.ready()) addToolWindow(new TForm_DDCalc(*this), kInterfaceDoomsdayIcon);
}

}  // namespace zentyr
