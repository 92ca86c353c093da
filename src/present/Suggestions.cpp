/*
 * Ranks the modules one slot could take by a chosen figure, working only on a TContextCopy. The
 * copy owns its own setup and character. It replaces each commander context and projection source
 * with a snapshot of that context's last results, so recalculating it reads no live context.
 * slotCandidates filters the module database by slot kind and checkModuleDrop, and gives each
 * module a charge. rankSlot recalculates the copy once for the current value, then restores, fits
 * and recalculates per candidate before sorting the rows that the window helpers filter and label.
 */
#include "present/Suggestions.h"

#include <algorithm>

#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/setups/Setup.h"
#include "core/util/Text.h"
#include "present/ContextFigures.h"

namespace zentyr {

// ---------------------------------------------------------------- the copy

std::unique_ptr<TCalcContext> TContextCopy::frozenCopy(TCalcContext* source) {
    // When the source has no setup a null is pushed, so otherSetups_.back() still belongs to this
    // context and the frozen context gets no setup.
    otherSetups_.push_back(source->setup ? CopySetup(*source->setup) : nullptr);
    const TCharacter* character = nullptr;
    if (source->character) {
        characters_.push_back(std::make_unique<TCharacter>(*source->character));
        character = characters_.back().get();
    }
    // The frozen context gets only results and the reload flag, not commanders or projected
    // effects, and nothing here recalculates it: readers see the fields copied below.
    auto frozen = std::make_unique<TCalcContext>(source->data(), otherSetups_.back().get(), character);
    // What other contexts read of it, as its last run left it.
    frozen->dpsIncludeReloads = source->dpsIncludeReloads;
    frozen->shipAttributes = source->shipAttributes;
    frozen->moduleCopies = source->moduleCopies;
    frozen->chargeCopies = source->chargeCopies;
    frozen->droneCopies = source->droneCopies;
    frozen->moduleStates = source->moduleStates;
    frozen->shipHasFleetBonuses = source->shipHasFleetBonuses;
    frozen->figures = source->figures;
    frozen->heat = source->heat;
    return frozen;
}

TContextCopy::TContextCopy(const TCalcContext& source) {
    // The copy's context is built on setup_, so setup_ has to exist before context_ is made.
    // rankSlot later edits this setup.
    setup_ = source.setup ? CopySetup(*source.setup) : nullptr;
    const TCharacter* character = nullptr;
    if (source.character) {
        characters_.push_back(std::make_unique<TCharacter>(*source.character));
        character = characters_.back().get();
    }
    context_ = std::make_unique<TCalcContext>(source.data(), setup_.get(), character);
    context_->dpsIncludeReloads = source.dpsIncludeReloads;

    // Gives one snapshot per original context. A context serving several commander levels or
    // projections is frozen once and shared, found by a linear search of frozen_.
    const auto frozenOf = [this](TCalcContext* other) {
        for (auto& [original, copy] : frozen_)
            if (original == other) return copy.get();
        frozen_.emplace_back(other, frozenCopy(other));
        return frozen_.back().second.get();
    };
    for (int level = 0; level < kCommanderLevels; ++level) {
        const TCommander& commander = source.commander(level);
        if (commander.context != nullptr) {
            context_->setCommanderContext(level, frozenOf(commander.context));
        } else if (commander.character != nullptr) {
            characters_.push_back(std::make_unique<TCharacter>(*commander.character));
            context_->setCommanderCharacter(level, characters_.back().get());
        }
    }
    for (const TProjectedEffect& effect : source.projectedEffects()) {
        TProjectedEffect copied = effect;
        if (effect.source != nullptr) copied.source = frozenOf(effect.source);
        // Inserting at the current size appends, so the projected effects keep the source's order.
        context_->insertProjected(context_->projectedEffects().size(), copied);
    }
}

TContextCopy::~TContextCopy() {
    // The copy forgets the frozen contexts before they go.
    if (context_) {
        for (int level = 0; level < kCommanderLevels; ++level) context_->clearCommander(level);
        context_->clearProjected();
    }
}

// ---------------------------------------------------------------- candidates

TModuleDropSources dropSourcesOf(const TCalcContext& context, const TCandidateSources& sources) {
    // panelKeywords must be non-null. The turret and launcher counts come from the context's ship
    // attributes as its last calculation left them.
    TModuleDropSources drop;
    drop.shipClassNames = sources.shipClassNames;
    drop.keywords = sources.keywords;
    drop.turretsId = sources.panelKeywords->turrets;
    drop.launchersId = sources.panelKeywords->launchers;
    drop.shipTurrets = context.shipAttribute(drop.turretsId);
    drop.shipLaunchers = context.shipAttribute(drop.launchersId);
    return drop;
}

const TCharge* candidateCharge(const TModule& module, const TCharge* current, const TCandidateSources& sources) {
    // A null current charge skips the menu search. Otherwise the menu is built for this module
    // alone and searched group by group, and a current charge absent from every group falls
    // through to the default.
    if (current != nullptr) {
        const TModule* const modules[] = {&module};
        const TChargeOffer offer = chargesOffered(modules, false, *sources.charges, *sources.keywords);
        for (const TChargeMenuGroup& group : offer.groups)
            if (std::find(group.charges.begin(), group.charges.end(), current) != group.charges.end()) return current;
    }
    return defaultChargeFor(module, *sources.charges, *sources.keywords);
}

std::vector<TCandidate> slotCandidates(const TCalcContext& context, int slot, const TCandidateSources& sources) {
    std::vector<TCandidate> candidates;
    const TSetup* setup = context.setup;
    // A missing setup, a slot outside 0..kSlotCount-1 or a slot of kind None gives an empty list.
    if (setup == nullptr || slot < 0 || slot >= static_cast<int>(kSlotCount)) return candidates;
    const TSlot& place = setup->slots[static_cast<std::size_t>(slot)];
    if (place.slotKind == SlotKind::None) return candidates;
    const TModuleDropSources drop = dropSourcesOf(context, sources);
    for (const TModule& module : sources.modules->modules()) {
        if (module.slotKind != place.slotKind) continue;  // the first thing the check refuses; skipped cheaply
        if (!checkModuleDrop(*setup, module, slot, drop).allowed()) continue;
        candidates.push_back({&module, candidateCharge(module, place.charge, sources)});
    }
    return candidates;
}

// ---------------------------------------------------------------- ranking

namespace {

// Puts back what a run may have changed in the copy's setup.
void restoreSetup(TSetup& setup, const TSetup& pristine) {
    setup.slots = pristine.slots;
    setup.drones = pristine.drones;
    setup.implants = pristine.implants;
    setup.implantActive = pristine.implantActive;
    setup.boosterActive = pristine.boosterActive;
    for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
        // An existing booster is overwritten in place, a missing one is allocated from the
        // pristine copy, and one the pristine setup lacks is dropped.
        if (pristine.boosters[i] && setup.boosters[i]) {
            *setup.boosters[i] = *pristine.boosters[i];
        } else if (pristine.boosters[i]) {
            setup.boosters[i] = std::make_unique<TBooster>(*pristine.boosters[i]);
        } else {
            setup.boosters[i].reset();
        }
    }
}

struct Resources {
    double cpuLeft = 0, powerLeft = 0;
    bool fits = true;
};

Resources resourcesOf(const TFigureFacts& facts) {
    // Testing "not greater" lets a resource used exactly to its limit fit. CPU 400 with 400 used
    // fits with 0 left, while 412.5 used leaves -12.5 and does not fit.
    return {facts.ship.cpu - facts.cpuUsed, facts.ship.power - facts.powerUsed,
            !(facts.cpuUsed > facts.ship.cpu) && !(facts.powerUsed > facts.ship.power)};
}

}  // namespace

TSuggestionRanking rankSlot(TContextCopy& copy, int slot, const TFigureKey& key, const TCandidateSources& sources,
                            const TFigureSources& figures, const TRankingOptions& options) {
    TSuggestionRanking ranking;
    ranking.key = &key;
    ranking.slot = slot;
    TCalcContext& context = copy.context();
    TSetup& setup = copy.setup();
    // An out-of-range slot returns with only key and slot set, before any calculation.
    if (slot < 0 || slot >= static_cast<int>(kSlotCount)) return ranking;

    Recalculate(context);
    const TFigureFacts now = figureFacts(context, figures);
    ranking.currentModule = setup.slots[static_cast<std::size_t>(slot)].module;
    ranking.currentValue = figureValue(key, now);
    const Resources nowLeft = resourcesOf(now);
    ranking.currentCpuLeft = nowLeft.cpuLeft;
    ranking.currentPowerLeft = nowLeft.powerLeft;

    const std::vector<TCandidate> candidates = slotCandidates(context, slot, sources);
    // The pristine copy is taken after the first recalculation, and each candidate starts from it.
    // So one candidate's module, charge or state does not carry into the next.
    const std::unique_ptr<TSetup> pristine = CopySetup(setup);
    ranking.rows.reserve(candidates.size());
    std::size_t done = 0;
    for (const TCandidate& candidate : candidates) {
        // Cancellation is checked before each candidate. Rows already computed are kept and still
        // sorted below.
        if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
            ranking.cancelled = true;
            break;
        }
        restoreSetup(setup, *pristine);
        // As a drop fits a module: online first, then the state a fresh fit
        // gets (the limit judged with the module online), then the charge.
        TSlot& place = setup.slots[static_cast<std::size_t>(slot)];
        place.module = candidate.module;
        // The charge is cleared and the state set online before the state is chosen, so the limit
        // check's recalculation sees the module online without a charge. A forced state skips that
        // check.
        place.charge = nullptr;
        place.moduleState = ModuleState::Online;
        if (options.forcedState) {
            place.moduleState = *options.forcedState;
        } else {
            place.moduleState = fittedModuleState(candidate.module->capabilities, [&context, slot] {
                Recalculate(context);
                return ModuleLimitAllows(context, slot);
            });
        }
        place.charge = candidate.charge;
        Recalculate(context);
        const TFigureFacts facts = figureFacts(context, figures);
        TSuggestionRow row;
        row.module = candidate.module;
        row.charge = candidate.charge;
        row.value = figureValue(key, facts);
        row.delta = figureDelta(key, row.value, ranking.currentValue);
        const Resources left = resourcesOf(facts);
        row.cpuLeft = left.cpuLeft;
        row.powerLeft = left.powerLeft;
        row.fits = left.fits;
        ranking.rows.push_back(row);
        // Progress gets the count finished so far and the full candidate count, so a cancelled run
        // stops short of the total.
        if (options.progress) options.progress(++done, candidates.size());
    }
    // The copy ends as it began.
    restoreSetup(setup, *pristine);

    // Rows where neither value is better than the other are ordered by module name, and the stable
    // sort keeps database order among equal names.
    std::stable_sort(ranking.rows.begin(), ranking.rows.end(),
                     [&key](const TSuggestionRow& a, const TSuggestionRow& b) {
                         if (figureBetter(key, a.value, b.value)) return true;
                         if (figureBetter(key, b.value, a.value)) return false;
                         return a.module->name < b.module->name;
                     });
    return ranking;
}

std::vector<const TSuggestionRow*> filterSuggestions(const TSuggestionRanking& ranking, std::string_view filter,
                                                     bool onlyFits) {
    std::vector<const TSuggestionRow*> shown;
    for (const TSuggestionRow& row : ranking.rows) {
        if (onlyFits && !row.fits) continue;
        if (!filter.empty()) {
            const std::string& name = row.module->name;
            bool found = false;
            // Each start offset of the name is tried with a case-insensitive prefix test, which
            // makes a substring search. An empty filter skips the test, and a filter longer than
            // the name never matches.
            for (std::size_t at = 0; !found && at + filter.size() <= name.size(); ++at)
                found = startsWithIgnoreCase(std::string_view(name).substr(at), filter);
            if (!found) continue;
        }
        shown.push_back(&row);
    }
    return shown;
}

// ---------------------------------------------------------------- the window

std::string suggestionsCaption(std::string_view shipName, std::string_view setupName, int slot,
                               SlotKind slotKind) {
    static const char* const kKinds[] = {"", "low slot", "med slot", "high slot", "rig slot", "subsystem slot"};
    std::string caption = "Suggestions: ";
    caption += shipName;
    caption += " - ";
    caption += setupName;
    caption += ", ";
    // Kinds that are not module slot kinds read just "slot". The others index kKinds through
    // SlotKindIndex, whose first entry is empty.
    caption += IsModuleSlotKind(slotKind) ? kKinds[SlotKindIndex(slotKind)] : "slot";
    caption += " " + std::to_string(slot);
    return caption;
}

std::string rankingProgressText(std::size_t done, std::size_t total) {
    return "Ranking modules: " + std::to_string(done) + " of " + std::to_string(total);
}

std::string suggestionMark(const TSuggestionRow& row) {
    const bool cpu = row.cpuLeft < 0, power = row.powerLeft < 0;
    if (cpu && power) return "Exceeds CPU and powergrid";
    if (cpu) return "Exceeds CPU";
    if (power) return "Exceeds powergrid";
    return "";
}

std::string emptySuggestionsText(const TSuggestionRanking& ranking, bool filtered) {
    // No rows at all gives the same text whatever the filter. With rows present, the text depends
    // only on whether a filter hid them.
    if (ranking.rows.empty()) return "No module fits this slot.";
    return filtered ? "No module matches the filter." : "";
}

}  // namespace zentyr
