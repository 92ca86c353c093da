/*
 * Draws capacitor and heat curves of calculated setups, and keeps the list of shown setups in step
 * with the open documents. TForm_CapHeatGraph owns the TCapHeatGraph model `graph_`. The paint box
 * holds only a reference to it and reads its page, heat row and items on every paint. Adding a
 * setup builds curves from the document's calc context. The document signals mark, rename or drop
 * items, after which rebuildList rewrites the list from the model and the box repaints. The screen
 * and graph exports both go through paintTo, so the picture follows whatever size it is given.
 */
#include "gui/TForm_CapHeatGraph.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/engine/CalcContext.h"
#include "core/util/Numbers.h"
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

// Wraps the index round the palette, so item colours repeat once the palette is used up.
QColor colourOf(int index) { return QColor(QRgb(kGraphColours[static_cast<std::size_t>(index) % kGraphColours.size()])); }

// The heat page's colours: the racks in greys and orange, the slots in the
// graph colours and then lighter ones.
QColor rackColour(SlotKind kind) {
    // Indexed by HeatRackIndex, which must return 0, 1 or 2 for this three-entry table.
    static const QColor colours[] = {QColor(0xB0, 0xB0, 0xB0), QColor(0xFF, 0xA0, 0x40), QColor(0xFF, 0xFF, 0xFF)};
    return colours[HeatRackIndex(kind)];
}
QColor slotColour(std::size_t index) {
    // Slots past the palette reuse its colours, lightened 40% more for each full wrap: with eight
    // palette colours, index 9 takes colour 1 at lighter(140).
    QColor c = colourOf(static_cast<int>(index % kGraphColours.size()));
    return index < kGraphColours.size() ? c : c.lighter(100 + 40 * static_cast<int>(index / kGraphColours.size()));
}

// The plot area of a picture of `size`: room for the value labels on the
// left and the time labels below.
struct Frame {
    // The plot rectangle in the picture's pixels.
    QRect plot;
    // `span` is the time across the plot's width and `top` the percentage at its upper edge; both
    // set the scale for every curve and tick.
    double span = 60, top = 100;
};

Frame frameOf(const QFontMetrics& fm, QSize size, double span, double top) {
    Frame f;
    // The left margin fits the widest expected value label plus an 8-pixel gap.
    const int left = fm.horizontalAdvance(QStringLiteral("1000%")) + 8;
    const int bottom = fm.height() + 6;
    const int topMargin = fm.height() / 2 + 2;
    const int right = fm.averageCharWidth() * 2;
    // The plot is kept at least 1×1 so the divisions by its width and height in the plotting and
    // pointer code never divide by zero, even in a tiny export.
    f.plot = QRect(left, topMargin, std::max(1, size.width() - left - right), std::max(1, size.height() - topMargin - bottom));
    f.span = span;
    f.top = top;
    return f;
}

// The points are relative to the plot's top-left corner, so `origin` moves them into the picture;
// an empty line gives an empty path.
QPainterPath pathOf(const std::vector<std::array<float, 2>>& line, QPoint origin) {
    QPainterPath path;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const QPointF p(origin.x() + line[i][0], origin.y() + line[i][1]);
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    return path;
}

void drawAxes(QPainter& p, const Frame& f) {
    const QFontMetrics fm = p.fontMetrics();
    const QColor grid(0x48, 0x48, 0x48), text(0xC8, 0xC8, 0xC8);
    const QRect& r = f.plot;
    // Percent ticks are spaced at least two text lines apart and measured in pixels up from the
    // plot's bottom.
    for (const TAxisTick& t : PercentTicks(f.top, r.height(), fm.height() * 2)) {
        const int y = r.bottom() - t.pixel;
        p.setPen(grid);
        p.drawLine(r.left(), y, r.right(), y);
        p.setPen(text);
        const QString label = toQt(t.label);
        // Labels are right-aligned 4 pixels left of the plot, centred on their grid line.
        p.drawText(r.left() - 4 - fm.horizontalAdvance(label), y + fm.ascent() / 2, label);
    }
    // The time labels' minimum spacing comes from a wide label plus three characters of gap, so
    // neighbouring labels cannot touch.
    const int minPixels = fm.horizontalAdvance(QStringLiteral("59m 59s")) + fm.averageCharWidth() * 3;
    for (const TAxisTick& t : TimeTicks(f.span, r.width(), minPixels)) {
        const int x = r.left() + t.pixel;
        p.setPen(grid);
        p.drawLine(x, r.top(), x, r.bottom());
        p.setPen(text);
        const QString label = toQt(t.label);
        const int w = fm.horizontalAdvance(label);
        // Each label is centred on its tick but clamped so it neither starts left of the picture
        // nor runs past the plot's right edge.
        p.drawText(std::clamp(x - w / 2, 0, std::max(0, r.right() + 2 - w)), r.bottom() + 3 + fm.ascent(), label);
    }
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(r);
}

// Text in a curve's colour, lightened where the colour is too dark to read on black.
QColor textColour(const QColor& colour) { return qGray(colour.rgb()) < 60 ? colour.lighter(170) : colour; }

// A legend in the plot's upper right corner.
void drawLegend(QPainter& p, const QRect& plot, const std::vector<std::pair<QString, QColor>>& entries) {
    // An empty legend draws nothing, not even its box.
    if (entries.empty()) return;
    const QFontMetrics fm = p.fontMetrics();
    int width = 0;
    for (const auto& e : entries) width = std::max(width, fm.horizontalAdvance(e.first));
    const int swatch = fm.averageCharWidth() * 2, pad = 4;
    // The box's width is the longest name plus the swatch and three pads, so its right side ends
    // at the plot's right edge.
    const QRect box(plot.right() - width - swatch - 3 * pad, plot.top() + pad, width + swatch + 2 * pad + pad,
                    static_cast<int>(entries.size()) * fm.height() + 2 * pad);
    // Translucent black lets the curves under the legend show faintly.
    p.fillRect(box, QColor(0, 0, 0, 190));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int y = box.top() + pad + static_cast<int>(i) * fm.height();
        p.fillRect(box.left() + pad, y + fm.height() / 2 - 1, swatch, 3, entries[i].second);
        p.setPen(textColour(entries[i].second));
        p.drawText(box.left() + 2 * pad + swatch, y + fm.ascent(), entries[i].first);
    }
}

}  // namespace

// ---------------------------------------------------------------- paint box

TCapHeatPaintBox::TCapHeatPaintBox(TCapHeatGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
    // The object name matches the window's member name, so the box can be found by name.
    setObjectName(QStringLiteral("PaintBox_Graph"));
    setMinimumSize(240, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Mouse tracking makes mouseMoveEvent fire with no button held, which drives the hover line
    // and the value readout.
    setMouseTracking(true);
}

void TCapHeatPaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The same paintTo serves the screen and the exports; only the screen passes the pointer.
    paintTo(p, size(), pointer_);
}

void TCapHeatPaintBox::mouseMoveEvent(QMouseEvent* event) {
    // Only the x position matters: the readout is for a point in time.
    pointer_ = event->position().toPoint().x();
    update();
}

void TCapHeatPaintBox::leaveEvent(QEvent*) {
    // Clearing the pointer removes the hover line and the readout on the next paint.
    pointer_.reset();
    update();
}

// Lists the time under pixel column `x` and each curve's value there, for the readout next to the
// pointer.
QStringList TCapHeatPaintBox::valuesAt(int x, QSize size) const {
    QStringList lines;
    const bool capPage = graph_.page() == TCapHeatGraph::Page::Capacitor;
    const int row = graph_.heatRow();
    // On the heat page with no setup selected there is nothing to read.
    if (!capPage && row < 0) return lines;
    const TCapHeatItem* heatItem = capPage ? nullptr : graph_.items()[static_cast<std::size_t>(row)].get();
    std::vector<const TCapacitorCurve*> caps;
    for (const auto& i : graph_.items()) caps.push_back(&i->capacitor.curve);
    // The frame must match the one paintTo builds for the same page, or the times read here would
    // not line up with the drawn curves.
    const Frame f = frameOf(fontMetrics(), size, capPage ? CapacitorPageSpan(caps) : std::max(1.0f, heatItem->heat.end),
                            capPage ? 100.0 : HeatPageTop(heatItem->heat));
    if (x < f.plot.left() || x > f.plot.right()) return lines;
    // Maps the pixel to a time, e.g. x 250 pixels into a 500-pixel plot spanning 60 gives t = 30.
    const double t = static_cast<double>(x - f.plot.left()) / f.plot.width() * f.span;
    lines << toQt(TimeText(t));
    auto add = [&](const std::string& name, std::span<const TCurvePoint> points, bool held) {
        // Curves with no value at `t` are left out of the list.
        if (auto v = CurveValueAt(points, t, held)) lines << toQt(name + ": " + formatTrimmed(*v, 1) + "%");
    };
    if (capPage) {
        for (const auto& i : graph_.items()) add(i->caption, i->capacitor.curve.points, false);
    } else {
        for (const auto& r : heatItem->heat.racks) add(HeatRackName(r.kind), r.points, false);
        // Slots are read with the held flag set, as they are plotted with it.
        for (const auto& s : heatItem->heat.slots) add(HeatSlotName(s), s.points, true);
    }
    return lines;
}

void TCapHeatPaintBox::paintTo(QPainter& p, QSize size, std::optional<int> pointer) const {
    // The painter's state is saved and restored at the end, so an export's painter comes back
    // unchanged.
    p.save();
    const QFontMetrics fm = p.fontMetrics();
    p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    const bool capPage = graph_.page() == TCapHeatGraph::Page::Capacitor;
    const int row = graph_.heatRow();
    std::vector<std::pair<QString, QColor>> legend;

    if (capPage) {
        std::vector<const TCapacitorCurve*> caps;
        for (const auto& i : graph_.items()) caps.push_back(&i->capacitor.curve);
        // The capacitor page always tops out at 100%.
        const Frame f = frameOf(fm, size, CapacitorPageSpan(caps), 100);
        drawAxes(p, f);
        // The clip reaches 2 pixels above and below the plot and 1 to the right, so lines at 0%
        // and 100% are not cut in half.
        p.setClipRect(f.plot.adjusted(0, -2, 1, 2));
        p.setRenderHint(QPainter::Antialiasing, true);
        std::vector<QRect> placed;
        for (const auto& item : graph_.items()) {
            const TCapacitorCurve& curve = item->capacitor.curve;
            // Items with no points draw nothing and get no legend entry.
            if (curve.points.empty()) continue;
            const QColor colour = colourOf(item->colour);
            p.setPen(QPen(colour, 1.5));
            const auto line = PlotCurve(curve.points, f.span, f.top, f.plot.width(), f.plot.height(), false);
            p.drawPath(pathOf(line, f.plot.topLeft()));
            // The curve's last plotted point, where its end label and the dotted line start.
            const QPointF end(f.plot.left() + line.back()[0], f.plot.top() + line.back()[1]);
            // A settled capacitor stays at its level: dotted on to the right edge.
            if (curve.stableAt && end.x() < f.plot.right()) {
                p.setPen(QPen(colour, 1, Qt::DotLine));
                p.drawLine(end, QPointF(f.plot.right(), end.y()));
            }
            // The end's words beside it, moved up past the labels already placed.
            const QString label = toQt(CapacitorEndText(curve.stability));
            const int w = fm.horizontalAdvance(label);
            // The label starts up and to the right of the end point, clamped inside the plot.
            QRect box(std::clamp(static_cast<int>(end.x()) + 4, f.plot.left() + 2, f.plot.right() - w - 2),
                      std::clamp(static_cast<int>(end.y()) - 4 - fm.height(), f.plot.top() + 2,
                                 f.plot.bottom() - fm.height() - 2),
                      w, fm.height());
            // Pushes the label above every earlier label it overlaps, and repeats until none
            // overlap, since each move can create a new overlap. It stops once the label is above
            // the plot's top, so the loop cannot run on forever.
            for (bool moved = true; moved;) {
                moved = false;
                for (const QRect& other : placed) {
                    if (!box.intersects(other)) continue;
                    box.moveTop(other.top() - fm.height() - 1);
                    moved = true;
                }
                if (box.top() < f.plot.top()) break;
            }
            placed.push_back(box);
            p.setPen(textColour(colour));
            p.drawText(box.left(), box.top() + fm.ascent(), label);
            legend.emplace_back(toQt(item->caption), colour);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setClipping(false);
        drawLegend(p, f.plot, legend);
        // With no setups added, the empty message is drawn over the bare axes.
        if (graph_.items().empty()) {
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            p.drawText(f.plot, Qt::AlignCenter, toQt(kCapHeatEmpty));
        }
        if (pointer) {
            p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1, Qt::DashLine));
            // The hover line is drawn only while the pointer is over the plot itself.
            if (*pointer >= f.plot.left() && *pointer <= f.plot.right()) p.drawLine(*pointer, f.plot.top(), *pointer, f.plot.bottom());
        }
    } else {
        const TCapHeatItem* item = row >= 0 ? graph_.items()[static_cast<std::size_t>(row)].get() : nullptr;
        // Without a selected setup an empty curve set still gives a frame, so the axes are drawn.
        const THeatCurves empty;
        const THeatCurves& heat = item ? item->heat : empty;
        const Frame f = frameOf(fm, size, std::max(1.0f, heat.end), HeatPageTop(heat));
        drawAxes(p, f);
        const QRect& r = f.plot;
        // The burn-out level.
        const int burnY = r.bottom() - static_cast<int>(std::lround(100.0 / f.top * r.height()));
        p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 1, Qt::DashLine));
        p.drawLine(r.left(), burnY, r.right(), burnY);
        p.setClipRect(r.adjusted(0, -2, 1, 2));
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const auto& rack : heat.racks) {
            const QColor colour = rackColour(rack.kind);
            // Racks are dashed and 2 pixels wide, so they stand out from the slots' solid lines.
            p.setPen(QPen(colour, 2, Qt::DashLine));
            p.drawPath(pathOf(PlotCurve(rack.points, f.span, f.top, r.width(), r.height(), false), r.topLeft()));
            legend.emplace_back(toQt(HeatRackName(rack.kind)), colour);
        }
        for (std::size_t k = 0; k < heat.slots.size(); ++k) {
            const THeatSlotCurve& slot = heat.slots[k];
            const QColor colour = slotColour(k);
            p.setPen(QPen(colour, 1.5));
            const auto line = PlotCurve(slot.points, f.span, f.top, r.width(), r.height(), true);
            p.drawPath(pathOf(line, r.topLeft()));
            legend.emplace_back(toQt(HeatSlotName(slot)), colour);
            if (slot.burnOut) {
                // A cross where it burns out, with the time.
                const QPointF at(r.left() + *slot.burnOut / f.span * r.width(), burnY);
                p.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
                p.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
                const QString label = toQt(TimeText(*slot.burnOut));
                const int w = fm.horizontalAdvance(label);
                p.drawText(std::clamp(static_cast<int>(at.x()) - w / 2, r.left() + 2, r.right() - w - 2),
                           burnY - 6 - static_cast<int>(k % 3) * fm.height(), label);
            }
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setClipping(false);
        // No selection and a selection without slots get different messages; the latter names the
        // setup.
        if (!item) {
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            p.drawText(r, Qt::AlignCenter, toQt(kCapHeatEmpty));
        } else if (heat.slots.empty()) {
            p.setPen(QColor(0xC8, 0xC8, 0xC8));
            p.drawText(r, Qt::AlignCenter, toQt(item->caption) + QLatin1Char('\n') + toQt(kCapHeatNoHeat));
        }
        drawLegend(p, r, legend);
        if (pointer && *pointer >= r.left() && *pointer <= r.right()) {
            p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1, Qt::DashLine));
            p.drawLine(*pointer, r.top(), *pointer, r.bottom());
        }
    }
    // The values under the pointer, beside it.
    if (pointer) {
        const QStringList lines = valuesAt(*pointer, size);
        if (!lines.isEmpty()) {
            int w = 0;
            for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
            const int h = static_cast<int>(lines.size()) * fm.height() + 6;
            int x = *pointer + 8;
            // The readout flips to the pointer's left when it would pass the picture's right edge.
            if (x + w + 8 > size.width()) x = *pointer - 8 - w - 8;
            // Near the top, under the legend's first lines: the curves' ends
            // and their words are mostly low.
            const QRect box(std::max(0, x), fm.height() * 3, w + 8, h);
            p.fillRect(box, QColor(0x20, 0x20, 0x20, 220));
            p.setPen(QColor(0xF0, 0xF0, 0xF0));
            for (int i = 0; i < lines.size(); ++i)
                p.drawText(box.left() + 4, box.top() + 3 + i * fm.height() + fm.ascent(), lines[i]);
        }
    }
    p.restore();
}

// ---------------------------------------------------------------- window

TForm_CapHeatGraph::TForm_CapHeatGraph(const WindowServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("TForm_CapHeatGraph"));
    // Tab 0 is the capacitor page and tab 1 the heat page; showPage uses the same mapping.
    setWindowTitle(toQt(kCapHeatCaption));

    TabBar_Pages = new QTabBar(this);
    TabBar_Pages->setObjectName(QStringLiteral("TabBar_Pages"));
    TabBar_Pages->addTab(QStringLiteral("Capacitor"));
    TabBar_Pages->addTab(QStringLiteral("Heat"));
    // Switching tabs switches the model's page and repaints the box.
    connect(TabBar_Pages, &QTabBar::currentChanged, this, [this](int index) {
        graph_.setPage(index == 1 ? TCapHeatGraph::Page::Heat : TCapHeatGraph::Page::Capacitor);
        PaintBox_Graph->update();
    });

    // The box keeps a reference to `graph_`, so it draws whatever the model holds at paint time.
    PaintBox_Graph = new TCapHeatPaintBox(graph_, this);
    PaintBox_Graph->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click on the graph opens the same menu as one on the list.
    connect(PaintBox_Graph, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { buildListMenu()->popup(PaintBox_Graph->mapToGlobal(pos)); });

    ListView_Setups = new QTreeWidget(this);
    ListView_Setups->setObjectName(QStringLiteral("ListView_Setups"));
    ListView_Setups->setHeaderHidden(true);
    ListView_Setups->setRootIsDecorated(false);
    ListView_Setups->setColumnCount(1);
    ListView_Setups->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView_Setups->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView_Setups->setToolTip(QStringLiteral("The heat page shows the selected setup."));
    // Six rows and a little: the curves get the rest.
    ListView_Setups->setMaximumHeight(fontMetrics().height() * 8);
    connect(ListView_Setups, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click selects the row under it, or clears the selection on empty space, so the
        // menu's Remove acts on that row or is disabled.
        if (QTreeWidgetItem* item = ListView_Setups->itemAt(pos)) ListView_Setups->setCurrentItem(item);
        else ListView_Setups->clearSelection(), ListView_Setups->setCurrentItem(nullptr);
        buildListMenu()->popup(ListView_Setups->viewport()->mapToGlobal(pos));
    });
    // The heat page follows the current row; a cleared selection keeps the last heat row.
    connect(ListView_Setups, &QTreeWidget::currentItemChanged, this, [this] {
        const int row = selectedRow();
        if (row < 0) return;
        graph_.setHeatRow(row);
        PaintBox_Graph->update();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TabBar_Pages);
    layout->addWidget(PaintBox_Graph, 1);
    layout->addWidget(ListView_Setups);

    const DocumentManager& documents = services_.documents;
    connect(&documents, &DocumentManager::documentRefreshed, this,
            [this](SetupDocument*, const TCalcContext& context) { documentRefreshed(context); });
    connect(&documents, &DocumentManager::documentRenamed, this, &TForm_CapHeatGraph::documentRenamed);
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TForm_CapHeatGraph::documentAboutToClose);
}

QSize TForm_CapHeatGraph::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {std::max(640, fm.averageCharWidth() * 90), std::max(520, fm.height() * 32)};
}

TCapHeatGraph::Curves TForm_CapHeatGraph::curvesOf(const TCalcContext& context) const {
    TCapHeatGraph::Curves c;
    c.capacitor = CapacitorCurveOf(context, services_.panelKeywords);
    c.heat = HeatCurvesOf(context);
    return c;
}

int TForm_CapHeatGraph::selectedRow() const {
    QTreeWidgetItem* current = ListView_Setups->currentItem();
    return current ? ListView_Setups->indexOfTopLevelItem(current) : -1;
}

void TForm_CapHeatGraph::rebuildList() {
    // Blocking signals keeps clear() and setCurrentItem() from firing currentItemChanged and
    // resetting the heat row midway.
    const QSignalBlocker block(ListView_Setups);
    ListView_Setups->clear();
    const int swatch = fontMetrics().height() - 4;
    for (const auto& item : graph_.items()) {
        auto* row = new QTreeWidgetItem(ListView_Setups, QStringList{toQt(item->caption)});
        QPixmap colour(swatch, swatch);
        colour.fill(colourOf(item->colour));
        // Each row shows its item's curve colour as a small square icon.
        row->setIcon(0, QIcon(colour));
    }
    const int heat = graph_.heatRow();
    // Reselects the model's heat row, so the selection survives the rebuild.
    if (heat >= 0) ListView_Setups->setCurrentItem(ListView_Setups->topLevelItem(heat));
}

// Returns false without changing anything when the document has no context or setup, or when the
// model refuses the context.
bool TForm_CapHeatGraph::addSetup(SetupDocument& document) {
    const TCalcContext* context = document.context();
    if (!context || !document.setup() || !graph_.canAdd(context)) return false;
    graph_.add(context, SetupCaptionOf(document), curvesOf(*context));
    rebuildList();
    PaintBox_Graph->update();
    return true;
}

void TForm_CapHeatGraph::removeRow(int row) {
    // -1 means no selection, so nothing is removed.
    if (row < 0) return;
    graph_.remove(static_cast<std::size_t>(row));
    rebuildList();
    PaintBox_Graph->update();
}

void TForm_CapHeatGraph::showPage(TCapHeatGraph::Page page) {
    TabBar_Pages->setCurrentIndex(page == TCapHeatGraph::Page::Heat ? 1 : 0);
}

QMenu* TForm_CapHeatGraph::buildListMenu() {
    // One menu is kept and refilled on each request, not built anew each time.
    if (!PopupMenu_Setups) {
        PopupMenu_Setups = new QMenu(this);
        PopupMenu_Setups->setObjectName(QStringLiteral("PopupMenu_Setups"));
    }
    QMenu* menu = PopupMenu_Setups;
    menu->clear();
    QMenu* add = menu->addMenu(QStringLiteral("Add setup"));
    std::vector<SetupDocument*> documents;
    for (SetupDocument* d : services_.documents.documents())
        if (d->setup()) documents.push_back(d);
    if (documents.empty()) add->addAction(toQt(kCapHeatNoSetups))->setEnabled(false);
    for (SetupDocument* d : documents) {
        QAction* a = add->addAction(toQt(SetupCaptionOf(*d)));
        // Setups the model would refuse stay listed, but disabled.
        a->setEnabled(graph_.canAdd(d->context()));
        // A guarded pointer, so choosing the action after its document has closed does nothing.
        QPointer<SetupDocument> document = d;
        connect(a, &QAction::triggered, this, [this, document] {
            if (document) addSetup(*document);
        });
    }
    const int row = selectedRow();
    QAction* remove = menu->addAction(QStringLiteral("Remove"));
    remove->setEnabled(row >= 0);
    // The row is taken when the menu is built, so Remove acts on the row selected then.
    connect(remove, &QAction::triggered, this, [this, row] { removeRow(row); });
    menu->addSeparator();
    addGraphExportActions(menu, exportSpec());
    return menu;
}

GraphExport TForm_CapHeatGraph::exportSpec() {
    GraphExport e;
    e.window = this;
    e.prompter = &services_.prompter;
    // The page is read once: the file name and the CSV follow the page shown when the menu was
    // built.
    const bool heat = graph_.page() == TCapHeatGraph::Page::Heat;
    e.baseName = heat ? QStringLiteral("Heat graph") : QStringLiteral("Capacitor graph");
    e.title = toQt(kCapHeatCaption);
    e.size = [this] { return PaintBox_Graph->size(); };
    // Exports paint through paintTo at the requested size, with no pointer line or readout.
    e.paint = [this](QPainter& p, QSize size) { PaintBox_Graph->paintTo(p, size); };
    e.csv = [this, heat] { return heat ? graph_.heatCsv() : graph_.capacitorCsv(); };
    return e;
}

// ---------------------------------------------------------------- the documents

void TForm_CapHeatGraph::documentRefreshed(const TCalcContext& context) {
    // Marks the refreshed context, then rebuilds the curves only of marked items through curvesOf,
    // which gets each context as the model's key.
    graph_.MarkChanged(&context);
    if (!graph_.RefreshChanged([this](const void* key) { return curvesOf(*static_cast<const TCalcContext*>(key)); }))
        return;
    // Repaints only when the refresh touched a shown item; captions are unchanged, so the list is
    // not rebuilt.
    PaintBox_Graph->update();
}

void TForm_CapHeatGraph::documentRenamed(SetupDocument* document) {
    // Documents without a context or setup are not shown, so a rename of one is ignored.
    if (!document->context() || !document->setup()) return;
    graph_.RenameContext(document->context(), SetupCaptionOf(*document));
    rebuildList();
    PaintBox_Graph->update();
}

void TForm_CapHeatGraph::documentAboutToClose(SetupDocument* document) {
    // Only a document that has an item in the model changes the list and the picture.
    if (!graph_.RemoveContext(document->context())) return;
    rebuildList();
    PaintBox_Graph->update();
}

}  // namespace zentyr
