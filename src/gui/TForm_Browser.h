#pragma once

// The ship comparison window: the ship classes on the left, a table of the
// ships of the chosen classes with their base figures, and a description box
// under three buttons. The table's rules live in present/ShipComparison.

#include <QWidget>
#include <memory>

#include "gui/WindowServices.h"
#include "present/ShipComparison.h"

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zentyr {

class TForm_Browser : public QWidget {
    Q_OBJECT
public:
    TForm_Browser(const WindowServices& services, ShipColumnWidths& widths, QWidget* parent = nullptr);
    ~TForm_Browser() override;

    // The ship of the selected row; null when no row is selected.
    const TShip* selectedShip() const;
    ShipComparisonTable& table() { return *table_; }

    // The handlers, public so that tests can drive them.
    void TForm_Browser_ListBox_ClassesClick();
    void TForm_Browser_ListView_ShipsColumnClick(int position);
    void TForm_Browser_ListView_ShipsDblClick(QTreeWidgetItem* item);
    void TForm_Browser_DescriptionButtonClick(ShipDescriptionMode mode);
    // The column menu of a right click on header position `position`, built
    // but not shown.
    QMenu* buildColumnMenu(int position);
    // The table as shown (its class first), as CSV; "Export…" writes it.
    std::string tableCsv() const;
    QString exportTable();

    QListWidget* ListBox_Classes = nullptr;
    QTreeWidget* ListView_Ships = nullptr;
    QPlainTextEdit* Memo_Description = nullptr;
    QPushButton* Button_Full = nullptr;
    QPushButton* Button_Special = nullptr;
    QPushButton* Button_None = nullptr;

Q_SIGNALS:
    // A column menu action changed the table.
    void tableChanged();

private:
    void fillHeader();
    void fillRows();
    void applyWidths();
    void showDescription();

    WindowServices services_;
    std::unique_ptr<ShipComparisonTable> table_;
    ShipDescriptionMode mode_ = ShipDescriptionMode::Full;
    QMenu* columnMenu_ = nullptr;
    bool movingHeader_ = false;  // taking a header drag back
};

}  // namespace zentyr
