#include "gui/SetupWindowBase.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "core/setups/Setup.h"
#include "gui/QtText.h"
#include "present/ShipBrowser.h"

namespace zentyr {

PendingSetupWindow::PendingSetupWindow(const TShip& ship, const TSetupCache& setups, QWidget* parent)
    : SetupWindowBase(parent), ship_(&ship) {
    setWindowTitle(toQt(ship.name));
    auto* layout = new QVBoxLayout(this);
    const auto ofShip = setups.setupsOfShip(&ship);
    auto* heading = new QLabel(toQt(ShipNodeCaption(ship.name, static_cast<std::int32_t>(ofShip.size()))), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("ListWidget_Setups"));
    for (const TSetup* setup : ofShip) list->addItem(toQt(setup->name));
    layout->addWidget(list);
    resize(360, 240);
}

}  // namespace zentyr
