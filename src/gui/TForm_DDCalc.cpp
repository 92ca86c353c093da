/*
 * Runs the doomsday test window: a list whose rows are the strikes and whose columns after the
 * first are the setups, all read from the form's TDoomsdayTest. The document manager's signals
 * add, refresh, rename and drop columns. The context menu and the Delete key add, change and
 * remove strikes. Every such change goes through rebuild(), which rebuilds the items, keeps the
 * selection and scroll position, and emits changed(). The cells of the setup columns are painted
 * by a delegate that reads the same test through a reference, so it always draws the current
 * figures.
 */
#include "gui/TForm_DDCalc.h"

#include <QAction>
#include <QActionGroup>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <tuple>

#include "core/engine/CalcContext.h"
#include "present/Exports.h"
#include "gui/GraphExport.h"
#include "gui/QtText.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "present/ContextFigures.h"
#include "present/MainWindow.h"
#include "gui/DocumentManager.h"
#include "gui/SetupDocument.h"
#include "present/DpsGraph.h"

namespace zentyr {

namespace {

// Setup columns: three labelled bars (shield, armor, structure, the order of
// the hint) filled in the start-up's frame colour by what is left, or "Ship
// destroyed".
class TDoomsdayCellDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the form's own test, which outlives the delegate because the delegate
    // is parented to the form's list.
    TDoomsdayCellDelegate(const TDoomsdayTest& test, QColor frame, QObject* parent)
        : QStyledItemDelegate(parent), test_(test), frame_(frame) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const std::size_t column = static_cast<std::size_t>(index.column());
        const std::size_t row = static_cast<std::size_t>(index.row());
        // The event column and any index without a cell get the default painting; the column 0
        // test comes first, so column - 1 never wraps around.
        if (index.column() == 0 || column - 1 >= test_.columns().size() ||
            row >= test_.columns()[column - 1].cells.size()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const TDoomsdayCell& cell = test_.columns()[column - 1].cells[row];
        const QColor frame = frame_;
        p->save();
        if (option.state & QStyle::State_Selected) p->fillRect(option.rect, option.palette.highlight());
        // A 3 px inset on each side; the delegate's sizeHint adds 10 px to the font height so the
        // bars keep some height inside it.
        const QRect area = option.rect.adjusted(3, 3, -3, -3);
        if (DoomsdayDestroyed(cell)) {
            p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::WindowText));
            p->drawText(option.rect, Qt::AlignCenter, toQt(kDoomsdayDestroyed));
        } else {
            // Each bar takes a third of the inner width and is inset 1 px on both sides, e.g. an
            // inner width of 150 gives bars 48 px wide starting at offsets 1, 51 and 101.
            const int w = area.width() / 3;
            // The label's colour on the filled part and on the empty part.
            const QColor onFill = frame.lightnessF() < 0.55 ? QColor(Qt::white) : QColor(Qt::black);
            const QColor onEmpty = option.palette.color(QPalette::Text);
            for (int i = 0; i < 3; ++i) {
                const QRect bar(area.left() + i * w + 1, area.top(), w - 2, area.height());
                const float fraction = cell[static_cast<std::size_t>(i)];
                // The fill is clamped to the bar, e.g. 0.5 of a 48 px bar fills 24 px, and values
                // outside 0..1 fill none or all of it.
                const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
                const QRect filled(bar.left(), bar.top(), qRound(bar.width() * f), bar.height());
                p->setPen(frame);
                p->drawRect(bar.adjusted(0, 0, -1, -1));
                p->fillRect(filled, frame);
                QString label = toQt(DoomsdayBarLabel(i, fraction, false));
                // Falls back to the abbreviated label when the full one would not fit with 2 px to
                // spare on each side.
                if (option.fontMetrics.horizontalAdvance(label) > bar.width() - 4)
                    label = toQt(DoomsdayBarLabel(i, fraction, true));
                // The label is drawn twice with complementary clips, once in the contrast colour
                // over the filled part and once in the text colour over the empty part, so a label
                // crossing the fill edge changes colour at the edge.
                p->setClipRect(filled);
                p->setPen(onFill);
                p->drawText(bar, Qt::AlignCenter, label);
                // With an empty fill, filled.right() is bar.left() - 1, so this clip covers the
                // whole bar.
                p->setClipRect(QRect(filled.right() + 1, bar.top(), bar.right() - filled.right(), bar.height()));
                p->setPen(onEmpty);
                p->drawText(bar, Qt::AlignCenter, label);
                p->setClipping(false);
            }
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), option.fontMetrics.height() + 10));
        return s;
    }

private:
    const TDoomsdayTest& test_;
    QColor frame_;
};

// Rounds to whole percent after clamping, e.g. 0.456 gives "46%" and 1.3 gives "100%".
QString percent(float f) { return QString::number(qRound(std::clamp(f, 0.0f, 1.0f) * 100.0f)) + QLatin1Char('%'); }

}  // namespace

TForm_DDCalc::TForm_DDCalc(const WindowServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("TForm_DDCalc"));
    setWindowTitle(toQt(kDoomsdayCaption));
    ListView_Events = new QTreeWidget(this);
    ListView_Events->setObjectName(QStringLiteral("ListView_Events"));
    ListView_Events->setRootIsDecorated(false);
    ListView_Events->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_Events->setContextMenuPolicy(Qt::CustomContextMenu);
    const SystemColour frame = services_.session.frameColour;
    // The session colour stores red in the low byte, green in the next and blue in the third.
    ListView_Events->setItemDelegate(new TDoomsdayCellDelegate(
        test_, QColor(frame & 0xFF, (frame >> 8) & 0xFF, (frame >> 16) & 0xFF), ListView_Events));
    // Keeps the widths set in rebuild() instead of stretching the last setup column.
    ListView_Events->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(ListView_Events);

    Action_Remove = new QAction(QStringLiteral("Remove event"), this);
    Action_Remove->setShortcut(QKeySequence(Qt::Key_Delete));
    // The list takes the Delete key itself (see eventFilter).
    Action_Remove->setShortcutContext(Qt::WidgetShortcut);
    ListView_Events->installEventFilter(this);
    connect(Action_Remove, &QAction::triggered, this, [this] {
        if (selectedRow() >= 0) removeStrike(selectedRow());
    });
    connect(ListView_Events, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Selecting the row keeps the table where the player scrolled it.
        const int scrolled = ListView_Events->horizontalScrollBar()->value();
        if (QTreeWidgetItem* item = ListView_Events->itemAt(pos))
            ListView_Events->setCurrentItem(item, std::max(0, ListView_Events->columnAt(pos.x())));
        else ListView_Events->clearSelection(), ListView_Events->setCurrentItem(nullptr);
        ListView_Events->horizontalScrollBar()->setValue(scrolled);
        buildListMenu()->popup(ListView_Events->viewport()->mapToGlobal(pos));
    });

    const DocumentManager& documents = services_.documents;
    // Setups already open get their columns here. Later ones arrive through documentAdded.
    // Documents without a context or a setup are left out, as in addColumn.
    for (SetupDocument* d : documents.documents())
        if (d->context() && d->setup()) test_.addColumn(d->context(), SetupCaptionOf(*d), DoomsdayShipOf(*d->context()));
    rebuild();
    connect(&documents, &DocumentManager::documentAdded, this, &TForm_DDCalc::addColumn);
    connect(&documents, &DocumentManager::documentRefreshed, this,
            [this](SetupDocument*, const TCalcContext& context) { documentRefreshed(context); });
    connect(&documents, &DocumentManager::documentRenamed, this, &TForm_DDCalc::documentRenamed);
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TForm_DDCalc::documentAboutToClose);
}

bool TForm_DDCalc::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is accepted as well, so no other Delete shortcut claims the key. Only the
    // KeyPress removes a strike, so one press removes one row.
    if (watched == ListView_Events && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        event->accept();
        if (event->type() == QEvent::KeyPress && selectedRow() >= 0) removeStrike(selectedRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize TForm_DDCalc::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    int width = fm.horizontalAdvance(QStringLiteral("Doomsday III")) + 60;
    // Each setup column counts at least 150 px, e.g. two setups with 100 px captions add 300 px.
    // The total is then kept between 480 and 1200.
    for (const TDoomsdayColumn& c : test_.columns()) width += std::max(fm.horizontalAdvance(toQt(c.caption)) + 24, 150);
    return {std::clamp(width, 480, 1200), std::max(320, fm.height() * 20)};
}

int TForm_DDCalc::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = ListView_Events->selectedItems();
    // -1 means no selection, which removeStrike, setStrike and the menu builder all treat as "no
    // row".
    return selected.isEmpty() ? -1 : ListView_Events->indexOfTopLevelItem(selected.front());
}

void TForm_DDCalc::rebuild() {
    // The selection and scroll position are taken before clear() and restored by index afterwards.
    const int keep = selectedRow();
    const int scrolled = ListView_Events->horizontalScrollBar()->value();
    const QFontMetrics fm = ListView_Events->fontMetrics();
    QStringList headers{toQt(kDoomsdayEventColumn)};
    for (const TDoomsdayColumn& c : test_.columns()) headers << toQt(c.caption);
    ListView_Events->clear();
    ListView_Events->setColumnCount(static_cast<int>(headers.size()));
    ListView_Events->setHeaderLabels(headers);
    ListView_Events->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("Doomsday III")) + 48);
    // Room for three labelled bars ("Structure 100%" abbreviated "S 100%").
    const int bars = 3 * (fm.horizontalAdvance(toQt(DoomsdayBarLabel(2, 1.0f, true))) + 12) + 6;
    for (int i = 1; i < headers.size(); ++i)
        ListView_Events->setColumnWidth(
            i, std::max({fm.horizontalAdvance(headers[i]) + 24, fm.horizontalAdvance(toQt(kDoomsdayDestroyed)) + 60, bars}));
    // Each column is expected to hold one cell per strike, since cells[r] is read for every
    // column.
    for (std::size_t r = 0; r < test_.strikes().size(); ++r) {
        const TDoomsdayStrike& s = test_.strikes()[r];
        // Setup cells carry only a tooltip; their face comes from the delegate.
        auto* row = new QTreeWidgetItem(ListView_Events, QStringList{toQt(DoomsdayCaption(s.level))});
        row->setIcon(0, services_.images.module(DoomsdayIcon(s.type)));
        row->setToolTip(0, toQt(DoomsdayTypeName(s.type)));
        for (std::size_t c = 0; c < test_.columns().size(); ++c) {
            const TDoomsdayCell& cell = test_.columns()[c].cells[r];
            row->setToolTip(static_cast<int>(c + 1),
                            DoomsdayDestroyed(cell) ? toQt(kDoomsdayDestroyed)
                                                    : QStringLiteral("Shield %1, Armor %2, Structure %3")
                                                          .arg(percent(cell[0]), percent(cell[1]), percent(cell[2])));
        }
    }
    // After the last row was removed the old index is past the end, and the list is left with
    // nothing selected.
    if (keep >= 0 && keep < ListView_Events->topLevelItemCount())
        ListView_Events->setCurrentItem(ListView_Events->topLevelItem(keep));
    ListView_Events->horizontalScrollBar()->setValue(scrolled);
    ListView_Events->viewport()->update();
    // Every change of the strikes or the columns ends here.
    Q_EMIT changed();
}

void TForm_DDCalc::addStrike(std::uint8_t type) {
    // New strikes start at level 5.
    test_.addStrike({type, 5});
    rebuild();
}

void TForm_DDCalc::setStrike(int row, TDoomsdayStrike strike) {
    // A negative row (nothing selected) is ignored.
    if (row < 0) return;
    test_.setStrike(static_cast<std::size_t>(row), strike);
    rebuild();
}

void TForm_DDCalc::removeStrike(int row) {
    if (row < 0) return;
    test_.removeStrike(static_cast<std::size_t>(row));
    rebuild();
}

void TForm_DDCalc::addStrikes(const std::vector<TDoomsdayStrike>& strikes) {
    for (const TDoomsdayStrike& strike : strikes) test_.addStrike(strike);
    rebuild();
}

// Columns are keyed by their calculation-context pointer, as addColumn and documentAboutToClose
// pass it.
void TForm_DDCalc::orderColumns(const std::vector<const void*>& keys) {
    test_.orderColumns(keys);
    rebuild();
}

QMenu* TForm_DDCalc::buildListMenu() {
    // One menu is created lazily and cleared on each call. Action_Remove belongs to the form, so
    // it is reused across menus.
    if (!PopupMenu_Events) {
        PopupMenu_Events = new QMenu(this);
        PopupMenu_Events->setObjectName(QStringLiteral("PopupMenu_Events"));
    }
    QMenu* menu = PopupMenu_Events;
    menu->clear();
    const int row = selectedRow();
    // DoomsdayListMenu decides from the test and the row which groups to show and which entries
    // are checked.
    const TDoomsdayMenu model = DoomsdayListMenu(test_, row);
    if (model.addEntries) {
        QMenu* add = menu->addMenu(QStringLiteral("Add doomsday"));
        // One entry per damage type, from kDamageEm to kDamageExplosive inclusive.
        for (std::uint8_t t = kDamageEm; t <= kDamageExplosive; ++t) {
            QAction* a = add->addAction(services_.images.module(DoomsdayIcon(t)), toQt(DoomsdayTypeName(t)));
            connect(a, &QAction::triggered, this, [this, t] { addStrike(t); });
        }
    }
    if (model.rowEntries) {
        // Read only when rowEntries is set, which relies on DoomsdayListMenu giving row entries
        // only for a valid row.
        const TDoomsdayStrike current = test_.strikes()[static_cast<std::size_t>(row)];
        QMenu* type = menu->addMenu(QStringLiteral("Set doomsday type"));
        auto* types = new QActionGroup(type);
        for (std::uint8_t t = kDamageEm; t <= kDamageExplosive; ++t) {
            QAction* a = type->addAction(toQt(DoomsdayTypeName(t)));
            a->setCheckable(true);
            a->setChecked(model.checkedType == t);
            types->addAction(a);
            // The row and the strike are captured when the menu is built, so changing the type
            // keeps the current level and vice versa.
            connect(a, &QAction::triggered, this, [this, row, current, t] { setStrike(row, {t, current.level}); });
        }
        QMenu* skill = menu->addMenu(QStringLiteral("Set doomsday skill"));
        auto* levels = new QActionGroup(skill);
        for (int level = 1; level <= 5; ++level) {
            QAction* a = skill->addAction(QStringLiteral("Level %1").arg(level));
            a->setCheckable(true);
            a->setChecked(model.checkedLevel == level);
            levels->addAction(a);
            connect(a, &QAction::triggered, this, [this, row, current, level] { setStrike(row, {current.type, level}); });
        }
        menu->addAction(Action_Remove);
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Export\u2026")), &QAction::triggered, this, [this] { exportTable(); });
    return menu;
}

// ---------------------------------------------------------------- the documents

void TForm_DDCalc::addColumn(SetupDocument* document) {
    if (!document->context() || !document->setup()) return;
    test_.addColumn(document->context(), SetupCaptionOf(*document), DoomsdayShipOf(*document->context()));
    rebuild();
}

void TForm_DDCalc::documentRefreshed(const TCalcContext& context) {
    // Rebuilds only when updateColumn reports a change, e.g. not for a setup that has no column
    // here.
    if (test_.updateColumn(&context, DoomsdayShipOf(context))) rebuild();
}

void TForm_DDCalc::documentRenamed(SetupDocument* document) {
    if (!document->context() || !document->setup()) return;
    // Rebuilds even if no column carries this context.
    test_.renameColumn(document->context(), SetupCaptionOf(*document));
    rebuild();
}

void TForm_DDCalc::documentAboutToClose(SetupDocument* document) {
    // The column is found by its context, which must still be valid at this point because the
    // signal comes before the close.
    if (test_.removeColumn(document->context())) rebuild();
}

QString TForm_DDCalc::exportTable() {
    // Hands the CSV text and a base file name to the shared export helper and returns what it
    // returns.
    return zentyr::exportTable(this, services_.prompter, QStringLiteral("Doomsday test"), DoomsdayCsv(test_));
}

}  // namespace zentyr
