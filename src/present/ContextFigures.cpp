/*
 * Gathers what the fitting's parameters panel and slot list show from a calculation context.
 * ResolvePanelKeywords looks up attribute ids by keyword once. The resulting TPanelKeywords is
 * then passed to shipFigures, resourceUse, slotFacts and panelFacts, which read ship and module
 * attributes by those ids. panelFacts collects ship figures, used CPU and power, drone use,
 * implant percentages, targeting skill levels and three commander lines into TPanelFacts. The
 * BuildParametersPanel overload renders that, passing the previous view along. slotListCells makes
 * one row for each slot whose kind is not None.
 */
#include "present/ContextFigures.h"

#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/itemdb/NameTable.h"

namespace zentyr {

// Each id is whatever the name table returns for the keyword. Later code treats a negative
// velocity or flight-time id as absent.
TPanelKeywords ResolvePanelKeywords(const TNameTable& names) {
    TPanelKeywords k;
    auto id = [&](std::string_view keyword) { return names.find(keyword); };
    k.turrets = id("TURRETS");
    k.launchers = id("LAUNCHERS");
    k.calibration = id("CALIBRATION");
    k.cpu = id("CPU");
    k.power = id("POWER");
    k.droneBay = id("DRONEBAY");
    k.droneBandwidth = id("DRONEBANDWIDTH");
    k.droneRange = id("DRONERANGE");
    k.maxDrones = id("MAXDRONES");
    k.shield = id("SHIELD");
    k.shieldRecharge = id("SHIELDRECHARGE");
    k.armor = id("ARMOR");
    k.structure = id("STRUCTURE");
    // Each of the three resist arrays lists EM, thermal, kinetic and explosive in that order, and
    // shipFigures copies them index by index.
    k.shieldResists = {id("SHIELDRESISTEM"), id("SHIELDRESISTTHERMAL"), id("SHIELDRESISTKINETIC"),
                       id("SHIELDRESISTEXPLOSIVE")};
    k.armorResists = {id("ARMORRESISTEM"), id("ARMORRESISTTHERMAL"), id("ARMORRESISTKINETIC"),
                      id("ARMORRESISTEXPLOSIVE")};
    k.structureResists = {id("STRUCTURERESISTEM"), id("STRUCTURERESISTTHERMAL"), id("STRUCTURERESISTKINETIC"),
                          id("STRUCTURERESISTEXPLOSIVE")};
    k.capacitor = id("CAPACITOR");
    k.capRecharge = id("CAPRECHARGE");
    k.targetingRange = id("TARGETINGRANGE");
    k.scanResolution = id("SCANRESOLUTION");
    k.signatureRadius = id("SIGNATURERADIUS");
    k.maxTargets = id("MAXTARGETS");
    k.speed = id("SPEED");
    k.agility = id("AGILITY");
    k.advancedAgility = id("ADVANCEDAGILITY");
    k.advancedCapitalAgility = id("ADVANCEDCAPITALAGILITY");
    k.mass = id("MASS");
    k.warpSpeed = id("WARPSPEED");
    k.warpCapacitorNeed = id("WARPCAPACITORNEED");
    k.cargo = id("CARGO");
    k.volume = id("VOLUME");
    k.bandwidth = id("BANDWIDTH");
    k.duration = id("DURATION");
    k.activation = id("ACTIVATION");
    k.capacity = id("CAPACITY");
    k.optimal = id("OPTIMAL");
    k.falloff = id("FALLOFF");
    k.velocity = id("VELOCITY");
    k.flightTime = id("FLIGHTTIME");
    return k;
}

TShipFigures shipFigures(const TCalcContext& c, const TPanelKeywords& k) {
    TShipFigures s;
    // Every ship figure is read by id from the context's ship attributes and widened to double.
    auto v = [&](std::int32_t id) { return static_cast<double>(c.shipAttribute(id)); };
    s.turrets = v(k.turrets);
    s.launchers = v(k.launchers);
    s.calibration = v(k.calibration);
    s.cpu = v(k.cpu);
    s.power = v(k.power);
    s.droneBay = v(k.droneBay);
    s.droneBandwidth = v(k.droneBandwidth);
    s.droneRange = v(k.droneRange);
    s.maxDrones = v(k.maxDrones);
    s.shield = v(k.shield);
    s.shieldRecharge = v(k.shieldRecharge);
    s.armor = v(k.armor);
    s.structure = v(k.structure);
    for (int i = 0; i < 4; ++i) {
        s.shieldResists[i] = v(k.shieldResists[i]);
        s.armorResists[i] = v(k.armorResists[i]);
        s.structureResists[i] = v(k.structureResists[i]);
    }
    s.capacitor = v(k.capacitor);
    s.capRecharge = v(k.capRecharge);
    s.targetingRange = v(k.targetingRange);
    s.scanResolution = v(k.scanResolution);
    s.signatureRadius = v(k.signatureRadius);
    s.maxTargets = v(k.maxTargets);
    s.speed = v(k.speed);
    s.agility = v(k.agility);
    s.advancedAgility = v(k.advancedAgility);
    s.advancedCapitalAgility = v(k.advancedCapitalAgility);
    s.mass = v(k.mass);
    s.warpSpeed = v(k.warpSpeed);
    s.warpCapacitorNeed = v(k.warpCapacitorNeed);
    s.cargo = v(k.cargo);
    return s;
}

TCommanderLine commanderLine(const TCalcContext& context, int level) {
    TCommanderLine line;
    const TCommander& commander = context.commander(level);
    // A commander given as a whole context (a setup with its pilot) takes precedence over a bare
    // character. Names stay empty where the setup, ship or character is null.
    if (commander.context != nullptr) {
        const TCalcContext& other = *commander.context;
        line.kind = TCommanderLine::Kind::Setup;
        if (other.setup != nullptr) {
            line.setupName = other.setup->name;
            if (other.setup->ship != nullptr) line.shipName = other.setup->ship->name;
        }
        if (other.character != nullptr) line.characterName = other.character->name;
    } else if (commander.character != nullptr) {
        line.kind = TCommanderLine::Kind::Character;
        line.characterName = commander.character->name;
    }
    return line;
}

// Collects every percent modifier of the attribute whose first target is 0 from the fitted
// implants, unsummed. Implants giving +3 and +5 CPU yield {3, 5}. There is none without a
// character or for a negative attribute.
std::vector<float> implantPercents(const TCharacter* character, std::int32_t attribute) {
    std::vector<float> percents;
    if (character == nullptr || attribute < 0) return percents;
    for (const TImplant* implant : character->implants) {
        if (implant == nullptr) continue;
        for (const auto& e : implant->effects) {
            if (e.attribute == attribute && e.kind == ModifierKind::Percent && e.targets[0] == 0)
                percents.push_back(e.value);
        }
    }
    return percents;
}

namespace {

int skillLevel(const TSkillDatabase* skills, const TCharacter* character, std::string_view name) {
    // Yields 0 when there is no database or character, when the skill is not found (negative
    // index), or when the character holds fewer levels.
    if (skills == nullptr || character == nullptr) return 0;
    const std::int32_t index = skills->skillIndexOf(skills->findSkill(name));
    if (index < 0 || static_cast<std::size_t>(index) >= character->skillLevels.size()) return 0;
    return character->skillLevels[static_cast<std::size_t>(index)];
}

}  // namespace

TResourceUse resourceUse(const TCalcContext& context, const TPanelKeywords& k) {
    TResourceUse use;
    const TSetup* setup = context.setup;
    if (setup == nullptr) return use;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = setup->slots[i];
        // Only slots holding a module that is not offline count. CPU and power are read from the
        // context's module copy at the same index, not from the module record.
        if (slot.slotKind == SlotKind::None || slot.module == nullptr || slot.moduleState == ModuleState::Offline) continue;
        use.cpu += context.moduleCopies[i].attribute(k.cpu);
        use.power += context.moduleCopies[i].attribute(k.power);
    }
    return use;
}

int targetingSkillLevels(const TSkillDatabase* skills, const TCharacter* character) {
    // The two levels are summed, each being 0 when missing: Targeting 4 and Multitasking 3 give 7.
    return skillLevel(skills, character, "Targeting") + skillLevel(skills, character, "Multitasking");
}

TPanelFacts panelFacts(const TCalcContext& context, const TPanelSources& sources) {
    // sources.keywords is dereferenced unconditionally, so callers must always set it.
    const TPanelKeywords& k = *sources.keywords;
    TPanelFacts f;
    f.ship = shipFigures(context, k);
    f.figures = context.figures;
    const TResourceUse use = resourceUse(context, k);
    f.cpuUsed = use.cpu;
    f.powerUsed = use.power;
    if (const TSetup* setup = context.setup) {
        f.droneVolumeUsed = static_cast<double>(setup->droneBayUsed(k.volume));
        f.bandwidthUsed = static_cast<double>(setup->bandwidthUsed(k.bandwidth));
        f.activeDrones = setup->activeDroneCount();
    }
    f.hasCharacter = context.character != nullptr;
    f.cpuImplantPercents = implantPercents(context.character, k.cpu);
    f.powerImplantPercents = implantPercents(context.character, k.power);
    f.targetingSkillLevels = targetingSkillLevels(sources.skills, context.character);
    // Requirements count as unmet exactly when there is requirement text.
    f.unmetRequirements = !sources.requirementsText.empty();
    f.requirementsText = sources.requirementsText;
    f.price = sources.price;
    f.profile = sources.profile;
    f.defenceMode = sources.defenceMode;
    f.lockSignature = sources.lockSignature;
    // A target's signature radius is read only when no fixed lock signature (0) was given and a
    // target context exists.
    if (sources.lockSignature == 0 && sources.lockTarget != nullptr) {
        f.lockTargetSignature = sources.lockTarget->shipAttribute(k.signatureRadius);
    }
    f.fleet = commanderLine(context, kFleetCommander);
    f.wing = commanderLine(context, kWingCommander);
    f.squad = commanderLine(context, kSquadCommander);
    return f;
}

TPanelView BuildParametersPanel(const TCalcContext& context, const TPanelSources& sources,
                                const TPanelView* previous) {
    return BuildParametersPanel(panelFacts(context, sources), previous);
}

TSlotFacts slotFacts(const TCalcContext& context, int slot, const TPanelKeywords& k) {
    TSlotFacts f;
    // An out-of-range slot returns default facts. Heat is read before the setup check, so a
    // context without a setup still reports heat.
    if (slot < 0 || slot >= static_cast<int>(kSlotCount)) return f;
    const auto i = static_cast<std::size_t>(slot);
    f.heat = context.heat[i];
    if (context.setup == nullptr) return f;
    const TSlot& entry = context.setup->slots[i];
    f.kind = entry.slotKind;
    f.state = entry.moduleState;
    const TModuleCopy& module = context.moduleCopies[i];
    if (entry.module != nullptr) {
        f.hasModule = true;
        f.moduleName = entry.module->name;
        f.moduleIcon = static_cast<std::int32_t>(entry.module->iconIndex);
        f.canActivate = entry.module->hasCapability(kCanActivate);
        f.cpu = module.attribute(k.cpu);
        f.power = module.attribute(k.power);
        f.duration = module.attribute(k.duration);
        f.activation = module.attribute(k.activation);
        f.capacity = module.attribute(k.capacity);
        f.optimal = module.attribute(k.optimal);
        f.falloff = module.attribute(k.falloff);
    }
    if (entry.charge != nullptr) {
        f.hasCharge = true;
        f.chargeName = entry.charge->name;
        f.chargeVolume = entry.charge->volume;
        const TChargeCopy& charge = context.chargeCopies[i];
        // Uses the context's charge copy when it holds a charge; otherwise it uses the charge
        // record's own entries.
        const auto& entries = charge.charge != nullptr ? charge.entries : entry.charge->entries;
        bool velocity = false, flight = false;
        // Only the first entry of each attribute is taken. The flight figures count only when both
        // velocity and flight time were found.
        for (const auto& e : entries) {
            if (!velocity && k.velocity >= 0 && e.attribute == k.velocity) {
                velocity = true;
                f.chargeVelocity = e.value;
            } else if (!flight && k.flightTime >= 0 && e.attribute == k.flightTime) {
                flight = true;
                f.chargeFlightTime = e.value;
            }
        }
        f.chargeHasFlight = velocity && flight;
    }
    return f;
}

std::vector<TSlotCells> slotListCells(const TCalcContext& context, const TPanelKeywords& keywords) {
    std::vector<TSlotCells> rows;
    if (context.setup == nullptr) return rows;
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        // Skipping slots of kind None means a row's position is not its slot index.
        if (context.setup->slots[static_cast<std::size_t>(i)].slotKind == SlotKind::None) continue;
        rows.push_back(slotCells(slotFacts(context, i, keywords)));
    }
    return rows;
}

}  // namespace zentyr
