// Calculating one setup as the options say: import, slot states, drones,
// commanders and projections, the engine run, the panel.

#include "cli/Run.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/setups/SkillRequirements.h"
#include "present/SecondaryList.h"

namespace zentyr::cli {

SetupRun::SetupRun() = default;

// The context is null when runSetup threw before building it, for example on an --online slot the
// ship lacks. In that case there is nothing to clear, and the unique_ptr member then destroys
// nothing either.
SetupRun::~SetupRun() {
    // The commanders must forget this context before it goes.
    if (context) {
        for (int level = 0; level < kCommanderLevels; ++level) context->clearCommander(level);
    }
}

// Every change to the setup is made before the TCalcContext is built and Recalculate runs:
// imported import messages, slot states, drones, implants and boosters. Commanders and projections
// are then attached to the context, and the requirements and panel are built only when the report
// needs them. Any CalcError leaves the partly built run to be destroyed here, so the caller gets
// nothing.
std::unique_ptr<SetupRun> runSetup(const CalcData& data, const CalcOptions& options, const RunEnvironment& env,
                                   std::string_view text) {
    auto run = std::make_unique<SetupRun>();
    std::vector<ImportChange> changes;
    TSetup* setup = importSetup(data, run->store, text, &changes);
    run->setup = setup;
    // The import changes become text lines now. writeTextReport lists them ahead of the engine's
    // own messages.
    for (const ImportChange& change : changes) run->importMessages.push_back(ImportChangeText(change));
    // Slot numbers are used as indexes into setup->slots. A slot whose kind is None is refused
    // with a CalcError naming the option and the slot.
    for (int slot : options.online) {
        if (setup->slots[static_cast<std::size_t>(slot)].slotKind == SlotKind::None) {
            throw CalcError{"--online " + std::to_string(slot) + ": the ship has no slot there."};
        }
        setup->slots[static_cast<std::size_t>(slot)].moduleState = ModuleState::Online;
    }
    // Overload is applied after online, so a slot named in both ends up Overloaded. For example,
    // --online 3 --overload 3 leaves slot 3 Overloaded.
    for (int slot : options.overload) {
        if (setup->slots[static_cast<std::size_t>(slot)].slotKind == SlotKind::None) {
            throw CalcError{"--overload " + std::to_string(slot) + ": the ship has no slot there."};
        }
        setup->slots[static_cast<std::size_t>(slot)].moduleState = ModuleState::Overloaded;
    }
    if (options.dronesActive) {
        for (auto& node : setup->drones) node.active = true;
    }
    // The environment's implants and boosters are shared by every setup; each run puts them into
    // its own imported setup.
    for (const TImplant* implant : env.implants) PutImplant(*setup, *implant);
    for (const RunEnvironment::Booster& b : env.boosters) {
        PutBooster(*setup, *b.record);
        // A booster whose slot is outside 1..kBoosterPlaces is still put in, but its side effects
        // are not toggled. A booster with slot 2 maps to setup->boosters[1].
        if (b.record->slot < 1 || b.record->slot > static_cast<std::int32_t>(kBoosterPlaces)) continue;
        TBooster* copy = setup->boosters[static_cast<std::size_t>(b.record->slot - 1)].get();
        // A side effect is toggled only on the setup's own booster copy, only when that copy
        // exists, and only when the entry's value is exactly 1.0f.
        for (std::size_t entry : b.sideEffects)
            if (copy && copy->effects[entry].value == 1.0f) ToggleBoosterPenalty(*copy, entry);
    }

    run->context = std::make_unique<TCalcContext>(*data.engine, setup, env.character.get());
    TCalcContext& context = *run->context;
    context.dpsIncludeReloads = options.reloads;
    // The commanders array is indexed by level, and empty levels are skipped. A source that built
    // its own context is linked as a commander context; otherwise only its character is given.
    for (std::size_t level = 0; level < env.commanders.size(); ++level) {
        const CommanderSource* source = env.commanders[level].get();
        if (source == nullptr) continue;
        if (source->context) {
            context.setCommanderContext(static_cast<int>(level), source->context.get());
        } else {
            context.setCommanderCharacter(static_cast<int>(level), source->character.get());
        }
    }
    // projectedIsModule gives the order across both lists, and each list has its own running
    // index. For example, [true, false, true] adds module 0, then drone 0, then module 1.
    std::size_t moduleIndex = 0, droneIndex = 0;
    for (bool isModule : env.projectedIsModule) {
        if (isModule) {
            context.addProjectedModule(env.projectedModules[moduleIndex++]);
        } else {
            context.addProjectedDrone(env.projectedDrones[droneIndex++]);
        }
    }
    // Recalculate runs once, after the setup, commanders and projections are all in place.
    Recalculate(context);

    // The JSON report may ask for neither the panel nor the requirements.
    const bool panel = !options.json || (options.jsonFields & jsonFieldBit("panel")) != 0;
    // The requirements are computed whenever the panel is, because the panel gets them as
    // requirementsText. A text report gets both. JSON with only the "requirements" field gets the
    // requirements text but no panel.
    const bool requirements = panel || (options.jsonFields & jsonFieldBit("requirements")) != 0;
    if (!requirements) return run;
    run->requirements = SkillRequirementsText(*setup, context.character, data.skills);
    if (!panel) return run;
    TPanelSources sources;
    sources.keywords = data.panelKeywords.get();
    sources.skills = &data.skills;
    sources.profile = env.profile ? &*env.profile : nullptr;
    sources.lockSignature = options.lockSignature;
    sources.requirementsText = run->requirements;
    run->panel = BuildParametersPanel(context, sources);
    // The doomsday strikes and cells are filled only on the panel path, and always as a pair of
    // the same length. The text report reads them by a shared index.
    if (!options.doomsday.empty()) {
        run->doomsdayStrikes = options.doomsday;
        run->doomsdayCells = DoomsdayCells(DoomsdayShipOf(context), options.doomsday);
    }
    return run;
}

}  // namespace zentyr::cli
