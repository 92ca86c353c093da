/*
 * Applies the secondary-list rules to TSetup and TCalcContext. SecondaryRows builds the rows for
 * the chosen mode. Each row carries either a drone stack pointer or an integer code: an effect
 * index, an implant place 1..10, or a booster place plus 10. The other functions take those stacks
 * or codes back to change the setup: drone stacks are added, merged and split in setup.drones, and
 * implant and booster places are filled or emptied. Booster side effects (kBoosterPenaltyKind
 * entries) switch between 1.0, meaning off, and the database record's value. The commander
 * functions stop one character or context from holding two roles in a window.
 */
#include "present/SecondaryList.h"

#include <algorithm>
#include <cmath>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/NameTable.h"

namespace zentyr {

namespace {

std::int64_t roundedValue(float value) { return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value))); }

// The database value of a copy's entry, or the copy's own when it has no record.
float recordValue(const TBooster& copy, std::size_t entry) {
    const TBooster* record = copy.source ? copy.source : nullptr;
    // The record's value is used only when the record has an entry at the same index that is
    // itself a penalty. Otherwise the copy's current value comes back, so without a record,
    // switching on again keeps whatever value the copy holds.
    if (record && entry < record->effects.size() && record->effects[entry].kind == kBoosterPenaltyKind)
        return record->effects[entry].value;
    return copy.effects[entry].value;
}

bool isPenalty(const TItemAttribute& e) { return e.kind == kBoosterPenaltyKind; }

}  // namespace

DroneKeywords ResolveDroneKeywords(const TNameTable& attributeNames) {
    DroneKeywords k;
    k.volume = attributeNames.find("VOLUME");
    k.maxDrones = attributeNames.find("MAXDRONES");
    k.droneBay = attributeNames.find("DRONEBAY");
    k.effectChance = attributeNames.find("EFFECTCHANCE");
    return k;
}

std::string DroneStackCaption(std::string_view droneName, std::int32_t count) {
    return std::string(droneName) + " x" + std::to_string(count);
}

std::string ImplantRowCaption(std::int32_t place, std::string_view name) {
    return "Slot " + std::to_string(place) + ": " + std::string(name);
}

std::string ProjectedEffectCaption(const TProjectedEffect& effect) {
    if (effect.module) return effect.module->name;
    if (effect.drone) return effect.drone->name;
    return {};
}

std::vector<SecondaryRow> SecondaryRows(TSetup& setup, SecondaryMode mode, const TCalcContext* context,
                                        const TNameTable& attributeNames) {
    std::vector<SecondaryRow> rows;
    switch (mode) {
        case SecondaryMode::Hidden: break;
        case SecondaryMode::Drones:
            // Stacks without a drone get no row. Each row points at its stack so that later menu
            // and drag operations act on that stack.
            for (TSetupDrone& stack : setup.drones) {
                if (!stack.drone) continue;
                rows.push_back({DroneStackCaption(stack.drone->name, stack.count), stack.active, {}, &stack, -1});
            }
            break;
        case SecondaryMode::ProjectedEffects:
            // Without a context there are no projected-effect rows. The row data is the effect's
            // index in projectedEffects().
            if (!context) break;
            for (std::size_t i = 0; i < context->projectedEffects().size(); ++i) {
                const TProjectedEffect& e = context->projectedEffects()[i];
                rows.push_back({ProjectedEffectCaption(e), e.switchedOn, {}, nullptr, static_cast<std::int32_t>(i)});
            }
            break;
        case SecondaryMode::BoostersAndImplants:
            // Implants come first, then boosters. BoosterRowOf shifts booster places by 10, so
            // booster place 2 gets data 12 and never collides with implant places 1..10.
            for (std::size_t i = 0; i < kImplantPlaces; ++i) {
                if (!setup.implants[i]) continue;
                const auto place = static_cast<std::int32_t>(i + 1);
                rows.push_back({ImplantRowCaption(place, setup.implants[i]->name), setup.implantActive[i], {}, nullptr,
                                place});
            }
            for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
                if (!setup.boosters[i]) continue;
                const auto place = static_cast<std::int32_t>(i + 1);
                rows.push_back({ImplantRowCaption(place, setup.boosters[i]->name), setup.boosterActive[i],
                                BoosterPenaltyText(*setup.boosters[i], attributeNames), nullptr, BoosterRowOf(place)});
            }
            break;
    }
    return rows;
}

// ---------------------------------------------------------------- drones

bool AddDroneFromPanel(TSetup& setup, const TDrone& drone, float droneBay, float maxDrones, const DroneKeywords& k) {
    // The free space is in whole m3. For example, a bay of 25.4 rounds to 25; with 15 used, 10 is
    // free and a drone of volume 10 still fits, because only a strictly larger volume is refused.
    const std::int64_t free = roundedValue(droneBay) - setup.droneBayUsed(k.volume);
    if (static_cast<double>(free) < static_cast<double>(drone.attribute(k.volume))) return false;
    // For example, with maxDrones 5 and 5 already active, the new drone is added inactive.
    const bool active = setup.activeDroneCount() < roundedValue(maxDrones);
    // The drone joins the first stack with both the same drone and the same state; if none exists,
    // null makes addDrones open a new stack.
    for (TSetupDrone& stack : setup.drones) {
        if (stack.drone == &drone && stack.active == active) {
            setup.addDrones(&drone, &stack, 1, active);
            return true;
        }
    }
    setup.addDrones(&drone, nullptr, 1, active);
    return true;
}

std::string DroneBayFullText(const TSetup& setup, const TDrone& drone, float droneBay, const DroneKeywords& k) {
    // A bay that rounds to 0 or less gets the no-bay message instead of a space count.
    if (roundedValue(droneBay) <= 0) return "The ship has no drone bay";
    // The free space is clamped at 0, so an overfull bay reports 0 m3 rather than a negative
    // number.
    const std::int64_t free = std::max<std::int64_t>(0, roundedValue(droneBay) - setup.droneBayUsed(k.volume));
    const std::int64_t need = roundedValue(drone.attribute(k.volume));
    return "No room for " + drone.name + " in the drone bay (" + std::to_string(free) + " m3 free, it needs " +
           std::to_string(need) + " m3)";
}

void DropDroneOnList(TSetup& setup, const TDrone& drone, TSetupDrone* target, float maxDrones) {
    // A drone dropped onto a stack of the same drone takes that stack's state without checking
    // MAXDRONES. A drop on another drone's stack is treated like empty space.
    if (target && target->drone == &drone) {
        setup.addDrones(&drone, target, 1, target->active);
        return;
    }
    const bool active = setup.activeDroneCount() < roundedValue(maxDrones);
    setup.addDrones(&drone, nullptr, 1, active);
}

bool MergeDroneStacks(TSetup& setup, TSetupDrone* dragged, TSetupDrone* target) {
    // The two stacks' states may differ; the merged drones keep the target's state.
    if (!dragged || !target || dragged == target || dragged->drone != target->drone) return false;
    target->count += dragged->count;
    setup.removeDroneNode(dragged);
    return true;
}

bool MoveOneDrone(TSetup& setup, TSetupDrone* stack) {
    // A stack of one cannot be split. This matches activateEnabled in DroneMenuStateOf.
    if (!stack || stack->count < 2) return false;
    const bool other = !stack->active;
    auto it = std::find_if(setup.drones.begin(), setup.drones.end(),
                           [&](const TSetupDrone& s) { return s.drone == stack->drone && s.active == other; });
    // For example, an active stack of 3 becomes 2 active, plus 1 added to the first inactive stack
    // of that drone, or to a new stack of 1.
    if (it != setup.drones.end()) ++it->count;
    else setup.drones.push_back(TSetupDrone{stack->drone, 1, other});
    --stack->count;
    setup.modified = true;
    return true;
}

DroneMenuState DroneMenuStateOf(const TSetupDrone* selected) {
    DroneMenuState state;
    if (!selected) return state;
    state.enabled = true;
    state.activateCaption = selected->active ? "Deactivate One Drone" : "Activate One Drone";
    state.activateEnabled = selected->count >= 2;
    state.removeCaption = selected->count >= 2 ? "Remove Drones" : "Remove Drone";
    // The change-skill item shows only when the drone's first group entry is nonzero.
    state.changeSkillVisible = selected->drone && selected->drone->groups[0] != 0;
    return state;
}

// ---------------------------------------------------------------- implants and boosters

std::string ReplaceQuestion(std::string_view oldName) {
    // The frame "Replace ?" is 9 characters, so the name is cut to 60 and the question is at most
    // 69 characters long.
    constexpr std::size_t frame = std::string_view("Replace ?").size();
    return "Replace " + std::string(oldName.substr(0, kReplaceQuestionMax - frame)) + "?";
}

void PutImplant(TSetup& setup, const TImplant& implant) {
    // A slot outside 1..kImplantPlaces changes nothing. Whether to ask first is left to
    // PlacementAsks.
    if (implant.slot < 1 || implant.slot > static_cast<std::int32_t>(kImplantPlaces)) return;
    const auto i = static_cast<std::size_t>(implant.slot - 1);
    setup.implants[i] = &implant;
    setup.implantActive[i] = true;
    setup.modified = true;
}

void PutBooster(TSetup& setup, const TBooster& booster) {
    if (booster.slot < 1 || booster.slot > static_cast<std::int32_t>(kBoosterPlaces)) return;
    const auto i = static_cast<std::size_t>(booster.slot - 1);
    // When the given booster is itself a copy, the new copy is built from its database record. A
    // booster already in the place is overwritten in its existing object rather than reallocated.
    const TBooster& record = booster.source ? *booster.source : booster;
    if (setup.boosters[i]) *setup.boosters[i] = BoosterStateOff(record);
    else setup.boosters[i] = std::make_unique<TBooster>(BoosterStateOff(record));
    setup.boosterActive[i] = true;
    setup.modified = true;
}

bool PlacementAsks(const TSetup& setup, const TImplant* implant, const TBooster* booster, std::int32_t rowData) {
    // A drop onto the place's own row replaces without asking. An implant with an out-of-range
    // slot falls through to the booster check.
    if (implant && implant->slot >= 1 && implant->slot <= static_cast<std::int32_t>(kImplantPlaces))
        return setup.implants[static_cast<std::size_t>(implant->slot - 1)] != nullptr && rowData != implant->slot;
    if (booster && booster->slot >= 1 && booster->slot <= static_cast<std::int32_t>(kBoosterPlaces))
        return setup.boosters[static_cast<std::size_t>(booster->slot - 1)] != nullptr && rowData != BoosterRowOf(booster->slot);
    return false;
}

void RemoveImplantOrBooster(TSetup& setup, std::int32_t rowData) {
    // Row data outside both ranges, such as -1 or a projected-effect index, changes nothing.
    if (IsImplantRow(rowData)) {
        setup.implants[ImplantIndexOfRow(rowData)] = nullptr;
        setup.implantActive[ImplantIndexOfRow(rowData)] = false;
        setup.modified = true;
    } else if (IsBoosterRow(rowData)) {
        setup.boosters[BoosterIndexOfRow(rowData)].reset();
        setup.boosterActive[BoosterIndexOfRow(rowData)] = false;
        setup.modified = true;
    }
}

std::vector<BoosterPenaltyItem> BoosterPenaltyItems(const TBooster& copy, const TNameTable& attributeNames) {
    std::vector<BoosterPenaltyItem> items;
    for (std::size_t n = 0; n < copy.effects.size(); ++n) {
        const TItemAttribute& e = copy.effects[n];
        if (!isPenalty(e)) continue;
        // Only an exact 1.0 counts as off. The entry index is kept so ToggleBoosterPenalty can
        // find the entry again.
        items.push_back({n, "Penalty: " + attributeNames.name(e.attribute), e.value != 1.0f});
    }
    return items;
}

void ToggleBoosterPenalty(TBooster& copy, std::size_t entry) {
    if (entry >= copy.effects.size() || !isPenalty(copy.effects[entry])) return;
    float& v = copy.effects[entry].value;
    // For example, an applying value of 0.9 becomes 1.0, and a value of 1.0 takes the record's
    // value again.
    v = v != 1.0f ? 1.0f : recordValue(copy, entry);
}

void RandomizeBoosterPenalties(TBooster& copy, std::int32_t effectChanceId, const std::function<double()>& draw) {
    // Every penalty is switched off first, so any penalty that loses its draw stays off.
    for (TItemAttribute& e : copy.effects)
        if (isPenalty(e)) e.value = 1.0f;
    for (std::size_t n = 0; n < copy.effects.size(); ++n) {
        if (!isPenalty(copy.effects[n])) continue;
        float chance = 0.0f;
        // The chance comes only from the entry right after the penalty. That entry must be a
        // stacked modifier, and its attribute must be effectChanceId unless the id is negative.
        // Otherwise the chance is 0, so any draw above 0 switches the penalty on. With a chance of
        // 0.3, a draw of 0.5 switches it on and 0.2 leaves it off.
        if (n + 1 < copy.effects.size() && copy.effects[n + 1].kind == ModifierKind::StackedModifier &&
            (effectChanceId < 0 || copy.effects[n + 1].attribute == effectChanceId))
            chance = copy.effects[n + 1].value;
        if (draw() > static_cast<double>(chance)) copy.effects[n].value = recordValue(copy, n);
    }
}

BoosterMenuCaptions BoosterMenuCaptionsOf(std::int32_t rowData) {
    BoosterMenuCaptions c;
    // Row data of any other value keeps the generic "Show Info" and "Remove" captions.
    if (IsImplantRow(rowData)) {
        c.showInfo = "Show Implant Info";
        c.remove = "Remove Implant";
    } else if (IsBoosterRow(rowData)) {
        c.showInfo = "Show Booster Info";
        c.remove = "Remove Booster";
    }
    return c;
}

// ---------------------------------------------------------------- commanders

void ChooseCommanderCharacter(TCalcContext& context, int role, const TCharacter* character) {
    // Other roles holding the same character are cleared first, so one character holds at most one
    // role. A null character clears no other role.
    for (int r = 0; r < kCommanderLevels; ++r)
        if (r != role && character && context.commander(r).character == character) context.clearCommander(r);
    context.setCommanderCharacter(role, character);
}

bool ChooseCommanderContext(TCalcContext& context, int role, TCalcContext* commander) {
    // Commanding itself is refused before anything changes. Otherwise the result is whatever
    // setCommanderContext returns.
    if (commander == &context) return false;
    for (int r = 0; r < kCommanderLevels; ++r)
        if (r != role && commander && context.commander(r).context == commander) context.clearCommander(r);
    return context.setCommanderContext(role, commander);
}

std::string CommanderSetupCaption(std::string_view shipName, std::string_view setupName) {
    std::string head = std::string(shipName) + " (";
    // The cut applies to the ship name together with " (". For example, a 40-character ship name
    // keeps its first 32 characters and loses " (", and then the setup name and ")" follow.
    if (head.size() > 32) head.resize(32);
    return head + std::string(setupName) + ")";
}

}  // namespace zentyr
