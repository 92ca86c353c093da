#include "gui/SetupDocument.h"

#include <QUndoCommand>
#include <algorithm>

#include "core/startup/Session.h"
#include "gui/QtText.h"
#include "present/SetupWindow.h"

namespace zentyr {

// ---------------------------------------------------------------- the record

SetupRecord SetupRecord::of(const TSetup& setup) {
    SetupRecord r;
    r.name = setup.name;
    r.slots = setup.slots;
    r.drones.assign(setup.drones.begin(), setup.drones.end());
    r.implantActive = setup.implantActive;
    r.boosterActive = setup.boosterActive;
    r.implants = setup.implants;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i)
        if (setup.boosters[i]) r.boosters[i] = *setup.boosters[i];
    return r;
}

void SetupRecord::applyTo(TSetup& setup, bool withName) const {
    if (withName) setup.name = name;
    setup.slots = slots;
    setup.drones.assign(drones.begin(), drones.end());
    setup.implantActive = implantActive;
    setup.boosterActive = boosterActive;
    setup.implants = implants;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i)
        setup.boosters[i] = boosters[i] ? std::make_unique<TBooster>(*boosters[i]) : nullptr;
    setup.modified = true;
}

namespace {

std::vector<SetupDocument*>& registry() {
    static std::vector<SetupDocument*> documents;
    return documents;
}

// Documents waiting for refreshMarked(): engine run needed or not.
struct Marked {
    QPointer<SetupDocument> document;
    bool engine = false;
};
std::vector<Marked>& marked() {
    static std::vector<Marked> list;
    return list;
}
// The document whose own change is being refreshed (its lists are rewritten too).
QPointer<SetupDocument>& changedDocument() {
    static QPointer<SetupDocument> changed;
    return changed;
}

bool fleetFlag(const TModule* m) { return m && (m->capabilities & kGivesFleetBonus); }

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

bool sameDrones(const std::vector<TSetupDrone>& a, const std::vector<TSetupDrone>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TSetupDrone& x, const TSetupDrone& y) {
        return x.drone == y.drone && x.count == y.count && x.active == y.active;
    });
}

bool sameBooster(const std::optional<TBooster>& a, const std::optional<TBooster>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->source == b->source && a->typeId == b->typeId &&
           std::equal(a->effects.begin(), a->effects.end(), b->effects.begin(), b->effects.end(),
                      [](const TItemAttribute& x, const TItemAttribute& y) {
                          return x.attribute == y.attribute && x.value == y.value && x.kind == y.kind &&
                                 x.condition == y.condition && x.targets == y.targets;
                      });
}

bool sameContent(const SetupRecord& a, const SetupRecord& b) {
    if (!sameDrones(a.drones, b.drones) || a.implantActive != b.implantActive || a.boosterActive != b.boosterActive ||
        a.implants != b.implants)
        return false;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i)
        if (!sameBooster(a.boosters[i], b.boosters[i])) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- commands

// One edit of the setup record: the record before and after, and what the
// edit did to other documents' projected effects from this one.
class SetupEditCommand : public QUndoCommand {
public:
    SetupEditCommand(SetupDocument& document, TSetup& setup, SetupRecord before, SetupRecord after,
                     std::vector<SetupDocument::Followed> followed, const QString& caption)
        : QUndoCommand(caption),
          document_(document),
          setup_(&setup),
          before_(std::move(before)),
          after_(std::move(after)),
          followed_(std::move(followed)) {}

    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        // Documents that depend on the record as it is now refresh too.
        document_.markDependants(-1, true);
        apply(after_, before_);
        for (const SetupDocument::Followed& f : followed_) {
            TCalcContext* c = f.document ? f.document->context() : nullptr;
            if (!c || f.index >= c->projectedEffects().size()) continue;
            if (c->projectedEffects()[f.index].source != document_.context()) continue;
            if (f.removed) c->removeProjected(f.index);
            else c->retargetProjectedSlot(f.index, f.to);
        }
        document_.refreshWithDependants();
    }

    void undo() override {
        document_.markDependants(-1, true);
        apply(before_, after_);
        for (auto it = followed_.rbegin(); it != followed_.rend(); ++it) {
            TCalcContext* c = it->document ? it->document->context() : nullptr;
            if (!c || !document_.context()) continue;
            if (it->removed) {
                TProjectedEffect e = it->effect;
                e.source = document_.context();
                c->insertProjected(it->index, e);
            } else if (it->index < c->projectedEffects().size() &&
                       c->projectedEffects()[it->index].source == document_.context()) {
                c->retargetProjectedSlot(it->index, it->from);
            }
        }
        document_.refreshWithDependants();
    }

    bool mentions(const TSetup* setup) const { return setup_ == setup; }

private:
    void apply(const SetupRecord& to, const SetupRecord& from) {
        if (document_.setup() != setup_ && !(document_.selectSetup && document_.selectSetup(*setup_))) return;
        // A name taken meanwhile by another setup of the ship stays with that setup.
        bool withName = to.name != setup_->name;
        if (withName && document_.session().setups.findSetup(setup_->ship, to.name)) withName = false;
        to.applyTo(*setup_, withName);
        document_.before_ = SetupRecord::of(*setup_);
        Q_EMIT document_.modified();
        if (to.slots != from.slots) Q_EMIT document_.slotsChanged();
        if (!sameContent(to, from)) Q_EMIT document_.dronesChanged();
        if (withName) Q_EMIT document_.nameChanged();
    }

    SetupDocument& document_;
    TSetup* setup_;
    SetupRecord before_;
    SetupRecord after_;
    std::vector<SetupDocument::Followed> followed_;
    bool first_ = true;
};

// A switch to another setup of the ship in the setup combo box.
class SetupSwitchCommand : public QUndoCommand {
public:
    SetupSwitchCommand(SetupDocument& document, TSetup& from, TSetup& to)
        : QUndoCommand(QStringLiteral("Switch to setup \"%1\"").arg(toQt(to.name))),
          document_(document),
          from_(&from),
          to_(&to) {}

    void redo() override {
        if (first_) {
            first_ = false;
            return;
        }
        select(*to_);
    }
    void undo() override { select(*from_); }
    bool mentions(const TSetup* setup) const { return from_ == setup || to_ == setup; }

private:
    void select(TSetup& setup) {
        if (!document_.selectSetup) return;
        document_.replaying_ = true;
        document_.selectSetup(setup);
        document_.replaying_ = false;
    }

    SetupDocument& document_;
    TSetup* from_;
    TSetup* to_;
    bool first_ = true;
};

// ---------------------------------------------------------------- the document

SetupDocument::SetupDocument(Session& session, const TEngineData& data, QObject* parent)
    : QObject(parent), session_(session), context_(std::make_unique<TCalcContext>(data, nullptr, nullptr)) {
    undo_.setUndoLimit(kUndoLimit);
    followOptions();
    registry().push_back(this);
}

void SetupDocument::followOptions() { context_->dpsIncludeReloads = session_.options.dpsIncludeReloads; }

SetupDocument::~SetupDocument() {
    auto& all = registry();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // A document destroyed without closing (program end) still lets go of its setup.
    undo_.clear();
    if (context_ && context_->setup) context_->setup->openInWindow = false;
    context_.reset();
}

std::vector<SetupDocument*> SetupDocument::documents() { return registry(); }

SetupDocument* SetupDocument::of(const TCalcContext* context) {
    if (!context) return nullptr;
    for (SetupDocument* d : registry())
        if (d->context() == context) return d;
    return nullptr;
}

std::vector<SetupDocument*> SetupDocument::dependants() const {
    std::vector<SetupDocument*> out;
    if (!context_) return out;
    for (SetupDocument* d : registry()) {
        if (d == this || !d->context()) continue;
        if (usesAsCommander(*d->context(), context_.get()) || projectsFrom(*d->context(), context_.get(), -1) ||
            d->lockTarget() == this)
            out.push_back(d);
    }
    return out;
}

void SetupDocument::dropProjectedDrone(const TDrone* drone) {
    if (!context_) return;
    for (SetupDocument* d : registry()) {
        if (d == this || !d->context() || !d->setup()) continue;
        TCalcContext& other = *d->context();
        bool changed = false;
        for (std::size_t i = other.projectedEffects().size(); i-- > 0;) {
            const TProjectedEffect& e = other.projectedEffects()[i];
            if (e.source == context_.get() && e.drone == drone) {
                other.removeProjected(i);
                changed = true;
            }
        }
        if (changed) d->refresh(true, true);
    }
}

bool SetupDocument::validSlot(int slot) const {
    return setup() && slot >= 0 && slot < static_cast<int>(kSlotCount);
}

void SetupDocument::switchTo(TSetup* next, bool record) {
    TSetup* previous = setup();
    context_->setup = next;
    // Projected effects from this context's own slots cannot stay (the context refuses them anyway).
    for (std::size_t i = context_->projectedEffects().size(); i-- > 0;)
        if (context_->projectedEffects()[i].source == context_.get()) context_->removeProjected(i);
    before_ = next ? std::optional<SetupRecord>(SetupRecord::of(*next)) : std::nullopt;
    openStep_.clear();
    followed_.clear();
    if (next) forgetSetup(next, this);
    if (record && !replaying_ && previous && next && previous != next)
        undo_.push(new SetupSwitchCommand(*this, *previous, *next));
    Q_EMIT setupSwitched();
}

void SetupDocument::forgetSetup(const TSetup* setup, const SetupDocument* except) {
    for (SetupDocument* d : registry()) {
        if (d == except) continue;
        for (int i = 0; i < d->undo_.count(); ++i) {
            const QUndoCommand* c = d->undo_.command(i);
            const auto* edit = dynamic_cast<const SetupEditCommand*>(c);
            const auto* sw = dynamic_cast<const SetupSwitchCommand*>(c);
            if ((edit && edit->mentions(setup)) || (sw && sw->mentions(setup))) {
                d->undo_.clear();
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- steps

void SetupDocument::beginStep(const QString& caption) {
    if (openStep_.isEmpty()) openStep_ = caption;
    if (!before_ && setup()) before_ = SetupRecord::of(*setup());
}

void SetupDocument::endStep() {
    if (openStep_.isEmpty() || !setup()) return;
    SetupRecord after = SetupRecord::of(*setup());
    SetupRecord before = before_ ? std::move(*before_) : after;
    before_ = after;
    const QString caption = std::exchange(openStep_, QString());
    undo_.push(new SetupEditCommand(*this, *setup(), std::move(before), std::move(after), std::exchange(followed_, {}),
                                    caption));
    Q_EMIT modified();
}

// ---------------------------------------------------------------- marking and refreshing

void SetupDocument::markForRefresh(bool engine) {
    for (Marked& m : marked())
        if (m.document == this) {
            m.engine = m.engine || engine;
            return;
        }
    marked().push_back({this, engine});
}

void SetupDocument::markDependants(int slot, bool fleetBonus) {
    markForRefresh(true);
    changedDocument() = this;
    for (SetupDocument* d : registry()) {
        if (d == this || !d->context()) continue;
        if (projectsFrom(*d->context(), context_.get(), slot)) d->markForRefresh(true);
        if (fleetBonus && usesAsCommander(*d->context(), context_.get())) d->markForRefresh(true);
        if (d->lockTarget() == this) d->markForRefresh(false);
    }
}

void SetupDocument::refresh(bool engine, bool secondary) {
    if (!setup()) return;
    if (engine) Recalculate(*context_);
    Q_EMIT refreshed(engine, secondary);
}

void SetupDocument::refreshMarked() {
    const std::vector<Marked> list = std::exchange(marked(), {});
    SetupDocument* changed = std::exchange(changedDocument(), nullptr);
    for (SetupDocument* d : registry()) d->endStep();
    for (SetupDocument* d : registry()) {
        if (!d->setup()) continue;
        auto it = std::find_if(list.begin(), list.end(), [d](const Marked& m) { return m.document == d; });
        if (it != list.end()) d->refresh(it->engine, d == changed);
    }
}

void SetupDocument::propagate() {
    for (SetupDocument* d : registry()) {
        if (d == this || !d->setup()) continue;
        if (usesAsCommander(*d->context(), context_.get())) d->refresh(true, false);
        else if (d->lockTarget() == this) d->refresh(false, false);
    }
}

void SetupDocument::refreshWithDependants() {
    if (!setup()) return;
    markDependants(-1, true);
    refreshMarked();
}

void SetupDocument::close() {
    const std::vector<SetupDocument*> affected = dependants();
    Q_EMIT closing();
    for (SetupDocument* d : registry())
        if (d->lockTarget() == this) d->setLockTarget(nullptr);
    undo_.clear();
    // The context's end drops every reference the others hold to it.
    if (context_ && context_->setup) context_->setup->openInWindow = false;
    context_.reset();
    for (SetupDocument* d : affected) d->refresh(true, true);
}

// ---------------------------------------------------------------- edits

void SetupDocument::followProjected(int drop, std::initializer_list<std::pair<int, int>> moves) {
    for (SetupDocument* d : registry()) {
        TCalcContext* c = d->context();
        if (!c || d == this) continue;
        if (drop >= 0)
            for (std::size_t i = c->projectedEffects().size(); i-- > 0;) {
                const TProjectedEffect& e = c->projectedEffects()[i];
                if (e.source != context_.get() || e.sourceSlot != drop) continue;
                followed_.push_back({d, i, true, e, drop, -1});
                c->removeProjected(i);
            }
        std::vector<std::pair<std::size_t, int>> retarget;
        for (std::size_t i = 0; i < c->projectedEffects().size(); ++i) {
            const TProjectedEffect& e = c->projectedEffects()[i];
            if (e.source != context_.get()) continue;
            for (const auto& [from, to] : moves)
                if (e.sourceSlot == from) retarget.emplace_back(i, to);
        }
        for (const auto& [i, to] : retarget) {
            followed_.push_back({d, i, false, {}, c->projectedEffects()[i].sourceSlot, to});
            c->retargetProjectedSlot(i, to);
        }
    }
}

void SetupDocument::fitModule(const TModule& module, int slot, std::optional<const TCharge*> charge) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Fit %1").arg(toQt(module.name)));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    Q_EMIT moduleUsed(&module);
    if (s.module) Q_EMIT moduleUsed(s.module);
    const bool fleet = fleetFlag(&module) || fleetFlag(s.module);
    s.module = &module;
    s.charge = nullptr;
    s.moduleState = kStateOnline;
    s.moduleState = fittedModuleState(module.capabilities, [this, slot] {
        Recalculate(*context_);
        return ModuleLimitAllows(*context_, slot);
    });
    s.charge = charge ? *charge : defaultChargeFor(module, session_.charges, session_.keywords);
    setup()->modified = true;
    markDependants(slot, fleet);
    Q_EMIT slotsChanged();
    refreshMarked();
}

void SetupDocument::moveModule(int from, int to) {
    if (!validSlot(from) || !validSlot(to) || from == to) return;
    beginStep(QStringLiteral("Move module"));
    TSlot& src = setup()->slots[static_cast<std::size_t>(from)];
    TSlot& dst = setup()->slots[static_cast<std::size_t>(to)];
    if (dst.module) Q_EMIT moduleUsed(dst.module);
    const bool fleet = fleetFlag(src.module) || fleetFlag(dst.module);
    markDependants(from, fleet);
    markDependants(to, fleet);
    dst = TSlot{dst.slotKind, src.moduleState, src.module, src.charge};
    src = TSlot{src.slotKind, kStateOnline, nullptr, nullptr};
    followProjected(to, {{from, to}});
    setup()->modified = true;
    Q_EMIT slotsChanged();
    refreshMarked();
}

void SetupDocument::copyModule(int from, int to) {
    if (!validSlot(from) || !validSlot(to) || from == to) return;
    beginStep(QStringLiteral("Copy module"));
    const TSlot& src = setup()->slots[static_cast<std::size_t>(from)];
    TSlot& dst = setup()->slots[static_cast<std::size_t>(to)];
    if (dst.module) Q_EMIT moduleUsed(dst.module);
    const bool fleet = fleetFlag(src.module) || fleetFlag(dst.module);
    markDependants(to, fleet);
    dst = TSlot{dst.slotKind, src.moduleState, src.module, src.charge};
    followProjected(to, {});
    setup()->modified = true;
    Q_EMIT slotsChanged();
    refreshMarked();
}

void SetupDocument::swapModules(int a, int b) {
    if (!validSlot(a) || !validSlot(b) || a == b) return;
    beginStep(QStringLiteral("Swap modules"));
    TSlot& sa = setup()->slots[static_cast<std::size_t>(a)];
    TSlot& sb = setup()->slots[static_cast<std::size_t>(b)];
    const bool fleet = fleetFlag(sa.module) || fleetFlag(sb.module);
    markDependants(a, fleet);
    markDependants(b, fleet);
    std::swap(sa.module, sb.module);
    std::swap(sa.charge, sb.charge);
    std::swap(sa.moduleState, sb.moduleState);
    followProjected(-1, {{a, b}, {b, a}});
    setup()->modified = true;
    Q_EMIT slotsChanged();
    refreshMarked();
}

void SetupDocument::removeModule(int slot) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Remove module"));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    if (s.module) Q_EMIT moduleUsed(s.module);
    markDependants(slot, fleetFlag(s.module));
    s = TSlot{s.slotKind, kStateOnline, nullptr, nullptr};
    followProjected(slot, {});
    setup()->modified = true;
    Q_EMIT slotsChanged();
}

void SetupDocument::setCharge(const TCharge* charge, int slot) {
    if (!validSlot(slot)) return;
    beginStep(charge ? QStringLiteral("Load %1").arg(toQt(charge->name)) : QStringLiteral("Unload charge"));
    TSlot& s = setup()->slots[static_cast<std::size_t>(slot)];
    s.charge = charge;
    setup()->modified = true;
    markDependants(slot, fleetFlag(s.module));
    Q_EMIT slotsChanged();
}

void SetupDocument::setModuleState(int slot, std::uint8_t state, bool engine) {
    if (!validSlot(slot)) return;
    beginStep(QStringLiteral("Change module state"));
    setup()->slots[static_cast<std::size_t>(slot)].moduleState = state;
    endStep();
    Q_EMIT slotsChanged();
    if (!engine) return;
    Recalculate(*context_);
    Q_EMIT refreshed(true, false);
    propagate();
}

void SetupDocument::rename(const std::string& name) {
    if (!setup() || name == setup()->name) return;
    beginStep(QStringLiteral("Rename setup to \"%1\"").arg(toQt(name)));
    setup()->name = name;
    setup()->modified = true;
    endStep();
    Q_EMIT nameChanged();
}

void SetupDocument::contentChanged(const QString& caption) {
    if (!setup()) return;
    setup()->modified = true;
    beginStep(caption);
    endStep();
    Q_EMIT dronesChanged();
    refresh(true, true);
    propagate();
}

void SetupDocument::contextChanged() {
    if (!setup()) return;
    refresh(true, true);
    propagate();
}

}  // namespace zentyr
