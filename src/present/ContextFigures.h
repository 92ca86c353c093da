#pragma once

// The bridge from a calculation context to the plain inputs of the slot list
// and the parameters panel: reads the computed ship attributes, the working
// copies and the engine figures once, by identifiers resolved once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "present/ParametersPanel.h"
#include "present/SlotCells.h"

namespace zentyr {

class TCalcContext;
class TNameTable;
struct TCharacter;
struct TSkillDatabase;

// Attribute identifiers the panel and the slot list read (-1 when the
// attribute-name table lacks the name).
struct TPanelKeywords {
    std::int32_t turrets = -1, launchers = -1, calibration = -1, cpu = -1, power = -1, droneBay = -1,
                 droneBandwidth = -1, droneRange = -1, maxDrones = -1, shield = -1, shieldRecharge = -1,
                 armor = -1, structure = -1, capacitor = -1, capRecharge = -1, targetingRange = -1,
                 scanResolution = -1, signatureRadius = -1, maxTargets = -1, speed = -1, agility = -1,
                 advancedAgility = -1, advancedCapitalAgility = -1, mass = -1, warpSpeed = -1,
                 warpCapacitorNeed = -1, cargo = -1, volume = -1, bandwidth = -1, duration = -1,
                 activation = -1, capacity = -1, optimal = -1, falloff = -1, velocity = -1, flightTime = -1;
    std::array<std::int32_t, 4> shieldResists{-1, -1, -1, -1}, armorResists{-1, -1, -1, -1},
        structureResists{-1, -1, -1, -1};
};
TPanelKeywords ResolvePanelKeywords(const TNameTable& attributeNames);

// What a setup window holds besides its context.
struct TPanelSources {
    const TPanelKeywords* keywords = nullptr;  // required
    const TSkillDatabase* skills = nullptr;    // for "Targeting" and "Multitasking"; may be null
    const TDamageProfile* profile = nullptr;
    int defenceMode = 0;
    double lockSignature = 0;
    const TCalcContext* lockTarget = nullptr;
    std::int64_t price = 0;
    std::string requirementsText;  // the unmet skill requirements; empty when none
};

// The computed ship values of the context.
TShipFigures shipFigures(const TCalcContext& context, const TPanelKeywords& keywords);
// The commander line of a level (0 fleet, 1 wing, 2 squad).
TCommanderLine commanderLine(const TCalcContext& context, int level);
// The percentage implants (kind 2, no target) of the character on one attribute.
std::vector<float> implantPercents(const TCharacter* character, std::int32_t attribute);

// CPU and powergrid used: sums over the slots whose module is not offline.
struct TResourceUse {
    double cpu = 0, power = 0;
};
TResourceUse resourceUse(const TCalcContext& context, const TPanelKeywords& keywords);
// The levels of "Targeting" and "Multitasking" together (0 without a character or skills).
int targetingSkillLevels(const TSkillDatabase* skills, const TCharacter* character);

TPanelFacts panelFacts(const TCalcContext& context, const TPanelSources& sources);
TPanelView BuildParametersPanel(const TCalcContext& context, const TPanelSources& sources,
                                const TPanelView* previous = nullptr);

// The row inputs of slot place `slot` (0..31).
TSlotFacts slotFacts(const TCalcContext& context, int slot, const TPanelKeywords& keywords);
// The rows of every place with a slot kind, in place order.
std::vector<TSlotCells> slotListCells(const TCalcContext& context, const TPanelKeywords& keywords);

}  // namespace zentyr
