#pragma once

// The secondary list of a setup window (ListView_Secondary): drone stacks,
// projected effects, or implants and boosters, with its three pop-up menus,
// its drag and drop, and the commander pop-up menu (PopupMenu_Gang) of the
// window's three commander lines. The rules are in present/SecondaryList.

#include <QObject>
#include <functional>
#include <memory>

#include "gui/TForm_NewRename.h"
#include "gui/TForm_Setups.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"

class QAction;
class QMenu;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class TSecondaryList : public QObject, public SecondaryListPart {
    Q_OBJECT
public:
    explicit TSecondaryList(TForm_Setups& window);
    ~TSecondaryList() override;

    // Installs the factory that gives every setup window its list.
    static void install();
    // The list of a window; null when it has none.
    static TSecondaryList* of(const TForm_Setups& window);

    void modeChanged(int mode) override;
    void UpdateSecondaryList() override;

    QTreeWidget* list() const { return ListView_Secondary; }
    SecondaryMode mode() const { return mode_; }
    QMenu* dronesMenu() const { return PopupMenu_Secondary; }
    QMenu* effectsMenu() const { return PopupMenu_Effects; }
    QMenu* boostersMenu() const { return PopupMenu_Boosters; }
    QMenu* gangMenu() const { return PopupMenu_Gang; }

    // Row operations (menus, double clicks and tests use these).
    void selectRow(int row);
    void moveOneDrone();
    void removeSelected();
    // "Show Drone Info" / "Show Info" of the three menus: the selected row's item.
    void showInfo();
    void setRowChecked(int row, bool checked);
    void togglePenalty(std::size_t entry);
    void randomizePenalties(const std::function<double()>& draw);
    // Fills the drone, effects or boosters menu for the selected row.
    void prepareMenu();
    void showAffectingSkills(QAction* item, bool visible, const TAffectingSkills& skills);
    // Fills PopupMenu_Gang for a role (0 fleet, 1 wing, 2 squad).
    void prepareGangMenu(int role);
    void chooseCommanderCharacter(int role, const TCharacter* character);
    void chooseCommanderWindow(int role, TForm_Setups* commander);
    void clearCommander(int role);

    // Drops onto the list (the drag sources are the market list, slot lists
    // and other windows' drone lists).
    bool acceptsDrop(const QMimeData* data, QObject* source, QTreeWidgetItem* target) const;
    bool drop(const QMimeData* data, QObject* source, QTreeWidgetItem* target);

    // Effects projected from `source`'s drone stacks (a drag of a stack).
    TForm_Setups& window() const { return window_; }
    TSetupDrone* draggedStack() const { return draggedStack_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rowChanged(QTreeWidgetItem* item, int column);
    void sizeColumns();
    SecondaryRow* rowAt(int row);
    int selectedRowIndex() const;

    TForm_Setups& window_;
    SecondaryMode mode_ = SecondaryMode::Hidden;
    std::vector<SecondaryRow> rows_;
    bool filling_ = false;
    int gangRole_ = 0;
    QPoint pressPoint_;
    bool pressInCheckZone_ = false;
    TSetupDrone* draggedStack_ = nullptr;
    QTreeWidget* ListView_Secondary = nullptr;
    QMenu* PopupMenu_Secondary = nullptr;
    QMenu* PopupMenu_Effects = nullptr;
    QMenu* PopupMenu_Boosters = nullptr;
    QMenu* PopupMenu_Gang = nullptr;
};

// The window's add operations used by the fitting panel and the character
// editor. Implants and boosters ask before replacing (rowData: the row of
// the list the item was dropped on, -1 for none).
bool AddDroneToWindow(TForm_Setups& window, const TDrone& drone);
bool AddImplantToWindow(TForm_Setups& window, const TImplant& implant, std::int32_t rowData);
bool AddBoosterToWindow(TForm_Setups& window, const TBooster& booster, std::int32_t rowData);

}  // namespace zentyr
