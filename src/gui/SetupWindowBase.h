#pragma once

// What the main window knows of a setup window: the ship it shows. The full
// setup window derives from this; until it lands, PendingSetupWindow stands in
// and lists the ship's stored setups.

#include <QWidget>

namespace zentyr {

struct TShip;
class TSetupCache;

class SetupWindowBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual const TShip* ship() const = 0;
};

class PendingSetupWindow : public SetupWindowBase {
    Q_OBJECT
public:
    PendingSetupWindow(const TShip& ship, const TSetupCache& setups, QWidget* parent = nullptr);
    const TShip* ship() const override { return ship_; }

private:
    const TShip* ship_;
};

}  // namespace zentyr
