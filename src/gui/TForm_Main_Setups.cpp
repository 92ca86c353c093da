// The main window's services for setup windows: opening them, the setup
// editing operations, the refresh of marked windows, change propagation,
// character events, closing, and the clipboard check on activation.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "gui/QtText.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "present/ContextFigures.h"
#include "present/SetupWindow.h"

namespace zentyr {

void TForm_Main::installSetupServices() {
    setupWindowFactory_ = [](TForm_Main& main, const TShip& ship) -> SetupWindowBase* {
        auto* window = new TForm_Setups(main, ship);
        if (!window->Initialize(ship)) {
            window->releaseContext();
            delete window;
            return nullptr;
        }
        return window;
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            checkClipboard();
        } else {
            for (TForm_Setups* w : setupForms()) w->hideHint();
        }
    });
}

const TEngineData& TForm_Main::engineData() {
    if (!engineData_)
        engineData_ = std::make_unique<TEngineData>(&session_.skills, session_.keywords, &session_.attributeNames);
    return *engineData_;
}

const TPanelKeywords& TForm_Main::panelKeywords() {
    if (!panelKeywords_) panelKeywords_ = std::make_unique<TPanelKeywords>(ResolvePanelKeywords(session_.attributeNames));
    return *panelKeywords_;
}

std::vector<TForm_Setups*> TForm_Main::setupForms() const {
    std::vector<TForm_Setups*> out;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (auto* w = qobject_cast<TForm_Setups*>(sub->widget())) out.push_back(w);
    return out;
}

TForm_Setups* TForm_Main::openSetup(TSetup& setup) {
    if (!setup.ship || setup.openInWindow) return nullptr;
    auto* window = qobject_cast<TForm_Setups*>(openSetupWindow(*setup.ship));
    if (window && window->setup() != &setup) window->selectSetup(setup.name);
    return window;
}

// ---------------------------------------------------------------- marking and refreshing

namespace {

bool usesAsCommander(const TCalcContext& user, const TCalcContext* commander) {
    for (int level = 0; level < kCommanderLevels; ++level)
        if (user.commander(level).context == commander) return true;
    return false;
}

bool projectsFrom(const TCalcContext& user, const TCalcContext* source, int slot) {
    for (const TProjectedEffect& e : user.projectedEffects())
        if (e.source == source && (slot < 0 || e.sourceSlot == slot)) return true;
    return false;
}

TForm_Setups* windowOf(const std::vector<TForm_Setups*>& forms, const TCalcContext* context) {
    for (TForm_Setups* w : forms)
        if (w->context() == context) return w;
    return nullptr;
}

}  // namespace

void TForm_Main::markForRefresh(TCalcContext* context, bool engine) {
    for (auto& [c, e] : marked_)
        if (c == context) {
            e = e || engine;
            return;
        }
    marked_.emplace_back(context, engine);
}

void TForm_Main::markDependants(TCalcContext& context, int slot, bool fleetBonus) {
    const std::vector<TForm_Setups*> forms = setupForms();
    TForm_Setups* own = windowOf(forms, &context);
    markForRefresh(&context, true);
    changedContext_ = &context;
    for (TForm_Setups* w : forms) {
        if (w == own || w->closing() || !w->context()) continue;
        if (projectsFrom(*w->context(), &context, slot)) markForRefresh(w->context(), true);
        if (fleetBonus && usesAsCommander(*w->context(), &context)) markForRefresh(w->context(), true);
        if (own && w->lockTarget() == own) markForRefresh(w->context(), false);
    }
}

void TForm_Main::RefreshMarkedWindows() {
    const auto marked = std::move(marked_);
    marked_.clear();
    TCalcContext* changed = changedContext_;
    changedContext_ = nullptr;
    for (TForm_Setups* w : setupForms()) {
        if (w->closing() || !w->context() || !w->setup()) continue;
        auto it = std::find_if(marked.begin(), marked.end(), [w](const auto& m) { return m.first == w->context(); });
        if (it == marked.end()) continue;
        if (!it->second) {
            w->UpdateParameters();
            continue;
        }
        Recalculate(*w->context());
        w->recomputeRequirementsAndPrice();
        w->UpdateSlotList();
        w->UpdateParameters();
        if (w->context() == changed || w->secondaryMode() == 2) w->UpdateSecondaryList();
    }
}

void TForm_Main::PropagateSetupChange(TCalcContext& context) {
    const std::vector<TForm_Setups*> forms = setupForms();
    TForm_Setups* own = windowOf(forms, &context);
    for (TForm_Setups* w : forms) {
        if (w == own || w->closing() || !w->context() || !w->setup()) continue;
        if (usesAsCommander(*w->context(), &context)) {
            Recalculate(*w->context());
            w->UpdateSlotList();
            w->UpdateParameters();
        } else if (own && w->lockTarget() == own) {
            w->UpdateParameters();
        }
    }
}

// ---------------------------------------------------------------- editing operations

namespace {

bool fleetFlag(const TModule* m) { return m && (m->capabilities & kGivesFleetBonus); }

// Every window's projected effects from `source`: entries of slot `drop` are
// removed, then entries of the slots in `moves` point at their new slot.
void followProjected(const std::vector<TForm_Setups*>& forms, TCalcContext& source, int drop,
                     std::initializer_list<std::pair<int, int>> moves) {
    for (TForm_Setups* w : forms) {
        TCalcContext* c = w->context();
        if (!c || c == &source) continue;
        if (drop >= 0)
            for (std::size_t i = c->projectedEffects().size(); i-- > 0;) {
                const TProjectedEffect& e = c->projectedEffects()[i];
                if (e.source == &source && e.sourceSlot == drop) c->removeProjected(i);
            }
        std::vector<std::pair<std::size_t, int>> retarget;
        for (std::size_t i = 0; i < c->projectedEffects().size(); ++i) {
            const TProjectedEffect& e = c->projectedEffects()[i];
            if (e.source != &source) continue;
            for (const auto& [from, to] : moves)
                if (e.sourceSlot == from) retarget.emplace_back(i, to);
        }
        for (const auto& [i, to] : retarget) c->retargetProjectedSlot(i, to);
    }
}

bool validSlot(const TCalcContext& context, int slot) {
    return context.setup && slot >= 0 && slot < static_cast<int>(kSlotCount);
}

}  // namespace

void TForm_Main::FitModule(TCalcContext& context, const TModule& module, int slot) {
    if (!validSlot(context, slot)) return;
    TSlot& s = context.setup->slots[static_cast<std::size_t>(slot)];
    if (pushRecentItem) {
        pushRecentItem(&module);
        if (s.module) pushRecentItem(s.module);
    }
    const bool fleet = fleetFlag(&module) || fleetFlag(s.module);
    s.module = &module;
    s.charge = nullptr;
    s.moduleState = kStateOnline;
    s.moduleState = fittedModuleState(module.capabilities, [&context, slot] {
        Recalculate(context);
        return ModuleLimitAllows(context, slot);
    });
    s.charge = defaultChargeFor(module, session_.charges, session_.keywords);
    context.setup->modified = true;
    markDependants(context, slot, fleet);
    RefreshMarkedWindows();
}

void TForm_Main::MoveModule(TCalcContext& context, int from, int to) {
    if (!validSlot(context, from) || !validSlot(context, to) || from == to) return;
    TSlot& src = context.setup->slots[static_cast<std::size_t>(from)];
    TSlot& dst = context.setup->slots[static_cast<std::size_t>(to)];
    if (dst.module && pushRecentItem) pushRecentItem(dst.module);
    const bool fleet = fleetFlag(src.module) || fleetFlag(dst.module);
    const std::vector<TForm_Setups*> forms = setupForms();
    markDependants(context, from, fleet);
    markDependants(context, to, fleet);
    dst.module = src.module;
    dst.charge = src.charge;
    dst.moduleState = src.moduleState;
    src.module = nullptr;
    src.charge = nullptr;
    src.moduleState = kStateOnline;
    followProjected(forms, context, to, {{from, to}});
    context.setup->modified = true;
    RefreshMarkedWindows();
}

void TForm_Main::CopyModule(TCalcContext& context, int from, int to) {
    if (!validSlot(context, from) || !validSlot(context, to) || from == to) return;
    TSlot& src = context.setup->slots[static_cast<std::size_t>(from)];
    TSlot& dst = context.setup->slots[static_cast<std::size_t>(to)];
    if (dst.module && pushRecentItem) pushRecentItem(dst.module);
    const bool fleet = fleetFlag(src.module) || fleetFlag(dst.module);
    markDependants(context, to, fleet);
    dst.module = src.module;
    dst.charge = src.charge;
    dst.moduleState = src.moduleState;
    followProjected(setupForms(), context, to, {});
    context.setup->modified = true;
    RefreshMarkedWindows();
}

void TForm_Main::SwapModules(TCalcContext& context, int a, int b) {
    if (!validSlot(context, a) || !validSlot(context, b) || a == b) return;
    TSlot& sa = context.setup->slots[static_cast<std::size_t>(a)];
    TSlot& sb = context.setup->slots[static_cast<std::size_t>(b)];
    const bool fleet = fleetFlag(sa.module) || fleetFlag(sb.module);
    markDependants(context, a, fleet);
    markDependants(context, b, fleet);
    std::swap(sa.module, sb.module);
    std::swap(sa.charge, sb.charge);
    std::swap(sa.moduleState, sb.moduleState);
    followProjected(setupForms(), context, -1, {{a, b}, {b, a}});
    context.setup->modified = true;
    RefreshMarkedWindows();
}

void TForm_Main::RemoveModule(TCalcContext& context, int slot) {
    if (!validSlot(context, slot)) return;
    TSlot& s = context.setup->slots[static_cast<std::size_t>(slot)];
    if (s.module && pushRecentItem) pushRecentItem(s.module);
    markDependants(context, slot, fleetFlag(s.module));
    s.module = nullptr;
    s.charge = nullptr;
    s.moduleState = kStateOnline;
    followProjected(setupForms(), context, slot, {});
    context.setup->modified = true;
}

void TForm_Main::SetCharge(TCalcContext& context, const TCharge* charge, int slot) {
    if (!validSlot(context, slot)) return;
    TSlot& s = context.setup->slots[static_cast<std::size_t>(slot)];
    s.charge = charge;
    context.setup->modified = true;
    markDependants(context, slot, fleetFlag(s.module));
}

void TForm_Main::SetSkillLevel(TCharacter& character, int skill, int level) {
    SetCharacterSkillLevel(character, skill, level);
}

// ---------------------------------------------------------------- characters

void TForm_Main::TForm_Main_UpdateSetupsFormsWithCharacter(const TCharacter* character) {
    const std::vector<TForm_Setups*> forms = setupForms();
    std::vector<TForm_Setups*> done;
    auto refresh = [&](TForm_Setups* w) {
        Recalculate(*w->context());
        w->recomputeRequirementsAndPrice();
        w->UpdateSlotList();
        w->UpdateParameters();
        done.push_back(w);
    };
    for (TForm_Setups* w : forms) {
        if (w->closing() || !w->setup()) continue;
        const TCalcContext& c = *w->context();
        bool uses = !character || c.character == character;
        for (int level = 0; level < kCommanderLevels; ++level)
            if (c.commander(level).character == character && character) uses = true;
        if (uses) refresh(w);
    }
    if (!character) return;
    for (TForm_Setups* w : forms) {
        if (w->closing() || !w->setup() || std::find(done.begin(), done.end(), w) != done.end()) continue;
        bool uses = false;
        for (int level = 0; level < kCommanderLevels; ++level)
            if (const TCalcContext* cmd = w->context()->commander(level).context; cmd && cmd->character == character)
                uses = true;
        if (uses) refresh(w);
    }
}

void TForm_Main::TForm_Main_UpdateAllCharacterLists() {
    for (TForm_Setups* w : setupForms()) w->UpdateCharacterList();
}

void TForm_Main::TForm_Main_SetupForms_DeleteCharacter(const TCharacter& character) {
    for (TForm_Setups* w : setupForms())
        if (!w->closing()) w->ExtEvent_DeleteCharacter(character);
}

void TForm_Main::refreshSetupLists(TForm_Setups* except) {
    for (TForm_Setups* w : setupForms())
        if (w != except && !w->closing() && w->setup()) w->UpdateSetupList();
}

void TForm_Main::refreshSlotColumns() {
    for (TForm_Setups* w : setupForms())
        if (!w->closing()) w->sizeColumns();
}

void TForm_Main::setupWindowClosing(TForm_Setups& window) {
    std::vector<TForm_Setups*> dependants;
    const TCalcContext* closing = window.context();
    for (TForm_Setups* w : setupForms()) {
        if (w == &window || w->closing() || !w->context()) continue;
        bool depends = w->lockTarget() == &window;
        w->forgetWindow(window);
        if (closing && (usesAsCommander(*w->context(), closing) || projectsFrom(*w->context(), closing, -1)))
            depends = true;
        if (depends) dependants.push_back(w);
    }
    // The context's end drops every reference the others hold to it.
    window.releaseContext();
    for (TForm_Setups* w : dependants) {
        if (!w->setup()) continue;
        Recalculate(*w->context());
        w->UpdateSlotList();
        w->UpdateParameters();
        w->UpdateSecondaryList();
    }
    refreshSetupLists(&window);
    updateMenuStates();
}

// ---------------------------------------------------------------- clipboard

void TForm_Main::checkClipboard() {
    if (!session_.ready() || session_.shutDown()) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    const std::optional<ClipboardOffer> offer = CheckClipboardText(fromQt(text), clipboardMemory_, session_.ships);
    if (!offer) return;
    if (!prompter_.askYesNo(offer->question)) return;
    const SetupsContext context{session_.ships, session_.modules, session_.charges, session_.skills, session_.keywords};
    const ClipboardImport imported = ImportSetupText(session_.setups, context, *offer);
    if (!imported.setup) {
        if (!imported.error.empty()) prompter_.showMessage(imported.error);
        return;
    }
    openSetup(*imported.setup);
}

}  // namespace zentyr
