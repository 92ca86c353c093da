#pragma once

// Attribute identifiers the program uses by name, resolved once after the
// attribute names and item groups are loaded. A keyword absent from the
// attribute-name table resolves to -1.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/itemdb/NameTable.h"

namespace zentyr {

struct AttributeKeywords {
    std::int32_t mass = -1;
    std::int32_t energyGroup = -1;  // item group "ENERGY"

    std::int32_t optimal = -1, falloff = -1, tracking = -1, signature = -1, damageMod = -1, duration = -1,
                 speed = -1, mwdSpeed = -1, signatureRadius = -1, targetingRange = -1, emDamage = -1,
                 thermalDamage = -1, kineticDamage = -1, explosiveDamage = -1, explosionRadius = -1,
                 explosionVelocity = -1, damageReductionFactor = -1, velocity = -1, flightTime = -1,
                 chargeGroup = -1, canBeFittedOn = -1, cpu = -1, power = -1, heatGenerationMultiplier = -1,
                 heatAttenuationHi = -1, heatAttenuationMed = -1, heatAttenuationLow = -1, effectChance = -1,
                 capacity = -1, shield = -1, shieldResistEm = -1, shieldResistThermal = -1,
                 shieldResistKinetic = -1, shieldResistExplosive = -1, armor = -1, armorResistEm = -1,
                 armorResistThermal = -1, armorResistKinetic = -1, armorResistExplosive = -1, structure = -1,
                 structureResistEm = -1, structureResistThermal = -1, structureResistKinetic = -1,
                 structureResistExplosive = -1, lowSlots = -1, medSlots = -1, hiSlots = -1, rigSlots = -1,
                 subsystemSlots = -1, onlineLimit = -1, droneBay = -1, droneBandwidth = -1;

    // The calculation engine's further vocabulary (resolved after the table above).
    std::int32_t thrust = -1, oreYield = -1, activation = -1, shieldBoost = -1, armorRepair = -1, hullRepair = -1,
                 capacitor = -1, capRecharge = -1, shieldRecharge = -1, shieldBonus = -1, armorBonus = -1,
                 hullBonus = -1, targetCapBonus = -1, gravimetricStrength = -1, ladarStrength = -1,
                 magnetometricStrength = -1, radarStrength = -1, gravimetricJamStrength = -1,
                 ladarJamStrength = -1, magnetometricJamStrength = -1, radarJamStrength = -1, moduleLimit = -1,
                 moduleLimitBonus = -1, heatEmission = -1, heatDamage = -1, droneRange = -1;

    struct Entry {
        std::string_view keyword;
        std::int32_t AttributeKeywords::*member;
    };
    // The keywords of the start-up's resolution step, in their order.
    static const std::array<Entry, 52>& table();
    // The engine's further keywords, in their order.
    static const std::array<Entry, 26>& engineTable();
};

// The attribute through which skills, ship bonuses and projected modules raise
// the number of active modules of a limit group (entries whose first target is
// the group named by the modules' MODULELIMIT entry).
inline constexpr std::string_view kModuleLimitBonusKeyword = "MODULELIMITBONUS";

// Resolves MASS and the ENERGY group, then every keyword of the table in order,
// then the engine's keywords.
AttributeKeywords ResolveAttributeKeywords(const TNameTable& attributeNames, const TNameTable& itemGroups);

}  // namespace zentyr
