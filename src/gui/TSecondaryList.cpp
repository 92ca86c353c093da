/*
 * Shows one setup window's secondary list and lets the user edit it. The list is a two-column tree
 * widget placed in the window's secondary area, and it shows drones, projected effects, or
 * boosters and implants, depending on the mode. Each row's check box and each menu action writes
 * its change through the window's SetupDocument, and UpdateSecondaryList rebuilds the rows from
 * SecondaryRows. The free Add…ToWindow functions put a drone, implant or booster into a window and
 * ask before replacing an occupied place. A file-wide registry maps every window to its list, so
 * that drag and drop can reach the list a drag came from. An event filter on the list and its
 * viewport handles Delete, column sizing, dragging drone stacks, double-click removal and drops.
 */
#include "gui/TSecondaryList.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>
#include <random>

#include "core/characters/SkillDatabase.h"
#include "gui/ItemDrag.h"
#include "gui/AffectingSkillMenu.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SlotList.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/WindowRequests.h"
#include "gui/TFrame_Fitting.h"
#include "present/ItemInfo.h"
#include "present/MainWindow.h"

namespace zentyr {

namespace {

// Format of drags that start from a drone row. The payload is the row index as text, but
// acceptsDrop and drop read the source list's draggedStack_ instead of the payload.
const QString kDroneStackMime = QStringLiteral("application/x-zentyr-drone-stack");
// Width in pixels at the viewport's left edge. A press there sets pressInCheckZone_, and a double
// click there falls through to the view instead of removing the row.
constexpr int kCheckZone = 20;

// One entry per window with a live list. The constructor adds the entry and the destructor erases
// it. The map is a function-local static, so it is built on first use.
std::map<const TForm_Setups*, TSecondaryList*>& registry() {
    static std::map<const TForm_Setups*, TSecondaryList*> lists;
    return lists;
}

// Walks from the object up its parent chain and returns the first TForm_Setups it meets. Drop
// handlers use this to find the window a drag source belongs to. Returns null for a null object or
// one outside any setup window.
TForm_Setups* windowOf(QObject* object) {
    for (QObject* o = object; o; o = o->parent())
        if (auto* w = qobject_cast<TForm_Setups*>(o)) return w;
    return nullptr;
}

// The session's attribute-name table, which the drone keywords and booster penalty captions are
// resolved against.
const TNameTable& attributeNamesOf(TForm_Setups& window) { return window.services().session.attributeNames; }

// Resolves the keywords afresh on every call; nothing is cached between calls.
DroneKeywords droneKeywordsOf(TForm_Setups& window) { return ResolveDroneKeywords(attributeNamesOf(window)); }

}  // namespace

// ---------------------------------------------------------------- add operations

bool AddDroneToWindow(TForm_Setups& window, const TDrone& drone) {
    // Returns false without a status note when the window has no setup or no context.
    TSetup* setup = window.setup();
    TCalcContext* context = window.context();
    if (!setup || !context) return false;
    const DroneKeywords k = droneKeywordsOf(window);
    // The drone bay capacity and the drone limit are read from the ship attributes before the
    // change and handed to AddDroneFromPanel. When that refuses the drone, changeContent returns
    // false and the user sees a bay-full note instead.
    const double bay = context->shipAttribute(k.droneBay);
    const double most = context->shipAttribute(k.maxDrones);
    if (window.document()->changeContent([&](TSetup& s) { return AddDroneFromPanel(s, drone, bay, most, k); }))
        return true;
    window.services().requests.showStatusNote(toQt(DroneBayFullText(*setup, drone, static_cast<float>(bay), k)), kStatusNoteMs);
    return false;
}

namespace {

// Asks a yes/no question through the window's prompter, naming the item that would be replaced.
bool askReplace(TForm_Setups& window, std::string_view oldName) {
    return window.services().prompter.askYesNo(ReplaceQuestion(oldName));
}

}  // namespace

// The implant's slot must lie in 1..kImplantPlaces; slot minus one is the index into
// setup->implants, so slot 1 reads implants[0]. When PlacementAsks says a question is needed and
// the user declines, nothing changes and false is returned.
bool AddImplantToWindow(TForm_Setups& window, const TImplant& implant, std::int32_t rowData) {
    TSetup* setup = window.setup();
    if (!setup || implant.slot < 1 || implant.slot > static_cast<std::int32_t>(kImplantPlaces)) return false;
    if (PlacementAsks(*setup, &implant, nullptr, rowData) &&
        !askReplace(window, setup->implants[static_cast<std::size_t>(implant.slot - 1)]->name))
        return false;
    // The result of changeContent is not checked; true is returned once the change has been handed
    // to the document.
    window.document()->changeContent([&implant](TSetup& s) {
        PutImplant(s, implant);
        return true;
    });
    return true;
}

// Same steps as AddImplantToWindow, for the booster places 1..kBoosterPlaces; slot 2, for
// instance, reads boosters[1].
bool AddBoosterToWindow(TForm_Setups& window, const TBooster& booster, std::int32_t rowData) {
    TSetup* setup = window.setup();
    if (!setup || booster.slot < 1 || booster.slot > static_cast<std::int32_t>(kBoosterPlaces)) return false;
    if (PlacementAsks(*setup, nullptr, &booster, rowData) &&
        !askReplace(window, setup->boosters[static_cast<std::size_t>(booster.slot - 1)]->name))
        return false;
    window.document()->changeContent([&booster](TSetup& s) {
        PutBooster(s, booster);
        return true;
    });
    return true;
}

// ---------------------------------------------------------------- the list

void TSecondaryList::install() {
    // Registers a factory with TForm_Setups that builds one TSecondaryList for each window it is
    // given.
    TForm_Setups::setSecondaryListFactory(
        [](TForm_Setups& window) -> std::unique_ptr<SecondaryListPart> { return std::make_unique<TSecondaryList>(window); });
}

// Returns null when no list is registered for the window, either because none was made or because
// it is already destroyed.
TSecondaryList* TSecondaryList::of(const TForm_Setups& window) {
    auto it = registry().find(&window);
    return it == registry().end() ? nullptr : it->second;
}

// The window is the QObject parent, so the list lives exactly as long as its window. The list
// registers itself before building any widgets.
TSecondaryList::TSecondaryList(TForm_Setups& window) : QObject(&window), window_(window) {
    registry()[&window_] = this;
    QWidget* area = window_.secondaryArea();
    ListView_Secondary = new QTreeWidget(area);
    ListView_Secondary->setObjectName(QStringLiteral("ListView_Secondary"));
    ListView_Secondary->setColumnCount(2);
    ListView_Secondary->setHeaderHidden(true);
    ListView_Secondary->setRootIsDecorated(false);
    ListView_Secondary->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView_Secondary->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView_Secondary->setAcceptDrops(true);
    ListView_Secondary->viewport()->setAcceptDrops(true);
    // The viewport's filter receives the mouse, resize and drag events handled in eventFilter.
    ListView_Secondary->viewport()->installEventFilter(this);
    ListView_Secondary->header()->setStretchLastSection(false);
    // With no secondary area the tree widget gets no layout. An area without a layout gets a new
    // vertical one.
    if (area) {
        auto* layout = area->layout() ? area->layout() : new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ListView_Secondary);
    }

    // Object names let prepareMenu find actions with findChild. Names repeat across the three
    // menus, so each lookup is made on one menu only.
    auto named = [](QAction* a, const char* name) {
        a->setObjectName(QLatin1String(name));
        return a;
    };
    PopupMenu_Secondary = new QMenu(ListView_Secondary);
    PopupMenu_Secondary->setObjectName(QStringLiteral("PopupMenu_Secondary"));
    connect(named(PopupMenu_Secondary->addAction(QStringLiteral("Show Drone Info")), "ShowDroneInfo"),
            &QAction::triggered, this, [this] { showInfo(); });
    connect(named(PopupMenu_Secondary->addAction(QStringLiteral("Open Market Group")), "OpenMarketGroup"),
            &QAction::triggered, this, [this] {
                // Acts only when exactly one row is selected and that row holds a drone stack.
                const SecondaryRow* row = rowAt(selectedRowIndex());
                if (row && row->stack) window_.services().requests.openMarketGroup(row->stack->drone->marketGroup);
            });
    named(PopupMenu_Secondary->addMenu(QStringLiteral("Change Affecting Skill"))->menuAction(), "ChangeAffectingSkill");
    PopupMenu_Secondary->addSeparator();
    connect(named(PopupMenu_Secondary->addAction(QStringLiteral("Activate One Drone")), "ActivateOneDrone"),
            &QAction::triggered, this, &TSecondaryList::moveOneDrone);
    PopupMenu_Secondary->addSeparator();
    QAction* removeDrone = named(PopupMenu_Secondary->addAction(QStringLiteral("Remove Drone")), "RemoveDrone");
    removeDrone->setShortcut(QKeySequence::Delete);
    connect(removeDrone, &QAction::triggered, this, &TSecondaryList::removeSelected);

    PopupMenu_Effects = new QMenu(ListView_Secondary);
    PopupMenu_Effects->setObjectName(QStringLiteral("PopupMenu_Effects"));
    connect(named(PopupMenu_Effects->addAction(QStringLiteral("Show Info")), "ShowInfo"), &QAction::triggered, this,
            [this] { showInfo(); });
    QAction* removeEffect = named(PopupMenu_Effects->addAction(QStringLiteral("Remove Effect")), "RemoveEffect");
    removeEffect->setShortcut(QKeySequence::Delete);
    connect(removeEffect, &QAction::triggered, this, &TSecondaryList::removeSelected);

    PopupMenu_Boosters = new QMenu(ListView_Secondary);
    PopupMenu_Boosters->setObjectName(QStringLiteral("PopupMenu_Boosters"));
    connect(named(PopupMenu_Boosters->addAction(QStringLiteral("Show Info")), "ShowInfo"), &QAction::triggered, this,
            [this] { showInfo(); });
    connect(named(PopupMenu_Boosters->addAction(QStringLiteral("Randomize Penalties")), "RandomizePenalties"),
            &QAction::triggered, this, [this] {
                // The engine is seeded once and shared by every list, because the static belongs
                // to this one lambda. Each draw is uniform in [0, 1).
                static std::mt19937_64 engine{std::random_device{}()};
                std::uniform_real_distribution<double> uniform(0.0, 1.0);
                randomizePenalties([&] { return uniform(engine); });
            });
    connect(named(PopupMenu_Boosters->addAction(QStringLiteral("Open Market Group")), "OpenMarketGroup"),
            &QAction::triggered, this, [this] {
                const SecondaryRow* row = rowAt(selectedRowIndex());
                TSetup* setup = window_.setup();
                if (!row || !setup) return;
                WindowRequests& requests = window_.services().requests;
                // The two checks are independent; the row data marks a row as either an implant
                // row or a booster row, and an empty place opens nothing.
                if (IsImplantRow(row->data) && setup->implants[ImplantIndexOfRow(row->data)])
                    requests.openMarketGroup(setup->implants[ImplantIndexOfRow(row->data)]->marketGroup);
                if (IsBoosterRow(row->data) && setup->boosters[BoosterIndexOfRow(row->data)])
                    requests.openMarketGroup(setup->boosters[BoosterIndexOfRow(row->data)]->marketGroup);
            });
    named(PopupMenu_Boosters->addMenu(QStringLiteral("Change Affecting Skill"))->menuAction(), "ChangeAffectingSkill");
    // These two named separators bracket the penalty actions that prepareMenu inserts anew each
    // time the menu opens.
    PopupMenu_Boosters->addSeparator()->setObjectName(QStringLiteral("PenaltiesStart"));
    PopupMenu_Boosters->addSeparator()->setObjectName(QStringLiteral("PenaltiesEnd"));
    QAction* removeBooster = named(PopupMenu_Boosters->addAction(QStringLiteral("Remove")), "Remove");
    removeBooster->setShortcut(QKeySequence::Delete);
    connect(removeBooster, &QAction::triggered, this, &TSecondaryList::removeSelected);
    // Each menu re-reads the current selection right before it shows.
    for (QMenu* m : {PopupMenu_Secondary, PopupMenu_Effects, PopupMenu_Boosters})
        connect(m, &QMenu::aboutToShow, this, &TSecondaryList::prepareMenu);
    // The menus show Del beside their remove items; the key itself is the
    // list's (eventFilter), in every mode, whatever state a menu was last prepared in.
    for (QAction* a : {removeDrone, removeEffect, removeBooster}) a->setShortcutContext(Qt::WidgetShortcut);
    // Filtering the list widget itself, besides its viewport, lets eventFilter catch the Delete
    // key while the list has focus.
    ListView_Secondary->installEventFilter(this);

    // Picks the menu by mode; Hidden mode shows no menu at all.
    connect(ListView_Secondary, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = mode_ == SecondaryMode::Drones           ? PopupMenu_Secondary
                      : mode_ == SecondaryMode::ProjectedEffects ? PopupMenu_Effects
                      : mode_ == SecondaryMode::BoostersAndImplants ? PopupMenu_Boosters
                                                                    : nullptr;
        if (menu) menu->popup(ListView_Secondary->viewport()->mapToGlobal(pos));
    });
    // itemChanged also fires for the check states set during UpdateSecondaryList; rowChanged
    // ignores those while filling_ is set.
    connect(ListView_Secondary, &QTreeWidget::itemChanged, this, &TSecondaryList::rowChanged);

    // The commander pop-up menu of the three commander lines.
    PopupMenu_Gang = new QMenu(&window_);
    // Rebuilt by prepareGangMenu before every popup, for whichever commander label asked.
    PopupMenu_Gang->setObjectName(QStringLiteral("PopupMenu_Gang"));
    // Windows that lack a label for a role get no menu for that role. The role is captured so the
    // menu's actions act on the clicked label's level.
    for (int role = 0; role < kCommanderLevels; ++role) {
        QLabel* label = window_.commanderLabel(role);
        if (!label) continue;
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(label, &QWidget::customContextMenuRequested, this, [this, role, label](const QPoint& pos) {
            prepareGangMenu(role);
            PopupMenu_Gang->popup(label->mapToGlobal(pos));
        });
    }
    // Starts hidden until modeChanged picks a visible mode.
    ListView_Secondary->hide();
}

// Erasing the entry keeps of() from returning a destroyed list during a later drag.
TSecondaryList::~TSecondaryList() { registry().erase(&window_); }

void TSecondaryList::modeChanged(int mode) {
    // Modes outside 0..3 are clamped, so 7 becomes 3 and -1 becomes 0. The whole secondary area is
    // shown or hidden together with the list.
    mode_ = static_cast<SecondaryMode>(std::clamp(mode, 0, 3));
    ListView_Secondary->setVisible(mode_ != SecondaryMode::Hidden);
    if (QWidget* area = window_.secondaryArea()) area->setVisible(mode_ != SecondaryMode::Hidden);
    UpdateSecondaryList();
}

// Rebuilds every row from scratch. Each item stores its index in rows_ under Qt::UserRole, and
// rowAt maps that index back to the row. With no setup, or in Hidden mode, the list is left empty.
void TSecondaryList::UpdateSecondaryList() {
    TSetup* setup = window_.setup();
    filling_ = true;
    ListView_Secondary->clear();
    rows_.clear();
    if (setup && mode_ != SecondaryMode::Hidden)
        rows_ = SecondaryRows(*setup, mode_, window_.context(), attributeNamesOf(window_));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const SecondaryRow& r = rows_[i];
        auto* item = new QTreeWidgetItem(ListView_Secondary);
        item->setText(0, toQt(r.caption));
        item->setText(1, toQt(r.penaltyText));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    filling_ = false;
    sizeColumns();
}

// The first column is the widest caption plus 31 pixels. The second column takes what is left of
// the viewport, less 4 and less the scroll bar when it shows. Example: widest 120 gives w = 151; a
// 300-pixel viewport leaves 145, or 129 with a 16-pixel scroll bar; a negative rest becomes 0.
void TSecondaryList::sizeColumns() {
    const QFontMetrics fm(ListView_Secondary->font());
    int widest = 0;
    for (const SecondaryRow& r : rows_) widest = std::max(widest, fm.horizontalAdvance(toQt(r.caption)));
    const int w = widest + 31;
    int rest = ListView_Secondary->viewport()->width() - w - 4;
    if (ListView_Secondary->verticalScrollBar()->isVisible()) rest -= ListView_Secondary->verticalScrollBar()->width();
    // Narrowed before widened.
    ListView_Secondary->setColumnWidth(1, std::max(0, rest));
    ListView_Secondary->setColumnWidth(0, w);
}

// Indices outside rows_, such as the -1 from selectedRowIndex, give null.
SecondaryRow* TSecondaryList::rowAt(int row) {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

// Returns -1 unless exactly one item is selected. Menu actions and removal therefore act only on a
// single selection, even though extended selection is allowed.
int TSecondaryList::selectedRowIndex() const {
    const auto selected = ListView_Secondary->selectedItems();
    if (selected.size() != 1) return -1;
    return selected.front()->data(0, Qt::UserRole).toInt();
}

// Clears the selection first, so that selectedRowIndex afterwards sees only this row. A row that
// is out of range leaves nothing selected.
void TSecondaryList::selectRow(int row) {
    ListView_Secondary->clearSelection();
    if (QTreeWidgetItem* item = ListView_Secondary->topLevelItem(row)) {
        item->setSelected(true);
        ListView_Secondary->setCurrentItem(item);
    }
}

// Setting the check state emits itemChanged, so outside a fill the change reaches the document
// through rowChanged.
void TSecondaryList::setRowChecked(int row, bool checked) {
    if (QTreeWidgetItem* item = ListView_Secondary->topLevelItem(row))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// Only column 0, the check box, carries a state. The cached row->checked skips repeated
// notifications and is updated before the document call. Booster rows pass their data minus
// kBoosterRowOffset, while implant rows pass their data unchanged.
void TSecondaryList::rowChanged(QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0) return;
    SecondaryRow* row = rowAt(item->data(0, Qt::UserRole).toInt());
    TSetup* setup = window_.setup();
    TCalcContext* context = window_.context();
    if (!row || !setup || !context) return;
    const bool on = item->checkState(0) == Qt::Checked;
    if (row->checked == on) return;
    row->checked = on;
    SetupDocument& document = *window_.document();
    switch (mode_) {
        case SecondaryMode::Drones:
            document.setDroneActive(row->stack, on);
            break;
        case SecondaryMode::ProjectedEffects:
            document.setProjectedOn(static_cast<std::size_t>(row->data), on);
            break;
        case SecondaryMode::BoostersAndImplants:
            if (IsImplantRow(row->data)) document.setImplantActive(row->data, on);
            else if (IsBoosterRow(row->data)) document.setBoosterActive(row->data - kBoosterRowOffset, on);
            break;
        case SecondaryMode::Hidden: break;
    }
}

// Only in Drones mode, with exactly one row selected.
void TSecondaryList::moveOneDrone() {
    SecondaryRow* row = rowAt(selectedRowIndex());
    if (mode_ != SecondaryMode::Drones || !row || !window_.setup()) return;
    TSetupDrone* stack = row->stack;
    window_.document()->changeContent([stack](TSetup& s) { return MoveOneDrone(s, stack); });
}

// Removes the single selected row in the way its mode needs.
void TSecondaryList::removeSelected() {
    TSetup* setup = window_.setup();
    TCalcContext* context = window_.context();
    SecondaryRow* row = rowAt(selectedRowIndex());
    if (!setup || !context || !row) return;
    switch (mode_) {
        case SecondaryMode::Drones: {
            SetupDocument& document = *window_.document();
            TSetupDrone* stack = row->stack;
            document.changeContent([&document, stack](TSetup& s) {
                // The drone pointer is taken before the node is removed, so the check after
                // removal never reads the stack.
                const TDrone* drone = stack->drone;
                s.removeDroneNode(stack);
                // Effects other windows project from this drone go when no stack of it remains.
                const bool remains = std::any_of(s.drones.begin(), s.drones.end(),
                                                 [&](const TSetupDrone& d) { return d.drone == drone; });
                if (!remains) document.dropProjectedDrone(drone);
                return true;
            });
            break;
        }
        case SecondaryMode::ProjectedEffects:
            // For projected effects, row data is the effect's index in the document.
            window_.document()->removeProjected(static_cast<std::size_t>(row->data));
            break;
        case SecondaryMode::BoostersAndImplants: {
            // For boosters and implants, row data identifies the place, and RemoveImplantOrBooster
            // decides which kind to clear.
            const std::int32_t place = row->data;
            window_.document()->changeContent([place](TSetup& s) {
                RemoveImplantOrBooster(s, place);
                return true;
            });
            break;
        }
        case SecondaryMode::Hidden: break;
    }
}

// entry is the index from BoosterPenaltyItems, captured when the menu was built. It applies to the
// booster of the currently selected row, and does nothing when that place is empty.
void TSecondaryList::togglePenalty(std::size_t entry) {
    SecondaryRow* row = rowAt(selectedRowIndex());
    TSetup* setup = window_.setup();
    if (!row || !setup || !IsBoosterRow(row->data)) return;
    TBooster* booster = setup->boosters[BoosterIndexOfRow(row->data)].get();
    if (!booster) return;
    window_.document()->changeContent([booster, entry](TSetup&) {
        ToggleBoosterPenalty(*booster, entry);
        return true;
    });
}

// draw is expected to give values in [0, 1), like the menu's uniform draw. The chance keyword
// comes from the drone keywords.
void TSecondaryList::randomizePenalties(const std::function<double()>& draw) {
    SecondaryRow* row = rowAt(selectedRowIndex());
    TSetup* setup = window_.setup();
    if (!row || !setup || !IsBoosterRow(row->data)) return;
    TBooster* booster = setup->boosters[BoosterIndexOfRow(row->data)].get();
    if (!booster) return;
    const auto chance = droneKeywordsOf(window_).effectChance;
    window_.document()->changeContent([booster, chance, &draw](TSetup&) {
        RandomizeBoosterPenalties(*booster, chance, draw);
        return true;
    });
}

void TSecondaryList::showAffectingSkills(QAction* item, bool visible, const TAffectingSkills& skills) {
    // Hidden when the list is empty; enabled when the window has a character.
    item->setVisible(visible && !skills.empty());
    // The submenu is filled only while it is visible, so an empty skill list costs no menu
    // building.
    item->setEnabled(window_.character() != nullptr);
    if (item->isVisible()) FillAffectingSkillMenu(*item->menu(), window_.services(), window_.character(), skills);
}

void TSecondaryList::prepareMenu() {
    // Enables and captions each menu for the current single selection, or for no row at all.
    const int index = selectedRowIndex();
    SecondaryRow* row = rowAt(index);
    auto act = [](QMenu* m, const char* name) { return m->findChild<QAction*>(QLatin1String(name)); };
    if (mode_ == SecondaryMode::Drones) {
        // All non-separator actions first take the overall enabled state. The activate and remove
        // items are then given their own captions, and activate its own enabled state, so those
        // settings must follow the loop.
        const DroneMenuState s = DroneMenuStateOf(row ? row->stack : nullptr);
        for (QAction* a : PopupMenu_Secondary->actions())
            if (!a->isSeparator()) a->setEnabled(s.enabled);
        act(PopupMenu_Secondary, "ActivateOneDrone")->setText(toQt(s.activateCaption));
        act(PopupMenu_Secondary, "ActivateOneDrone")->setEnabled(s.activateEnabled);
        act(PopupMenu_Secondary, "RemoveDrone")->setText(toQt(s.removeCaption));
        TAffectingSkills skills;
        // Skills are looked up only when the submenu will show and the window has a ship.
        if (s.changeSkillVisible && window_.ship())
            skills = droneAffectingSkills(window_.services().session.skills, *window_.ship(), *row->stack->drone);
        showAffectingSkills(act(PopupMenu_Secondary, "ChangeAffectingSkill"), s.changeSkillVisible, skills);
    } else if (mode_ == SecondaryMode::ProjectedEffects) {
        act(PopupMenu_Effects, "ShowInfo")->setEnabled(row != nullptr);
        act(PopupMenu_Effects, "RemoveEffect")->setEnabled(row != nullptr);
    } else if (mode_ == SecondaryMode::BoostersAndImplants) {
        // Penalty items of the last opening go.
        for (QAction* a : PopupMenu_Boosters->actions())
            if (a->property("penalty").isValid()) PopupMenu_Boosters->removeAction(a), a->deleteLater();
        // With no row, BoosterMenuCaptionsOf gets -1.
        const BoosterMenuCaptions c = BoosterMenuCaptionsOf(row ? row->data : -1);
        act(PopupMenu_Boosters, "ShowInfo")->setText(toQt(c.showInfo));
        act(PopupMenu_Boosters, "ShowInfo")->setEnabled(row != nullptr);
        act(PopupMenu_Boosters, "Remove")->setText(toQt(c.remove));
        act(PopupMenu_Boosters, "Remove")->setEnabled(row != nullptr);
        act(PopupMenu_Boosters, "OpenMarketGroup")->setEnabled(row != nullptr);
        const bool booster = row && IsBoosterRow(row->data);
        TAffectingSkills skills;
        if (booster && window_.setup())
            if (const TBooster* b = window_.setup()->boosters[BoosterIndexOfRow(row->data)].get())
                skills = boosterAffectingSkills(window_.services().session.skills, *b);
        showAffectingSkills(act(PopupMenu_Boosters, "ChangeAffectingSkill"), booster, skills);
        act(PopupMenu_Boosters, "RandomizePenalties")->setEnabled(booster);
        // New penalty actions are inserted before PenaltiesEnd, so they sit between the two named
        // separators.
        QAction* before = act(PopupMenu_Boosters, "PenaltiesEnd");
        if (booster && window_.setup()) {
            const TBooster* b = window_.setup()->boosters[BoosterIndexOfRow(row->data)].get();
            if (b) {
                for (const BoosterPenaltyItem& p : BoosterPenaltyItems(*b, attributeNamesOf(window_))) {
                    auto* a = new QAction(toQt(p.caption), PopupMenu_Boosters);
                    // The property keeps the penalty entry and also marks the action for removal
                    // at the next opening.
                    a->setProperty("penalty", static_cast<qulonglong>(p.entry));
                    a->setCheckable(true);
                    a->setChecked(p.checked);
                    connect(a, &QAction::triggered, this, [this, e = p.entry] { togglePenalty(e); });
                    PopupMenu_Boosters->insertAction(before, a);
                }
            }
        }
    }
}

// Builds an InfoRequest that fits the mode and the row. An empty implant or booster place, or a
// drone row without a stack, sends no request.
void TSecondaryList::showInfo() {
    const SecondaryRow* row = rowAt(selectedRowIndex());
    TSetup* setup = window_.setup();
    TCalcContext* context = window_.context();
    if (!row || !setup || !context) return;
    std::optional<InfoRequest> request;
    if (mode_ == SecondaryMode::Drones && row->stack) {
        request = DroneInfoOf(*context, row->stack->drone);
    } else if (mode_ == SecondaryMode::ProjectedEffects && row->data >= 0) {
        request = ProjectedInfoOf(*context, static_cast<std::size_t>(row->data));
    } else if (mode_ == SecondaryMode::BoostersAndImplants) {
        if (IsImplantRow(row->data)) {
            if (const TImplant* implant = setup->implants[ImplantIndexOfRow(row->data)])
                request = InfoRequest::Implant(*implant);
        } else if (IsBoosterRow(row->data)) {
            if (const TBooster* booster = setup->boosters[BoosterIndexOfRow(row->data)].get())
                request = InfoRequest::Booster(*booster);
        }
    }
    if (request) window_.services().requests.showInfo(*request);
}

// ---------------------------------------------------------------- commanders

void TSecondaryList::prepareGangMenu(int role) {
    // gangRole_ records the level being edited, and the menu is cleared and rebuilt on each
    // request.
    gangRole_ = role;
    PopupMenu_Gang->clear();
    const WindowServices& services = window_.services();
    QMenu* characters = PopupMenu_Gang->addMenu(QStringLiteral("Bonuses From Character"));
    characters->setObjectName(QStringLiteral("BonusesFromCharacter"));
    // One action per character in the session, each capturing that character's pointer and the
    // role.
    for (const auto& c : services.session.skills.characters) {
        const TCharacter* character = c.get();
        connect(characters->addAction(toQt(character->name)), &QAction::triggered, this,
                [this, role, character] { chooseCommanderCharacter(role, character); });
    }
    // A submenu with no entries is disabled rather than hidden.
    characters->setEnabled(!characters->isEmpty());
    QMenu* ships = PopupMenu_Gang->addMenu(QStringLiteral("Bonuses From Ship"));
    ships->setObjectName(QStringLiteral("BonusesFromShip"));
    // Lists every other document that has a context, a setup and a ship with fleet bonuses. The
    // window's own document is left out.
    for (SetupDocument* other : services.documents.documents()) {
        if (other == window_.document() || !other->context() || !other->setup()) continue;
        if (!other->context()->shipHasFleetBonuses) continue;
        const std::string caption = CommanderSetupCaption(other->setup()->ship->name, other->setup()->name);
        // A QPointer lets an action whose document has gone since the menu was built do nothing.
        QPointer<SetupDocument> commander = other;
        connect(ships->addAction(toQt(caption)), &QAction::triggered, this, [this, role, commander] {
            if (commander) chooseCommanderWindow(role, TForm_Setups::of(commander));
        });
    }
    ships->setEnabled(!ships->isEmpty());
    QAction* none = PopupMenu_Gang->addAction(QStringLiteral("No Bonuses"));
    none->setObjectName(QStringLiteral("NoBonuses"));
    // Enabled only when the role currently has a commander in this window's context.
    none->setEnabled(window_.context() && !window_.context()->commander(role).empty());
    connect(none, &QAction::triggered, this, [this, role] { clearCommander(role); });
}

void TSecondaryList::chooseCommanderCharacter(int role, const TCharacter* character) {
    // Like the two functions below, this does nothing when the window has no context.
    if (!window_.context()) return;
    window_.document()->setCommanderCharacter(role, character);
}

void TSecondaryList::chooseCommanderWindow(int role, TForm_Setups* commander) {
    if (!window_.context() || !commander || !commander->document()) return;
    window_.document()->setCommanderDocument(role, commander->document());
}

void TSecondaryList::clearCommander(int role) {
    if (!window_.context()) return;
    window_.document()->clearCommander(role);
}

// ---------------------------------------------------------------- drag and drop

bool TSecondaryList::acceptsDrop(const QMimeData* data, QObject* source, QTreeWidgetItem* target) const {
    // Decides acceptance from the mode, the drag's content and the row under the cursor; a null
    // target means empty space. const_cast is needed because rowAt is not const.
    const SecondaryRow* row = target ? const_cast<TSecondaryList*>(this)->rowAt(target->data(0, Qt::UserRole).toInt())
                                     : nullptr;
    const Session& session = window_.services().session;
    const auto item = FittingItemFromMime(session, data);
    switch (mode_) {
        case SecondaryMode::Drones:
            // A fitting drone may land on empty space, or only on a stack of the same drone.
            if (item) return item->drone && (!row || (row->stack && row->stack->drone == item->drone));
            if (data->hasFormat(kDroneStackMime) && source) {
                auto* from = windowOf(source);
                TSecondaryList* list = from ? of(*from) : nullptr;
                // A stack dragged within this same list may only go onto a different stack of the
                // same drone.
                return list == this && row && row->stack && draggedStack_ && row->stack != draggedStack_ &&
                       row->stack->drone == draggedStack_->drone;
            }
            return false;
        case SecondaryMode::ProjectedEffects: {
            if (item) {
                if (item->module) return item->module->hasCapability(kCanProject);
                if (item->drone) return item->drone->hasCapability(kCanProject);
                return false;
            }
            if (data->hasFormat(kSlotDragMime)) {
                auto* from = windowOf(source);
                if (!from || !from->setup()) return false;
                const int slot = data->data(kSlotDragMime).toInt();
                if (slot < 0 || slot >= static_cast<int>(kSlotCount)) return false;
                const TModule* m = from->setup()->slots[static_cast<std::size_t>(slot)].module;
                // A slot dragged from another window is accepted when the slot index is in range
                // and holds a projectable module. A slot dragged within this window is refused.
                return m && m->hasCapability(kCanProject) && from != &window_;
            }
            if (data->hasFormat(kDroneStackMime)) {
                auto* from = windowOf(source);
                TSecondaryList* list = from ? of(*from) : nullptr;
                // A drone stack is accepted only from another window's list, and only while that
                // list has a projectable stack in flight.
                return list && list != this && list->draggedStack_ && list->draggedStack_->drone &&
                       list->draggedStack_->drone->hasCapability(kCanProject);
            }
            return false;
        }
        case SecondaryMode::BoostersAndImplants:
            if (!item) return false;
            // A booster is accepted on empty space or on its own place's row; BoosterRowOf maps
            // its slot to that row's data. An implant's row data equals its slot number.
            if (item->booster) return !row || row->data == BoosterRowOf(item->booster->slot);
            if (item->implant) return !row || row->data == item->implant->slot;
            return false;
        case SecondaryMode::Hidden: return false;
    }
    return false;
}

bool TSecondaryList::drop(const QMimeData* data, QObject* source, QTreeWidgetItem* target) {
    // Re-checking acceptsDrop first is what the branches below rely on: a non-null row for a stack
    // merge, an item in booster mode, and a source window for slot and stack drops.
    if (!acceptsDrop(data, source, target)) return false;
    SecondaryRow* row = target ? rowAt(target->data(0, Qt::UserRole).toInt()) : nullptr;
    TSetup* setup = window_.setup();
    TCalcContext* context = window_.context();
    if (!setup || !context) return false;
    const auto item = FittingItemFromMime(window_.services().session, data);
    switch (mode_) {
        case SecondaryMode::Drones:
            if (item) {
                const DroneKeywords k = droneKeywordsOf(window_);
                const double most = context->shipAttribute(k.maxDrones);
                TSetupDrone* onto = row ? row->stack : nullptr;
                window_.document()->changeContent([&](TSetup& s) {
                    DropDroneOnList(s, *item->drone, onto, most);
                    return true;
                });
            } else {
                // The dragged stack is taken and cleared before the merge, so the source list
                // holds no pointer to it afterwards.
                TSetupDrone* from = std::exchange(draggedStack_, nullptr);
                TSetupDrone* onto = row->stack;
                window_.document()->changeContent([from, onto](TSetup& s) {
                    MergeDroneStacks(s, from, onto);
                    return true;
                });
            }
            return true;
        case SecondaryMode::ProjectedEffects:
            if (item && item->module) window_.document()->addProjectedModule(item->module);
            else if (item && item->drone) window_.document()->addProjectedDrone(item->drone);
            else if (data->hasFormat(kSlotDragMime)) {
                TForm_Setups* from = windowOf(source);
                window_.document()->addProjectedSlot(*from->document(), data->data(kSlotDragMime).toInt());
            } else {
                TForm_Setups* from = windowOf(source);
                TSecondaryList* list = of(*from);
                window_.document()->addProjectedDrones(*from->document(), list->draggedStack_->drone,
                                                       list->draggedStack_->count);
            }
            // The rows are rebuilt here so that the new projected effects show in the list.
            UpdateSecondaryList();
            return true;
        case SecondaryMode::BoostersAndImplants:
            // Row data, or -1 for empty space, is passed on so PlacementAsks can decide whether to
            // ask before replacing.
            if (item->implant) return AddImplantToWindow(window_, *item->implant, row ? row->data : -1);
            if (item->booster) return AddBoosterToWindow(window_, *item->booster, row ? row->data : -1);
            return false;
        case SecondaryMode::Hidden: return false;
    }
    return false;
}

bool TSecondaryList::eventFilter(QObject* watched, QEvent* event) {
    // Delete on the list removes the selection in every mode; in Hidden mode nothing is removed.
    if (watched == ListView_Secondary && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete)) {
        removeSelected();
        return true;
    }
    // Every other event from a widget other than the viewport goes to the default filter.
    if (watched != ListView_Secondary->viewport()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Resize:
            sizeColumns();
            break;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // The press point is the drag's origin and the row it starts from.
            pressPoint_ = me->position().toPoint();
            pressInCheckZone_ = pressPoint_.x() < kCheckZone;
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            // A drag starts only in Drones mode with the left button held. Example: with a start
            // distance of 10, a press at (30,5) and a move to (36,9) gives 6 + 4 = 10, which
            // starts the drag.
            if (mode_ == SecondaryMode::Drones && (me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                QTreeWidgetItem* item = ListView_Secondary->itemAt(pressPoint_);
                SecondaryRow* row = item ? rowAt(item->data(0, Qt::UserRole).toInt()) : nullptr;
                if (!row || !row->stack) break;
                // draggedStack_ is set only while exec runs, and exec blocks until the drop ends.
                // During that time other lists' acceptsDrop and drop read it through of().
                draggedStack_ = row->stack;
                auto* drag = new QDrag(ListView_Secondary);
                auto* mime = new QMimeData;
                mime->setData(kDroneStackMime, QByteArray::number(item->data(0, Qt::UserRole).toInt()));
                drag->setMimeData(mime);
                QCursor::setPos(ListView_Secondary->viewport()->mapToGlobal(pressPoint_));
                drag->exec(Qt::CopyAction | Qt::MoveAction);
                draggedStack_ = nullptr;
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Double clicks left of kCheckZone go on to the view; a double click on a row
            // elsewhere selects that row alone and removes it.
            if (me->position().x() >= kCheckZone && ListView_Secondary->itemAt(me->position().toPoint())) {
                selectRow(ListView_Secondary->indexOfTopLevelItem(ListView_Secondary->itemAt(me->position().toPoint())));
                removeSelected();
                return true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* de = static_cast<QDragMoveEvent*>(event);
            QTreeWidgetItem* target = ListView_Secondary->itemAt(de->position().toPoint());
            // The event is always consumed, and ignored when the drop would be refused, so the
            // view never runs its own drop handling.
            if (acceptsDrop(de->mimeData(), de->source(), target)) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* de = static_cast<QDropEvent*>(event);
            QTreeWidgetItem* target = ListView_Secondary->itemAt(de->position().toPoint());
            // drop decides acceptance again from the same data and target.
            if (drop(de->mimeData(), de->source(), target)) de->acceptProposedAction();
            else de->ignore();
            return true;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zentyr
