/*
 * Builds a throwaway engine world for tests. Keyword identifiers are assigned one per keyword, and
 * helpers append ships, modules, charges, drones, skills, implants and pilots. Items live in
 * deques, so references handed out stay valid as more are added; setups and contexts keep pointers
 * to them. The intended order is: add skills, then characters (their level arrays are sized to the
 * skill count at that moment), then build, which creates the engine data, the laid-out setup and
 * the context. fit and shipValue need build first.
 */
#pragma once

// A small in-memory universe for the engine tests: every keyword gets its
// own attribute identifier, and the tests add the ships, modules, charges,
// drones, skills and implants they need.

#include <deque>
#include <memory>
#include <string>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/itemdb/Keywords.h"
#include "core/setups/Setup.h"

namespace zentyr::test {

// Hands out consecutive identifiers from 1: mass first, then each entry of the keyword table, then
// each entry of the engine table, written through member pointers.
inline AttributeKeywords engineKeywords() {
    AttributeKeywords kw;
    std::int32_t next = 1;
    kw.mass = next++;
    for (const auto& e : AttributeKeywords::table()) kw.*(e.member) = next++;
    for (const auto& e : AttributeKeywords::engineTable()) kw.*(e.member) = next++;
    // energyGroup is a fixed group id, not taken from the counter. The figures tests mark energy
    // turrets by giving them group 90 in second place.
    kw.energyGroup = 90;
    return kw;
}

// Identifiers free for test attributes.
inline constexpr std::int32_t kAttrX = 200;
inline constexpr std::int32_t kAttrY = 201;

// Builds a group key with up to two leading groups and zeros after them.
inline TGroupKey key(std::uint32_t a, std::uint32_t b = 0) { return TGroupKey{a, b, 0, 0, 0}; }

// Builds one attribute entry. The defaults are a Plain value, Online condition and no targets.
inline TItemAttribute entry(std::int32_t id, float value, ModifierKind kind = ModifierKind::Plain,
                            ModifierCondition condition = ModifierCondition::Online, TGroupKey targets = {}) {
    TItemAttribute a;
    a.attribute = id;
    a.value = value;
    a.kind = kind;
    a.condition = condition;
    a.targets = targets;
    return a;
}

struct EngineWorld {
    AttributeKeywords kw = engineKeywords();
    TSkillDatabase skillDb;
    // Deques do not move existing elements on emplace_back, so references returned by module,
    // charge and the other helpers stay valid.
    std::deque<TModule> modules;
    std::deque<TCharge> charges;
    std::deque<TDrone> drones;
    std::deque<TImplant> implants;
    std::deque<TCharacter> characters;
    TShip ship;
    // Declared in dependency order. Members are destroyed in reverse, so the context goes before
    // the setup and the setup before the engine data it uses.
    std::unique_ptr<TEngineData> data;
    std::unique_ptr<TSetup> setup;
    std::unique_ptr<TCalcContext> ctx;

    // Slot counts are stored as ship attributes. LayoutShipSlots turns them into slots during
    // build.
    EngineWorld(int low = 2, int med = 2, int high = 2) {
        ship.name = "Testship";
        ship.attributes = {{kw.lowSlots, float(low)}, {kw.medSlots, float(med)}, {kw.hiSlots, float(high)}};
    }

    // Defaults give a low-slot module in group 10 that can be activated.
    TModule& module(std::vector<TItemAttribute> entries, TGroupKey groups = key(10),
                    std::uint32_t caps = kCanActivate, SlotKind slotKind = SlotKind::Low) {
        TModule& m = modules.emplace_back();
        m.name = "Module " + std::to_string(modules.size());
        m.entries = std::move(entries);
        m.groups = groups;
        m.capabilities = caps;
        m.slotKind = slotKind;
        return m;
    }
    TCharge& charge(std::vector<TChargeAttribute> entries, float volume = 0.0f, TGroupKey groups = key(20)) {
        TCharge& c = charges.emplace_back();
        c.name = "Charge " + std::to_string(charges.size());
        c.entries = std::move(entries);
        c.volume = volume;
        c.groups = groups;
        return c;
    }
    TDrone& drone(std::vector<TItemAttribute> entries, TGroupKey groups = key(30)) {
        TDrone& d = drones.emplace_back();
        d.name = "Drone " + std::to_string(drones.size());
        d.entries = std::move(entries);
        d.groups = groups;
        return d;
    }
    // Adds a skill (before the engine data is made).
    std::int32_t skill(std::vector<TItemAttribute> effects) {
        TSkill& s = skillDb.skills.emplace_back();
        s.name = "Skill " + std::to_string(skillDb.skills.size());
        s.effects = std::move(effects);
        // Returns the new skill's index in skillDb.skills, the position character levels use.
        return static_cast<std::int32_t>(skillDb.skills.size() - 1);
    }
    TImplant& implant(int slot, std::vector<TItemAttribute> effects, TGroupKey groupKey = {}) {
        TImplant& i = implants.emplace_back();
        i.name = "Implant " + std::to_string(implants.size());
        i.slot = slot;
        i.groupKey = groupKey;
        i.effects = std::move(effects);
        return i;
    }
    TCharacter& character(int level = 0) {
        TCharacter& c = characters.emplace_back();
        c.name = "Pilot " + std::to_string(characters.size());
        // Every pilot gets the same level in every skill added so far. Skills added later are not
        // covered.
        c.skillLevels.assign(skillDb.skills.size(), level);
        return c;
    }
    void shipAttr(std::int32_t id, float v) { ship.attributes.push_back({id, v}); }

    // Makes the engine data, the setup (laid out) and its context.
    TCalcContext& build(const TCharacter* pilot = nullptr) {
        // The engine data is made from the skill database and keyword set current at this point.
        data = std::make_unique<TEngineData>(&skillDb, kw);
        setup = std::make_unique<TSetup>("Test", &ship);
        // The setup needs its slots laid out before a context is made over it.
        LayoutShipSlots(*setup, kw);
        ctx = std::make_unique<TCalcContext>(*data, setup.get(), pilot);
        return *ctx;
    }
    // Another setup of the same ship with its own context (a commander or source).
    std::unique_ptr<TCalcContext> otherContext(std::unique_ptr<TSetup>& holder, const TCharacter* pilot = nullptr) {
        // holder owns the setup and must outlive the returned context, which holds a pointer to
        // it.
        holder = std::make_unique<TSetup>("Other", &ship);
        LayoutShipSlots(*holder, kw);
        return std::make_unique<TCalcContext>(*data, holder.get(), pilot);
    }
    // Writes straight into the slot array. The index counts across all laid-out slots.
    void fit(int slot, const TModule& m, ModuleState state = ModuleState::Active, const TCharge* c = nullptr) {
        setup->slots[slot].module = &m;
        setup->slots[slot].moduleState = state;
        setup->slots[slot].charge = c;
    }
    float shipValue(std::int32_t id) const { return ctx->shipAttribute(id); }
};

}  // namespace zentyr::test
