#pragma once

// The "Doomsday test" window: one row per doomsday strike, one column per open
// setup window, each cell showing what is left of the ship's structure, armor
// and shield after that strike, or "Ship destroyed". The table comes from
// present/Doomsday.h.

#include "gui/ToolWindow.h"
#include "present/Doomsday.h"

class QAction;
class QMenu;
class QTreeWidget;

namespace zentyr {

class TForm_Main;
class TForm_Setups;

class TForm_DDCalc : public TToolWindow {
    Q_OBJECT
public:
    explicit TForm_DDCalc(TForm_Main& main, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const TDoomsdayTest& test() const { return test_; }
    QTreeWidget* list() const { return ListView_Events; }

    // The player's actions.
    void addStrike(std::uint8_t type);
    void setStrike(int row, TDoomsdayStrike strike);
    void removeStrike(int row);
    // The list's pop-up menu for the current selection (shown by a right click).
    QMenu* buildListMenu();
    // "Export…": the table as CSV; the file written, or empty.
    QString exportTable();

    void setupOpened(TForm_Setups& window) override;
    void setupsChanged(const std::vector<const TCalcContext*>& contexts) override;
    void setupRenamed(TForm_Setups& window) override;
    void setupClosing(const TCalcContext* context) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addColumn(TForm_Setups& window);
    void rebuild();
    int selectedRow() const;

    TForm_Main& main_;
    TDoomsdayTest test_;
    QTreeWidget* ListView_Events = nullptr;
    QAction* Action_Remove = nullptr;
    QMenu* PopupMenu_Events = nullptr;
};

}  // namespace zentyr
