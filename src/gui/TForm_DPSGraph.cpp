/*
 * Shows DPS curves between setups acting as attackers and targets, drawn by a paint box from the
 * form's TDpsGraph. The form lists the graph's items with role icons and holds two sliders whose
 * values go into the graph as the attacker and target tracks. The paint box only reports clicks
 * and resizes: the form turns a left click into a selected pair, a right click into a selected
 * distance, and a resize into one curve point per pixel column. Setups join only through the
 * list's menu. The document manager's signals refresh, rename and remove them, and every settings
 * change ends in updateLabels(), which emits changed().
 */
#include "gui/TForm_DPSGraph.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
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

namespace zentyr {

namespace {

// Module image indexes used for the icons of attacker and target rows.
constexpr int kAttackerIcon = 27;
constexpr int kTargetIcon = 28;

// The index is a pair's colour number, looked up in kGraphColours.
QColor colourOf(int index) { return QColor(QRgb(kGraphColours[static_cast<std::size_t>(index)])); }

}  // namespace

// ---------------------------------------------------------------- paint box

TGraphPaintBox::TGraphPaintBox(TDpsGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
    setObjectName(QStringLiteral("PaintBox_Graph"));
    setMinimumSize(200, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The same axis that paintTo computes for the on-screen box, so hit tests in clickGraph line up
// with what is drawn.
TGraphYAxis TGraphPaintBox::yAxis() const { return GraphYAxis(graph_.highest(), height(), fontMetrics().height()); }

void TGraphPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTo(p, size());
}

// Paints onto any painter and size, so the export can draw the graph at a size other than the
// screen's.
void TGraphPaintBox::paintTo(QPainter& p, QSize size) const {
    const QFontMetrics fm = p.fontMetrics();
    const int W = size.width();
    const TGraphYAxis axis = GraphYAxis(graph_.highest(), size.height(), fm.height());
    // The curves hold one value per pixel column of the box on screen; a
    // picture of another width spreads them over its own.
    const double xScale = graph_.points() > 0 ? static_cast<double>(W) / graph_.points() : 1.0;
    p.save();
    const QColor grid(0x48, 0x48, 0x48), text(0xC8, 0xC8, 0xC8);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    p.setPen(QColor(0x90, 0x90, 0x90));
    // The frame covers only the plot; the strip below axis.usable holds the distance labels.
    p.drawRect(0, 0, W - 1, axis.usable);
    // Without a positive top or step (e.g. nothing to scale) only the black box and its frame are
    // painted.
    if (axis.top <= 0 || axis.step <= 0) {
        p.restore();
        return;
    }

    // Grid lines with their DPS values and distances (km).
    for (int i = 1;; ++i) {
        const double y = axis.y(static_cast<double>(i) * axis.step);
        if (y < fm.ascent()) break;
        p.setPen(grid);
        p.drawLine(1, qRound(y), W - 2, qRound(y));
        p.setPen(text);
        p.drawText(3, qRound(y) - 2, QString::number(i * axis.step));
    }
    const TGraphXAxis xAxis =
        GraphXAxis(graph_.distance(), W, [&fm](std::string_view s) { return fm.horizontalAdvance(toQt(s)); });
    for (std::size_t i = 0; i < xAxis.lines.size(); ++i) {
        const auto& [px, label] = xAxis.lines[i];
        // Lines on the frame edges are not drawn again, but their labels still are.
        if (px > 0 && px < W - 1) {
            p.setPen(grid);
            p.drawLine(px, 1, px, axis.usable - 1);
        }
        if (label.empty()) continue;
        p.setPen(text);
        p.drawText(xAxis.labelLeft[i], axis.usable + 1 + fm.ascent(), toQt(label));
    }

    // The curves, the selected one thicker.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Keeps curves that run above the top inside the plot and off the distance labels.
    p.setClipRect(0, 0, W, axis.usable + 1);
    for (const auto& pair : graph_.pairs()) {
        if (!pair->shown || pair->curve.values.empty()) continue;
        QPainterPath path;
        for (std::size_t k = 0; k < pair->curve.values.size(); ++k) {
            // Point k sits at k times the x scale, with its height from the same axis as the grid.
            const QPointF pt(static_cast<double>(k) * xScale, axis.y(pair->curve.values[k]));
            if (k == 0) path.moveTo(pt);
            else path.lineTo(pt);
        }
        p.setPen(QPen(colourOf(pair->colour), pair.get() == graph_.selectedPair() ? 3.0 : 1.0));
        p.drawPath(path);
    }
    p.setRenderHint(QPainter::Antialiasing, false);

    // The selected distance and each curve's value there.
    const double sel = graph_.selectedDistance();
    if (sel > 0 && sel < graph_.distance()) {
        // The dashed line is only drawn strictly inside the distance range, at the same share of
        // the width, e.g. 5000 of 20000 m on a 600 px box is at 150 px.
        const int px = qRound(sel / graph_.distance() * W);
        p.setPen(QPen(Qt::white, 1, Qt::DashLine));
        p.drawLine(px, 1, px, axis.usable - 1);
        const QString distance = toQt(GraphDistanceText(sel));
        const int dw = fm.horizontalAdvance(distance);
        // The text flips to the left of the line when it would not fit on the right, e.g. px 580
        // and 40 px of text in 600 px puts it at 536.
        const int dx = px + 4 + dw < W ? px + 4 : px - 4 - dw;
        p.setPen(Qt::white);
        p.drawText(dx, fm.ascent() + 2, distance);
        const int k = GraphPointAt(sel, graph_.distance(), graph_.points());
        for (const auto& pair : graph_.pairs()) {
            if (!pair->shown || static_cast<std::size_t>(k) >= pair->curve.values.size()) continue;
            const float v = pair->curve.values[static_cast<std::size_t>(k)];
            // Values under 0.5 get no label.
            if (v < 0.5f) continue;
            const QString dps = toQt(GraphDpsText(v));
            const int w = fm.horizontalAdvance(dps);
            // On a light plate: a dark curve colour stays readable on black.
            const QRect plate(px + 4 + w < W ? px + 4 : px - 4 - w, qRound(axis.y(v)) - 3 - fm.ascent(), w, fm.height());
            p.fillRect(plate.adjusted(-2, 0, 2, 0), QColor(235, 235, 235));
            const QColor c = colourOf(pair->colour);
            // Weighted brightness above 140 on a 0..255 scale, with weights 299, 587 and 114 per
            // thousand. Brighter curve colours are darkened for the light plate.
            const bool bright = 299 * c.red() + 587 * c.green() + 114 * c.blue() > 140000;
            p.setPen(bright ? c.darker(220) : c);
            p.drawText(plate.left(), plate.top() + fm.ascent(), dps);
        }
    }
    p.restore();
}

void TGraphPaintBox::mousePressEvent(QMouseEvent* event) {
    // The box only reports the button and point; clickGraph decides what they mean.
    Q_EMIT pressed(event->button(), event->position().toPoint());
}

void TGraphPaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Emitted after the base handler, so width() already gives the new size when the form sets the
    // point count.
    Q_EMIT resized();
}

// ---------------------------------------------------------------- window

TForm_DPSGraph::TForm_DPSGraph(const WindowServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("TForm_DPSGraph"));
    setWindowTitle(toQt(kGraphCaption));
    const DocumentManager& documents = services_.documents;
    // There is no documentAdded connection: setups enter the graph only through the list's menu.
    connect(&documents, &DocumentManager::documentRefreshed, this,
            [this](SetupDocument*, const TCalcContext& context) { documentRefreshed(context); });
    connect(&documents, &DocumentManager::documentRenamed, this, &TForm_DPSGraph::documentRenamed);
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TForm_DPSGraph::documentAboutToClose);

    PaintBox_Graph = new TGraphPaintBox(graph_, this);
    GroupBox_Items = new QGroupBox(toQt(kGraphNoSelection), this);
    GroupBox_Items->setObjectName(QStringLiteral("GroupBox_Items"));

    ListView_Items = new QTreeWidget(GroupBox_Items);
    ListView_Items->setObjectName(QStringLiteral("ListView_Items"));
    ListView_Items->setHeaderHidden(true);
    ListView_Items->setRootIsDecorated(false);
    ListView_Items->setColumnCount(1);
    ListView_Items->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_Items->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView_Items->setMinimumWidth(fontMetrics().averageCharWidth() * 34);
    // About seven rows: the curves get the rest of the height.
    ListView_Items->setMaximumHeight(fontMetrics().height() * 9);

    auto track = [this](const char* name) {
        auto* t = new QSlider(Qt::Horizontal, GroupBox_Items);
        t->setObjectName(QString::fromLatin1(name));
        // Track values run from -10 to 10 with a tick every 5; each move calls TrackBarChange with
        // both values.
        t->setRange(-10, 10);
        t->setTickPosition(QSlider::TicksBelow);
        t->setTickInterval(5);
        t->setPageStep(1);
        connect(t, &QSlider::valueChanged, this, &TForm_DPSGraph::TrackBarChange);
        return t;
    };
    TrackBar_Attacker = track("TrackBar_Attacker");
    TrackBar_Target = track("TrackBar_Target");
    Label_Attacker = new QLabel(GroupBox_Items);
    Label_Attacker->setObjectName(QStringLiteral("Label_Attacker"));
    Label_Target = new QLabel(GroupBox_Items);
    Label_Target->setObjectName(QStringLiteral("Label_Target"));
    Label_Transversal = new QLabel(GroupBox_Items);
    Label_Transversal->setObjectName(QStringLiteral("Label_Transversal"));
    // Room for the longest texts so that nothing is cut.
    const int labelWidth = fontMetrics().horizontalAdvance(toQt(GraphTrackText(true, -10))) + 8;
    for (QLabel* l : {Label_Attacker, Label_Target, Label_Transversal}) l->setMinimumWidth(labelWidth);

    auto* controls = new QVBoxLayout;
    controls->addWidget(Label_Attacker);
    controls->addWidget(TrackBar_Attacker);
    controls->addWidget(Label_Target);
    controls->addWidget(TrackBar_Target);
    controls->addWidget(Label_Transversal);
    controls->addStretch(1);
    auto* lower = new QHBoxLayout(GroupBox_Items);
    lower->addWidget(ListView_Items, 1);
    lower->addLayout(controls);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The graph takes all spare height; the list and sliders keep their own.
    layout->addWidget(PaintBox_Graph, 1);
    auto* hint = new QLabel(toQt(kGraphHint), this);
    hint->setObjectName(QStringLiteral("Label_Hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(GroupBox_Items);

    // The Delete key is taken by the list itself (an application-wide
    // shortcut would clash with the setup windows' own Delete).
    Action_Delete = new QAction(QStringLiteral("Delete"), this);
    Action_Delete->setShortcut(QKeySequence(Qt::Key_Delete));
    Action_Delete->setShortcutContext(Qt::WidgetShortcut);
    // The filter turns Delete into a row deletion only while the list has focus.
    ListView_Items->installEventFilter(this);
    connect(Action_Delete, &QAction::triggered, this, [this] {
        if (selectedRow() >= 0) deleteRow(selectedRow());
    });
    connect(ListView_Items, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The row under the pointer is the one the menu is about; none over empty space.
        if (QTreeWidgetItem* item = ListView_Items->itemAt(pos)) ListView_Items->setCurrentItem(item);
        else ListView_Items->clearSelection(), ListView_Items->setCurrentItem(nullptr);
        buildListMenu()->popup(ListView_Items->viewport()->mapToGlobal(pos));
    });

    connect(PaintBox_Graph, &TGraphPaintBox::pressed, this, &TForm_DPSGraph::clickGraph);
    // One curve point per pixel column of the box, reset whenever it is resized.
    connect(PaintBox_Graph, &TGraphPaintBox::resized, this, [this] {
        graph_.setPoints(PaintBox_Graph->width());
        PaintBox_Graph->update();
    });
    graph_.setPoints(PaintBox_Graph->width());
    updateLabels();
}

bool TForm_DPSGraph::eventFilter(QObject* watched, QEvent* event) {
    // Accepting ShortcutOverride stops any other Delete shortcut; only the KeyPress deletes, once
    // per press.
    if (watched == ListView_Items && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        event->accept();
        if (event->type() == QEvent::KeyPress && selectedRow() >= 0) deleteRow(selectedRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QSize TForm_DPSGraph::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // At least 640 by 600, more with larger fonts (90 average characters by 38 lines).
    return {std::max(640, fm.averageCharWidth() * 90), std::max(600, fm.height() * 38)};
}

int TForm_DPSGraph::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = ListView_Items->selectedItems();
    return selected.isEmpty() ? -1 : ListView_Items->indexOfTopLevelItem(selected.front());
}

void TForm_DPSGraph::rebuildList() {
    // The selection is kept by row index, so after deleting the last row nothing is selected.
    const int keep = selectedRow();
    ListView_Items->clear();
    for (const auto& item : graph_.items()) {
        auto* row = new QTreeWidgetItem(ListView_Items, QStringList{toQt(item->caption)});
        // Inactive rows get no icon.
        if (item->role == kRoleAttacker) row->setIcon(0, services_.images.module(kAttackerIcon));
        if (item->role == kRoleTarget) row->setIcon(0, services_.images.module(kTargetIcon));
    }
    if (keep >= 0 && keep < ListView_Items->topLevelItemCount())
        ListView_Items->setCurrentItem(ListView_Items->topLevelItem(keep));
}

void TForm_DPSGraph::updateLabels() {
    Label_Attacker->setText(toQt(GraphTrackText(true, TrackBar_Attacker->value())));
    Label_Target->setText(toQt(GraphTrackText(false, TrackBar_Target->value())));
    // The group box title and the transversal text follow the selected pair, which may be none.
    GroupBox_Items->setTitle(toQt(GraphSelectionCaption(graph_.selectedPair())));
    Label_Transversal->setText(toQt(GraphTransversalText(
        GraphLabelTransversal(graph_.selectedPair(), graph_.attackerTrack(), graph_.targetTrack()))));
    // Every change of the graph's settings ends here.
    Q_EMIT changed();
}

void TForm_DPSGraph::TrackBarChange() {
    // Both tracks are passed together, whichever slider moved.
    graph_.setTracks(TrackBar_Attacker->value(), TrackBar_Target->value());
    updateLabels();
    PaintBox_Graph->update();
}

void TForm_DPSGraph::addSetup(SetupDocument& document, int role) {
    // Setups without a context or a setup are not added. The context pointer becomes the item's
    // key.
    if (!document.context() || !document.setup()) return;
    graph_.addItem(document.context(), SetupCaptionOf(document), role, GraphShipOf(*document.context()));
    rebuildList();
    updateLabels();
    PaintBox_Graph->update();
}

void TForm_DPSGraph::setRowRole(int row, int role) {
    // A negative row or a role the graph refuses leaves everything as it was.
    if (row < 0 || !graph_.roleAllowed(static_cast<std::size_t>(row), role)) return;
    graph_.setRole(static_cast<std::size_t>(row), role);
    rebuildList();
    updateLabels();
    PaintBox_Graph->update();
}

void TForm_DPSGraph::deleteRow(int row) {
    if (row < 0) return;
    graph_.removeItem(static_cast<std::size_t>(row));
    rebuildList();
    updateLabels();
    PaintBox_Graph->update();
}

void TForm_DPSGraph::clickGraph(Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton) {
        // A left click selects the pair whose curve GraphHitTest finds at the point, using the
        // box's current axis.
        graph_.selectPair(GraphHitTest(graph_, PaintBox_Graph->yAxis(), at.x(), at.y()));
        updateLabels();
    } else if (button == Qt::RightButton && PaintBox_Graph->width() > 0) {
        // A right click maps x to a distance by its share of the width, e.g. x 250 on a 500 px box
        // with 20000 m gives 10000 m. The width check avoids a division by zero. The labels do not
        // depend on the distance, so changed() is emitted directly.
        graph_.setSelectedDistance(static_cast<double>(at.x()) / PaintBox_Graph->width() * graph_.distance());
        Q_EMIT changed();
    }
    PaintBox_Graph->update();
}

void TForm_DPSGraph::setSelectedDistance(double metres) {
    // Unlike a right click this goes through updateLabels(), which also emits changed().
    graph_.setSelectedDistance(metres);
    updateLabels();
    PaintBox_Graph->update();
}

QMenu* TForm_DPSGraph::buildListMenu() {
    if (!PopupMenu_Items) {
        PopupMenu_Items = new QMenu(this);
        PopupMenu_Items->setObjectName(QStringLiteral("PopupMenu_Items"));
    }
    QMenu* menu = PopupMenu_Items;
    menu->clear();
    const int row = selectedRow();
    std::vector<SetupDocument*> documents;
    // Only documents with a setup are offered; addSetup also skips any without a context.
    for (SetupDocument* d : services_.documents.documents())
        if (d->setup()) documents.push_back(d);
    const TGraphMenu model = GraphListMenu(graph_, row, static_cast<int>(documents.size()));
    if (model.addEntries) {
        for (const auto& [caption, role] : {std::pair{"Add attacker", kRoleAttacker}, std::pair{"Add target", kRoleTarget}}) {
            QMenu* sub = menu->addMenu(QString::fromLatin1(caption));
            if (model.noSetups) {
                sub->addAction(toQt(kGraphNoSetups))->setEnabled(false);
                continue;
            }
            for (SetupDocument* d : documents) {
                QAction* a = sub->addAction(toQt(SetupCaptionOf(*d)));
                // A setup takes each role in one row at most.
                const void* key = d->context();
                // The entry is disabled when some row already has this setup's context in this
                // role.
                a->setEnabled(std::none_of(graph_.items().begin(), graph_.items().end(), [key, role = role](const auto& i) {
                    return i->key == key && i->role == role;
                }));
                // The guarded pointer turns null if the setup window closes while the menu is
                // open, and the action then does nothing.
                QPointer<SetupDocument> document = d;
                connect(a, &QAction::triggered, this, [this, document, role = role] {
                    if (document) addSetup(*document, role);
                });
            }
        }
    }
    if (model.roleEntries) {
        auto* group = new QActionGroup(menu);
        for (const auto& [caption, role, enabled] :
             {std::tuple{"Attacker", kRoleAttacker, model.attackerEnabled},
              std::tuple{"Target", kRoleTarget, model.targetEnabled}, std::tuple{"Inactive", kRoleInactive, true}}) {
            QAction* a = menu->addAction(QString::fromLatin1(caption));
            a->setCheckable(true);
            a->setChecked(model.checkedRole == role);
            a->setEnabled(enabled);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, row, role = role] { setRowRole(row, role); });
        }
    }
    menu->addSeparator();
    menu->addAction(Action_Delete);
    // The action belongs to the form and is shared across menus, so its enabled state is set again
    // on each build.
    Action_Delete->setEnabled(model.deleteEnabled);
    menu->addSeparator();
    addGraphExportActions(menu, exportSpec());
    return menu;
}

GraphExport TForm_DPSGraph::exportSpec() {
    GraphExport e;
    e.window = this;
    e.prompter = &services_.prompter;
    e.baseName = QStringLiteral("DPS graph");
    e.title = toQt(kGraphCaption);
    // The size and paint calls reach the paint box when the export runs, not when the spec is
    // built.
    e.size = [this] { return PaintBox_Graph->size(); };
    e.paint = [this](QPainter& p, QSize size) { PaintBox_Graph->paintTo(p, size); };
    e.csv = [this] { return DpsGraphCsv(graph_, true); };
    return e;
}

// ---------------------------------------------------------------- the documents

void TForm_DPSGraph::documentRefreshed(const TCalcContext& context) {
    // The context pointer is the graph's item key; RefreshChanged turns each marked key back into
    // its context to fetch the ship again.
    graph_.MarkChanged(&context);
    const bool changed = graph_.RefreshChanged(
        [](const void* key) { return GraphShipOf(*static_cast<const TCalcContext*>(key)); });
    // Nothing is repainted unless the graph reports a change, e.g. for a setup with no rows here.
    if (!changed) return;
    updateLabels();
    PaintBox_Graph->update();
}

void TForm_DPSGraph::documentRenamed(SetupDocument* document) {
    if (!document->context() || !document->setup()) return;
    graph_.RenameContext(document->context(), SetupCaptionOf(*document));
    // The list is rebuilt for the new caption; the paint box draws no captions, so it is not
    // repainted.
    rebuildList();
    updateLabels();
}

void TForm_DPSGraph::documentAboutToClose(SetupDocument* document) {
    // Returns early when the closing setup had no rows in the graph.
    if (!graph_.RemoveContext(document->context())) return;
    rebuildList();
    updateLabels();
    PaintBox_Graph->update();
}

}  // namespace zentyr
