// Engine speed: a full battleship fit recalculated, the working copies alone,
// and the heat simulation with every rack overloaded.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <memory>
#include <random>
#include <string>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"
#include "core/setups/Setup.h"

namespace zentyr {
namespace {

// Builds a group key from up to two leading parts, leaving the other three zero; the skills,
// bonuses and modules below use it as group and target selectors, with first parts drawn from 10
// to 39.
TGroupKey key(std::uint32_t a, std::uint32_t b = 0) { return TGroupKey{a, b, 0, 0, 0}; }

using enum ModifierKind;
using enum ModifierCondition;

// Defaults make the shortest call, entry(id, value), a Plain modifier under the Online condition
// with an empty target key, as most module base entries below are written.
TItemAttribute entry(std::int32_t id, float value, ModifierKind kind = Plain, ModifierCondition cond = Online,
                     TGroupKey t = {}) {
    TItemAttribute a;
    a.attribute = id;
    a.value = value;
    a.kind = kind;
    a.condition = cond;
    a.targets = t;
    return a;
}

// An in-memory universe of realistic size: 400 skills with two effects each,
// a battleship of 120 attributes, and the modules of a full fit.
struct Universe {
    AttributeKeywords kw;
    TSkillDatabase skills;
    // The records live in deques because emplace_back on a deque keeps references to earlier
    // elements valid, so the pointers already stored in slots, implants and contexts stay good
    // when later modules (link, web, remote) are appended.
    std::deque<TModule> modules;
    std::deque<TCharge> charges;
    std::deque<TDrone> drones;
    std::deque<TImplant> implants;
    TBooster boosterRecord;
    TShip ship;
    TCharacter pilot;
    // Declared before the setups and contexts, which refer to it, to the setups and to the pilot,
    // so the contexts are destroyed first.
    std::unique_ptr<TEngineData> data;
    std::unique_ptr<TSetup> setup, commanderSetup;
    std::unique_ptr<TCalcContext> ctx, commander;

    // overloadAll only changes the state given to the low, medium and high slots; the rigs stay
    // Online either way.
    explicit Universe(bool overloadAll) {
        // Ids are handed out in order: mass gets 1, then each member of the keyword table and the
        // engine table the next number, so firstFree is one past every named attribute.
        std::int32_t next = 1;
        kw.mass = next++;
        for (const auto& e : AttributeKeywords::table()) kw.*(e.member) = next++;
        for (const auto& e : AttributeKeywords::engineTable()) kw.*(e.member) = next++;
        const std::int32_t firstFree = next;
        // A fixed seed makes the same universe on every run; pick(n) maps the generator's output
        // into 0..n-1 by remainder.
        std::mt19937 rng(7);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        const std::int32_t common[] = {kw.cpu, kw.power, kw.duration, kw.activation, kw.optimal, kw.falloff,
                                       kw.tracking, kw.damageMod, kw.heatDamage, kw.capacitor, kw.shield,
                                       kw.armor, kw.velocity, kw.signatureRadius};
        // Each skill draws two effects from the 14 common attributes with a value of 1 to 5; a
        // quarter of them get an empty target key and the rest target a group from 10 to 39, and
        // Percent fills three of the six kind places, so it comes up about half the time.
        for (int s = 0; s < 400; ++s) {
            TSkill& sk = skills.skills.emplace_back();
            sk.name = "Skill " + std::to_string(s);
            const ModifierKind kinds[] = {Plain, Percent, Percent, Percent, BonusScaling, ModifierPercent};
            for (int e = 0; e < 2; ++e) {
                const bool ship = pick(4) == 0;
                sk.effects.push_back(entry(common[pick(14)], float(1 + pick(5)), kinds[pick(6)], Online,
                                           ship ? TGroupKey{} : key(10 + pick(30))));
            }
            // Skills 0, 50, ..., 350 (eight of them) get a third effect under the Fleet condition.
            if (s % 50 == 0) sk.effects.push_back(entry(kw.shield, 2, Fleet));
        }
        pilot.name = "Pilot";
        // One level per skill index, all at 5, so the pilot's list matches the 400 skills.
        pilot.skillLevels.assign(skills.skills.size(), 5);

        ship.name = "Battleship";
        // Twenty-two listed attributes plus the eight resists make 30; the filler loop then adds
        // 90 more with ids firstFree+30, firstFree+31, ..., which cannot clash with the named ids.
        ship.attributes = {{kw.lowSlots, 8}, {kw.medSlots, 8}, {kw.hiSlots, 8}, {kw.rigSlots, 3},
                           {kw.mass, 1e8f}, {kw.cpu, 700}, {kw.power, 20000}, {kw.capacitor, 6000},
                           {kw.capRecharge, 1000}, {kw.shield, 8000}, {kw.shieldRecharge, 2000},
                           {kw.armor, 9000}, {kw.structure, 9000}, {kw.heatAttenuationLow, 0.25f},
                           {kw.heatAttenuationMed, 0.5f}, {kw.heatAttenuationHi, 0.5f},
                           {kw.heatGenerationMultiplier, 0.01f}, {kw.droneBay, 75}, {kw.droneBandwidth, 75},
                           {kw.radarStrength, 20}, {kw.velocity, 100}, {kw.signatureRadius, 400}};
        const std::int32_t resists[] = {kw.shieldResistEm, kw.shieldResistThermal, kw.shieldResistKinetic,
                                        kw.shieldResistExplosive, kw.armorResistEm, kw.armorResistThermal,
                                        kw.armorResistKinetic, kw.armorResistExplosive};
        for (std::int32_t r : resists) ship.attributes.push_back({r, 0.3f});
        while (ship.attributes.size() < 120)
            ship.attributes.push_back({firstFree + std::int32_t(ship.attributes.size()), 10});
        // Four ship bonuses of 5 Percent on a common attribute; the selector is drawn in 0..399,
        // the same range as the skill indices.
        for (int b = 0; b < 4; ++b) {
            TShipBonus bonus;
            bonus.attribute = common[pick(14)];
            bonus.value = 5;
            bonus.kind = Percent;
            bonus.selector = pick(400);
            bonus.targets = key(10 + pick(30));
            ship.bonuses.push_back(bonus);
        }

        // Appends a module named by the deque's new size ("Module 1" for the first), gives it six
        // base entries shared by every module and then the extras in order, and returns a
        // reference that stays valid because the deque never moves its elements.
        auto makeModule = [&](std::uint8_t slotKind, std::uint32_t group,
                              std::vector<TItemAttribute> extra) -> TModule& {
            TModule& m = modules.emplace_back();
            m.name = "Module " + std::to_string(modules.size());
            m.slotKind = slotKind;
            m.groups = key(group, 10 + pick(30));
            m.capabilities = kCanActivate | kCanOverload;
            m.entries = {entry(kw.cpu, 50), entry(kw.power, 1000), entry(kw.heatEmission, 1),
                         entry(kw.heatDamage, 0.5f), entry(kw.optimal, 20000), entry(kw.falloff, 10000)};
            for (auto& e : extra) m.entries.push_back(e);
            return m;
        };
        const TModule& turret = makeModule(
            SlotKind::High, 11,
            {entry(kw.damageMod, 3), entry(kw.duration, 8), entry(kw.activation, 20), entry(kw.capacity, 1),
             entry(kw.tracking, 0.05f), entry(kw.damageMod, 1.1f, OverloadMultiplier), entry(kw.chargeGroup, 5)});
        // An immediately run lambda lets the new charge be bound as a const reference like the
        // modules.
        const TCharge& ammo = [&]() -> const TCharge& {
            TCharge& c = charges.emplace_back();
            c.name = "Ammo";
            c.volume = 0.025f;
            c.groups = key(40);
            c.entries = {{kw.emDamage, 12, Plain}, {kw.thermalDamage, 8, Plain}, {kw.optimal, 1.2f, AddOrMultiply}};
            return c;
        }();
        const TModule& hardener =
            makeModule(SlotKind::Medium, 12,
                       {entry(kw.shieldResistEm, 1.3f, InactiveScaling, Active),
                        entry(kw.shieldResistThermal, 1.3f, InactiveScaling, Active), entry(kw.duration, 10),
                        entry(kw.activation, 30), entry(kw.shieldResistEm, 1.2f, OverloadScaling)});
        const TModule& booster = makeModule(SlotKind::Medium, 13, {entry(kw.shieldBoost, 300), entry(kw.duration, 4),
                                                              entry(kw.activation, 160)});
        const TModule& damageMod = makeModule(SlotKind::Low, 14, {entry(kw.damageMod, 1.1f, Stacked, Online, key(11)),
                                                             entry(kw.duration, 0.9f, Stacked, Online, key(11))});
        const TModule& plate = makeModule(SlotKind::Low, 15,
                                          {entry(kw.armor, 1200, AddOrMultiply), entry(kw.mass, 1.1f, Percent),
                                           entry(kw.armorResistKinetic, 1.2f, InactiveScaling)});
        const TModule& rig =
            makeModule(SlotKind::Rig, 16, {entry(kw.shield, 1.1f, Percent), entry(kw.signatureRadius, 1.05f, Percent)});

        for (int d = 0; d < 5; ++d) {
            TDrone& dr = drones.emplace_back();
            dr.name = "Drone " + std::to_string(d);
            dr.groups = key(30 + d % 3);
            dr.entries = {entry(kw.thermalDamage, 24), entry(kw.damageMod, 1.5f), entry(kw.duration, 4),
                          entry(kw.velocity, 2000)};
        }
        for (int i = 0; i < 10; ++i) {
            TImplant& imp = implants.emplace_back();
            imp.name = "Implant " + std::to_string(i);
            imp.slot = i + 1;
            imp.groupKey = i < 6 ? key(70) : TGroupKey{};
            imp.effects = {entry(common[pick(14)], 3, Percent, Online, i % 2 ? key(10 + pick(30)) : TGroupKey{})};
            if (i < 6) imp.effects.push_back(entry(kw.cpu, 2, Percent, Online, key(70)));
            pilot.implants[static_cast<std::size_t>(i)] = &imp;
        }
        boosterRecord.name = "Booster";
        boosterRecord.groupKey = key(60);
        boosterRecord.effects = {entry(kw.damageMod, 1.1f, StackedModifier), entry(kw.velocity, 0.9f, Rescale),
                                 entry(kw.optimal, 0.95f, Rescale, Online, key(11)), entry(kw.shield, 0.9f, Rescale)};

        data = std::make_unique<TEngineData>(&skills, kw);
        setup = std::make_unique<TSetup>("Full", &ship);
        LayoutShipSlots(*setup, kw);
        // LayoutShipSlots sets the slots up from the ship; the loops below then overwrite the
        // first 27: 0-7 low (even damageMod, odd plate), 8-15 medium (even booster, odd hardener),
        // 16-23 turrets loaded with ammo, 24-26 rigs.
        const std::uint8_t state = overloadAll ? ModuleState::Overloaded : ModuleState::Active;
        int i = 0;
        for (; i < 8; ++i) setup->slots[i] = TSlot{SlotKind::Low, state, i % 2 ? &plate : &damageMod, nullptr};
        for (; i < 16; ++i) setup->slots[i] = TSlot{SlotKind::Medium, state, i % 2 ? &hardener : &booster, nullptr};
        for (; i < 24; ++i) setup->slots[i] = TSlot{SlotKind::High, state, &turret, &ammo};
        for (; i < 27; ++i) setup->slots[i] = TSlot{SlotKind::Rig, ModuleState::Online, &rig, nullptr};
        // One drone of each of the five records, added with the last flag set to true.
        for (const TDrone& d : drones) setup->addDrones(&d, nullptr, 1, true);
        // Each booster place gets its own copy of the one record, and every place is switched on.
        for (std::size_t b = 0; b < kBoosterPlaces; ++b) {
            setup->boosters[b] = std::make_unique<TBooster>(CopyBooster(boosterRecord));
            setup->boosterActive[b] = true;
        }
        ctx = std::make_unique<TCalcContext>(*data, setup.get(), &pilot);

        // A fleet commander setup with links, and two projected effects.
        const TModule& link = makeModule(SlotKind::High, 17, {entry(kw.shieldResistEm, 1.1f, StrongestResistLink),
                                                         entry(kw.velocity, 1.1f, StrongestLink),
                                                         entry(kw.optimal, 1.1f, StrongestLink, Online, key(11))});
        // The commander flies the same ship with three links in slots 16 to 18; it is recalculated
        // before being attached to ctx, and ctx is then recalculated once with the commander and
        // both projected modules in place.
        commanderSetup = std::make_unique<TSetup>("Command", &ship);
        LayoutShipSlots(*commanderSetup, kw);
        for (int k = 16; k < 19; ++k) commanderSetup->slots[k] = TSlot{SlotKind::High, ModuleState::Active, &link, nullptr};
        commander = std::make_unique<TCalcContext>(*data, commanderSetup.get(), &pilot);
        Recalculate(*commander);
        ctx->setCommanderContext(kFleetCommander, commander.get());
        const TModule& web = makeModule(SlotKind::Medium, 18, {entry(kw.velocity, 0.5f, Stacked, Projected)});
        const TModule& remote =
            makeModule(SlotKind::High, 19, {entry(kw.armorBonus, 400, Plain, Projected), entry(kw.duration, 6)});
        ctx->addProjectedModule(&web);
        ctx->addProjectedModule(&remote);
        Recalculate(*ctx);  // warms the lookup lists
    }
};

// The working copies alone: module, charge and drone copies from the records
// (the floor under any run, which makes them too).
void makeWorkingCopies(Universe& u) {
    // Copies every slot's module and charge entries and each drone's entries, clearing the slots
    // that are empty; std::vector::assign reuses the capacity already there, so repeated calls
    // measure copying rather than first allocation.
    TCalcContext& c = *u.ctx;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = u.setup->slots[i];
        c.moduleCopies[i].module = slot.module;
        if (slot.module) c.moduleCopies[i].entries.assign(slot.module->entries.begin(), slot.module->entries.end());
        else c.moduleCopies[i].entries.clear();
        c.chargeCopies[i].charge = slot.charge;
        if (slot.charge) c.chargeCopies[i].entries.assign(slot.charge->entries.begin(), slot.charge->entries.end());
        else c.chargeCopies[i].entries.clear();
    }
    // Dereferences each copy's drone, so every element of droneCopies must already point at a
    // drone before this runs.
    for (auto& d : c.droneCopies) d.entries.assign(d.drone->entries.begin(), d.drone->entries.end());
    // Keeps the compiler from dropping the copies as unused stores.
    benchmark::ClobberMemory();
}

// The calling thread's processor time, so time spent waiting for the processor is left out of both
// sides of the ratio.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor seconds of this thread per call of f, over at least 5 ms of calls.
template <typename F>
double secondsPerCall(F&& f) {
    // Calls go in batches of 100 until the total passes 5 ms; for a 20 µs call, one batch takes 2
    // ms, three batches give 6 ms over 300 calls, and the result is 20 µs.
    const double start = threadSeconds();
    long calls = 0;
    double spent = 0.0;
    do {
        for (int i = 0; i < 100; ++i) f();
        calls += 100;
        spent = threadSeconds() - start;
    } while (spent < 0.005);
    return spent / double(calls);
}

// Besides its own time, reports "x floor": the run's cost as a multiple of
// the working copies' cost, both timed (the thread's processor time) in the
// same process one after the other, the best of five rounds (less sensitive
// to the machine's load than two separate figures).
void BM_RecalculateFullBattleship(benchmark::State& state) {
    // The timed loop gives the usual time per run; runs/s is the iteration count turned into a
    // rate by the library.
    Universe u(false);
    for (auto _ : state) {
        Recalculate(*u.ctx);
        benchmark::DoNotOptimize(u.ctx->figures.totalDps);
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The ratio is taken per round from a run and a floor timed back to back, and the lowest of
    // five is kept; a 40 µs run over a 5 µs floor reports 8.
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double run = secondsPerCall([&] {
            Recalculate(*u.ctx);
            benchmark::DoNotOptimize(u.ctx->figures.totalDps);
        });
        const double floor = secondsPerCall([&] { makeWorkingCopies(u); });
        best = std::min(best, run / floor);
    }
    state.counters["x floor"] = best;
}
BENCHMARK(BM_RecalculateFullBattleship);

void BM_WorkingCopiesOnly(benchmark::State& state) {
    Universe u(false);
    for (auto _ : state) makeWorkingCopies(u);
}
BENCHMARK(BM_WorkingCopiesOnly);

void BM_HeatAllRacksOverloaded(benchmark::State& state) {
    // Every rack overloaded, so every low, medium and high module heats.
    Universe u(true);
    // No module burns out within the hour: tiny heat damage.
    for (auto& m : u.modules) {
        // The change goes to the records themselves, which the slots point at, so the Recalculate
        // below already sees the tiny heat damage.
        for (auto& e : m.entries) {
            if (e.attribute == u.kw.heatDamage) e.value = 1e-5f;
        }
    }
    Recalculate(*u.ctx);
    // A negative heat value is taken as a burnt-out module, and the benchmark is then marked as
    // failed instead of timing a broken fit.
    for (float h : u.ctx->heat) {
        if (h < 0) state.SkipWithError("a module burnt out");
    }
    // Only SimulateHeat is timed, on the state that the single Recalculate above left behind.
    for (auto _ : state) {
        SimulateHeat(*u.ctx);
        benchmark::DoNotOptimize(u.ctx->heat[0]);
    }
}
BENCHMARK(BM_HeatAllRacksOverloaded);

}  // namespace
}  // namespace zentyr
