#pragma once

// What the main window knows of a setup window: the ship it shows. The setup
// window (TForm_Setups) derives from this.

#include <QWidget>

namespace zentyr {

struct TShip;

class SetupWindowBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual const TShip* ship() const = 0;
};


}  // namespace zentyr
