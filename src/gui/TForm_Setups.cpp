#include "gui/TForm_Setups.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoGroup>
#include <QVBoxLayout>

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/FittingRules.h"
#include "core/setups/SkillRequirements.h"
#include "core/setups/XmlFittings.h"
#include "core/util/Error.h"
#include "gui/HintWindow.h"
#include "gui/ParametersPanelWidget.h"
#include "gui/SetupExport.h"
#include "gui/AffectingSkillMenu.h"
#include "gui/CharacterListModel.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SetupImage.h"
#include "gui/SlotList.h"
#include "present/ModuleDrop.h"
#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "present/ContextFigures.h"
#include "present/ItemInfo.h"
#include "present/PanelControls.h"
#include "present/MainWindow.h"
#include "present/SetupWindow.h"
#include "present/Suggestions.h"
#include "present/WindowSizes.h"

namespace zentyr {

namespace {

TForm_Setups::SecondaryListFactory& secondaryFactory() {
    static TForm_Setups::SecondaryListFactory factory;
    return factory;
}


}  // namespace

void TForm_Setups::setSecondaryListFactory(SecondaryListFactory factory) { secondaryFactory() = std::move(factory); }

TForm_Setups::TForm_Setups(TForm_Main& main, SetupDocument& document, const TShip& ship, QWidget* parent)
    : SetupWindowBase(parent), main_(main), ship_(&ship), document_(&document) {
    FormCreate();
}

TForm_Setups::~TForm_Setups() {
    // A window destroyed without closing (program end) still lets go of its setup.
    closing_ = true;
    if (SetupDocument* d = document_.data(); d && d->manager()) d->manager()->discard(d);
}

TForm_Setups* TForm_Setups::of(const SetupDocument* document) {
    return document ? qobject_cast<TForm_Setups*>(document->view()) : nullptr;
}

// ---------------------------------------------------------------- creation

void TForm_Setups::FormCreate() {
    setObjectName(QStringLiteral("TForm_Setups"));
    Session& s = main_.session();
    document_->setView(this);
    connect(document_, &SetupDocument::refreshed, this, &TForm_Setups::documentRefreshed);
    connect(document_, &SetupDocument::nameChanged, this, &TForm_Setups::documentRenamed);
    connect(document_, &SetupDocument::moduleUsed, &main_, &TForm_Main::recentItemUsed);
    document_->selectSetup = [this](TSetup& setup) { return selectSetup(setup.name); };
    if (QUndoGroup* group = main_.undoGroup()) group->addStack(&document_->undoStack());
    const ImageLists& images = main_.imageLists();

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(5);
    buildCargohold();
    root->addWidget(GroupBox_Cargohold);
    buildWorkArea();
    root->addWidget(workArea_, 1);
    panel_ = new TParametersPanel(images, this);
    panel_->setFixedWidth(parametersPanelWidth(panel_->leastWidth()));
    root->addWidget(panel_);
    hint_ = new THintWindow(this);
    connectSlotList();
    connectPanelMouse();
    followManager();

    // Nothing is cut at the least size: the panel's height (the commander lines
    // stay visible) and the widths the texts need in this font.
    const TSize least = setupWindowLeastSize(measureNeeds());
    setMinimumSize(std::max(600, least.width), least.height);
    const TSize size = setupWindowSize({s.options.setupsWidth, s.options.setupsHeight}, {minimumWidth(), minimumHeight()});
    openingSize_ = QSize(size.width, size.height);
    resize(openingSize_);
    setMouseTracking(true);
}

void TForm_Setups::followManager() {
    ComboBox_Characters->setModel(&main_.characterModel());
    // The model was reset (characters added, renamed or gone): the pilot stays selected.
    connect(&main_.characterModel(), &QAbstractItemModel::modelReset, this, &TForm_Setups::UpdateCharacterList);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && !closing_) hideHint();
    });
    if (!document_->manager()) return;
    const DocumentManager& documents = *document_->manager();
    connect(&documents, &DocumentManager::setupListChanged, this, [this](const TShip* ship) {
        if (ship == ship_ && !closing_ && setup()) UpdateSetupList();
    });
    connect(&documents, &DocumentManager::pricesChanged, this, [this] {
        recomputeRequirementsAndPrice();
        UpdateParameters();
    });
    connect(&documents, &DocumentManager::optionsChanged, this, &TForm_Setups::UpdateSlotList);
    connect(&documents, &DocumentManager::slotColumnsChanged, this, &TForm_Setups::sizeColumns);
    connect(&documents, &DocumentManager::damageProfileChanged, this, [this](const TDamageProfile* profile) {
        if (damageProfile_ == profile && profile) UpdateParameters();
    });
    connect(&documents, &DocumentManager::damageProfileDeleting, this, [this](const TDamageProfile* profile) {
        if (damageProfile_ == profile) setDamageProfile(nullptr);
    });
}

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
    workArea_->installEventFilter(this);
    auto* work = new QVBoxLayout(workArea_);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(3);
    buildTopRow(workArea_);
    // The setup's name box can be dragged onto a compare window.
    installSetupNameDrag(GroupBox_CurrentSetup, main_.documents(), document_);
    auto* top = new QHBoxLayout;
    top->setSpacing(7);
    top->addWidget(GroupBox_CurrentSetup);
    top->addWidget(GroupBox_Character);
    top->addStretch(1);
    work->addLayout(top);

    splitter_ = new QSplitter(Qt::Vertical, workArea_);
    slotList_ = new TSlotList(main_.imageLists(), splitter_);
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
    auto button = [&](const char* name, const char* caption, int mode) {
        auto* b = new QPushButton(QString::fromLatin1(caption), workArea_);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setProperty("mode", mode);
        connect(b, &QPushButton::clicked, this, &TForm_Setups::toggleButtonClicked);
        buttons->addWidget(b);
        return b;
    };
    SpeedButton_ActiveDrones = button(controls::SpeedButton_ActiveDrones, "Active drones: 0 / 0", 1);
    SpeedButton_Boosters = button(controls::SpeedButton_Boosters, "Boosters and Implants", 3);
    SpeedButton_ProjectedEffects = button(controls::SpeedButton_ProjectedEffects, "Projected effects", 2);
    work->addLayout(buttons);
}

void TForm_Setups::toggleButtonClicked() {
    // One group: at most one down, all may be up.
    auto* clicked = qobject_cast<QPushButton*>(sender());
    for (QPushButton* other : {SpeedButton_ActiveDrones, SpeedButton_ProjectedEffects, SpeedButton_Boosters})
        if (other != clicked) other->setChecked(false);
    SpeedButton_Click();
}

void TForm_Setups::connectSlotList() {
    connect(slotList_, &TSlotList::stateClicked, this, &TForm_Setups::stateClick);
    connect(slotList_, &TSlotList::removeRequested, this, &TForm_Setups::removeSelectedModules);
    connect(slotList_, &TSlotList::slotMenuRequested, this, &TForm_Setups::showSlotMenu);
    connect(slotList_, &TSlotList::widthChanged, this, &TForm_Setups::slotListWidthChanged);
    connect(slotList_, &TSlotList::slotDropped, this, &TForm_Setups::slotDropped);
    slotList_->acceptItem = [this](int slot, const TItemDrag& item) { return acceptsItemDrag(slot, item); };
    // A module dragged onto another setup window is fitted there as a copy.
    slotList_->slotItem = [this](int slot) -> std::optional<TItemDrag> {
        const auto modules = main_.session().modules.modules();
        const TModule* module = setup() && slot >= 0 && slot < static_cast<int>(kSlotCount)
                                    ? setup()->slots[static_cast<std::size_t>(slot)].module
                                    : nullptr;
        if (!module || modules.empty() || module < modules.data() || module >= modules.data() + modules.size())
            return std::nullopt;
        return TItemDrag{'M', static_cast<int>(module - modules.data())};
    };
    connect(slotList_, &TSlotList::itemDragLeft, this, &TForm_Setups::resetHardpointLabels);
    connect(slotList_, &TSlotList::itemDropped, this, &TForm_Setups::itemDropped);
    connect(slotList_, &TSlotList::columnMenuRequested, this, &TForm_Setups::showColumnMenu);
    connect(slotList_, &TSlotList::columnResizedByUser, this, &TForm_Setups::columnResizedByUser);
    // The slot menu's "Suggest Modules..." key works without the menu.
    auto* suggest = new QAction(this);
    suggest->setShortcut(QKeySequence(toQt(kSuggestModulesShortcut)));
    suggest->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(suggest);
    connect(suggest, &QAction::triggered, this, [this] {
        const std::vector<int> selected = slotList_->selectedSlots();
        if (selected.size() == 1) main_.openSuggestions(*this, selected.front());
    });
}

void TForm_Setups::connectPanelMouse() {
    // The panel's mouse: suggestion clicks, menus and the custom hints.
    for (const char* n : {controls::Label_CPUImp, controls::Label_PGImp}) panel_->label(n)->installEventFilter(this);
    for (const char* n : {controls::GroupBox_Defence, controls::Image_Defence, controls::Label_SustainableTank,
                          controls::Label_ReinforcedTank})
        if (QWidget* w = panel_->findChild<QWidget*>(QString::fromLatin1(n)))
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, w](const QPoint& p) { showDamageProfileMenu(w->mapToGlobal(p)); });
    for (const char* n : {controls::Image_ScanRes, controls::Label_ScanResolution})
        if (QWidget* w = panel_->findChild<QWidget*>(QString::fromLatin1(n)))
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, w](const QPoint& p) { showLockSpeedMenu(w->mapToGlobal(p)); });
}

// ---------------------------------------------------------------- slot list events

NameTaken TForm_Setups::setupNameTaken() const {
    const TSetupCache& store = main_.setups();
    return [&store, ship = ship_](std::string_view n) { return store.findSetup(ship, n) != nullptr; };
}

void TForm_Setups::slotListWidthChanged() {
    if (slotList_->width() != lastListWidth_) sizeColumns();
}

THardpoints TForm_Setups::hardpointsWith(const TModule* added, const TModule* replaced) const {
    const TPanelKeywords& k = main_.panelKeywords();
    return hardpointsAfterDrop(context()->shipAttribute(k.turrets), context()->shipAttribute(k.launchers),
                               added ? added->attribute(k.turrets) : 0, added ? added->attribute(k.launchers) : 0,
                               replaced ? replaced->attribute(k.turrets) : 0,
                               replaced ? replaced->attribute(k.launchers) : 0);
}

TModuleDropSources TForm_Setups::dropSources() const {
    const Session& s = main_.session();
    const TPanelKeywords& k = main_.panelKeywords();
    TModuleDropSources sources;
    sources.shipClassNames = &s.ships.classNames();
    sources.keywords = &s.keywords;
    sources.shipTurrets = context()->shipAttribute(k.turrets);
    sources.shipLaunchers = context()->shipAttribute(k.launchers);
    sources.turretsId = k.turrets;
    sources.launchersId = k.launchers;
    return sources;
}

bool TForm_Setups::canFit(const TModule* module, int slot, int from) {
    const Session& s = main_.session();
    return CanFit(*setup(), module, slot, from, s.ships.classNames(), s.keywords, main_.prompter());
}

void TForm_Setups::slotDropped(int from, int to, bool rightDrag, QPoint globalPos) {
    if (!setup()) return;
    const TSlot& source = setup()->slots[static_cast<std::size_t>(from)];
    const TSlot& target = setup()->slots[static_cast<std::size_t>(to)];
    const auto move = [this, from, to] {
        if (canFit(setup()->slots[static_cast<std::size_t>(from)].module, to, from)) document_->moveModule(from, to);
    };
    if (!rightDrag) {
        move();
        return;
    }
    const THardpoints hp = hardpointsWith(source.module, target.module);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_Module"));
    QAction* moveItem = menu.addAction(QStringLiteral("Move"));
    QFont bold = moveItem->font();
    bold.setBold(true);
    moveItem->setFont(bold);
    QAction* copyItem = menu.addAction(QStringLiteral("Copy"));
    copyItem->setEnabled(hp.fit() || !source.module);
    QAction* swapItem = menu.addAction(QStringLiteral("Swap"));
    menu.addAction(QStringLiteral("Cancel"));
    menu.setActiveAction(moveItem);
    QAction* chosen = menu.exec(globalPos);
    if (chosen == moveItem) {
        move();
    } else if (chosen == copyItem) {
        if (canFit(source.module, to, -1)) document_->copyModule(from, to);
    } else if (chosen == swapItem) {
        document_->swapModules(from, to);
    }
}

void TForm_Setups::colourHardpointLabels(bool turretsRed, bool launchersRed) {
    const std::pair<const char*, bool> labels[] = {{controls::Label_Turrets, turretsRed},
                                                   {controls::Label_Launchers, launchersRed}};
    for (const auto& [name, red] : labels) {
        QLabel* l = panel_->label(name);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QApplication::palette(l).color(QPalette::WindowText));
        l->setPalette(p);
    }
}

bool TForm_Setups::acceptsItemDrag(int slot, const TItemDrag& item) {
    const auto modules = main_.session().modules.modules();
    if (item.kind != 'M' || !setup() || item.index >= static_cast<int>(modules.size())) return false;
    const TModule& module = modules[static_cast<std::size_t>(item.index)];
    const TModule* replaced = slot >= 0 ? setup()->slots[static_cast<std::size_t>(slot)].module : nullptr;
    const THardpoints hp = hardpointsWith(&module, replaced);
    colourHardpointLabels(hp.turretsShort(), !hp.turretsShort() && hp.launchersShort());
    if (slot < 0) return false;
    // Over a slot that cannot take it, the status bar says why.
    const std::string refusal =
        ModuleDropRefusal(module.slotKind, setup()->slots[static_cast<std::size_t>(slot)].slotKind,
                          hp.turretsShort() ? hp.turrets : 0, hp.launchersShort() ? hp.launchers : 0);
    if (!refusal.empty() && main_.statusBar()->currentMessage() != toQt(refusal))
        main_.showStatusNote(toQt(refusal), kStatusNoteMs);
    return refusal.empty();
}

void TForm_Setups::resetHardpointLabels() { colourHardpointLabels(false, false); }

void TForm_Setups::itemDropped(int slot, const TItemDrag& item) {
    const auto modules = main_.session().modules.modules();
    if (item.kind == 'M' && item.index < static_cast<int>(modules.size()))
        fitModuleInto(modules[static_cast<std::size_t>(item.index)], slot);
}

void TForm_Setups::showColumnMenu(int column, QPoint globalPos) {
    if (column < 0 || column >= kSlotColumns) return;
    TOptions& options = main_.session().options;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_Columns"));
    auto* group = new QActionGroup(&menu);
    const TColumnMode current = columnMode(options.setupsColumnSizes[static_cast<std::size_t>(column)]);
    for (int m = 0; m < 3; ++m) {
        QAction* a = menu.addAction(toQt(kColumnMenuCaptions[static_cast<std::size_t>(m)]));
        a->setCheckable(true);
        a->setChecked(static_cast<int>(current) == m);
        a->setData(m);
        group->addAction(a);
    }
    QAction* chosen = menu.exec(globalPos);
    if (!chosen) return;
    chooseColumnMode(options.setupsColumnSizes, column, static_cast<TColumnMode>(chosen->data().toInt()),
                     slotList_->columnWidths());
    options.modified = true;
    if (document_->manager()) Q_EMIT document_->manager()->slotColumnsChanged();
}

void TForm_Setups::columnResizedByUser(int column, int width) {
    TOptions& options = main_.session().options;
    options.setupsColumnSizes[static_cast<std::size_t>(column)] = width;
    options.modified = true;
    if (document_->manager()) Q_EMIT document_->manager()->slotColumnsChanged();
}

void TForm_Setups::buildTopRow(QWidget* parent) {
    const ImageLists& images = main_.imageLists();
    GroupBox_CurrentSetup = new QGroupBox(QStringLiteral("Current Setup"), parent);
    GroupBox_CurrentSetup->setObjectName(QStringLiteral("GroupBox_CurrentSetup"));
    auto* row = new QHBoxLayout(GroupBox_CurrentSetup);
    row->setContentsMargins(6, 2, 4, 4);
    row->setSpacing(4);
    Image_Question = new QLabel(GroupBox_CurrentSetup);
    Image_Question->setObjectName(QStringLiteral("Image_Question"));
    Image_Question->setFixedSize(16, 16);
    Image_Question->setPixmap(images.interfaceIcon(kInterfaceQuestionIcon).pixmap(16, 16));
    Image_Question->setMouseTracking(true);
    Image_Question->installEventFilter(this);
    row->addWidget(Image_Question);
    ComboBox_Setups = new QComboBox(GroupBox_CurrentSetup);
    ComboBox_Setups->setObjectName(QStringLiteral("ComboBox_Setups"));
    connect(ComboBox_Setups, &QComboBox::activated, this, [this](int) { ComboBox_SetupsChange(); });
    row->addWidget(ComboBox_Setups, 1);

    ToolButton_NewSetup = new QToolButton(GroupBox_CurrentSetup);
    ToolButton_NewSetup->setObjectName(QStringLiteral("ToolButton_NewSetup"));
    ToolButton_NewSetup->setToolTip(QStringLiteral("Create new setup"));
    ToolButton_NewSetup->setIcon(images.interfaceIcon(kInterfaceShipIcon));
    ToolButton_NewSetup->setPopupMode(QToolButton::MenuButtonPopup);
    PopupMenu_Setup = new QMenu(ToolButton_NewSetup);
    PopupMenu_Setup->setObjectName(QStringLiteral("PopupMenu_Setup"));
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
        connect(a, &QAction::triggered, this, [this] { main_.openCompareSetups(this); });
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
    Shape_Requirements = new QWidget(bevel);
    Shape_Requirements->setObjectName(QString::fromLatin1(controls::Shape_Requirements));
    Shape_Requirements->setAutoFillBackground(true);
    QPalette red = Shape_Requirements->palette();
    red.setColor(QPalette::Window, QColor(255, 0, 0));
    Shape_Requirements->setPalette(red);
    Shape_Requirements->setMouseTracking(true);
    Shape_Requirements->installEventFilter(this);
    inset->addWidget(Shape_Requirements);
    crow->addWidget(bevel);
}

QWidget* TForm_Setups::panelControl(const std::string& name) {
    // Looked up once: a search by name through every child on each refresh
    // cost more than the rest of the panel's refresh.
    // Keyed by the 8-bit name: no conversion on the way in.
    auto it = panelControls_.find(name);
    if (it != panelControls_.end() && it->second) return it->second;
    QWidget* control = findChild<QWidget*>(toQt(name));
    panelControls_.insert_or_assign(name, control);
    return control;
}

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
    for (std::size_t i = 0; i < 3; ++i) {
        const QString caption = toggles[i]->text();
        toggles[i]->setText(toQt(kSampleToggleCaptions[i]));
        needs.toggleButtons[i] = toggles[i]->sizeHint().width();
        toggles[i]->setText(caption);
    }
    TColumnSizing columns;
    columns.settings = main_.session().options.setupsColumnSizes;
    const QFontMetrics fm = slotList_->fontMetrics();
    columns.widestCaption = fm.horizontalAdvance(toQt(kSampleModuleCaption));
    for (std::size_t c = 1; c < kSampleSlotCells.size(); ++c)
        columns.widestCell[c] = kSampleSlotCells[c].empty() ? 0 : fm.horizontalAdvance(toQt(kSampleSlotCells[c]));
    columns.headerWidth = slotList_->headerTextWidths();
    columns.scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    needs.slotList = slotListLeastWidth(columns) + 2 * slotList_->frameWidth();
    needs.panelWidth = panel_->width();
    needs.panelHeight = panel_->minimumSizeHint().height();
    const QMargins m = layout()->contentsMargins();
    needs.horizontalFrame = m.left() + m.right() + layout()->spacing();
    needs.verticalFrame = m.top() + m.bottom();
    return needs;
}

void TForm_Setups::layoutWorkArea() {
    const TWorkAreaLayout l = workAreaLayout(workArea_->width());
    if (l.currentSetupWidth <= 0 || l.characterWidth <= 0) return;
    GroupBox_CurrentSetup->setFixedWidth(l.currentSetupWidth);
    GroupBox_Character->setFixedWidth(l.characterWidth);
    SpeedButton_ActiveDrones->setFixedWidth(l.buttons[0]);
    SpeedButton_Boosters->setFixedWidth(l.buttons[1]);
    SpeedButton_ProjectedEffects->setFixedWidth(l.buttons[2]);
}

std::string TForm_Setups::caption() const {
    const TNameTable& classes = main_.session().ships.classNames();
    return setupWindowCaption(ship_->name, classes.contains(ship_->className) ? classes.name(ship_->className) : "");
}

// ---------------------------------------------------------------- opening

bool TForm_Setups::Initialize(const TShip& ship) {
    ship_ = &ship;
    Session& s = main_.session();
    setWindowTitle(toQt(caption()));
    SpeedButton_ActiveDrones->setEnabled(main_.panelKeywords().droneBay >= 0 &&
                                         ship.attribute(main_.panelKeywords().droneBay) > 0);
    UpdateCharacterList();
    ComboBox_Characters->setCurrentIndex(0);
    if (!ensureFreeSetup()) return false;
    if (!setup()) {
        std::vector<std::string> names;
        s.setups.listSetupNames(ship_, names, nullptr);
        if (names.empty() || !selectSetup(names.front())) return false;
    }
    if (s.options.oldHints) Image_Question->setToolTip(toQtLines(shipDescriptionHint(ship.description)));
    if (secondaryFactory()) secondary_ = secondaryFactory()(*this);
    return true;
}

bool TForm_Setups::ensureFreeSetup() {
    TSetupCache& store = main_.setups();
    while (store.countSetupsOfShip(ship_, true) == 0) {
        const bool hasSetups = store.countSetupsOfShip(ship_, false) > 0;
        if (!main_.prompter().askYesNo(noFreeSetupQuestion(hasSetups))) return false;
        const NameTaken taken = setupNameTaken();
        const NameDialogResult r = askName(NameDialogUse::NewSetup, newSetupNameProposal(taken));
        if (r.accepted && !r.text.empty() && !store.findSetup(ship_, r.text)) {
            store.createSetup(r.text, *ship_, main_.session().keywords);
            if (auto notice = ProtectedShipNotice(store, ship_)) main_.prompter().showMessage(*notice);
        }
    }
    return true;
}

NameDialogResult TForm_Setups::askName(NameDialogUse use, const std::string& proposal, bool checked) {
    NameDialogInputs inputs;
    inputs.duplicateInNew = checked;
    NameDialogLayout layout = NameDialogFor(use, inputs);
    layout.text = proposal;
    const NameTaken taken = setupNameTaken();
    if (nameDialog_) return nameDialog_(use, layout, taken);
    TForm_NewRename dialog(layout, taken, this);
    NameDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    result.text = dialog.text();
    result.checked = dialog.checked();
    return result;
}

// ---------------------------------------------------------------- setup and character lists

void TForm_Setups::UpdateSetupList() {
    std::vector<std::string> names;
    main_.setups().listSetupNames(ship_, names, setup());
    ComboBox_Setups->blockSignals(true);
    ComboBox_Setups->clear();
    for (const std::string& n : names) ComboBox_Setups->addItem(toQt(n));
    if (setup()) ComboBox_Setups->setCurrentIndex(ComboBox_Setups->findText(toQt(setup()->name), Qt::MatchExactly));
    ComboBox_Setups->blockSignals(false);
}

void TForm_Setups::UpdateCharacterList() {
    ComboBox_Characters->blockSignals(true);
    ComboBox_Characters->setCurrentIndex(main_.characterModel().rowOf(character()));
    ComboBox_Characters->blockSignals(false);
}

void TForm_Setups::ComboBox_SetupsChange() { selectSetup(fromQt(ComboBox_Setups->currentText())); }

bool TForm_Setups::selectSetup(const std::string& name) {
    TSetup* next = main_.setups().findSetup(ship_, name);
    if (!next || (next->openInWindow && next != setup())) return false;
    if (setup()) setup()->openInWindow = false;
    next->openInWindow = true;
    document_->switchTo(next, true);
    UpdateSetupList();
    return true;
}

void TForm_Setups::ComboBox_CharactersChange() {
    selectCharacter(main_.characterModel().characterAt(ComboBox_Characters->currentIndex()));
}

void TForm_Setups::selectCharacter(const TCharacter* character) {
    if (!context()) return;
    document_->setPilot(character);
    UpdateCharacterList();
}

// ---------------------------------------------------------------- refreshes

void TForm_Setups::recomputeRequirementsAndPrice() {
    if (!setup()) return;
    Session& s = main_.session();
    requirementsText_ = SkillRequirementsText(*setup(), character(), s.skills);
    price_ = s.prices ? SetupPrice(*s.prices, *setup()) : 0;
}

void TForm_Setups::recalculateAndRefresh() {
    if (closing_ || !setup()) return;
    document_->refresh(true, true);
}

void TForm_Setups::documentRefreshed(bool engine, bool secondary) {
    if (closing_ || !setup()) return;
    if (engine) {
        recomputeRequirementsAndPrice();
        UpdateSlotList();
    }
    UpdateParameters();
    // A window showing projected effects lists what other setups project.
    if (secondary || (engine && secondaryMode_ == 2)) UpdateSecondaryList();
}

void TForm_Setups::UpdateSlotList() {
    if (closing_ || !setup()) return;
    const TPanelKeywords& k = main_.panelKeywords();
    std::vector<TSlotList::Row> rows;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        if (setup()->slots[static_cast<std::size_t>(i)].slotKind == kSlotNone) continue;
        const TSlotFacts facts = slotFacts(*context(), i, k);
        rows.push_back({i, facts.hasModule, slotCells(facts)});
    }
    slotList_->setRows(rows, main_.session().options.setupsShowSlotGroups);
    sizeColumns();
}

void TForm_Setups::sizeColumns() {
    if (closing_) return;
    TColumnSizing in;
    in.settings = main_.session().options.setupsColumnSizes;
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
}

void TForm_Setups::UpdateParameters() {
    if (closing_ || !setup()) return;
    TPanelSources sources;
    sources.keywords = &main_.panelKeywords();
    sources.skills = &main_.session().skills;
    sources.profile = damageProfile_;
    sources.defenceMode = defenceMode_;
    sources.lockSignature = lockSignature_;
    sources.lockTarget = document_->lockTarget() ? document_->lockTarget()->context() : nullptr;
    sources.price = price_;
    sources.requirementsText = requirementsText_;
    TPanelView view = BuildParametersPanel(*context(), sources, hasPanelView_ ? &panelView_ : nullptr);
    for (const TPanelItem& item : view.items()) {
        [[maybe_unused]] const bool shown = renderPanelItem(panelControl(item.name), item, main_.imageLists());
        Q_ASSERT_X(shown, "TForm_Setups: no control for the panel item", item.name.c_str());
    }
    const bool oldHints = main_.session().options.oldHints;
    if (!oldHints) Shape_Requirements->setToolTip(QString());
    if (view.closeDroneList && secondaryMode_ == 1) {
        SpeedButton_ActiveDrones->setChecked(false);
        SpeedButton_Click();
    }
    panelView_ = std::move(view);
    hasPanelView_ = true;
    // The pointer resting on the marker sees the new content.
    if (!oldHints && hint_->isVisible() && Shape_Requirements->underMouse())
        hint_->showAt(QCursor::pos(), toQtLines(requirementsText_));
}

void TForm_Setups::UpdateSecondaryList() {
    if (closing_ || !setup()) return;
    if (secondary_) secondary_->UpdateSecondaryList();
}

void TForm_Setups::SpeedButton_Click() {
    int mode = 0;
    for (QPushButton* b : {SpeedButton_ActiveDrones, SpeedButton_ProjectedEffects, SpeedButton_Boosters})
        if (b->isChecked()) mode = b->property("mode").toInt();
    secondaryMode_ = mode;
    secondaryArea_->setVisible(mode != 0);
    if (secondary_) secondary_->modeChanged(mode);
}

QLabel* TForm_Setups::commanderLabel(int level) const {
    return level >= 0 && level < 3 ? panel_->label(controls::Label_Commanders[static_cast<std::size_t>(level)])
                                   : nullptr;
}

// ---------------------------------------------------------------- editing

bool TForm_Setups::fitModuleInto(const TModule& module, int slot) {
    if (!setup() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return false;
    const TModuleDropCheck check = checkModuleDrop(*setup(), module, slot, dropSources());
    if (check.refusal == TDropRefusal::Rules) main_.prompter().showMessage(check.message);
    if (!check.allowed()) return false;
    document_->fitModule(module, slot);
    return true;
}

bool TForm_Setups::AddModuleToFirstFreeSlot(const TModule& module) {
    if (!setup()) return false;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& s = setup()->slots[static_cast<std::size_t>(i)];
        if (s.slotKind == module.slotKind && !s.module) return fitModuleInto(module, i);
    }
    return false;
}

void TForm_Setups::setupContentChanged() {
    document_->changeContent([](TSetup&) { return true; });
}

void TForm_Setups::stateClick(int slot, bool left, bool ctrl) {
    if (!setup() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return;
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    if (!s.module) return;
    const TStateClickResult r = stateAfterClick(s.moduleState, s.module->capabilities, {left, ctrl},
                                                [this, slot] { return ModuleLimitAllows(*context(), slot); });
    if (r.limitRefused) {
        main_.prompter().showMessage(std::string(kModuleLimitMessage));
        return;
    }
    if (!r.changed) return;
    document_->setModuleState(slot, r.state, r.refresh);
    if (!r.refresh) UpdateSlotList();
}

void TForm_Setups::removeSelectedModules() {
    if (!setup()) return;
    const std::vector<int> slots = slotList_->selectedSlots();
    for (int slot : slots) {
        const TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
        if (!s.module) continue;
        if (canFit(nullptr, slot, -1)) document_->removeModule(slot);
    }
    document_->refreshMarked();
}

void TForm_Setups::setChargeOnSelection(const TCharge* charge) {
    if (!setup()) return;
    for (int slot : slotList_->selectedSlots())
        if (setup()->slots[static_cast<std::size_t>(slot)].module) document_->setCharge(charge, slot);
    document_->refreshMarked();
}

void TForm_Setups::showSlotMenu(const QPoint& globalPos) {
    if (!setup()) return;
    Session& s = main_.session();
    const std::vector<int> selected = slotList_->selectedSlots();
    const TSlot* first = selected.empty() ? nullptr : &setup()->slots[static_cast<std::size_t>(selected.front())];
    std::vector<const TModule*> modules;
    bool anyCharge = false;
    for (int slot : selected) {
        const TSlot& sl = setup()->slots[static_cast<std::size_t>(slot)];
        if (sl.module) modules.push_back(sl.module);
        if (sl.module && sl.charge) anyCharge = true;
    }
    TAffectingSkills skills;
    if (selected.empty()) skills = shipAffectingSkills(s.skills, *ship_);
    else if (selected.size() == 1 && first->module) skills = moduleAffectingSkills(s.skills, *ship_, *first->module, first->charge);

    TSlotMenuInputs in;
    in.selected = static_cast<int>(selected.size());
    in.firstHasModule = first && first->module;
    in.firstHasCharge = first && first->module && first->charge;
    in.anyModule = !modules.empty();
    in.hasCharacter = character() != nullptr;
    in.skillsListed = !skills.empty();
    const TSlotMenuView view = slotMenuView(in);

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_Slots"));
    const int firstSlot = selected.empty() ? -1 : selected.front();
    QAction* info = menu.addAction(toQt(view.infoCaption));
    info->setEnabled(view.infoEnabled);
    connect(info, &QAction::triggered, this, [this, firstSlot] {
        if (auto r = firstSlot < 0 ? ShipInfoOf(*context()) : ModuleInfoOf(*context(), firstSlot)) main_.showInfo(*r);
    });
    QAction* chargeInfo = menu.addAction(QStringLiteral("Show Charge Info"));
    chargeInfo->setVisible(view.chargeInfoVisible);
    connect(chargeInfo, &QAction::triggered, this, [this, firstSlot] {
        if (auto r = ChargeInfoOf(*context(), firstSlot)) main_.showInfo(*r);
    });
    // One slot, empty or fitted: the modules it would take, ranked.
    QAction* suggest = menu.addAction(toQt(kSuggestModulesCaption));
    suggest->setObjectName(QStringLiteral("Action_SuggestModules"));
    suggest->setShortcut(QKeySequence(toQt(kSuggestModulesShortcut)));
    suggest->setEnabled(selected.size() == 1);
    connect(suggest, &QAction::triggered, this, [this, firstSlot] { main_.openSuggestions(*this, firstSlot); });
    QAction* market = menu.addAction(QStringLiteral("Open Market Group"));
    market->setVisible(view.marketVisible);
    market->setEnabled(view.marketEnabled && main_.opensMarketGroups());
    if (first && first->module) {
        const std::int64_t group = first->module->marketGroup;
        connect(market, &QAction::triggered, this, [this, group] { Q_EMIT main_.marketGroupRequested(group); });
    }
    if (view.skillVisible) {
        QMenu* skillMenu = menu.addMenu(QStringLiteral("Change Affecting Skill"));
        skillMenu->setEnabled(view.skillEnabled);
        FillAffectingSkillMenu(*skillMenu, main_, character(), skills);
    }
    menu.addSeparator();
    if (first && first->module) {
        const TChargeOffer offer = chargesOffered(modules, anyCharge, s.charges, s.keywords);
        if (offer.offerNone) {
            QAction* none = menu.addAction(QStringLiteral("None"));
            none->setData(-1);
            connect(none, &QAction::triggered, this, [this] { setChargeOnSelection(nullptr); });
        }
        for (const TChargeMenuGroup& g : offer.groups) {
            QMenu* sub = menu.addMenu(toQt(g.name));
            for (const TCharge* charge : g.charges) {
                QAction* a = sub->addAction(toQt(charge->name));
                connect(a, &QAction::triggered, this, [this, charge] { setChargeOnSelection(charge); });
            }
        }
    }
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Remove Module"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setVisible(view.removeVisible);
    remove->setEnabled(view.removeEnabled);
    connect(remove, &QAction::triggered, this, [this] { removeSelectedModules(); });
    menu.exec(globalPos);
}

// ---------------------------------------------------------------- panel menus

void TForm_Setups::setDamageProfile(const TDamageProfile* profile) {
    damageProfile_ = profile;
    UpdateParameters();
}

void TForm_Setups::setDefenceMode(int mode) {
    defenceMode_ = mode;
    UpdateParameters();
}

void TForm_Setups::showDamageProfileMenu(const QPoint& globalPos) {
    TDamageProfileList& profiles = main_.session().options.damageProfiles;
    const TDamageProfileMenu model = damageProfileMenu(profiles, damageProfile_, defenceMode_);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_DamageProfiles"));
    auto* group = new QActionGroup(&menu);
    QAction* uniform = menu.addAction(toQt(model.uniform.caption));
    uniform->setCheckable(true);
    uniform->setChecked(model.uniform.checked);
    group->addAction(uniform);
    connect(uniform, &QAction::triggered, this, [this] { setDamageProfile(nullptr); });
    for (const TMenuItemView& item : model.profiles) {
        QAction* a = menu.addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        a->setEnabled(item.enabled);
        group->addAction(a);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            setDamageProfile(main_.session().options.damageProfiles.at(static_cast<std::size_t>(tag)));
        });
    }
    menu.addSeparator();
    QAction* edit = menu.addAction(QStringLiteral("Edit custom profiles..."));
    edit->setEnabled(main_.editsDamageProfiles());
    connect(edit, &QAction::triggered, this, [this] { Q_EMIT main_.damageProfilesRequested(this); });
    QMenu* show = menu.addMenu(QStringLiteral("Show Defence"));
    auto* modes = new QActionGroup(show);
    for (const TMenuItemView& item : model.defence) {
        QAction* a = show->addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        modes->addAction(a);
        const int mode = item.tag;
        connect(a, &QAction::triggered, this, [this, mode] { setDefenceMode(mode); });
    }
    menu.exec(globalPos);
}

void TForm_Setups::setLockSignature(double signature) {
    lockSignature_ = signature;
    document_->setLockTarget(nullptr);
    UpdateParameters();
}

void TForm_Setups::setLockTarget(TForm_Setups* target) {
    document_->setLockTarget(target ? target->document() : nullptr);
    if (target) lockSignature_ = 0;
    UpdateParameters();
}

void TForm_Setups::showLockSpeedMenu(const QPoint& globalPos) {
    const TPanelKeywords& k = main_.panelKeywords();
    std::vector<TLockSpeedTarget> targets;
    std::vector<SetupDocument*> documents;
    if (!document_->manager()) return;
    for (SetupDocument* d : document_->manager()->documents()) {
        if (!d->setup()) continue;
        TLockSpeedTarget t;
        t.shipName = d->setup()->ship->name;
        t.setupName = d->setup()->name;
        t.signatureRadius = d->context()->shipAttribute(k.signatureRadius);
        t.current = document_->lockTarget() == d;
        targets.push_back(t);
        if (t.signatureRadius > 0) documents.push_back(d);
    }
    const TLockSpeedMenu model =
        lockSpeedMenu(context()->shipAttribute(k.scanResolution), lockSignature_, lockTarget() != nullptr, targets);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenu_LockSpeed"));
    QAction* sensor = menu.addAction(toQt(model.sensorResolution.caption));
    sensor->setCheckable(true);
    sensor->setChecked(model.sensorResolution.checked);
    connect(sensor, &QAction::triggered, this, [this] { setLockSignature(0); });
    QMenu* presets = menu.addMenu(QStringLiteral("Show lock time on preset"));
    presets->setEnabled(model.presetsEnabled);
    for (const TMenuItemView& item : model.presets) {
        if (item.caption == "-") {
            presets->addSeparator();
            continue;
        }
        QAction* a = presets->addAction(toQt(item.caption));
        a->setCheckable(true);
        a->setChecked(item.checked);
        const int tag = item.tag;
        connect(a, &QAction::triggered, this, [this, tag] { setLockSignature(tag); });
    }
    QMenu* setups = menu.addMenu(QStringLiteral("Show lock time on setup"));
    setups->setEnabled(model.setupsEnabled);
    for (std::size_t i = 0; i < model.setups.size() && i < documents.size(); ++i) {
        QAction* a = setups->addAction(toQt(model.setups[i].caption));
        a->setCheckable(true);
        a->setChecked(model.setups[i].checked);
        QPointer<SetupDocument> target = documents[i];
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) setLockTarget(of(target));
        });
    }
    menu.exec(globalPos);
}

void TForm_Setups::Label_ImpClick(bool cpu) {
    const TCharacter* ch = character();
    if (!ch) return;
    const int percent = cpu ? panelView_.cpuImplantPercent : panelView_.powergridImplantPercent;
    if (percent == 0) return;
    const std::string name = cpu ? cpuImplantName(percent) : powergridImplantName(percent);
    const TImplant* implant = main_.session().skills.findImplant(name);
    if (!implant) return;
    if (TCharacter* c = main_.characterRecord(ch)) main_.SetCharacterImplant(*c, implant->slot, implant);
}

// ---------------------------------------------------------------- commands

void TForm_Setups::newSetup() {
    TSetupCache& store = main_.setups();
    const NameTaken taken = setupNameTaken();
    const NameDialogResult r = askName(NameDialogUse::NewSetup, newSetupNameProposal(taken));
    if (!r.accepted || r.text.empty() || store.findSetup(ship_, r.text)) return;
    store.createSetup(r.text, *ship_, main_.session().keywords);
    if (auto notice = ProtectedShipNotice(store, ship_)) main_.prompter().showMessage(*notice);
    selectSetup(r.text);
    if (document_->manager()) Q_EMIT document_->manager()->setupListChanged(ship_);
}

void TForm_Setups::renameSetup() {
    if (!setup()) return;
    const NameDialogResult r = askName(NameDialogUse::RenameSetup, setup()->name);
    if (!r.accepted || r.text.empty() || r.text == setup()->name || main_.setups().findSetup(ship_, r.text)) return;
    document_->rename(r.text);
}

void TForm_Setups::documentRenamed() {
    UpdateSetupList();
    UpdateParameters();
}

void TForm_Setups::duplicateSetup() {
    if (!setup()) return;
    TSetupCache& store = main_.setups();
    TOptions& options = main_.session().options;
    const NameTaken taken = setupNameTaken();
    const NameDialogResult r = askName(NameDialogUse::DuplicateSetup, duplicateSetupNameProposal(setup()->name, taken),
                                       options.setupsDuplicateInNew);
    if (!r.accepted || r.text.empty() || store.findSetup(ship_, r.text)) return;
    TSetup* copy = store.duplicateSetup(*setup());
    copy->name = r.text;
    if (auto notice = ProtectedShipNotice(store, ship_)) main_.prompter().showMessage(*notice);
    if (r.checked != options.setupsDuplicateInNew) {
        options.setupsDuplicateInNew = r.checked;
        options.modified = true;
    }
    if (r.checked) {
        main_.openSetup(*copy);
    } else {
        selectSetup(copy->name);
    }
    if (document_ && document_->manager()) Q_EMIT document_->manager()->setupListChanged(ship_);
}

void TForm_Setups::deleteSetup() {
    if (!setup()) return;
    if (!main_.prompter().askYesNo(deleteSetupQuestion(setup()->name))) return;
    TSetup* gone = setup();
    DocumentManager* documents = document_->manager();
    if (documents) documents->forgetSetup(gone, nullptr);
    document_->switchTo(nullptr, false);
    main_.setups().deleteSetup(gone);
    ComboBox_Setups->clear();
    if (documents) Q_EMIT documents->setupListChanged(ship_);
    if (!ensureFreeSetup()) {
        if (QWidget* frame = parentWidget(); frame && qobject_cast<QMdiSubWindow*>(frame)) frame->close();
        else close();
        return;
    }
    std::vector<std::string> names;
    main_.setups().listSetupNames(ship_, names, nullptr);
    if (!names.empty()) selectSetup(names.front());
}

void TForm_Setups::copyToClipboard() {
    if (!setup()) return;
    const std::string text = ExportSetupText(*setup(), main_.clipboardMemory());
    QGuiApplication::clipboard()->setText(toQt(text));
}

void TForm_Setups::exportToXml() {
    if (!setup()) return;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const std::filesystem::path folder = std::filesystem::path(docs.toStdString()) / "Vastell" / "fittings";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path start = folder / (cp1252ToUtf8(ship_->name) + ".xml");
    std::optional<std::filesystem::path> file;
    if (saveFileDialog_) {
        file = saveFileDialog_(start);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export to XML"), QString::fromStdString(start.string()),
                           QStringLiteral("XML files (*.XML *.xml)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectFile(QString::fromStdString(start.string()));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    if (!file) return;
    try {
        ExportSetupToXml(*setup(), *file);
    } catch (const std::exception& e) {
        main_.prompter().showMessage(e.what());
    }
}

void TForm_Setups::saveAsImage(std::function<void(const std::filesystem::path&)> done) {
    // Later, so that the menu has left the screen; the event loop keeps running.
    QPointer<TForm_Setups> self = this;
    QTimer::singleShot(1000, this, [self, done = std::move(done)] {
        if (!self || self->closing_) return;
        const std::filesystem::path written = self->writeImageNow();
        if (done) done(written);
    });
}

std::filesystem::path TForm_Setups::writeImageNow() {
    if (!setup()) return {};
    Session& s = main_.session();
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    const QImage image = frame->grab().toImage();
    const std::filesystem::path folder =
        s.options.setupsImageSavePath.empty() ? s.paths.userRoot()
                                              : std::filesystem::path(cp1252ToUtf8(s.options.setupsImageSavePath));
    const std::filesystem::path file =
        setupImagePath(folder, cp1252ToUtf8(ship_->name), cp1252ToUtf8(setup()->name));
    const std::string problem = writeJpeg(image, file, kSetupImageQuality);
    if (!problem.empty()) {
        main_.prompter().showMessage("The picture could not be saved to " + utf8ToCp1252(file.string()) + ": " + problem);
        return {};
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(file.string()));
    main_.showStatusNote(QString::fromStdString(PictureSavedStatusText(file)), kStatusNoteMs);
    return file;
}

void TForm_Setups::toggleCargohold() {
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    const bool show = !cargoholdShown_;
    cargoholdShown_ = show;
    const int shift = 90;
    QRect g = frame->geometry();
    if (show) g.adjust(-shift, 0, 0, 0);
    else g.adjust(shift, 0, 0, 0);
    GroupBox_Cargohold->setTitle(toQt(cargoholdCaption(context()->shipAttribute(main_.panelKeywords().cargo))));
    GroupBox_Cargohold->setVisible(show);
    frame->setGeometry(g);
}

// ---------------------------------------------------------------- window events

void TForm_Setups::closeEvent(QCloseEvent* event) {
    if (!closed_) {
        closing_ = true;
        hint_->hide();
        // The document drops every link others hold to it and refreshes them.
        if (SetupDocument* d = document_.data(); d && d->manager()) d->manager()->close(d);
        closed_ = true;
    }
    event->accept();
}

void TForm_Setups::resizeEvent(QResizeEvent* event) {
    SetupWindowBase::resizeEvent(event);
    if (ship_ && !closing_) {
        TOptions& options = main_.session().options;
        if (options.setupsWidth != width() || options.setupsHeight != height()) {
            options.setupsWidth = width();
            options.setupsHeight = height();
            options.modified = true;
        }
    }
}

void TForm_Setups::changeEvent(QEvent* event) {
    SetupWindowBase::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hideHint();
}

void TForm_Setups::showEvent(QShowEvent* event) {
    SetupWindowBase::showEvent(event);
    if (QWidget* frame = parentWidget()) frame->installEventFilter(this);  // minimise / restore caption
    layoutWorkArea();
    sizeColumns();
}

void TForm_Setups::mouseDoubleClickEvent(QMouseEvent* event) {
    toggleCargohold();
    event->accept();
}

void TForm_Setups::hideHint() { hint_->showAt({}, {}); }

bool TForm_Setups::eventFilter(QObject* watched, QEvent* event) {
    // A closed window no longer speaks to the main window (which may be going away).
    if (closing_) return SetupWindowBase::eventFilter(watched, event);
    if (watched == workArea_ && event->type() == QEvent::Resize) layoutWorkArea();
    const bool oldHints = main_.session().options.oldHints;
    if (!oldHints && (watched == Image_Question || watched == Shape_Requirements)) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            const QString text = watched == Image_Question ? toQtLines(shipDescriptionHint(ship_->description))
                                                           : toQtLines(requirementsText_);
            hint_->showAt(QCursor::pos(), text);
        } else if (event->type() == QEvent::Leave) {
            hideHint();
        } else if (event->type() == QEvent::ToolTip) {
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && watched == panel_->label(controls::Label_CPUImp))
        Label_ImpClick(true);
    if (event->type() == QEvent::MouseButtonPress && watched == panel_->label(controls::Label_PGImp))
        Label_ImpClick(false);
    if (QWidget* frame = parentWidget(); frame && watched == frame && event->type() == QEvent::WindowStateChange)
        setWindowTitle(frame->isMinimized() ? toQt(ship_->name) : toQt(caption()));
    return SetupWindowBase::eventFilter(watched, event);
}

}  // namespace zentyr
