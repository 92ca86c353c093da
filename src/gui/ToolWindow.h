#pragma once

// A child window that shows setups of open setup windows (the DPS graphs and
// the doomsday tests). The main window tells every tool window when a setup
// window opens, when setups changed, when one shows another setup or another
// name, and when one closes.

#include <QWidget>
#include <vector>

namespace zentyr {

class TCalcContext;
class TForm_Setups;

// Positions in the interface image list.
inline constexpr int kInterfaceDoomsdayIcon = 12;
inline constexpr int kInterfaceDPSGraphIcon = 13;

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setupOpened(TForm_Setups&) {}
    // The contexts that were recalculated.
    virtual void setupsChanged(const std::vector<const TCalcContext*>&) {}
    // The window shows another setup, or its setup was renamed.
    virtual void setupRenamed(TForm_Setups&) {}
    // Before the context goes.
    virtual void setupClosing(const TCalcContext*) {}
};

}  // namespace zentyr
