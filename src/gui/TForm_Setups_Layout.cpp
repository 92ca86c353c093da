// The setup window's layout: building its controls and measuring the widths
// their texts need.
#include "gui/TForm_Setups.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/ImageLists.h"
#include "gui/ParametersPanelWidget.h"
#include "gui/QtText.h"
#include "gui/SetupExport.h"
#include "gui/SlotList.h"
#include "gui/TForm_CompareSetups.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "present/ContextFigures.h"
#include "present/PanelControls.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"
#include "present/WindowSizes.h"

namespace zentyr {

// The cargohold group is built hidden, with a fixed 85 pixel width. It holds a thin bar above a
// two-column Item/Qty list, and its caption starts from a cargo figure of 0. toggleCargohold later
// shows it and sets the real caption.
void TForm_Setups::buildCargohold() {
    GroupBox_Cargohold = new QGroupBox(toQt(cargoholdCaption(0)), this);
    GroupBox_Cargohold->setObjectName(QStringLiteral("GroupBox_Cargohold"));
    GroupBox_Cargohold->setFixedWidth(85);
    auto* v = new QVBoxLayout(GroupBox_Cargohold);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QProgressBar(GroupBox_Cargohold);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    v->addWidget(bar);
    auto* list = new QTreeWidget(GroupBox_Cargohold);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Qty")});
    list->setRootIsDecorated(false);
    v->addWidget(list, 1);
    GroupBox_Cargohold->hide();
}

void TForm_Setups::buildWorkArea() {
    workArea_ = new QWidget(this);
    workArea_->setObjectName(QStringLiteral("Panel_WorkArea"));
    // The work area's events pass through this form's eventFilter.
    workArea_->installEventFilter(this);
    auto* work = new QVBoxLayout(workArea_);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(3);
    // The top row must be built first: the drag hookup and the row layout below use
    // GroupBox_CurrentSetup and GroupBox_Character, which buildTopRow creates.
    buildTopRow(workArea_);
    // The setup's name box can be dragged onto a compare window.
    installSetupNameDrag(GroupBox_CurrentSetup, services_.documents, document_);
    auto* top = new QHBoxLayout;
    top->setSpacing(7);
    top->addWidget(GroupBox_CurrentSetup);
    top->addWidget(GroupBox_Character);
    top->addStretch(1);
    work->addLayout(top);

    // A vertical splitter puts the slot list above the secondary area. The secondary area starts
    // hidden, and neither pane can be collapsed to zero.
    splitter_ = new QSplitter(Qt::Vertical, workArea_);
    slotList_ = new TSlotList(services_.images, splitter_);
    secondaryArea_ = new QWidget(splitter_);
    secondaryArea_->setObjectName(QStringLiteral("ListView_Secondary"));
    new QVBoxLayout(secondaryArea_);
    secondaryArea_->layout()->setContentsMargins(0, 0, 0, 0);
    secondaryArea_->hide();
    splitter_->addWidget(slotList_);
    splitter_->addWidget(secondaryArea_);
    splitter_->setChildrenCollapsible(false);
    work->addWidget(splitter_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // Each toggle button is checkable and stores its SecondaryMode as the int property "mode". All
    // three connect to the same toggleButtonClicked slot. Spacing 0 keeps them touching in one
    // row.
    auto button = [&](PanelControl name, const char* caption, SecondaryMode mode) {
        auto* b = new QPushButton(QString::fromLatin1(caption), workArea_);
        b->setObjectName(QString::fromLatin1(panelControlName(name)));
        b->setCheckable(true);
        b->setProperty("mode", static_cast<int>(mode));
        connect(b, &QPushButton::clicked, this, &TForm_Setups::toggleButtonClicked);
        buttons->addWidget(b);
        return b;
    };
    // The drones caption starts at "0 / 0".
    SpeedButton_ActiveDrones = button(controls::SpeedButton_ActiveDrones, "Active drones: 0 / 0", SecondaryMode::Drones);
    SpeedButton_Boosters =
        button(controls::SpeedButton_Boosters, "Boosters and Implants", SecondaryMode::BoostersAndImplants);
    SpeedButton_ProjectedEffects =
        button(controls::SpeedButton_ProjectedEffects, "Projected effects", SecondaryMode::ProjectedEffects);
    work->addLayout(buttons);
}

void TForm_Setups::buildTopRow(QWidget* parent) {
    const ImageLists& images = services_.images;
    GroupBox_CurrentSetup = new QGroupBox(QStringLiteral("Current Setup"), parent);
    GroupBox_CurrentSetup->setObjectName(QStringLiteral("GroupBox_CurrentSetup"));
    auto* row = new QHBoxLayout(GroupBox_CurrentSetup);
    row->setContentsMargins(6, 2, 4, 4);
    row->setSpacing(4);
    Image_Question = new QLabel(GroupBox_CurrentSetup);
    Image_Question->setObjectName(QStringLiteral("Image_Question"));
    Image_Question->setFixedSize(16, 16);
    // The question icon gets mouse tracking and this form's event filter, so hover moves reach the
    // form without a pressed button.
    Image_Question->setPixmap(images.interfaceIcon(kInterfaceQuestionIcon).pixmap(16, 16));
    Image_Question->setMouseTracking(true);
    Image_Question->installEventFilter(this);
    row->addWidget(Image_Question);
    ComboBox_Setups = new QComboBox(GroupBox_CurrentSetup);
    ComboBox_Setups->setObjectName(QStringLiteral("ComboBox_Setups"));
    // QComboBox::activated fires only on a user choice, so filling or selecting items from code
    // does not re-enter ComboBox_SetupsChange.
    connect(ComboBox_Setups, &QComboBox::activated, this, [this](int) { ComboBox_SetupsChange(); });
    row->addWidget(ComboBox_Setups, 1);

    ToolButton_NewSetup = new QToolButton(GroupBox_CurrentSetup);
    ToolButton_NewSetup->setObjectName(QStringLiteral("ToolButton_NewSetup"));
    ToolButton_NewSetup->setToolTip(QStringLiteral("Create new setup"));
    ToolButton_NewSetup->setIcon(images.interfaceIcon(kInterfaceShipIcon));
    // MenuButtonPopup splits the button. Its main part runs newSetup (connected below), and its
    // arrow opens PopupMenu_Setup.
    ToolButton_NewSetup->setPopupMode(QToolButton::MenuButtonPopup);
    PopupMenu_Setup = new QMenu(ToolButton_NewSetup);
    PopupMenu_Setup->setObjectName(QStringLiteral("PopupMenu_Setup"));
    // add binds a caption to a member function pointer. The lambda calls it on this form when the
    // action is triggered.
    auto add = [this](const char* caption, void (TForm_Setups::*slot)()) {
        QAction* a = PopupMenu_Setup->addAction(QString::fromLatin1(caption));
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    add("New setup", &TForm_Setups::newSetup);
    add("Rename setup", &TForm_Setups::renameSetup);
    add("Duplicate setup", &TForm_Setups::duplicateSetup);
    PopupMenu_Setup->addSeparator();
    add("Copy to clipboard", &TForm_Setups::copyToClipboard);
    add("Export to XML", &TForm_Setups::exportToXml);
    {
        QAction* a = PopupMenu_Setup->addAction(QStringLiteral("Save as image"));
        connect(a, &QAction::triggered, this, [this] { saveAsImage(); });
        a = PopupMenu_Setup->addAction(QStringLiteral("Save as SVG image\u2026"));
        connect(a, &QAction::triggered, this, [this] { saveSetupSvg(*this); });
        a = PopupMenu_Setup->addAction(QStringLiteral("Export\u2026"));
        a->setToolTip(QStringLiteral("The setup's figures as a CSV table"));
        connect(a, &QAction::triggered, this, [this] { exportSetupFigures(*this); });
    }
    {
        QAction* a = PopupMenu_Setup->addAction(QStringLiteral("Compare Setups"));
        connect(a, &QAction::triggered, this, [this] { services_.requests.openCompareSetups(this); });
    }
    PopupMenu_Setup->addSeparator();
    add("Delete setup", &TForm_Setups::deleteSetup);
    ToolButton_NewSetup->setMenu(PopupMenu_Setup);
    connect(ToolButton_NewSetup, &QToolButton::clicked, this, [this] { newSetup(); });
    row->addWidget(ToolButton_NewSetup);

    GroupBox_Character = new QGroupBox(QStringLiteral("Character"), parent);
    GroupBox_Character->setObjectName(QStringLiteral("GroupBox_Character"));
    auto* crow = new QHBoxLayout(GroupBox_Character);
    crow->setContentsMargins(6, 2, 6, 4);
    crow->setSpacing(6);
    ComboBox_Characters = new QComboBox(GroupBox_Character);
    ComboBox_Characters->setObjectName(QStringLiteral("ComboBox_Characters"));
    connect(ComboBox_Characters, &QComboBox::activated, this, [this](int) { ComboBox_CharactersChange(); });
    crow->addWidget(ComboBox_Characters, 1);
    auto* bevel = new QFrame(GroupBox_Character);
    bevel->setObjectName(QStringLiteral("Bevel_Requirements"));
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setFixedSize(14, 14);
    auto* inset = new QHBoxLayout(bevel);
    inset->setContentsMargins(1, 1, 1, 1);
    // Shape_Requirements is a 14 by 14 sunken bevel filled red through its palette.
    // autoFillBackground is needed for the Window colour to paint. Its events also go through this
    // form's filter.
    Shape_Requirements = new QWidget(bevel);
    Shape_Requirements->setObjectName(QString::fromLatin1(panelControlName(controls::Shape_Requirements)));
    Shape_Requirements->setAutoFillBackground(true);
    QPalette red = Shape_Requirements->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    Shape_Requirements->setPalette(red);
    Shape_Requirements->setMouseTracking(true);
    Shape_Requirements->installEventFilter(this);
    inset->addWidget(Shape_Requirements);
    crow->addWidget(bevel);
}

QWidget* TForm_Setups::panelControl(PanelControl control) {
    // Looked up once: a search by name through every child on each refresh
    // cost more than the rest of the panel's refresh.
    QPointer<QWidget>& known = panelControls_[static_cast<std::size_t>(control)];
    // The QPointer turns null if the widget is destroyed, and then the next call searches again. A
    // control that is not found is also searched for again on every call.
    if (!known) known = findChild<QWidget*>(QString::fromLatin1(panelControlName(control)));
    return known;
}

// Widths are measured with fixed sample texts instead of the current contents, so the window's
// needs do not change with the setup or character shown.
TSetupWindowNeeds TForm_Setups::measureNeeds() {
    TSetupWindowNeeds needs;
    // A combo box's width showing `sample`, and its group's width around it.
    auto groupNeed = [](QGroupBox* group, QComboBox* combo, std::string_view sample) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = true;
        const QFontMetrics fm = combo->fontMetrics();
        const QSize text(fm.horizontalAdvance(toQt(sample)), fm.height());
        const int comboNeed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width();
        const int was = combo->minimumWidth();
        combo->setMinimumWidth(comboNeed);
        const int need = group->minimumSizeHint().width();
        combo->setMinimumWidth(was);
        return need;
    };
    needs.currentSetupGroup = groupNeed(GroupBox_CurrentSetup, ComboBox_Setups, kSampleSetupName);
    needs.characterGroup = groupNeed(GroupBox_Character, ComboBox_Characters, kSampleCharacterName);
    QPushButton* toggles[] = {SpeedButton_ActiveDrones, SpeedButton_Boosters, SpeedButton_ProjectedEffects};
    // Each toggle briefly shows its sample caption so its sizeHint reflects the widest expected
    // text, and then gets its own caption back.
    for (std::size_t i = 0; i < 3; ++i) {
        const QString caption = toggles[i]->text();
        toggles[i]->setText(toQt(kSampleToggleCaptions[i]));
        needs.toggleButtons[i] = toggles[i]->sizeHint().width();
        toggles[i]->setText(caption);
    }
    TColumnSizing columns;
    columns.settings = services_.session.options.setupsColumnSizes;
    const QFontMetrics fm = slotList_->fontMetrics();
    columns.widestCaption = fm.horizontalAdvance(toQt(kSampleModuleCaption));
    columns.captionExtra = slotList_->captionExtra();
    // Column 0 is skipped here because the caption width above stands for it. An empty sample cell
    // counts as width 0.
    for (std::size_t c = 1; c < kSampleSlotCells.size(); ++c)
        columns.widestCell[c] = kSampleSlotCells[c].empty() ? 0 : fm.horizontalAdvance(toQt(kSampleSlotCells[c]));
    columns.headerWidth = slotList_->headerTextWidths();
    columns.scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list frame is added on both sides.
    needs.slotList = slotListLeastWidth(columns) + 2 * slotList_->frameWidth();
    needs.panelWidth = panel_->width();
    needs.panelHeight = panel_->minimumSizeHint().height();
    const QMargins m = layout()->contentsMargins();
    // The horizontal frame counts the form layout's side margins plus one spacing, the gap between
    // the work area and the panel.
    needs.horizontalFrame = m.left() + m.right() + layout()->spacing();
    needs.verticalFrame = m.top() + m.bottom();
    return needs;
}

void TForm_Setups::layoutWorkArea() {
    const TWorkAreaLayout l = workAreaLayout(workArea_->width());
    // A zero or negative width means the work area is too narrow to lay out, so the current fixed
    // widths stay.
    if (l.currentSetupWidth <= 0 || l.characterWidth <= 0) return;
    GroupBox_CurrentSetup->setFixedWidth(l.currentSetupWidth);
    GroupBox_Character->setFixedWidth(l.characterWidth);
    SpeedButton_ActiveDrones->setFixedWidth(l.buttons[0]);
    SpeedButton_Boosters->setFixedWidth(l.buttons[1]);
    SpeedButton_ProjectedEffects->setFixedWidth(l.buttons[2]);
}

// Columns are sized from the list's real widest caption and cells, the user's column settings, and
// whether a vertical scroll bar takes room. The list and viewport widths used here are kept in
// lastListWidth_ and lastViewportWidth_.
void TForm_Setups::sizeColumns() {
    if (closing_) return;
    TColumnSizing in;
    in.settings = services_.session.options.setupsColumnSizes;
    in.widestCaption = slotList_->widestCaption();
    in.captionExtra = slotList_->captionExtra();
    in.widestCell = slotList_->widestCells();
    in.headerWidth = slotList_->headerTextWidths();
    in.listWidth = slotList_->width();
    in.groupView = slotList_->groupView();
    in.verticalScrollBar = slotList_->verticalScrollBarShown();
    in.scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    slotList_->applyColumnWidths(slotColumnWidths(in));
    lastListWidth_ = slotList_->width();
    lastViewportWidth_ = slotList_->viewport()->width();
}

// The cargohold opens on the left. Showing it moves the frame's left edge 90 pixels left, and
// hiding it moves the edge back, so the right edge stays put. The caption is rebuilt from the
// ship's current cargo attribute on each toggle.
void TForm_Setups::toggleCargohold() {
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    const bool show = !cargoholdShown_;
    cargoholdShown_ = show;
    const int shift = 90;
    QRect g = frame->geometry();
    if (show) g.adjust(-shift, 0, 0, 0);
    else g.adjust(shift, 0, 0, 0);
    GroupBox_Cargohold->setTitle(toQt(cargoholdCaption(context()->shipAttribute(services_.panelKeywords.cargo))));
    GroupBox_Cargohold->setVisible(show);
    frame->setGeometry(g);
}

}  // namespace zentyr
