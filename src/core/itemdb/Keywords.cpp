/*
 * Maps attribute keywords to the integer fields of AttributeKeywords through two static tables of
 * keyword and pointer-to-member pairs. It fills a fresh AttributeKeywords by looking each keyword
 * up in a loaded name table. ResolveAttributeKeywords reads MASS and the ENERGY group first, then
 * walks table() and engineTable() in order, writing each lookup result through the entry's member
 * pointer. A keyword the name table lacks gets -1, which is what find() returns for an absent
 * name, so each field ends up holding either an identifier or -1.
 */
#include "core/itemdb/Keywords.h"

namespace zentyr {

// Built once, on the first call, as a function-local static and returned by reference. The keyword
// views point at string literals, so they stay valid for the life of the program.
const std::array<AttributeKeywords::Entry, 52>& AttributeKeywords::table() {
    using K = AttributeKeywords;
    // The array bound must equal the number of initializers. A shorter list would value-initialize
    // the trailing entries with an empty keyword and a null member pointer, and the resolution
    // loop dereferences every entry's member pointer.
    static const std::array<Entry, 52> kTable = {{
        {"OPTIMAL", &K::optimal},
        {"FALLOFF", &K::falloff},
        {"TRACKING", &K::tracking},
        {"SIGNATURE", &K::signature},
        {"DAMAGEMOD", &K::damageMod},
        {"DURATION", &K::duration},
        {"SPEED", &K::speed},
        {"MWDSPEED", &K::mwdSpeed},
        {"SIGNATURERADIUS", &K::signatureRadius},
        {"TARGETINGRANGE", &K::targetingRange},
        {"EMDAMAGE", &K::emDamage},
        {"THERMALDAMAGE", &K::thermalDamage},
        {"KINETICDAMAGE", &K::kineticDamage},
        {"EXPLOSIVEDAMAGE", &K::explosiveDamage},
        {"EXPLOSIONRADIUS", &K::explosionRadius},
        {"EXPLOSIONVELOCITY", &K::explosionVelocity},
        {"DAMAGEREDUCTIONFACTOR", &K::damageReductionFactor},
        {"VELOCITY", &K::velocity},
        {"FLIGHTTIME", &K::flightTime},
        {"CHARGEGROUP", &K::chargeGroup},
        {"CANBEFITTEDON", &K::canBeFittedOn},
        {"CPU", &K::cpu},
        {"POWER", &K::power},
        {"HEATGENERATIONMULTIPLIER", &K::heatGenerationMultiplier},
        {"HEATATTENUATIONHI", &K::heatAttenuationHi},
        {"HEATATTENUATIONMED", &K::heatAttenuationMed},
        {"HEATATTENUATIONLOW", &K::heatAttenuationLow},
        {"EFFECTCHANCE", &K::effectChance},
        {"CAPACITY", &K::capacity},
        {"SHIELD", &K::shield},
        {"SHIELDRESISTEM", &K::shieldResistEm},
        {"SHIELDRESISTTHERMAL", &K::shieldResistThermal},
        {"SHIELDRESISTKINETIC", &K::shieldResistKinetic},
        {"SHIELDRESISTEXPLOSIVE", &K::shieldResistExplosive},
        {"ARMOR", &K::armor},
        {"ARMORRESISTEM", &K::armorResistEm},
        {"ARMORRESISTTHERMAL", &K::armorResistThermal},
        {"ARMORRESISTKINETIC", &K::armorResistKinetic},
        {"ARMORRESISTEXPLOSIVE", &K::armorResistExplosive},
        {"STRUCTURE", &K::structure},
        {"STRUCTURERESISTEM", &K::structureResistEm},
        {"STRUCTURERESISTTHERMAL", &K::structureResistThermal},
        {"STRUCTURERESISTKINETIC", &K::structureResistKinetic},
        {"STRUCTURERESISTEXPLOSIVE", &K::structureResistExplosive},
        {"LOWSLOTS", &K::lowSlots},
        {"MEDSLOTS", &K::medSlots},
        {"HISLOTS", &K::hiSlots},
        {"RIGSLOTS", &K::rigSlots},
        {"SUBSYSTEMSLOTS", &K::subsystemSlots},
        {"ONLINELIMIT", &K::onlineLimit},
        {"DRONEBAY", &K::droneBay},
        {"DRONEBANDWIDTH", &K::droneBandwidth},
    }};
    return kTable;
}

// Same layout as table(). The MODULELIMITBONUS entry takes its keyword from
// kModuleLimitBonusKeyword rather than a literal, so editing that constant changes what this entry
// resolves.
const std::array<AttributeKeywords::Entry, 26>& AttributeKeywords::engineTable() {
    using K = AttributeKeywords;
    static const std::array<Entry, 26> kTable = {{
        {"THRUST", &K::thrust},
        {"OREYIELD", &K::oreYield},
        {"ACTIVATION", &K::activation},
        {"SHIELDBOOST", &K::shieldBoost},
        {"ARMORREPAIR", &K::armorRepair},
        {"HULLREPAIR", &K::hullRepair},
        {"CAPACITOR", &K::capacitor},
        {"CAPRECHARGE", &K::capRecharge},
        {"SHIELDRECHARGE", &K::shieldRecharge},
        {"SHIELDBONUS", &K::shieldBonus},
        {"ARMORBONUS", &K::armorBonus},
        {"HULLBONUS", &K::hullBonus},
        {"TARGETCAPBONUS", &K::targetCapBonus},
        {"GRAVIMETRICSTRENGTH", &K::gravimetricStrength},
        {"LADARSTRENGTH", &K::ladarStrength},
        {"MAGNETOMETRICSTRENGTH", &K::magnetometricStrength},
        {"RADARSTRENGTH", &K::radarStrength},
        {"GRAVIMETRICJAMSTRENGTH", &K::gravimetricJamStrength},
        {"LADARJAMSTRENGTH", &K::ladarJamStrength},
        {"MAGNETOMETRICJAMSTRENGTH", &K::magnetometricJamStrength},
        {"RADARJAMSTRENGTH", &K::radarJamStrength},
        {"MODULELIMIT", &K::moduleLimit},
        {kModuleLimitBonusKeyword, &K::moduleLimitBonus},
        {"HEATEMISSION", &K::heatEmission},
        {"HEATDAMAGE", &K::heatDamage},
        {"DRONERANGE", &K::droneRange},
    }};
    return kTable;
}

AttributeKeywords ResolveAttributeKeywords(const TNameTable& attributeNames, const TNameTable& itemGroups) {
    // Every field starts at -1 from its default member initializer, so a field that no step below
    // assigns stays -1.
    AttributeKeywords keywords;
    keywords.mass = attributeNames.find("MASS");
    // This is the only field looked up in itemGroups; every other field comes from attributeNames.
    keywords.energyGroup = itemGroups.find("ENERGY");
    for (const auto& entry : AttributeKeywords::table()) {
        // Assigns through the pointer-to-member; for example, the OPTIMAL entry writes
        // keywords.optimal. If two entries named the same member, the later lookup would win.
        keywords.*(entry.member) = attributeNames.find(entry.keyword);
    }
    // Runs after the first table, so the engine table's results are written last.
    for (const auto& entry : AttributeKeywords::engineTable()) {
        keywords.*(entry.member) = attributeNames.find(entry.keyword);
    }
    return keywords;
}

}  // namespace zentyr
