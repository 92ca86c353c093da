/*
 * Window for one ship setup: a cargohold, a work area with the slot list and an optional secondary
 * list, and the parameters panel, all bound to one SetupDocument. Edits go through document_ (fit,
 * move, copy, swap, remove, charge, module state, pilot). Its refreshed signal reaches
 * documentRefreshed, which rebuilds requirements, price, slot rows and panel. The
 * DocumentManager's signals keep the setup list, prices, options, column widths and damage
 * profiles in step across windows. Initialize must follow construction: it sets the caption, makes
 * sure a free setup exists and opens one, and fails when none can be opened. closing_ stops
 * refreshes and most event handling once the window is closing or being destroyed.
 */
#include "gui/TForm_Setups.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QUndoGroup>
#include <QVBoxLayout>

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/setups/FittingRules.h"
#include "core/setups/SkillRequirements.h"
#include "core/util/Error.h"
#include "gui/HintWindow.h"
#include "gui/ParametersPanelWidget.h"
#include "gui/CharacterListModel.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SlotList.h"
#include "present/ModuleDrop.h"
#include "gui/TForm_CompareSetups.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_NewRename.h"
#include "present/ContextFigures.h"
#include "present/ItemInfo.h"
#include "present/PanelControls.h"
#include "present/MainWindow.h"
#include "present/SecondaryList.h"
#include "present/SetupWindow.h"
#include "present/Suggestions.h"
#include "present/WindowSizes.h"

namespace zentyr {

namespace {

// A function-local static shared by every window. setSecondaryListFactory replaces it, and
// Initialize uses it to build each window's secondary list.
TForm_Setups::SecondaryListFactory& secondaryFactory() {
    static TForm_Setups::SecondaryListFactory factory;
    return factory;
}

// The secondary list's mode is kept as the toggle buttons' "mode" property holds it.
bool showing(int mode, SecondaryMode shown) { return mode == static_cast<int>(shown); }


}  // namespace

void TForm_Setups::setSecondaryListFactory(SecondaryListFactory factory) { secondaryFactory() = std::move(factory); }

// The constructor only stores its links; FormCreate builds the window.
TForm_Setups::TForm_Setups(TForm_Main& main, SetupDocument& document, const TShip& ship, QWidget* parent)
    : SetupWindowBase(parent), main_(main), ship_(&ship), document_(&document) {
    FormCreate();
}

TForm_Setups::~TForm_Setups() {
    // A window destroyed without closing (program end) still lets go of its setup.
    closing_ = true;
    // closing_ is set first so that refreshes triggered by the discard return early. document_ is
    // read through data() because it may already be null here.
    if (SetupDocument* d = document_.data(); d && d->manager()) d->manager()->discard(d);
}

// Maps a document back to its window through the view it was given in FormCreate. Null for a null
// document or a view of another type.
TForm_Setups* TForm_Setups::of(const SetupDocument* document) {
    return document ? qobject_cast<TForm_Setups*>(document->view()) : nullptr;
}

// ---------------------------------------------------------------- creation

void TForm_Setups::FormCreate() {
    setObjectName(QStringLiteral("TForm_Setups"));
    Session& s = main_.session();
    // Registering as the document's view is what lets of() find this window.
    document_->setView(this);
    connect(document_, &SetupDocument::refreshed, this, &TForm_Setups::documentRefreshed);
    connect(document_, &SetupDocument::nameChanged, this, &TForm_Setups::documentRenamed);
    connect(document_, &SetupDocument::moduleUsed, &main_, &TForm_Main::recentItemUsed);
    // The document switches setups through this window, so the openInWindow flags and the setup
    // list stay right.
    document_->selectSetup = [this](TSetup& setup) { return selectSetup(setup.name); };
    // Without an undo group from the main window, the document's undo stack is not added to any
    // group.
    if (QUndoGroup* group = main_.undoGroup()) group->addStack(&document_->undoStack());
    const ImageLists& images = main_.imageLists();

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(5);
    buildCargohold();
    root->addWidget(GroupBox_Cargohold);
    buildWorkArea();
    // The work area takes all spare width; the cargohold and panel keep theirs.
    root->addWidget(workArea_, 1);
    panel_ = new TParametersPanel(images, this);
    // The panel is fixed at the width parametersPanelWidth derives from its least width.
    panel_->setFixedWidth(parametersPanelWidth(panel_->leastWidth()));
    root->addWidget(panel_);
    hint_ = new THintWindow(this);
    // The wiring comes after the building steps: connectPanelMouse looks up controls inside
    // panel_, created above.
    connectSlotList();
    connectPanelMouse();
    followManager();

    // Nothing is cut at the least size: the panel's height (the commander lines
    // stay visible) and the widths the texts need in this font.
    const TSize least = setupWindowLeastSize(measureNeeds());
    // The minimum width is never below 600, even when the measured needs are smaller.
    setMinimumSize(std::max(600, least.width), least.height);
    // The opening size is derived from the last saved size and the minimum just set.
    const TSize size = setupWindowSize({s.options.setupsWidth, s.options.setupsHeight}, {minimumWidth(), minimumHeight()});
    openingSize_ = QSize(size.width, size.height);
    resize(openingSize_);
    setMouseTracking(true);
}

void TForm_Setups::followManager() {
    // Every window shares the main window's character model, so one reset reaches them all.
    ComboBox_Characters->setModel(&main_.characterModel());
    // The model was reset (characters added, renamed or gone): the pilot stays selected.
    connect(&main_.characterModel(), &QAbstractItemModel::modelReset, this, &TForm_Setups::UpdateCharacterList);
    // The hint window is hidden whenever the application stops being active, except while closing.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && !closing_) hideHint();
    });
    // A document without a manager gets no cross-window updates.
    if (!document_->manager()) return;
    const DocumentManager& documents = *document_->manager();
    connect(&documents, &DocumentManager::setupListChanged, this, [this](const TShip* ship) {
        // Only lists for this window's ship are refreshed, and only while a setup is open.
        if (ship == ship_ && !closing_ && setup()) UpdateSetupList();
    });
    connect(&documents, &DocumentManager::pricesChanged, this, [this] {
        // Prices change both the setup price and the panel, in that order.
        recomputeRequirementsAndPrice();
        UpdateParameters();
    });
    connect(&documents, &DocumentManager::optionsChanged, this, &TForm_Setups::UpdateSlotList);
    connect(&documents, &DocumentManager::slotColumnsChanged, this, &TForm_Setups::sizeColumns);
    connect(&documents, &DocumentManager::damageProfileChanged, this, [this](const TDamageProfile* profile) {
        // Only a window that uses the changed profile redraws its panel.
        if (damageProfile_ == profile && profile) UpdateParameters();
    });
    connect(&documents, &DocumentManager::damageProfileDeleting, this, [this](const TDamageProfile* profile) {
        // A window that uses a profile about to be deleted drops to having no profile.
        if (damageProfile_ == profile) setDamageProfile(nullptr);
    });
}

void TForm_Setups::toggleButtonClicked() {
    // One group: at most one down, all may be up.
    auto* clicked = qobject_cast<QPushButton*>(sender());
    for (QPushButton* other : {SpeedButton_ActiveDrones, SpeedButton_ProjectedEffects, SpeedButton_Boosters})
        if (other != clicked) other->setChecked(false);
    // After the others are raised, SpeedButton_Click reads which mode, if any, is down.
    SpeedButton_Click();
}

void TForm_Setups::connectSlotList() {
    connect(slotList_, &TSlotList::stateClicked, this, &TForm_Setups::stateClick);
    connect(slotList_, &TSlotList::removeRequested, this, &TForm_Setups::removeSelectedModules);
    connect(slotList_, &TSlotList::slotMenuRequested, this, &TForm_Setups::showSlotMenu);
    connect(slotList_, &TSlotList::widthChanged, this, &TForm_Setups::slotListWidthChanged);
    connect(slotList_, &TSlotList::slotDropped, this, &TForm_Setups::slotDropped);
    // acceptItem answers during the drag whether the slot under the pointer can take the item.
    slotList_->acceptItem = [this](int slot, const TItemDrag& item) { return acceptsItemDrag(slot, item); };
    // A module dragged onto another setup window is fitted there as a copy.
    slotList_->slotItem = [this](int slot) -> std::optional<TItemDrag> {
        const auto modules = main_.session().modules.modules();
        const TModule* module = setup() && slot >= 0 && slot < static_cast<int>(kSlotCount)
                                    ? setup()->slots[static_cast<std::size_t>(slot)].module
                                    : nullptr;
        // The module must lie inside the session's module array for its index to be valid. An
        // empty slot or a module outside the array gives no drag.
        if (!module || modules.empty() || module < modules.data() || module >= modules.data() + modules.size())
            return std::nullopt;
        // For example, a module at modules.data() + 7 is dragged as {'M', 7}.
        return TItemDrag{'M', static_cast<int>(module - modules.data())};
    };
    connect(slotList_, &TSlotList::itemDragLeft, this, &TForm_Setups::resetHardpointLabels);
    connect(slotList_, &TSlotList::itemDropped, this, &TForm_Setups::itemDropped);
    connect(slotList_, &TSlotList::columnMenuRequested, this, &TForm_Setups::showColumnMenu);
    connect(slotList_, &TSlotList::columnResizedByUser, this, &TForm_Setups::columnResizedByUser);
    // The slot menu's "Suggest Modules..." key works without the menu.
    auto* suggest = new QAction(this);
    suggest->setShortcut(QKeySequence(toQt(kSuggestModulesShortcut)));
    // The shortcut works while focus is anywhere inside this window.
    suggest->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(suggest);
    connect(suggest, &QAction::triggered, this, [this] {
        const std::vector<int> selected = slotList_->selectedSlots();
        // Suggestions open only when exactly one slot is selected.
        if (selected.size() == 1) main_.openSuggestions(*this, selected.front());
    });
}

void TForm_Setups::connectPanelMouse() {
    // The panel's mouse: suggestion clicks, menus and the custom hints.
    for (PanelControl n : {controls::Label_CPUImp, controls::Label_PGImp}) panel_->label(n)->installEventFilter(this);
    // A control not found by its name gets no menu.
    for (PanelControl n : {controls::GroupBox_Defence, controls::Image_Defence, controls::Label_SustainableTank,
                          controls::Label_ReinforcedTank})
        if (QWidget* w = panel_->findChild<QWidget*>(QString::fromLatin1(panelControlName(n))))
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, w](const QPoint& p) { showDamageProfileMenu(w->mapToGlobal(p)); });
    for (PanelControl n : {controls::Image_ScanRes, controls::Label_ScanResolution})
        if (QWidget* w = panel_->findChild<QWidget*>(QString::fromLatin1(panelControlName(n))))
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, w](const QPoint& p) { showLockSpeedMenu(w->mapToGlobal(p)); });
}

// ---------------------------------------------------------------- slot list events

NameTaken TForm_Setups::setupNameTaken() const {
    const TSetupCache& store = main_.setups();
    // The cache is captured by reference and the ship pointer by value; the predicate is valid
    // while the main window's cache lives.
    return [&store, ship = ship_](std::string_view n) { return store.findSetup(ship, n) != nullptr; };
}

void TForm_Setups::slotListWidthChanged() {
    // The list's own width, or its rows' room when the vertical scroll bar
    // comes or goes (the secondary list opened or closed).
    if (slotList_->width() != lastListWidth_ || slotList_->viewport()->width() != lastViewportWidth_) sizeColumns();
}

// Combines the ship's turret and launcher counts with those of the module being added and of the
// one it replaces; a null module counts as zero.
THardpoints TForm_Setups::hardpointsWith(const TModule* added, const TModule* replaced) const {
    const TPanelKeywords& k = main_.panelKeywords();
    return hardpointsAfterDrop(context()->shipAttribute(k.turrets), context()->shipAttribute(k.launchers),
                               added ? added->attribute(k.turrets) : 0, added ? added->attribute(k.launchers) : 0,
                               replaced ? replaced->attribute(k.turrets) : 0,
                               replaced ? replaced->attribute(k.launchers) : 0);
}

// The sources point into the session and are valid only while it lives.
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

// from is the source slot of a move, or −1 for a copy, a drop from outside or a removal (module
// null). A setup must be open.
bool TForm_Setups::canFit(const TModule* module, int slot, int from) {
    const Session& s = main_.session();
    return CanFit(*setup(), module, slot, from, s.ships.classNames(), s.keywords, main_.prompter());
}

void TForm_Setups::slotDropped(int from, int to, bool rightDrag, QPoint globalPos) {
    if (!setup()) return;
    const TSlot& source = setup()->slots[static_cast<std::size_t>(from)];
    const TSlot& target = setup()->slots[static_cast<std::size_t>(to)];
    // The module is read again when the move runs, after the menu has closed, not when the drag
    // started.
    const auto move = [this, from, to] {
        if (canFit(setup()->slots[static_cast<std::size_t>(from)].module, to, from)) document_->moveModule(from, to);
    };
    // A left-button drag moves at once; a right-button drag asks first.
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
    // Copy is offered when the hardpoints still fit with the source module added and the target
    // removed, or when the source slot is empty.
    copyItem->setEnabled(hp.fit() || !source.module);
    QAction* swapItem = menu.addAction(QStringLiteral("Swap"));
    menu.addAction(QStringLiteral("Cancel"));
    menu.setActiveAction(moveItem);
    // Choosing Cancel or dismissing the menu matches none of the branches, so nothing changes.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == moveItem) {
        move();
    } else if (chosen == copyItem) {
        // A copy is checked with from −1, as a new module entering the target slot.
        if (canFit(source.module, to, -1)) document_->copyModule(from, to);
    } else if (chosen == swapItem) {
        document_->swapModules(from, to);
    }
}

void TForm_Setups::colourHardpointLabels(bool turretsRed, bool launchersRed) {
    const std::pair<PanelControl, bool> labels[] = {{controls::Label_Turrets, turretsRed},
                                                   {controls::Label_Launchers, launchersRed}};
    for (const auto& [name, red] : labels) {
        QLabel* l = panel_->label(name);
        QPalette p = l->palette();
        // Labels that are not short go back to the application palette's text colour.
        p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QApplication::palette(l).color(QPalette::WindowText));
        l->setPalette(p);
    }
}

bool TForm_Setups::acceptsItemDrag(int slot, const TItemDrag& item) {
    const auto modules = main_.session().modules.modules();
    // Only module drags ('M') are accepted, and only while a setup is open and the index lies
    // below the module count.
    if (item.kind != 'M' || !setup() || item.index >= static_cast<int>(modules.size())) return false;
    const TModule& module = modules[static_cast<std::size_t>(item.index)];
    const TModule* replaced = slot >= 0 ? setup()->slots[static_cast<std::size_t>(slot)].module : nullptr;
    const THardpoints hp = hardpointsWith(&module, replaced);
    // At most one label turns red, and turrets come first. If both are short, only the turret
    // label turns red.
    colourHardpointLabels(hp.turretsShort(), !hp.turretsShort() && hp.launchersShort());
    // Off any slot the labels are still coloured, but the drop is refused.
    if (slot < 0) return false;
    // Over a slot that cannot take it, the status bar says why.
    const std::string refusal =
        ModuleDropRefusal(module.slotKind, setup()->slots[static_cast<std::size_t>(slot)].slotKind,
                          hp.turretsShort() ? hp.turrets : 0, hp.launchersShort() ? hp.launchers : 0);
    // A refusal already on the status bar is not shown again on each drag move.
    if (!refusal.empty() && main_.statusBar()->currentMessage() != toQt(refusal))
        main_.showStatusNote(toQt(refusal), kStatusNoteMs);
    return refusal.empty();
}

void TForm_Setups::resetHardpointLabels() { colourHardpointLabels(false, false); }

// fitModuleInto checks the slot range and the fitting rules.
void TForm_Setups::itemDropped(int slot, const TItemDrag& item) {
    const auto modules = main_.session().modules.modules();
    if (item.kind == 'M' && item.index < static_cast<int>(modules.size()))
        fitModuleInto(modules[static_cast<std::size_t>(item.index)], slot);
}

void TForm_Setups::columnResizedByUser(int column, int width) {
    TOptions& options = main_.session().options;
    // The width goes into the shared options. The signal makes every window, this one included,
    // size its columns again.
    options.setupsColumnSizes[static_cast<std::size_t>(column)] = width;
    options.modified = true;
    if (document_->manager()) Q_EMIT document_->manager()->slotColumnsChanged();
}

std::string TForm_Setups::caption() const {
    const TNameTable& classes = main_.session().ships.classNames();
    // An unknown class gives an empty class part in the caption.
    return setupWindowCaption(ship_->name, classes.contains(ship_->className) ? classes.name(ship_->className) : "");
}

// ---------------------------------------------------------------- opening

bool TForm_Setups::Initialize(const TShip& ship) {
    ship_ = &ship;
    Session& s = main_.session();
    setWindowTitle(toQt(caption()));
    // The drones button works only when the drone bay keyword exists (not negative) and the ship
    // has a bay larger than zero.
    SpeedButton_ActiveDrones->setEnabled(main_.panelKeywords().droneBay >= 0 &&
                                         ship.attribute(main_.panelKeywords().droneBay) > 0);
    UpdateCharacterList();
    ComboBox_Characters->setCurrentIndex(0);
    // Refusing to create a setup makes Initialize fail.
    if (!ensureFreeSetup()) return false;
    if (!setup()) {
        std::vector<std::string> names;
        s.setups.listSetupNames(ship_, names, nullptr);
        // With no setup open yet, the first listed name is opened. Initialize fails when none is
        // listed or that setup is open elsewhere.
        if (names.empty() || !selectSetup(names.front())) return false;
    }
    if (s.options.oldHints) Image_Question->setToolTip(toQtLines(shipDescriptionHint(ship.description)));
    if (secondaryFactory()) secondary_ = secondaryFactory()(*this);
    return true;
}

bool TForm_Setups::ensureFreeSetup() {
    TSetupCache& store = main_.setups();
    // Loops until the ship has a free setup. Cancelling the name dialog leads back to the
    // question; only answering No ends the loop, with false.
    while (store.countSetupsOfShip(ship_, true) == 0) {
        const bool hasSetups = store.countSetupsOfShip(ship_, false) > 0;
        if (!main_.prompter().askYesNo(noFreeSetupQuestion(hasSetups))) return false;
        const NameTaken taken = setupNameTaken();
        const NameDialogResult r = askName(NameDialogUse::NewSetup, newSetupNameProposal(taken));
        // A setup is created only for an accepted, non-empty name that the ship does not already
        // use.
        if (r.accepted && !r.text.empty() && !store.findSetup(ship_, r.text)) {
            store.createSetup(r.text, *ship_, main_.session().keywords);
            if (auto notice = ProtectedShipNotice(store, ship_)) main_.prompter().showMessage(*notice);
        }
    }
    return true;
}

// The proposal replaces the layout's text. When nameDialog_ is set, it answers in place of the
// modal dialog.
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
    // Signals are blocked so that refilling and reselecting do not fire the combo box's change
    // handler.
    ComboBox_Setups->blockSignals(true);
    ComboBox_Setups->clear();
    for (const std::string& n : names) ComboBox_Setups->addItem(toQt(n));
    // If the current name is missing, findText gives −1 and the combo box shows no selection.
    if (setup()) ComboBox_Setups->setCurrentIndex(ComboBox_Setups->findText(toQt(setup()->name), Qt::MatchExactly));
    ComboBox_Setups->blockSignals(false);
}

void TForm_Setups::UpdateCharacterList() {
    ComboBox_Characters->blockSignals(true);
    // The combo box is moved to the current pilot's row without firing a change.
    ComboBox_Characters->setCurrentIndex(main_.characterModel().rowOf(character()));
    ComboBox_Characters->blockSignals(false);
}

void TForm_Setups::ComboBox_SetupsChange() { selectSetup(fromQt(ComboBox_Setups->currentText())); }

bool TForm_Setups::selectSetup(const std::string& name) {
    TSetup* next = main_.setups().findSetup(ship_, name);
    // A setup that another window has open is refused.
    if (!next || (next->openInWindow && next != setup())) return false;
    // The openInWindow flag moves from the old setup to the new one before the document switches.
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
    // Without a calculation context no pilot can be set.
    if (!context()) return;
    document_->setPilot(character);
    UpdateCharacterList();
}

// ---------------------------------------------------------------- refreshes

void TForm_Setups::recomputeRequirementsAndPrice() {
    if (!setup()) return;
    Session& s = main_.session();
    requirementsText_ = SkillRequirementsText(*setup(), character(), s.skills);
    // Without price data the price is 0.
    price_ = s.prices ? SetupPrice(*s.prices, *setup()) : 0;
}

void TForm_Setups::recalculateAndRefresh() {
    if (closing_ || !setup()) return;
    document_->refresh(true, true);
}

void TForm_Setups::documentRefreshed(bool engine, bool secondary) {
    if (closing_ || !setup()) return;
    // Requirements, price and slot rows depend on the engine results; the panel is redrawn either
    // way.
    if (engine) {
        recomputeRequirementsAndPrice();
        UpdateSlotList();
    }
    UpdateParameters();
    // A window showing projected effects lists what other setups project.
    if (secondary || (engine && showing(secondaryMode_, SecondaryMode::ProjectedEffects))) UpdateSecondaryList();
}

void TForm_Setups::UpdateSlotList() {
    if (closing_ || !setup()) return;
    const TPanelKeywords& k = main_.panelKeywords();
    std::vector<TSlotList::Row> rows;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        // Slots of kind None get no row, so each row carries its slot index i rather than its
        // position.
        if (setup()->slots[static_cast<std::size_t>(i)].slotKind == SlotKind::None) continue;
        const TSlotFacts facts = slotFacts(*context(), i, k);
        rows.push_back({i, facts.hasModule, slotCells(facts)});
    }
    slotList_->setRows(rows, main_.session().options.setupsShowSlotGroups);
    sizeColumns();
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
    // The previous view, when there is one, is passed to BuildParametersPanel.
    TPanelView view = BuildParametersPanel(*context(), sources, hasPanelView_ ? &panelView_ : nullptr);
    for (const TPanelItem& item : view.items()) {
        [[maybe_unused]] const bool shown = renderPanelItem(panelControl(item.name), item, main_.imageLists());
        // In debug builds, a panel item with no matching control stops the program with this
        // message.
        Q_ASSERT_X(shown, "TForm_Setups: no control for the panel item", item.name.c_str());
    }
    const bool oldHints = main_.session().options.oldHints;
    // With the custom hints, the marker's own tooltip is cleared so that only the hint window
    // shows.
    if (!oldHints) Shape_Requirements->setToolTip(QString());
    // When the panel reports closeDroneList while the drone list is showing, the drones button is
    // raised and the mode recomputed.
    if (view.closeDroneList && showing(secondaryMode_, SecondaryMode::Drones)) {
        SpeedButton_ActiveDrones->setChecked(false);
        SpeedButton_Click();
    }
    // The view is kept and passed to the next BuildParametersPanel call.
    panelView_ = std::move(view);
    hasPanelView_ = true;
    // The pointer resting on the marker sees the new content.
    if (!oldHints && hint_->isVisible() && Shape_Requirements->underMouse())
        hint_->showAt(QCursor::pos(), toQtLines(requirementsText_));
}

void TForm_Setups::UpdateSecondaryList() {
    if (closing_ || !setup()) return;
    // Without a secondary factory there is no list to refresh.
    if (secondary_) secondary_->UpdateSecondaryList();
}

void TForm_Setups::SpeedButton_Click() {
    // The mode comes from the checked button's "mode" property; with all buttons up it is Hidden.
    int mode = static_cast<int>(SecondaryMode::Hidden);
    for (QPushButton* b : {SpeedButton_ActiveDrones, SpeedButton_ProjectedEffects, SpeedButton_Boosters})
        if (b->isChecked()) mode = b->property("mode").toInt();
    secondaryMode_ = mode;
    secondaryArea_->setVisible(!showing(mode, SecondaryMode::Hidden));
    if (secondary_) secondary_->modeChanged(mode);
}

QLabel* TForm_Setups::commanderLabel(int level) const {
    // Only levels 0 to 2 have a label; any other level gives null.
    return level >= 0 && level < 3 ? panel_->label(controls::Label_Commanders[static_cast<std::size_t>(level)])
                                   : nullptr;
}

// ---------------------------------------------------------------- editing

bool TForm_Setups::fitModuleInto(const TModule& module, int slot) {
    if (!setup() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return false;
    const TModuleDropCheck check = checkModuleDrop(*setup(), module, slot, dropSources());
    // Only refusals under the fitting rules are explained in a message; other refusals are silent.
    if (check.refusal == TDropRefusal::Rules) main_.prompter().showMessage(check.message);
    if (!check.allowed()) return false;
    document_->fitModule(module, slot);
    return true;
}

bool TForm_Setups::AddModuleToFirstFreeSlot(const TModule& module) {
    if (!setup()) return false;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& s = setup()->slots[static_cast<std::size_t>(i)];
        // Only the first empty slot of the module's kind is tried. If that fit is refused, later
        // slots are not tried.
        if (s.slotKind == module.slotKind && !s.module) return fitModuleInto(module, i);
    }
    return false;
}

void TForm_Setups::setupContentChanged() {
    // The editor changes nothing and returns true.
    document_->changeContent([](TSetup&) { return true; });
}

void TForm_Setups::stateClick(int slot, bool left, bool ctrl) {
    if (!setup() || slot < 0 || slot >= static_cast<int>(kSlotCount)) return;
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    if (!s.module) return;
    // The module limit check is handed over as a callback rather than evaluated here.
    const TStateClickResult r = stateAfterClick(s.moduleState, s.module->capabilities, {left, ctrl},
                                                [this, slot] { return ModuleLimitAllows(*context(), slot); });
    // A refused limit only shows the message; the state stays as it was.
    if (r.limitRefused) {
        main_.prompter().showMessage(std::string(kModuleLimitMessage));
        return;
    }
    if (!r.changed) return;
    document_->setModuleState(slot, r.state, r.refresh);
    // When the document does not refresh, the slot list is updated here so that the new state
    // shows.
    if (!r.refresh) UpdateSlotList();
}

void TForm_Setups::removeSelectedModules() {
    if (!setup()) return;
    const std::vector<int> slots = slotList_->selectedSlots();
    // Each selected slot with a module is emptied only if canFit allows the removal. Empty slots
    // are skipped.
    for (int slot : slots) {
        const TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
        if (!s.module) continue;
        if (canFit(nullptr, slot, -1)) document_->removeModule(slot);
    }
    // Marked changes are refreshed once, after every removal.
    document_->refreshMarked();
}

void TForm_Setups::setChargeOnSelection(const TCharge* charge) {
    if (!setup()) return;
    // The charge goes only to selected slots that hold a module, followed by a single refresh.
    for (int slot : slotList_->selectedSlots())
        if (setup()->slots[static_cast<std::size_t>(slot)].module) document_->setCharge(charge, slot);
    document_->refreshMarked();
}

// ---------------------------------------------------------------- window events

void TForm_Setups::closeEvent(QCloseEvent* event) {
    // closed_ makes a repeated close event do nothing more than accept.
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
    // The size is saved only while not closing, and options are marked modified only on a real
    // change.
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
    // The hint window is hidden as soon as this window is no longer active.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hideHint();
}

void TForm_Setups::showEvent(QShowEvent* event) {
    SetupWindowBase::showEvent(event);
    // The frame's state changes switch the caption between the full caption and the ship name.
    if (QWidget* frame = parentWidget()) frame->installEventFilter(this);  // minimise / restore caption
    layoutWorkArea();
    sizeColumns();
}

void TForm_Setups::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on the window itself shows or hides the cargohold.
    toggleCargohold();
    event->accept();
}

// An empty position and text hide the hint window.
void TForm_Setups::hideHint() { hint_->showAt({}, {}); }

bool TForm_Setups::eventFilter(QObject* watched, QEvent* event) {
    // A closed window no longer speaks to the main window (which may be going away).
    if (closing_) return SetupWindowBase::eventFilter(watched, event);
    // The work area is laid out again whenever it is resized.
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
            // Qt's own tooltip is swallowed so that only the custom hint shows.
            return true;
        }
    }
    // A press on the CPU label passes true and a press on the PG label passes false.
    if (event->type() == QEvent::MouseButtonPress && watched == panel_->label(controls::Label_CPUImp))
        Label_ImpClick(true);
    if (event->type() == QEvent::MouseButtonPress && watched == panel_->label(controls::Label_PGImp))
        Label_ImpClick(false);
    if (QWidget* frame = parentWidget(); frame && watched == frame && event->type() == QEvent::WindowStateChange)
        setWindowTitle(frame->isMinimized() ? toQt(ship_->name) : toQt(caption()));
    return SetupWindowBase::eventFilter(watched, event);
}

}  // namespace zentyr
