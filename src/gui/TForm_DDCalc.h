#pragma once

// The "Doomsday test" window: one row per doomsday strike, one column per open
// setup window, each cell showing what is left of the ship's structure, armor
// and shield after that strike, or "Ship destroyed". The table comes from
// present/Doomsday.h.

#include <QWidget>

#include "gui/WindowServices.h"
#include "gui/ToolWindow.h"
#include "present/Doomsday.h"

class QAction;
class QMenu;
class QTreeWidget;

namespace zentyr {

class SetupDocument;
class TCalcContext;

class TForm_DDCalc : public QWidget {
    Q_OBJECT
public:
    explicit TForm_DDCalc(const WindowServices& services, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const TDoomsdayTest& test() const { return test_; }
    QTreeWidget* list() const { return ListView_Events; }

    // The player's actions.
    void addStrike(std::uint8_t type);
    void setStrike(int row, TDoomsdayStrike strike);
    void removeStrike(int row);
    // Adds the strikes at the end, in order (a restored workspace).
    void addStrikes(const std::vector<TDoomsdayStrike>& strikes);
    // The columns of these setups first, in this order (a restored workspace).
    void orderColumns(const std::vector<const void*>& keys);
    // The list's pop-up menu for the current selection (shown by a right click).
    QMenu* buildListMenu();
    // "Export…": the table as CSV; the file written, or empty.
    QString exportTable();

Q_SIGNALS:
    // The strikes or the columns changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The document manager's signals.
    void addColumn(SetupDocument* document);
    void documentRefreshed(const TCalcContext& context);
    void documentRenamed(SetupDocument* document);
    void documentAboutToClose(SetupDocument* document);
    void rebuild();
    int selectedRow() const;

    WindowServices services_;
    TDoomsdayTest test_;
    QTreeWidget* ListView_Events = nullptr;
    QAction* Action_Remove = nullptr;
    QMenu* PopupMenu_Events = nullptr;
};

}  // namespace zentyr
