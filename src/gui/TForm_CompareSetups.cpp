/*
 * Shows open setup documents side by side as columns of figures, at most kCompareMaxColumns of
 * them, with the row labels down the left. Columns are added from the "Add Setup" menu or by
 * dropping a setup window's name, which SetupNameDrag sends as that document's position in the
 * document manager's list. They leave through the header's context menu or when their document
 * closes. Each change, and each refresh or rename signal for a shown document, runs recompute,
 * which rebuilds captions_, pilots_ and rows_ in column order before fillTable draws them. Copy
 * and CSV export read the same rows_.
 */
#include "gui/TForm_CompareSetups.h"

#include <QApplication>
#include <algorithm>
#include <optional>
#include <QCheckBox>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/startup/Session.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "present/ContextFigures.h"
#include "present/MainWindow.h"
#include "gui/TForm_Setups.h"

namespace zentyr {

namespace {

// Starts a drag of the setup window's name once the left button moved far
// enough from where it was pressed.
class SetupNameDrag : public QObject {
public:
    // The filter is a child of the handle, so it is deleted with it; the document is held through
    // a QPointer, so a closed document reads as null rather than a dangling pointer.
    SetupNameDrag(QWidget* handle, DocumentManager& documents, SetupDocument* document)
        : QObject(handle), documents_(documents), document_(document) {}

protected:
    // A left press stores the point; a move with the left button still down, at least
    // startDragDistance away, starts the drag and returns true so the move is consumed; every
    // other event passes on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) pressedAt_ = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && pressedAt_) {
            auto* e = static_cast<QMouseEvent*>(event);
            // The button was let go where no release reached this filter, so the stored press no
            // longer counts.
            if (!(e->buttons() & Qt::LeftButton)) {
                pressedAt_.reset();
            } else if ((e->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
                pressedAt_.reset();
                const std::vector<SetupDocument*>& open = documents_.documents();
                const auto it = std::find(open.begin(), open.end(), document_.data());
                // The document is no longer among the open ones (or is gone): no drag starts.
                if (it == open.end()) return false;
                auto* data = new QMimeData;
                // The payload is the document's index as decimal text, e.g. the third open window
                // sends "2"; dropEvent reads it back and checks it against the list as it is at
                // drop time.
                data->setData(QString::fromLatin1(kSetupWindowDragMime), QByteArray::number(it - open.begin()));
                if (const TSetup* setup = document_->setup())
                    data->setText(toQt(comparisonCaption(setup->ship ? setup->ship->name : "", setup->name)));
                auto* drag = new QDrag(widget);
                drag->setMimeData(data);
                drag->exec(Qt::CopyAction);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            pressedAt_.reset();
        }
        return false;
    }

private:
    DocumentManager& documents_;
    QPointer<SetupDocument> document_;
    std::optional<QPoint> pressedAt_;
};

}  // namespace

// One filter per handle; a second call on the same handle would install a second filter.
void installSetupNameDrag(QWidget* handle, DocumentManager& documents, SetupDocument* document) {
    handle->installEventFilter(new SetupNameDrag(handle, documents, document));
}

TForm_CompareSetups::TForm_CompareSetups(const WindowServices& services) : QWidget(nullptr), services_(services) {
    setObjectName(QStringLiteral("TForm_CompareSetups"));
    setWindowTitle(QStringLiteral("Compare Setups"));
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* row = new QHBoxLayout;
    Button_Add = new QToolButton(this);
    Button_Add->setObjectName(QStringLiteral("Button_AddSetup"));
    Button_Add->setText(QStringLiteral("Add Setup"));
    Button_Add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(Button_Add);
    Button_Add->setMenu(addMenu);
    connect(addMenu, &QMenu::aboutToShow, this, &TForm_CompareSetups::fillAddMenu);
    row->addWidget(Button_Add);
    CheckBox_Differences = new QCheckBox(QStringLiteral("Show differences from the first"), this);
    CheckBox_Differences->setObjectName(QStringLiteral("CheckBox_Differences"));
    connect(CheckBox_Differences, &QCheckBox::toggled, this, [this] { fillTable(); });
    row->addWidget(CheckBox_Differences);
    row->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("Button_Copy"));
    copy->setToolTip(QStringLiteral("Copy the table as tab-separated text (Ctrl+C)"));
    connect(copy, &QPushButton::clicked, this, &TForm_CompareSetups::copyToClipboard);
    row->addWidget(copy);
    auto* csv = new QPushButton(QStringLiteral("Export CSV..."), this);
    csv->setObjectName(QStringLiteral("Button_ExportCsv"));
    connect(csv, &QPushButton::clicked, this, &TForm_CompareSetups::exportCsv);
    row->addWidget(csv);
    layout->addLayout(row);
    Label_Hint = new QLabel(
        QStringLiteral("Add two to eight setups: \"Add Setup\", or drag a setup window's name here."), this);
    Label_Hint->setObjectName(QStringLiteral("Label_Hint"));
    layout->addWidget(Label_Hint);
    Table_ = new QTableWidget(this);
    Table_->setObjectName(QStringLiteral("Table_Compare"));
    Table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table_->setSelectionMode(QAbstractItemView::NoSelection);
    Table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Table_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& p) {
        const int column = Table_->horizontalHeader()->logicalIndexAt(p);
        // Clicks beyond the last column, or on no section (-1), open no menu.
        if (column < 0 || column >= static_cast<int>(documents_.size())) return;
        QMenu menu(this);
        QAction* remove = menu.addAction(QStringLiteral("Remove Column"));
        if (menu.exec(Table_->horizontalHeader()->mapToGlobal(p)) == remove) removeColumn(column);
    });
    layout->addWidget(Table_, 1);
    // An action rather than a shortcut: Ctrl+C is also Edit > Copy Setup, and
    // the main window hands the key to a copy action of the focused window.
    auto* copyKey = new QAction(QStringLiteral("Copy"), this);
    copyKey->setShortcut(QKeySequence::Copy);
    // The shortcut fires only while focus is inside this window, so other windows keep Ctrl+C.
    copyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copyKey);
    connect(copyKey, &QAction::triggered, this, &TForm_CompareSetups::copyToClipboard);

    // The columns follow every engine run, rename and switch of their setups.
    DocumentManager& documents = services_.documents;
    // Only documents shown as a column cause a recompute; others are ignored.
    connect(&documents, &DocumentManager::documentRefreshed, this, [this](SetupDocument* document, const TCalcContext&) {
        if (shows(document)) recompute();
    });
    connect(&documents, &DocumentManager::documentRenamed, this, [this](SetupDocument* document) {
        if (shows(document)) recompute();
    });
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TForm_CompareSetups::documentAboutToClose);

    const QFontMetrics fm(font());
    // Preferred width fits the longest row label plus three sample captions and 80 pixels of
    // slack; height is forty text lines.
    preferred_ = QSize(fm.horizontalAdvance(QStringLiteral("Structure explosive resist")) +
               3 * fm.horizontalAdvance(QStringLiteral("Leviathan - Line Battleship")) + 80,
           fm.height() * 40);
    // With no columns yet this draws an empty table and shows the hint.
    recompute();
}

// Refuses a null document, one without a calculation context, a duplicate, or any addition once
// kCompareMaxColumns are shown; only a true return changes the table.
bool TForm_CompareSetups::addSetup(SetupDocument* document) {
    if (!document || !document->context() || documents_.size() >= kCompareMaxColumns) return false;
    for (const auto& d : documents_)
        if (d == document) return false;
    documents_.emplace_back(document);
    recompute();
    return true;
}

void TForm_CompareSetups::removeColumn(int column) {
    if (column < 0 || column >= static_cast<int>(documents_.size())) return;
    documents_.erase(documents_.begin() + column);
    recompute();
}

bool TForm_CompareSetups::shows(const SetupDocument* document) const {
    for (const auto& d : documents_)
        if (d == document) return true;
    return false;
}

// addSetup keeps columns unique, so removing the first match removes the document entirely.
void TForm_CompareSetups::documentAboutToClose(SetupDocument* document) {
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        if (documents_[i] == document) {
            removeColumn(static_cast<int>(i));
            return;
        }
    }
}

void TForm_CompareSetups::recompute() {
    // A document that went without telling leaves too.
    std::erase_if(documents_, [](const QPointer<SetupDocument>& d) { return !d || !d->context(); });
    captions_.clear();
    pilots_.clear();
    std::vector<TFigureFacts> facts;
    for (const auto& document : documents_) {
        const TCalcContext& context = *document->context();
        const TSetup* setup = context.setup;
        captions_.push_back(comparisonCaption(setup && setup->ship ? setup->ship->name : "", setup ? setup->name : ""));
        // A context without a character is labelled "[Without skills]".
        pilots_.push_back(context.character ? context.character->name : std::string("[Without skills]"));
        // Damage profile and price come from the document's setup window when it has one,
        // otherwise none and zero.
        const TForm_Setups* window = TForm_Setups::of(document);
        TFigureSources sources;
        sources.keywords = &services_.panelKeywords;
        sources.skills = &services_.session.skills;
        sources.profile = window ? window->damageProfile() : nullptr;
        sources.price = window ? window->price() : 0;
        facts.push_back(figureFacts(context, sources));
    }
    // captions_, pilots_ and the values in each row all follow documents_ order, so column c means
    // the same document everywhere.
    rows_ = comparisonRows(facts);
    fillTable();
}

// The first pass counts table rows: one per figure plus a heading row each time the group changes
// from the previous row. Groups A, A, B give 3 figures + 2 headings = 5 rows. A group that comes
// back later gets another heading, and a group equal to the empty string gets none.
void TForm_CompareSetups::fillTable() {
    const bool differences = CheckBox_Differences->isChecked();
    // The hint stays visible while fewer than kCompareMinColumns setups are shown.
    Label_Hint->setVisible(documents_.size() < kCompareMinColumns);
    Table_->clear();
    Table_->setColumnCount(static_cast<int>(documents_.size()));
    QStringList headers;
    for (std::size_t c = 0; c < captions_.size(); ++c) headers << toQt(captions_[c] + "\n" + pilots_[c]);
    Table_->setHorizontalHeaderLabels(headers);
    // One line per group, then its rows.
    int count = 0;
    std::string_view group;
    for (const TComparisonRow& row : rows_) {
        if (row.key->group != group) {
            group = row.key->group;
            ++count;
        }
        ++count;
    }
    Table_->setRowCount(count);
    QStringList labels;
    int r = 0;
    // The second pass must restart from the same empty group as the first, or its row numbers
    // would not match the count set above.
    group = {};
    QFont bold = Table_->font();
    bold.setBold(true);
    for (const TComparisonRow& row : rows_) {
        if (row.key->group != group) {
            group = row.key->group;
            labels << toQt(std::string(group));
            Table_->setVerticalHeaderItem(r, new QTableWidgetItem(toQt(std::string(group))));
            Table_->verticalHeaderItem(r)->setFont(bold);
            ++r;
        }
        auto* head = new QTableWidgetItem(toQt("  " + std::string(row.key->label)));
        Table_->setVerticalHeaderItem(r, head);
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            // Text and colour depend on the differences box; with it checked, cells are formed
            // relative to the first column by comparisonCell.
            auto* cell = new QTableWidgetItem(toQt(comparisonCell(row, c, differences)));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const TTextColour colour = comparisonCellColour(row, c, differences);
            if (colour == TTextColour::Green) cell->setForeground(QColor(0, 140, 0));
            if (colour == TTextColour::Red) cell->setForeground(QColor(200, 0, 0));
            // row.best is an optional column index; when set, that one cell is bold, tinted and
            // tooltipped "Best".
            if (row.best && *row.best == c) {
                // The best value of the row.
                cell->setFont(bold);
                cell->setBackground(QColor(210, 240, 210));
                cell->setToolTip(QStringLiteral("Best"));
            }
            Table_->setItem(r, static_cast<int>(c), cell);
        }
        ++r;
    }
    Table_->resizeColumnsToContents();
}

// The menu is rebuilt each time it opens, so it lists the windows open at that moment. Documents
// without a setup are skipped. Items already shown, or all items when the table is full, stay
// disabled.
void TForm_CompareSetups::fillAddMenu() {
    QMenu* menu = Button_Add->menu();
    menu->clear();
    for (SetupDocument* document : services_.documents.documents()) {
        const TSetup* setup = document->setup();
        if (!setup) continue;
        QAction* a = menu->addAction(toQt(comparisonCaption(setup->ship ? setup->ship->name : "", setup->name)));
        a->setEnabled(!shows(document) && documents_.size() < kCompareMaxColumns);
        // A QPointer, so a document closed while the menu is open reaches addSetup as null and is
        // refused.
        QPointer<SetupDocument> target(document);
        connect(a, &QAction::triggered, this, [this, target] { addSetup(target); });
    }
    if (menu->isEmpty()) menu->addAction(QStringLiteral("No setup window is open"))->setEnabled(false);
}

std::string TForm_CompareSetups::clipboardText() const {
    std::vector<std::string> headings;
    // Headings here put the pilot in brackets on one line, where the table header uses a line
    // break.
    for (std::size_t c = 0; c < captions_.size(); ++c) headings.push_back(captions_[c] + " (" + pilots_[c] + ")");
    return comparisonText(headings, rows_, CheckBox_Differences->isChecked());
}

void TForm_CompareSetups::copyToClipboard() { QApplication::clipboard()->setText(toQt(clipboardText())); }

// An empty file name means the dialog was cancelled. An exception from building the CSV or writing
// the file is reported through the prompter and leaves no further effect here.
void TForm_CompareSetups::exportCsv() {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                      QStringLiteral("Compare Setups.csv"),
                                                      QStringLiteral("CSV files (*.csv)"));
    if (file.isEmpty()) return;
    try {
        const std::string text = comparisonCsv(captions_, rows_);
        writeFileAtomic(file.toStdString(), text);
    } catch (const std::exception& e) {
        services_.prompter.showMessage(std::string("Cannot write ") + fromQt(file) + ": " + e.what());
    }
}

void TForm_CompareSetups::dragEnterEvent(QDragEnterEvent* event) {
    // Only the setup window drag format is accepted; other drags are left unaccepted and cannot
    // drop.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kSetupWindowDragMime))) event->acceptProposedAction();
}

// Text that is not a number, or an index outside the current list, ends the drop unaccepted. A
// valid index is accepted even when addSetup refuses the document as a duplicate or because the
// table is full.
void TForm_CompareSetups::dropEvent(QDropEvent* event) {
    const QByteArray data = event->mimeData()->data(QString::fromLatin1(kSetupWindowDragMime));
    bool ok = false;
    const int position = data.toInt(&ok);
    const std::vector<SetupDocument*>& open = services_.documents.documents();
    if (!ok || position < 0 || position >= static_cast<int>(open.size())) return;
    addSetup(open[static_cast<std::size_t>(position)]);
    event->acceptProposedAction();
}

}  // namespace zentyr
