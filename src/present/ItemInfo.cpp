/*
 * Builds what an item info window shows for ships, modules, charges, drones, skills, implants and
 * boosters, and decides how that window reads and reacts. A request comes from an InfoRequest
 * factory or from one of the *InfoOf helpers. Those helpers take computed attribute values from a
 * calculation context only while the context's copy still belongs to the fitted item.
 * BuildInfoContent turns the request and the name, skill and price sources into a title, a
 * description, parameter lines and three sections. InfoButtons, InfoPageLines and
 * InfoDoubleClickOn lay that content out as pages and map double clicks to actions, and the price
 * helpers read and write the price of the item's type.
 */
#include "present/ItemInfo.h"

#include <algorithm>
#include <cmath>

#include "core/characters/ItemEffects.h"
#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/itemdb/NameTable.h"
#include "core/online/PriceDatabase.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

using enum ModifierKind;

// Indexed by a skill's primary or secondary code; trainingAttribute shows a code past the end as
// its number.
constexpr std::string_view kTrainingAttributes[] = {"INTELLIGENCE", "PERCEPTION", "CHARISMA", "WILLPOWER", "MEMORY"};
// Indexed by section number; InfoSectionHeader checks the range before reading it.
constexpr std::string_view kSectionNames[] = {"REQUIREMENTS", "AFFECTING SKILLS", "AFFECTING IMPLANTS"};

// Gives an empty name when the table is missing or lacks the ID, so the line then starts with the
// separator before its value.
std::string attributeName(const TNameTable* names, std::int32_t id) {
    return names && names->contains(id) ? names->name(id) : std::string();
}

// NAME and a number joined by " +" or by " " (a negative number brings its
// own minus sign).
std::string joined(double number, int decimals, bool plus) {
    return (plus ? " +" : " ") + formatTrimmed(number, decimals);
}

// A multiplier shown as a percentage change: 1.15 gives about 15 and 0.9 about -10, since the
// float is widened as it stands.
double percentOver1(float value) { return (static_cast<double>(value) - 1.0) * 100.0; }

std::string trainingAttribute(std::uint8_t code) {
    // Code 1 gives "PERCEPTION"; code 7 gives "7".
    return code < std::size(kTrainingAttributes) ? std::string(kTrainingAttributes[code]) : std::to_string(code);
}

template <typename Requirements>
std::vector<std::string> requirementLines(const Requirements& requirements) {
    std::vector<std::string> lines;
    for (const TSkillRequirement& r : requirements)
        if (r.skill) lines.push_back(r.skill->name + " " + romanNumeral(r.level));
    return lines;
}

struct Affecting {
    std::vector<std::string> skills, implants;
};

// Lists each skill and implant whose effects EffectsAffectItem finds reaching these groups or one
// of the item's attributes; without a database both lists stay empty.
Affecting affectingItem(const TSkillDatabase* db, const TGroupKey& groups,
                        const std::function<bool(std::int32_t)>& hasAttribute) {
    Affecting out;
    if (!db) return out;
    for (const TSkill& skill : db->skills)
        if (EffectsAffectItem(skill.effects, groups, hasAttribute)) out.skills.push_back(skill.name);
    for (const TImplant& implant : db->implants)
        if (EffectsAffectItem(implant.effects, groups, hasAttribute)) out.implants.push_back(implant.name);
    return out;
}

// For a ship: effects without targets on an attribute the ship has.
bool untargetedEffectOn(std::span<const TItemAttribute> effects, const TShip& ship) {
    return std::any_of(effects.begin(), effects.end(), [&](const TItemAttribute& e) {
        // Negative attribute IDs never match; targeted effects are left to the group matching used
        // for items.
        return e.targets[0] == 0 && e.attribute >= 0 && ship.hasAttribute(e.attribute);
    });
}

// Ships are matched by their own attributes instead of by group: a skill or implant counts when
// any of its untargeted effects names an attribute the ship has.
Affecting affectingShip(const TSkillDatabase* db, const TShip& ship) {
    Affecting out;
    if (!db) return out;
    for (const TSkill& skill : db->skills)
        if (untargetedEffectOn(skill.effects, ship)) out.skills.push_back(skill.name);
    for (const TImplant& implant : db->implants)
        if (untargetedEffectOn(implant.effects, ship)) out.implants.push_back(implant.name);
    return out;
}

template <typename Entry>
std::function<bool(std::int32_t)> hasAttributeIn(const std::vector<Entry>& entries) {
    // The function keeps a reference to entries, so it must not outlive that vector; here it is
    // only used inside the affectingItem call it is passed to.
    return [&entries](std::int32_t id) {
        return std::any_of(entries.begin(), entries.end(), [id](const Entry& e) { return e.attribute == id; });
    };
}

void appendBonusLines(std::vector<std::string>& lines, std::span<const TItemAttribute> effects,
                      const TNameTable* names) {
    // Effects that BonusLine turns down add nothing.
    for (const TItemAttribute& e : effects)
        if (auto line = BonusLine(e, names)) lines.push_back(std::move(*line));
}

// A booster's main bonus (kind 9) and side effects (kind 10) are multipliers
// that no skill rule writes; without them the page would tell nothing of
// what the booster does. The chance that follows each side effect is left out.
void appendBoosterLines(std::vector<std::string>& lines, const TBooster& booster, const InfoSources& sources) {
    for (const TItemAttribute& e : booster.effects) {
        // Skips entries with no attribute, the chance entry and multipliers of exactly 1, which
        // change nothing.
        if (e.attribute < 0 || e.attribute == sources.effectChance || e.value == 1.0f) continue;
        if (e.kind != StackedModifier && e.kind != kBoosterPenaltyKind) continue;
        const std::string line = attributeName(sources.attributeNames, e.attribute) +
                                 joined(percentOver1(e.value), 2, e.value > 1.0f) + "%";
        lines.push_back(e.kind == kBoosterPenaltyKind ? "PENALTY " + line : line);
    }
}

void setDescription(InfoContent& content, const std::string& description) {
    // An empty text leaves description unset, so InfoButtons starts on Parameters instead of
    // Description.
    if (!description.empty()) content.description = description;
}

// All three sections are overwritten, empty lists included.
void setSections(InfoContent& content, std::vector<std::string> requirements, Affecting affecting) {
    content.sections[kInfoRequirements] = std::move(requirements);
    content.sections[kInfoAffectingSkills] = std::move(affecting.skills);
    content.sections[kInfoAffectingImplants] = std::move(affecting.implants);
}

}  // namespace

std::string_view InfoKindName(InfoKind kind) {
    switch (kind) {
        case InfoKind::Ship: return "ship";
        case InfoKind::Module: return "module";
        case InfoKind::Charge: return "charge";
        case InfoKind::Drone: return "drone";
        case InfoKind::Skill: return "skill";
        case InfoKind::Implant: return "implant";
        case InfoKind::Booster: return "booster";
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

// ---------------------------------------------------------------- requests

InfoRequest InfoRequest::Ship(const TShip& ship, std::optional<std::vector<TShipAttribute>> computed) {
    // Without computed values the page falls back to the ship's base attributes.
    InfoRequest r;
    r.kind = InfoKind::Ship;
    r.ship = &ship;
    r.shipAttributes = std::move(computed);
    return r;
}

InfoRequest InfoRequest::Module(const TModule& module, std::optional<std::vector<TItemAttribute>> computed) {
    InfoRequest r;
    r.kind = InfoKind::Module;
    r.module = &module;
    r.entries = std::move(computed);
    return r;
}

InfoRequest InfoRequest::Charge(const TCharge& charge, std::optional<std::vector<TChargeAttribute>> computed) {
    InfoRequest r;
    r.kind = InfoKind::Charge;
    r.charge = &charge;
    r.chargeEntries = std::move(computed);
    return r;
}

InfoRequest InfoRequest::Drone(const TDrone& drone, std::optional<std::vector<TItemAttribute>> computed) {
    InfoRequest r;
    r.kind = InfoKind::Drone;
    r.drone = &drone;
    r.entries = std::move(computed);
    return r;
}

InfoRequest InfoRequest::Skill(const TSkill& skill) {
    InfoRequest r;
    r.kind = InfoKind::Skill;
    r.skill = &skill;
    return r;
}

InfoRequest InfoRequest::Implant(const TImplant& implant) {
    InfoRequest r;
    r.kind = InfoKind::Implant;
    r.implant = &implant;
    return r;
}

InfoRequest InfoRequest::Booster(const TBooster& booster) {
    InfoRequest r;
    r.kind = InfoKind::Booster;
    // A booster that has a source is shown as that source.
    r.booster = booster.source ? booster.source : &booster;
    return r;
}

std::optional<InfoRequest> ShipInfoOf(const TCalcContext& context) {
    if (!context.setup || !context.setup->ship) return std::nullopt;
    const TShip& ship = *context.setup->ship;
    // An empty computed list is treated as none, so the base attributes are shown.
    if (context.shipAttributes.empty()) return InfoRequest::Ship(ship);
    return InfoRequest::Ship(ship, context.shipAttributes);
}

std::optional<InfoRequest> ModuleInfoOf(const TCalcContext& context, int slot) {
    // Needs a setup and a slot in 0..kSlotCount-1; anything else gives nullopt.
    if (!context.setup || slot < 0 || static_cast<std::size_t>(slot) >= kSlotCount) return std::nullopt;
    const auto place = static_cast<std::size_t>(slot);
    const TModule* module = context.setup->slots[place].module;
    if (!module) return std::nullopt;
    const TModuleCopy& copy = context.moduleCopies[place];
    // The context's copy is used only if it was computed for this same module; otherwise the base
    // entries are shown, so a copy left from an earlier module never appears.
    if (copy.module != module) return InfoRequest::Module(*module);
    return InfoRequest::Module(*module, copy.entries);
}

std::optional<InfoRequest> ChargeInfoOf(const TCalcContext& context, int slot) {
    if (!context.setup || slot < 0 || static_cast<std::size_t>(slot) >= kSlotCount) return std::nullopt;
    const auto place = static_cast<std::size_t>(slot);
    const TCharge* charge = context.setup->slots[place].charge;
    // A charge with no module in its slot gives no request.
    if (!charge || !context.setup->slots[place].module) return std::nullopt;
    const TChargeCopy& copy = context.chargeCopies[place];
    if (copy.charge != charge) return InfoRequest::Charge(*charge);
    return InfoRequest::Charge(*charge, copy.entries);
}

std::optional<InfoRequest> DroneInfoOf(const TCalcContext& context, const TDrone* drone) {
    if (!drone) return std::nullopt;
    // Computed drone entries are used when the context has a copy for this drone, otherwise base
    // entries.
    if (const TDroneCopy* copy = context.droneCopy(drone)) return InfoRequest::Drone(*drone, copy->entries);
    return InfoRequest::Drone(*drone);
}

std::optional<InfoRequest> ProjectedInfoOf(const TCalcContext& context, std::size_t index) {
    // An index past the projected effects gives nullopt; a projected module is checked before a
    // projected drone.
    if (index >= context.projectedEffects().size()) return std::nullopt;
    const TProjectedEffect& effect = context.projectedEffects()[index];
    if (effect.module) {
        const auto entries = context.projectedModuleEntries(effect);
        // The projected entries are copied into a vector that the request owns.
        return InfoRequest::Module(*effect.module, std::vector<TItemAttribute>(entries.begin(), entries.end()));
    }
    if (effect.drone) {
        const auto entries = context.projectedDroneEntries(effect);
        return InfoRequest::Drone(*effect.drone, std::vector<TItemAttribute>(entries.begin(), entries.end()));
    }
    return std::nullopt;
}

// Only ships, modules and drones carry a price type; every other kind gives kNoTypeId, which
// ApplyPriceDialog refuses.
std::uint32_t InfoRequest::priceTypeId() const {
    switch (kind) {
        case InfoKind::Ship: return ship ? ship->typeId : kNoTypeId;
        case InfoKind::Module: return module ? module->typeId : kNoTypeId;
        case InfoKind::Drone: return drone ? drone->typeId : kNoTypeId;
        default: return kNoTypeId;
    }
}

bool InfoRequest::hasPriceLines() const {
    return kind == InfoKind::Ship || kind == InfoKind::Module || kind == InfoKind::Drone;
}

// ---------------------------------------------------------------- lines

std::optional<std::string> ModuleAttributeLine(const TItemAttribute& entry, const InfoSources& sources) {
    // Entries with no attribute give no line.
    if (entry.attribute < 0) return std::nullopt;
    const std::string name = attributeName(sources.attributeNames, entry.attribute);
    const float v = entry.value;
    std::string line;
    // The value of this attribute is a group ID: it is rounded and shown by its group name, or as
    // the number when it is unknown, negative or past INT32_MAX.
    if (entry.attribute == sources.canBeFittedOn) {
        const std::int64_t group = roundToInt(v);
        const bool known = sources.itemGroups && group >= 0 && group <= INT32_MAX &&
                           sources.itemGroups->contains(static_cast<std::int32_t>(group));
        line = name + " " + (known ? sources.itemGroups->name(static_cast<std::int32_t>(group)) : std::to_string(group));
    } else {
        switch (entry.kind) {
            case Plain: line = name + " " + formatTrimmed(v, 5); break;
            // Shown as a plain signed number, not as a percentage.
            case AddOrMultiply: line = name + joined(v, 5, v >= 0); break;
            case Percent: case Stacked: case BonusScaling: case Fleet: case StackedModifier: case Rescale:
            case StrongestLink: case StrongestResistLink: case StrongestModifierLink: case StrongestRescale:
                // A multiplier of exactly 1 changes nothing and gets no line.
                if (v == 1.0f) return std::nullopt;
                // For example, 0.8 gives about " -20%" and 1.25 gives " +25%".
                line = name + joined(percentOver1(v), 2, v > 1.0f) + "%";
                break;
            // Shown with the sign of the number: "+-10%" would read as nonsense.
            case ModifierPercent:
            // These kinds use 4 decimals and show "+0%" at exactly 1 instead of dropping the line.
            case InactiveScaling: line = name + joined(percentOver1(v), 4, v >= 1.0f) + "%"; break;
            // The value is shown as it stands with "%" added; it is not scaled.
            case ModifierScaling: line = name + joined(v, 5, v >= 0) + "%"; break;
            case OverloadMultiplier: case OverloadScaling: case OverloadStacked:
                // Unlike the kinds above, a value of 1 still gives a "+0%" line.
                line = name + joined(percentOver1(v), 2, v >= 1.0f) + "%";
                break;
            default: return std::nullopt;
        }
    }
    if (entry.condition == ModifierCondition::Overload) line += " (When overloaded)";
    else if (entry.condition == ModifierCondition::Inactive) line += " (When inactive)";
    return line;
}

std::optional<std::string> BonusLine(const TItemAttribute& entry, const TNameTable* attributeNames) {
    const double v = entry.value;
    switch (entry.kind) {
        // This kind is shown as a penalty with its value as stored, even when the entry has no
        // attribute.
        case StrongestLink: return "PENALTY" + joined(v, 5, v > 0) + "%";
        case Plain: case Percent: case BonusScaling: case ModifierPercent: case InactiveScaling: case Fleet:
        case ModifierScaling: break;
        default: return std::nullopt;
    }
    // Every other kind still needs an attribute.
    if (entry.attribute < 0) return std::nullopt;
    const std::string name = attributeName(attributeNames, entry.attribute);
    if (entry.kind == Plain) return name + joined(v, 5, v > 0);
    // The stored value is a fraction: 0.05 gives " +5%".
    if (entry.kind == ModifierScaling) return name + joined(v * 100.0, 5, v > 0) + "%";
    // These kinds already hold the percentage.
    return name + joined(v, 5, v > 0) + "%";
}

std::optional<std::string> ChargeAttributeLine(const TChargeAttribute& entry, const TNameTable* attributeNames) {
    if (entry.attribute < 0) return std::nullopt;
    const std::string name = attributeName(attributeNames, entry.attribute);
    if (entry.kind == Plain) return name + " " + formatTrimmed(entry.value, 5);
    // The kinds from AddOrMultiply through Stacked, in enum order, are shown as multipliers, such
    // as " x1.5".
    if (entry.kind >= AddOrMultiply && entry.kind <= Stacked) return name + " x" + formatTrimmed(entry.value, 5);
    return std::nullopt;
}

std::vector<std::string> PriceLines(const TPriceEntry* entry, double now) {
    // With no entry there is a blank line, "PRICE NOT SET" and "SINCELASTQUERY NEVER".
    if (!entry) return {"", "PRICE NOT SET " + std::string(kPriceLineSuffix), "SINCELASTQUERY NEVER"};
    // The leading empty line sets the price block apart from the attribute lines.
    std::vector<std::string> lines{"", "PRICE " + groupDigits(std::to_string(entry->price)) + " " +
                                           std::string(kPriceLineSuffix)};
    // Only prices from a query or from the service show an age; a price the user set shows none.
    if (entry->state == kPriceQueried || entry->state == kPriceService || entry->state == kPriceServiceLarge) {
        // A date of 0 means the service was never asked.
        lines.push_back("SINCELASTQUERY " + (entry->date == 0.0 ? std::string("NEVER") : formatAge(now - entry->date)));
    }
    return lines;
}

// ---------------------------------------------------------------- content

InfoContent BuildInfoContent(const InfoRequest& request, const InfoSources& sources) {
    InfoContent c;
    c.kind = request.kind;
    const TNameTable* names = sources.attributeNames;
    auto addModuleLines = [&](const std::vector<TItemAttribute>& entries) {
        for (const TItemAttribute& e : entries)
            if (auto line = ModuleAttributeLine(e, sources)) c.parameters.push_back(std::move(*line));
    };
    switch (request.kind) {
        case InfoKind::Ship: {
            if (!request.ship) break;
            const TShip& ship = *request.ship;
            c.title = ship.name;
            setDescription(c, ship.description);
            // Computed ship attributes replace the base list when present; attributes with a
            // negative ID are skipped.
            for (const TShipAttribute& a : request.shipAttributes ? *request.shipAttributes : ship.attributes)
                if (a.attribute >= 0) c.parameters.push_back(attributeName(names, a.attribute) + " " + formatTrimmed(a.value, 2));
            setSections(c, requirementLines(ship.requirements), affectingShip(sources.skills, ship));
            break;
        }
        case InfoKind::Module: {
            if (!request.module) break;
            const TModule& module = *request.module;
            const std::vector<TItemAttribute>& entries = request.entries ? *request.entries : module.entries;
            c.title = module.name;
            setDescription(c, module.description);
            addModuleLines(entries);
            setSections(c, requirementLines(module.requirements),
                        affectingItem(sources.skills, module.groups, hasAttributeIn(entries)));
            break;
        }
        case InfoKind::Drone: {
            if (!request.drone) break;
            const TDrone& drone = *request.drone;
            const std::vector<TItemAttribute>& entries = request.entries ? *request.entries : drone.entries;
            c.title = drone.name;
            setDescription(c, drone.description);
            addModuleLines(entries);
            setSections(c, requirementLines(drone.requirements),
                        affectingItem(sources.skills, drone.groups, hasAttributeIn(entries)));
            break;
        }
        case InfoKind::Charge: {
            if (!request.charge) break;
            const TCharge& charge = *request.charge;
            const std::vector<TChargeAttribute>& entries =
                request.chargeEntries ? *request.chargeEntries : charge.entries;
            c.title = charge.name;
            // Charges always start with VOLUME and have no description.
            c.parameters.push_back("VOLUME " + formatTrimmed(charge.volume, 5));
            for (const TChargeAttribute& e : entries)
                if (auto line = ChargeAttributeLine(e, names)) c.parameters.push_back(std::move(*line));
            setSections(c, requirementLines(charge.requirements),
                        affectingItem(sources.skills, charge.groups, hasAttributeIn(entries)));
            break;
        }
        case InfoKind::Skill: {
            if (!request.skill) break;
            const TSkill& skill = *request.skill;
            c.title = skill.name;
            setDescription(c, skill.description);
            c.parameters = {"RANK " + std::to_string(skill.rank), "PRIMARY " + trainingAttribute(skill.primary),
                            "SECONDARY " + trainingAttribute(skill.secondary)};
            appendBonusLines(c.parameters, skill.effects, names);
            // Skills get only their prerequisites; both affecting sections stay empty.
            setSections(c, requirementLines(skill.prerequisites), {});
            break;
        }
        case InfoKind::Implant: {
            if (!request.implant) break;
            const TImplant& implant = *request.implant;
            c.title = implant.name;
            setDescription(c, implant.description);
            c.parameters = {"SLOT " + std::to_string(implant.slot)};
            appendBonusLines(c.parameters, implant.effects, names);
            // Every implant with an effect targeted at this one (the other
            // implants of a set strengthen its bonus).
            Affecting affecting;
            // Only implants are kept; skills are not listed as affecting an implant.
            affecting.implants =
                affectingItem(sources.skills, implant.groupKey, hasAttributeIn(implant.effects)).implants;
            setSections(c, requirementLines(implant.requirements), std::move(affecting));
            break;
        }
        case InfoKind::Booster: {
            if (!request.booster) break;
            const TBooster& booster = *request.booster;
            c.title = booster.name;
            c.parameters = {"SLOT " + std::to_string(booster.slot)};
            appendBonusLines(c.parameters, booster.effects, names);
            // Booster lines come after the common bonus lines; boosters get no description.
            appendBoosterLines(c.parameters, booster, sources);
            Affecting affecting;
            // Without a skill database both affecting lists stay empty.
            if (sources.skills) {
                for (const TSkill& skill : sources.skills->skills)
                    if (SkillAffectsBooster(skill, booster)) affecting.skills.push_back(skill.name);
                affecting.implants =
                    affectingItem(sources.skills, booster.groupKey, hasAttributeIn(booster.effects)).implants;
            }
            setSections(c, requirementLines(booster.requirements), std::move(affecting));
            break;
        }
    }
    // Price lines come last, so InfoPageLines can tell them by their suffix.
    if (request.hasPriceLines()) {
        const std::uint32_t typeId = request.priceTypeId();
        // A missing price database gives the "not set" lines.
        const TPriceEntry* entry = sources.prices ? sources.prices->FindPrice(typeId) : nullptr;
        for (std::string& line : PriceLines(entry, sources.now)) c.parameters.push_back(std::move(line));
    }
    return c;
}

// ---------------------------------------------------------------- pages

std::array<InfoButton, 3> InfoButtons(const InfoContent& content) {
    // Requirements is enabled when any of the three sections has an entry.
    const bool requirements = std::any_of(content.sections.begin(), content.sections.end(),
                                          [](const std::vector<std::string>& s) { return !s.empty(); });
    // With a description the buttons open pages 0, 1 and 2.
    if (content.description) {
        return {InfoButton{"Description", 0, true}, InfoButton{"Parameters", 1, true},
                InfoButton{"Requirements", 2, requirements}};
    }
    // Without a description Parameters comes first, and the third button repeats Requirements but
    // is disabled.
    return {InfoButton{"Parameters", 1, true}, InfoButton{"Requirements", 2, requirements},
            InfoButton{"Requirements", 2, false}};
}

std::string InfoDescriptionText(std::string_view description) {
    std::string out;
    out.reserve(description.size());
    for (char ch : description) {
        // Each '|' in the text becomes a CR LF line break.
        if (ch == '|') out += "\r\n";
        else out += ch;
    }
    return out;
}

InfoViewState InitialInfoState(const InfoContent& content) {
    InfoViewState state;
    // The window opens on the first button's page: Description when there is one, otherwise
    // Parameters.
    state.page = InfoButtons(content)[0].page;
    return state;
}

std::string InfoSectionHeader(int section, bool open) {
    if (section < 0 || section >= kInfoSectionCount) return {};
    // Open and closed sections get different markers before the section name.
    return std::string(open ? "[\x97] " : "[+] ") + std::string(kSectionNames[section]);
}

std::vector<InfoLine> InfoPageLines(const InfoContent& content, const InfoViewState& state) {
    std::vector<InfoLine> lines;
    // Page 0 gives no lines here; every other page but 1 and 2 gives none either.
    if (state.page == 1) {
        for (const std::string& text : content.parameters) {
            // Lines ending with the price suffix are marked as price lines, which a double click
            // turns into SetPrice.
            const bool price = text.ends_with(kPriceLineSuffix);
            lines.push_back({text, price ? InfoLineRole::Price : InfoLineRole::Plain});
        }
    } else if (state.page == 2) {
        for (int s = 0; s < kInfoSectionCount; ++s) {
            const auto& entries = content.sections[static_cast<std::size_t>(s)];
            // Empty sections get no header, and their index is skipped.
            if (entries.empty()) continue;
            const bool open = state.open[static_cast<std::size_t>(s)];
            // Header and entry lines carry their section index, which the double-click handling
            // uses.
            lines.push_back({InfoSectionHeader(s, open), InfoLineRole::Header, s});
            if (open)
                for (const std::string& text : entries) lines.push_back({text, InfoLineRole::Entry, s});
        }
    }
    return lines;
}

InfoDoubleClick InfoDoubleClickOn(const InfoLine& line, const TSkillDatabase* skills) {
    InfoDoubleClick click;
    switch (line.role) {
        case InfoLineRole::Plain: break;
        case InfoLineRole::Price: click.action = InfoDoubleClick::SetPrice; break;
        case InfoLineRole::Header:
            click.action = InfoDoubleClick::ToggleSection;
            click.section = line.section;
            break;
        case InfoLineRole::Entry: {
            if (!skills) break;
            // Entry text is tried as an implant name first, then as a skill name.
            if (const TImplant* implant = skills->findImplant(line.text)) {
                click.action = InfoDoubleClick::OpenImplant;
                click.implant = implant;
                break;
            }
            const TSkill* skill = skills->findSkill(line.text);
            if (!skill) {
                // Requirement lines end with " " and the level, so cutting at the last space
                // leaves the skill's name.
                const std::size_t space = line.text.rfind(' ');
                if (space != std::string::npos) skill = skills->findSkill(std::string_view(line.text).substr(0, space));
            }
            if (skill) {
                click.action = InfoDoubleClick::OpenSkill;
                click.skill = skill;
            }
            break;
        }
    }
    return click;
}

// ---------------------------------------------------------------- prices

InfoPriceDialogStart PriceDialogStart(const TPriceEntry* entry) {
    InfoPriceDialogStart start;
    if (entry) {
        // The dialog opens in manual mode only for prices the user set.
        start.manual = entry->state == kPriceUser || entry->state == kPriceUserLarge;
        start.price = static_cast<double>(entry->price);
    }
    return start;
}

std::int64_t ManualPriceOf(std::string_view text) {
    // Empty text gives a price of 0.
    if (text.empty()) return 0;
    // The dialog accepts "12." and ".5"; the decimal parser wants digits on both sides.
    std::string number(text);
    // ".5" becomes "0.5" and "12." becomes "12".
    if (number.front() == '.') number.insert(number.begin(), '0');
    if (number.back() == '.') number.pop_back();
    const std::optional<double> value = parseDecimal(number);
    // Text that does not parse, zero, a negative value and NaN all give 0.
    if (!value || !(*value > 0)) return 0;
    // Values at or above kMaxManualPrice are capped to it; the rest are rounded to a whole number.
    if (*value >= static_cast<double>(kMaxManualPrice)) return kMaxManualPrice;
    return roundToInt(*value);
}

bool ApplyPriceDialog(TPriceDatabase& prices, const InfoRequest& request, bool queryFromWeb, std::string_view text) {
    const std::uint32_t typeId = request.priceTypeId();
    // Items without a price type return false and leave the database untouched.
    if (!request.hasPriceLines() || typeId == kNoTypeId) return false;
    if (!queryFromWeb) {
        // The manual price is stored as ManualPriceOf reads it, so unreadable text stores 0.
        prices.SetUserPrice(typeId, ManualPriceOf(text));
        return true;
    }
    const TPriceEntry* entry = prices.FindPrice(typeId);
    // Marks the entry as a service price with date 0, which the price lines show as NEVER; the old
    // price is kept unless it came from a query, otherwise it is kNoPrice.
    prices.SetServicePrice(typeId, 0.0, entry && entry->state != kPriceQueried ? entry->price : kNoPrice);
    // The item is queued by its kind before the price update starts.
    if (request.module) prices.QueueModule(*request.module);
    else if (request.drone) prices.QueueDrone(*request.drone);
    else if (request.ship) prices.QueueShip(*request.ship);
    prices.StartPriceUpdate();
    return true;
}

}  // namespace zentyr
