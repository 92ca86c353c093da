/*
 * Builds the parameters panel as a tree of child widgets: group boxes, icon labels, text labels
 * and progress bars. Each widget takes its object name from panelControlName, so later code
 * reaches a control by name rather than through a member. renderPanelItem writes one TPanelItem
 * onto the control of that name, and the widget's type decides what the item's text, icon, value
 * and colour mean. Tooltips and palettes are written only when they differ. leastWidth measures
 * the panel with wider sample texts swapped in, then puts the shown texts back.
 */
#include "gui/ParametersPanelWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/ImageLists.h"
#include "gui/QtText.h"
#include "present/PanelControls.h"
#include "present/WindowSizes.h"

namespace zentyr {

namespace {

// Square icon label at a fixed size. The size is also kept as the "iconSize" property, so
// renderPanelItem can draw a later icon at the same size: 16 for the small rows, kPanelIconSize
// (20) otherwise.
QLabel* image(QWidget* parent, const ImageLists& images, PanelControl name, int icon, int size = kPanelIconSize) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(panelControlName(name)));
    l->setFixedSize(size, size);
    l->setPixmap(images.big(icon).pixmap(size, size));
    l->setProperty("iconSize", size);
    return l;
}

QLabel* makeLabel(QWidget* parent, PanelControl name, const char* text = "") {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(panelControlName(name)));
    return l;
}

// Bars take values from 0 to 100 and are drawn as a thin strip 8 pixels high with no text.
QProgressBar* bar(QWidget* parent, PanelControl name) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(panelControlName(name)));
    b->setRange(0, 100);
    b->setTextVisible(false);
    b->setFixedHeight(8);
    return b;
}

// Group boxes are named like every other control, so findChild and renderPanelItem can reach their
// titles.
QGroupBox* group(QWidget* parent, PanelControl name, const char* caption) {
    auto* g = new QGroupBox(QString::fromLatin1(caption), parent);
    g->setObjectName(QString::fromLatin1(panelControlName(name)));
    return g;
}

// Icon + label rows inside a small group box.
QGroupBox* lines(
    QWidget* parent, const ImageLists& images, PanelControl name, const char* caption,
    std::initializer_list<std::pair<std::pair<PanelControl, int>, std::initializer_list<PanelControl>>> rows) {
    // Each row puts its small icon in column 0 and its labels side by side in column 1, which
    // takes all extra width. For example, the Capacitor group gets two rows: icon 15 with one
    // label, and icon 16 with the consumption and addition labels.
    QGroupBox* g = group(parent, name, caption);
    auto* grid = new QGridLayout(g);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    int r = 0;
    for (const auto& row : rows) {
        grid->addWidget(image(g, images, row.first.first, row.first.second, kPanelSmallIconSize), r, 0);
        auto* texts = new QHBoxLayout;
        texts->setSpacing(6);
        for (PanelControl n : row.second) texts->addWidget(makeLabel(g, n));
        texts->addStretch(1);
        grid->addLayout(texts, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    return g;
}

}  // namespace

// Every control is created as a descendant of this widget and later found by object name, so each
// name must be unique below the panel. Layouts are handed to their parents as they are made.
TParametersPanel::TParametersPanel(const ImageLists& images, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel_Parameters"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // ---- Ship Resources
    GroupBox_Resources = group(this, controls::GroupBox_Resources, "Ship Resources");
    auto* res = new QGridLayout(GroupBox_Resources);
    res->setContentsMargins(4, 2, 4, 4);
    res->setHorizontalSpacing(4);
    res->setVerticalSpacing(2);
    {
        auto* hard = new QHBoxLayout;
        hard->setSpacing(2);
        const std::pair<PanelControl, int> icons[] = {
            {controls::Image_Turrets, 0}, {controls::Image_Launchers, 1}, {controls::Image_Calibration, 2}};
        const PanelControl labels[] = {controls::Label_Turrets, controls::Label_Launchers, controls::Label_Calibration};
        // Hard-point row: three icon and label pairs with big icons 0, 1 and 2, spanning all three
        // grid columns of row 0.
        for (int i = 0; i < 3; ++i) {
            hard->addWidget(image(GroupBox_Resources, images, icons[i].first, icons[i].second));
            hard->addWidget(makeLabel(GroupBox_Resources, labels[i]));
            hard->addSpacing(6);
        }
        hard->addStretch(1);
        res->addLayout(hard, 0, 0, 1, 3);
    }
    // One resource row: the icon in column 0, a label over a bar in column 1, and in column 2 a
    // suggestion label drawn underlined with a pointing cursor. The click itself is connected
    // elsewhere.
    auto resource = [&](int row, PanelControl img, int icon, PanelControl text, PanelControl progress, PanelControl imp) {
        res->addWidget(image(GroupBox_Resources, images, img, icon), row, 0);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(1);
        stack->addWidget(makeLabel(GroupBox_Resources, text));
        stack->addWidget(bar(GroupBox_Resources, progress));
        res->addLayout(stack, row, 1);
        QLabel* suggestion = makeLabel(GroupBox_Resources, imp);
        suggestion->setCursor(Qt::PointingHandCursor);
        QFont f = suggestion->font();
        f.setUnderline(true);
        suggestion->setFont(f);
        res->addWidget(suggestion, row, 2);
    };
    resource(1, controls::Image_CPU, 3, controls::Label_CPU, controls::ProgressBar_CPU, controls::Label_CPUImp);
    resource(2, controls::Image_Powergrid, 4, controls::Label_Powergrid, controls::ProgressBar_Powergrid,
             controls::Label_PGImp);
    // The drone row has no suggestion column: its label over a bandwidth label and bar spans
    // columns 1 and 2.
    res->addWidget(image(GroupBox_Resources, images, controls::Image_Drones, 5), 3, 0);
    {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(1);
        stack->addWidget(makeLabel(GroupBox_Resources, controls::Label_Drones));
        auto* bw = new QHBoxLayout;
        bw->addWidget(makeLabel(GroupBox_Resources, controls::Label_Bandwidth));
        bw->addWidget(bar(GroupBox_Resources, controls::ProgressBar_Drones), 1);
        stack->addLayout(bw);
        res->addLayout(stack, 3, 1, 1, 2);
    }
    res->setColumnStretch(1, 1);
    column->addWidget(GroupBox_Resources);

    // ---- Ship Parameters
    GroupBox_Parameters = group(this, controls::GroupBox_Parameters, "Ship Parameters");
    auto* params = new QVBoxLayout(GroupBox_Parameters);
    params->setContentsMargins(4, 2, 4, 4);
    params->setSpacing(3);

    QGroupBox* hp = group(GroupBox_Parameters, controls::GroupBox_Resistances, "Hitpoints and Resistances");
    {
        auto* grid = new QGridLayout(hp);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(1);
        // Damage-type heads sit in row 0, columns 2 to 5, drawn at 16 pixels.
        const std::pair<PanelControl, int> heads[] = {{controls::Image_EM, 9},
                                                     {controls::Image_Thermal, 10},
                                                     {controls::Image_Kinetic, 11},
                                                     {controls::Image_Explosive, 12}};
        for (int i = 0; i < 4; ++i)
            grid->addWidget(image(hp, images, heads[i].first, heads[i].second, 16), 0, 2 + i, Qt::AlignCenter);
        const PanelControl layerImages[] = {controls::Image_Shield, controls::Image_Armor, controls::Image_Structure};
        const PanelControl layerLabels[] = {controls::Label_Shield, controls::Label_Armor, controls::Label_Structure};
        const int icons[] = {6, 7, 8};
        // Rows 1 to 3 hold shield, armor and structure, each with an icon and an amount. Only
        // shield and armor get resist labels: the k-th label of that layer's resist array goes
        // into column 2 + k, under the k-th head.
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(image(hp, images, layerImages[r], icons[r], kPanelSmallIconSize), r + 1, 0);
            QLabel* amount = makeLabel(hp, layerLabels[r]);
            // The amount column keeps at least 48 pixels even while its label is empty.
            amount->setMinimumWidth(48);
            grid->addWidget(amount, r + 1, 1);
            if (r == 2) continue;  // structure resistances live in its hint
            for (int k = 0; k < 4; ++k) {
                const auto& resists = r == 0 ? controls::Label_ShieldResists : controls::Label_ArmorResists;
                QLabel* resist = makeLabel(hp, resists[static_cast<std::size_t>(k)]);
                resist->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->addWidget(resist, r + 1, 2 + k);
            }
        }
        grid->setColumnStretch(1, 1);
    }
    params->addWidget(hp);
    // The effective-HP line belongs to the hitpoints group; it stays right under it.
    params->addWidget(makeLabel(GroupBox_Parameters, controls::GroupBox_Hitpoints));

    // Two columns of equal stretch: Capacitor, Firepower and Defence on the left, Targeting and
    // Mobility on the right. Each column ends with a stretch, so its groups stay at the top.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(4);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    left->addWidget(
        lines(GroupBox_Parameters, images, controls::GroupBox_Capacitor, "Capacitor",
              {{{controls::Image_Capacitor, 15}, {controls::Label_Capacitor}},
               {{controls::Image_CapBalance, 16}, {controls::Label_CapConsumption, controls::Label_CapAddition}}}));
    left->addWidget(lines(GroupBox_Parameters, images, controls::GroupBox_Firepower, "Firepower",
                          {{{controls::Image_DPS, 17}, {controls::Label_DPS}},
                           {{controls::Image_Volley, 18}, {controls::Label_Volley}}}));
    left->addWidget(
        lines(GroupBox_Parameters, images, controls::GroupBox_Defence, "Defence",
              {{{controls::Image_Defence, 13}, {controls::Label_SustainableTank, controls::Label_ReinforcedTank}}}));
    right->addWidget(lines(GroupBox_Parameters, images, controls::GroupBox_Targeting, "Targeting",
                           {{{controls::Image_LockRange, 19}, {controls::Label_LockRange}},
                            {{controls::Image_ScanRes, 20}, {controls::Label_ScanResolution}},
                            {{controls::Image_TargetCount, 21}, {controls::Label_TargetCount}},
                            {{controls::Image_SensorStrength, 22}, {controls::Label_SensorStrength}}}));
    right->addWidget(lines(GroupBox_Parameters, images, controls::GroupBox_Mobility, "Mobility",
                           {{{controls::Image_Speed, 24}, {controls::Label_Speed}},
                            {{controls::Image_AlignTime, 25}, {controls::Label_AlignTime}},
                            {{controls::Image_WarpSpeed, 26}, {controls::Label_WarpSpeed}}}));
    right->addStretch(1);
    left->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    params->addLayout(columns);
    // Single lines under the columns. Only the commander labels (those in Label_Commanders) get a
    // custom context menu policy, so they emit a menu request for the window to handle.
    for (PanelControl n : {controls::Label_Signature, controls::Label_Cargohold, controls::Label_Price,
                          controls::Label_FleetCom, controls::Label_WingCom, controls::Label_SquadCom}) {
        QLabel* line = makeLabel(GroupBox_Parameters, n);
        if (std::find(controls::Label_Commanders.begin(), controls::Label_Commanders.end(), n) !=
            controls::Label_Commanders.end())
            line->setContextMenuPolicy(Qt::CustomContextMenu);
        params->addWidget(line);
    }
    params->addStretch(1);
    column->addWidget(GroupBox_Parameters, 1);

    // Right-click menus sit on these; the window connects them.
    for (PanelControl n : {controls::GroupBox_Defence, controls::Image_Defence, controls::Label_SustainableTank,
                          controls::Label_ReinforcedTank, controls::Image_ScanRes, controls::Label_ScanResolution})
        findChild<QWidget*>(QString::fromLatin1(panelControlName(n)))->setContextMenuPolicy(Qt::CustomContextMenu);
}

// Looks the label up by object name. A missing name stops debug builds at the assertion; otherwise
// nullptr is returned.
QLabel* TParametersPanel::label(PanelControl control) const {
    QLabel* found = findChild<QLabel*>(QString::fromLatin1(panelControlName(control)));
    Q_ASSERT_X(found != nullptr, "TParametersPanel::label", panelControlName(control));
    return found;
}

// For each sample, the control is found by name. Its shown text is remembered once, and the sample
// is put in only if it is wider in that control's own font. The panel's minimum width is then
// read, and every remembered text is restored. Example: a label showing "12" with the sample "99
// 999" shows the sample during the measurement and "12" again afterwards.
int TParametersPanel::leastWidth() {
    // Each control shows its widest sample for the measurement, then its own text again.
    std::vector<std::pair<QWidget*, QString>> kept;
    for (const auto& [name, sample] : panelSampleTexts()) {
        QWidget* w = findChild<QWidget*>(toQt(name));
        if (!w) continue;
        const QString text = toQt(sample);
        auto* box = qobject_cast<QGroupBox*>(w);
        auto* l = qobject_cast<QLabel*>(w);
        if (!box && !l) continue;
        const QString current = box ? box->title() : l->text();
        // Only the first sample for a control remembers its text, so a control with several
        // samples gets back its real text and not an earlier sample.
        const auto seen = std::find_if(kept.begin(), kept.end(), [w](const auto& k) { return k.first == w; });
        if (seen == kept.end()) kept.emplace_back(w, current);
        // A narrower sample is skipped; it would only make the measurement smaller.
        if (w->fontMetrics().horizontalAdvance(text) <= w->fontMetrics().horizontalAdvance(current)) continue;
        if (box) box->setTitle(text);
        else l->setText(text);
    }
    // Measured while every control shows the widest of its own text and its samples.
    const int width = minimumSizeHint().width();
    for (const auto& [w, text] : kept) {
        if (auto* box = qobject_cast<QGroupBox*>(w)) box->setTitle(text);
        else static_cast<QLabel*>(w)->setText(text);
    }
    return width;
}

namespace {

// Red and green are fixed colours. Normal takes the application palette's window-text colour for
// this widget, so resetting a control brings back the usual text colour.
QColor colourOf(TTextColour colour, const QWidget& w) {
    switch (colour) {
        case TTextColour::Red: return QColor(255, 0, 0);
        case TTextColour::Green: return QColor(0, 255, 0);
        case TTextColour::Normal: break;
    }
    return QApplication::palette(&w).color(QPalette::WindowText);
}

// The panel is rendered on every refresh of its window: only what differs is
// written (a tooltip or palette set again costs its change events and a repaint
// even when equal).
void setToolTipIfChanged(QWidget& w, const QString& text) {
    // Compared first, so an unchanged hint costs no event.
    if (w.toolTip() != text) w.setToolTip(text);
}

void setColourIfChanged(QWidget& w, QPalette::ColorRole role, const QColor& colour) {
    // Skipped only when the colour matches and the widget already has its own palette. A widget
    // that merely inherits the same colour is written once, and from then on carries an explicit
    // palette.
    if (w.palette().color(role) == colour && w.testAttribute(Qt::WA_SetPalette)) return;
    QPalette p = w.palette();
    p.setColor(role, colour);
    w.setPalette(p);
}

}  // namespace

// Finds the first descendant with the item's name. When none exists, the pointer overload receives
// null and returns false.
bool renderPanelItem(QWidget& root, const TPanelItem& item, const ImageLists& images) {
    return renderPanelItem(root.findChild<QWidget*>(QString::fromLatin1(item.name())), item, images);
}

// Hint and enabled state are applied to any control type. The type is then tested in order:
// buttons, progress bars, group boxes, labels, and anything else as the marker. An item field left
// empty leaves that property as it is.
bool renderPanelItem(QWidget* w, const TPanelItem& item, const ImageLists& images) {
    if (!w) return false;
    if (item.hint) setToolTipIfChanged(*w, toQtLines(*item.hint));
    if (item.enabled) w->setEnabled(*item.enabled);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (item.text) button->setText(toQt(*item.text));
        // A button's down state takes effect only on checkable buttons.
        if (item.down && button->isCheckable()) button->setChecked(*item.down);
        if (item.colour) setColourIfChanged(*button, QPalette::ButtonText, colourOf(*item.colour, *w));
        return true;
    }
    if (auto* progress = qobject_cast<QProgressBar*>(w)) {
        if (item.value) progress->setValue(*item.value);
        return true;
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        if (item.text) box->setTitle(toQt(*item.text));
        return true;
    }
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (item.text) l->setText(toQt(*item.text));
        if (item.icon) {
            // A label made by image() redraws at its stored size, for example 16 for a small-row
            // icon; other labels use kPanelIconSize.
            const int size = l->property("iconSize").isValid() ? l->property("iconSize").toInt() : kPanelIconSize;
            l->setPixmap(images.big(*item.icon).pixmap(size, size));
        }
        if (item.colour) setColourIfChanged(*l, QPalette::WindowText, colourOf(*item.colour, *w));
        return true;
    }
    // The requirements marker: a filled shape.
    if (item.colour) {
        // The marker shows its colour as a filled background, which needs autoFillBackground.
        setColourIfChanged(*w, QPalette::Window, colourOf(*item.colour, *w));
        w->setAutoFillBackground(true);
    }
    // True whenever a control was found, even if the item carried nothing to write.
    return true;
}

}  // namespace zentyr
