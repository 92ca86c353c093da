#pragma once

// "Compare Setups": open setups side by side, one column each (up to eight),
// one row per figure of the parameters panel plus price, the best value of
// each row marked. The columns follow their setups live; a closed setup
// leaves its column. Copy puts the table on the clipboard as tab-separated
// text; "Export CSV..." writes it as a CSV file.

#include <QPointer>
#include <QWidget>
#include <vector>

#include "gui/WindowServices.h"
#include "gui/ToolWindow.h"
#include "present/SetupComparison.h"

class QCheckBox;
class QLabel;
class QTableWidget;
class QToolButton;

namespace zentyr {

class DocumentManager;
class SetupDocument;

// A setup window's name dragged onto the compare window.
inline constexpr const char* kSetupWindowDragMime = "application/x-zentyr-setup-window";

// Lets the player drag the name of a setup window from `handle` (onto a
// compare window).
void installSetupNameDrag(QWidget* handle, DocumentManager& documents, SetupDocument* document);

class TForm_CompareSetups : public QWidget {
    Q_OBJECT
public:
    explicit TForm_CompareSetups(const WindowServices& services);

    // Adds a column for the document (none when it is shown already or eight are).
    bool addSetup(SetupDocument* document);
    void removeColumn(int column);
    const std::vector<QPointer<SetupDocument>>& documents() const { return documents_; }
    const std::vector<TComparisonRow>& rows() const { return rows_; }
    const std::vector<std::string>& captions() const { return captions_; }
    QTableWidget* table() const { return Table_; }
    QCheckBox* differencesBox() const { return CheckBox_Differences; }
    // The table as the clipboard gets it.
    std::string clipboardText() const;
    void copyToClipboard();

    // The document manager's signal: a closed setup leaves its column.
    void documentAboutToClose(SetupDocument* document);
    // Sized from the font, for the window it opens in.
    QSize sizeHint() const override { return preferred_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool shows(const SetupDocument* document) const;
    void recompute();
    void fillTable();
    void fillAddMenu();
    void exportCsv();

    WindowServices services_;
    QSize preferred_;
    std::vector<QPointer<SetupDocument>> documents_;
    std::vector<std::string> captions_, pilots_;
    std::vector<TComparisonRow> rows_;
    QToolButton* Button_Add = nullptr;
    QCheckBox* CheckBox_Differences = nullptr;
    QLabel* Label_Hint = nullptr;
    QTableWidget* Table_ = nullptr;
};

}  // namespace zentyr
