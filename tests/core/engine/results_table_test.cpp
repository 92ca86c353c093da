// Every value the engine computes for a set of generated fits, compared with
// a table stored from an earlier run: ship attributes, the working copies'
// entries, module states, figures, heat and messages, bit for bit. A changed
// line names the fit. The fits come from a fixed seed over a pool that uses
// every modifier kind and condition, with pilots, implants, boosters,
// commanders, projected effects and every module state.
//
// The table holds the results the engine promises to keep across rewrites.
// Change it only with a change of results that is meant:
//   ZENTYR_PRINT_ENGINE_RESULTS=1 core_engine_tests --gtest_filter='EngineResults.*'
// prints the new table to paste into kStored.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "engine_fixture.h"

namespace zentyr::test {
namespace {

using enum ModifierKind;
using enum ModifierCondition;

// FNV-1a over the bits of everything added.
class Digest {
public:
    // Folds in each byte with the 64-bit FNV-1a step: xor into the hash, then multiply by the FNV
    // prime, wrapping modulo 2^64 because the hash is unsigned. The same bytes in another order
    // give another digest, so every caller's order is part of the stored table.
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ull;
    }
    // Hashes the object bytes of a scalar or enum through memcpy, so a float enters by its exact
    // bit pattern. 0.0f and -0.0f, or two floats one ulp apart, give different digests, which is
    // what makes the comparison bit for bit.
    template <typename T>
    void add(T value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        add(bytes, sizeof(T));
    }
    // Entries are hashed field by field rather than as one block, so padding bytes never reach the
    // digest; the comma operator fixes the left-to-right order.
    void add(const TItemAttribute& e) {
        add(e.attribute), add(e.value), add(e.kind), add(e.condition);
    }
    void add(const TChargeAttribute& e) { add(e.attribute), add(e.value), add(e.kind); }
    std::uint64_t value() const { return hash_; }

private:
    // The standard 64-bit FNV-1a offset basis, which value() returns unchanged when nothing was
    // added.
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// Reduces one calculated context to one number in a fixed order. Ship attributes come first, then
// each slot's state, heat and both working copies. Drone copies, figures, the fleet flag, messages
// and each setup drone's active flag follow. Reordering these steps changes every digest even when
// no result changed.
std::uint64_t digestOf(const TCalcContext& c) {
    Digest d;
    for (const TShipAttribute& a : c.shipAttributes) d.add(a.attribute), d.add(a.value);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        d.add(c.moduleStates[i]);
        d.add(c.heat[i]);
        for (const auto& e : c.moduleCopies[i].entries) d.add(e);
        for (const auto& e : c.chargeCopies[i].entries) d.add(e);
    }
    for (const TDroneCopy& copy : c.droneCopies) {
        for (const auto& e : copy.entries) d.add(e);
    }
    // Every figure, the floats first, then the integers.
    for (const TCalcFigureField& field : calcFigureFields())
        if (field.real != nullptr) d.add(c.figures.*field.real);
    // A field whose pointer of this kind is null is skipped, so each field enters only through the
    // member it has.
    for (const TCalcFigureField& field : calcFigureFields())
        if (field.integer != nullptr) d.add(c.figures.*field.integer);
    d.add(c.shipHasFleetBonuses);
    for (const std::string& m : c.messages) d.add(m.data(), m.size());
    for (const auto& sd : c.setup->drones) d.add(sd.active);
    return d.value();
}

// The generated universe and its fits.
class Fits {
public:
    // noteModules: the engine data notes where the modules' modifier entries
    // are (the batch calculator's way), else the runs read every entry.
    Fits(int count, bool noteModules) : w_(8, 8, 8) {
        // These steps must stay in this order. anyAttribute draws from the list makeShip fills,
        // and makeItems gives implants to the pilots makeSkills creates. Modules are noted only
        // after build().
        makeShip();
        makeSkills();
        makeItems();
        w_.build();
        if (noteModules) w_.data->noteModules(w_.modules);
        // All fits come from one random stream in order, so fit n depends only on the draws before
        // it. Asking for more fits appends new ones and leaves the earlier fits, and their stored
        // digests, as they were.
        for (int n = 0; n < count; ++n) makeFit(n);
    }
    const std::deque<std::unique_ptr<TCalcContext>>& contexts() const { return contexts_; }

private:
    // Takes raw mt19937 output modulo n rather than a std distribution. The standard fixes
    // mt19937's sequence but not the distributions', so the fits come out the same with any
    // standard library. n must be positive. Each call takes one draw, so adding, dropping or
    // reordering any pick shifts every later fit and changes the table.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    // One draw gives one of 1000 evenly spaced values, from low up to but not including high.
    // between(0.7f, 1.4f) with a draw of 500 gives 0.7 + 0.7 * 0.5 = 1.05.
    float between(float low, float high) { return low + (high - low) * static_cast<float>(pick(1000)) / 1000.0f; }
    // Draws from every attribute makeShip gathered: 46 in all, 18 of them with no ship value.
    std::int32_t anyAttribute() { return attributes_[static_cast<std::size_t>(pick(int(attributes_.size())))]; }
    TGroupKey anyTargets() {
        // Draws 4 and 5 both fall to the default, so module groups 10 to 15 come up one time in
        // three, and each other case one time in six.
        switch (pick(6)) {
            case 0: return TGroupKey{};
            case 1: return key(20 + pick(3));  // charges
            case 2: return key(30 + pick(3));  // drones
            case 3: return key(60);            // boosters
            default: return key(10 + pick(6));  // modules
        }
    }
    // Covers byte values 0 to 17 for the kind and 0 to 4 for the condition.
    ModifierKind anyKind() { return ModifierKindFromByte(static_cast<std::uint8_t>(pick(18))); }
    ModifierCondition anyCondition() { return ModifierConditionFromByte(static_cast<std::uint8_t>(pick(5))); }
    // A modifier value around 1 (most kinds multiply) or a small amount.
    float anyAmount() { return chance(70) ? between(0.7f, 1.4f) : between(-20.0f, 20.0f); }
    TItemAttribute anyModifier() {
        return entry(anyAttribute(), anyAmount(), anyKind(), anyCondition(), anyTargets());
    }

    void makeShip() {
        const AttributeKeywords& kw = w_.kw;
        // These first 28 attributes get ship values. The values array below pairs with this list
        // by position, so both must keep the same length and order.
        for (std::int32_t id :
             {kw.rigSlots, kw.cpu, kw.power, kw.capacitor, kw.capRecharge, kw.shield, kw.shieldRecharge, kw.armor,
              kw.structure, kw.mass, kw.velocity, kw.signatureRadius, kw.shieldResistEm, kw.shieldResistThermal,
              kw.armorResistKinetic, kw.armorResistExplosive, kw.heatAttenuationLow, kw.heatAttenuationMed,
              kw.heatAttenuationHi, kw.heatGenerationMultiplier, kw.droneBay, kw.droneBandwidth,
              kw.gravimetricStrength, kw.ladarStrength, kw.radarStrength, kw.targetingRange, kAttrX, kAttrY}) {
            attributes_.push_back(id);
        }
        const float values[] = {3, 400, 9000, 3000, 900, 4000, 1200, 3500, 3000, 1e7f, 150, 300, 0.2f, 0.3f, 0.4f,
                                0.5f, 0.3f, 0.5f, 0.6f, 0.01f, 50, 50, 12, 14, 9, 250, 100, 10};
        // Runs before the second list is appended, so only the first 28 get a ship value; the rest
        // exist only as modifier targets.
        for (std::size_t i = 0; i < attributes_.size(); ++i) w_.shipAttr(attributes_[i], values[i]);
        for (std::int32_t id : {kw.duration, kw.activation, kw.optimal, kw.damageMod, kw.emDamage, kw.thermalDamage,
                                kw.heatEmission, kw.heatDamage, kw.shieldBoost, kw.armorRepair, kw.shieldBonus,
                                kw.armorBonus, kw.targetCapBonus, kw.oreYield, kw.thrust, kw.ladarJamStrength, kw.hullBonus,
                                kw.moduleLimitBonus}) {
            attributes_.push_back(id);
        }
        // Eight ship bonuses, drawn after both lists so they may aim at any of the 46 attributes.
        // Their kind comes only from bytes 0 to 8, and half carry selector -1 while the rest get 0
        // to 39.
        for (int b = 0; b < 8; ++b) {
            TShipBonus bonus;
            bonus.attribute = anyAttribute();
            bonus.value = anyAmount();
            bonus.kind = ModifierKindFromByte(static_cast<std::uint8_t>(pick(9)));
            bonus.selector = chance(50) ? -1 : pick(40);
            bonus.targets = anyTargets();
            w_.ship.bonuses.push_back(bonus);
        }
    }

    void makeSkills() {
        // Forty skills, each with two Online effects valued from -5 to 10; about one effect in ten
        // gets attribute -1.
        for (int s = 0; s < 40; ++s) {
            std::vector<TItemAttribute> effects;
            for (int e = 0; e < 2; ++e) {
                TItemAttribute effect = anyModifier();
                effect.condition = Online;
                effect.value = between(-5.0f, 10.0f);
                if (chance(10)) effect.attribute = -1;
                effects.push_back(effect);
            }
            w_.skill(effects);
        }
        for (int p = 0; p < 3; ++p) {
            TCharacter& pilot = w_.character();
            // Each skill level of each of the three pilots is drawn from 0 to 5.
            for (auto& level : pilot.skillLevels) level = pick(6);
            pilots_.push_back(&pilot);
        }
    }

    void makeItems() {
        const AttributeKeywords& kw = w_.kw;
        for (int m = 0; m < 80; ++m) {
            // m % 4 walks the first four entries of kModuleSlotKinds in turn, giving 20 modules of
            // each kind.
            const SlotKind slotKind = kModuleSlotKinds[static_cast<std::size_t>(m % 4)];
            std::uint32_t caps = kCanActivate | kCanOverload;
            if (chance(30)) caps |= kCanProject;
            // m % 23 == 5 holds for m = 5, 28, 51 and 74, so four of the 80 modules are limited
            // and get the moduleLimit entry below.
            const bool limited = m % 23 == 5;
            if (limited) caps |= kLimitedActive;
            // Module groups use the same 10 to 15 range that anyTargets and the projected entries
            // aim at, with a second group 90 one time in five.
            TGroupKey groups = key(10 + pick(6), chance(20) ? 90 : 0);
            std::vector<TItemAttribute> entries = {
                entry(kw.cpu, between(1, 50)), entry(kw.power, between(1, 500)), entry(kw.duration, between(0, 12)),
                entry(kw.activation, between(-40, 60)), entry(kw.heatEmission, between(0, 2)),
                entry(kw.heatDamage, between(0, 3)), entry(kw.optimal, between(1000, 20000))};
            if (chance(40)) entries.push_back(entry(kw.damageMod, between(0, 3)));
            if (chance(30)) entries.push_back(entry(kw.capacity, between(0, 2)));
            if (chance(20)) entries.push_back(entry(chance(50) ? kw.shieldBoost : kw.armorRepair, between(50, 400)));
            // Only modules that can project get Projected entries, and only those survive the
            // projection draws in makeFit.
            if (caps & kCanProject) {
                entries.push_back(entry(chance(50) ? kw.armorBonus : kw.targetCapBonus, between(-200, 300), Plain));
                entries.push_back(entry(anyAttribute(), between(0.5f, 1.5f), chance(50) ? Stacked : Percent,
                                        Projected, chance(50) ? TGroupKey{} : key(10 + pick(6))));
                if (chance(30)) entries.push_back(entry(kw.ladarJamStrength, between(0, 10)));
            }
            if (limited) entries.push_back(entry(kw.moduleLimit, -1, Plain, Online, key(77)));
            for (int k = pick(5); k > 0; --k) entries.push_back(anyModifier());
            // Filed under its slot kind so that makeFit fills a slot only with modules of that
            // slot's kind.
            modules_[SlotKindIndex(slotKind)].push_back(&w_.module(entries, groups, caps, slotKind));
        }
        for (int c = 0; c < 10; ++c) {
            // Ten charges, each with two Plain damage entries, zero to two drawn entries using
            // kind bytes 0 to 3, and a group from 20 to 22 to match the charge targets.
            std::vector<TChargeAttribute> entries = {{kw.emDamage, between(0, 50), Plain},
                                                     {kw.thermalDamage, between(0, 50), Plain}};
            for (int k = pick(3); k > 0; --k) {
                entries.push_back({anyAttribute(), anyAmount(), ModifierKindFromByte(static_cast<std::uint8_t>(pick(4)))});
            }
            charges_.push_back(&w_.charge(entries, between(0, 1), key(20 + pick(3))));
        }
        for (int d = 0; d < 6; ++d) {
            std::vector<TItemAttribute> entries = {entry(kw.thermalDamage, between(5, 30)),
                                                   entry(kw.damageMod, between(1, 2)),
                                                   entry(kw.duration, between(0, 6)), entry(kw.velocity, 1000),
                                                   entry(kw.shieldBonus, between(0, 80)),
                                                   entry(kw.targetCapBonus, between(-20, 20))};
            for (int k = pick(3); k > 0; --k) entries.push_back(anyModifier());
            // Each drone gets a Projected Stacked entry aimed at a module group, so a projected
            // drone always carries an effect.
            entries.push_back(entry(anyAttribute(), between(0.5f, 1.5f), Stacked, Projected, key(10 + pick(6))));
            drones_.push_back(&w_.drone(entries, key(30 + pick(3))));
        }
        for (int i = 0; i < 14; ++i) {
            // i % 10 spreads the 14 implants over slots 1 to 10, so slots 1 to 4 have two each and
            // slots 5 to 10 one each. The first five share set key 70 and also get a Percent bonus
            // on kAttrX aimed at that set.
            const int slot = 1 + i % 10;
            const TGroupKey set = i < 5 ? key(70) : TGroupKey{};
            std::vector<TItemAttribute> effects;
            for (int e = 0; e < 2; ++e) {
                const ModifierKind kinds[] = {Plain, Percent, BonusScaling, ModifierPercent, Fleet, StrongestLink};
                effects.push_back(entry(anyAttribute(), between(-5, 15), kinds[pick(6)], Online, anyTargets()));
            }
            if (i < 5) effects.push_back(entry(kAttrX, 15, Percent, Online, key(70)));
            implants_.push_back(&w_.implant(slot, effects, set));
        }
        // Each pilot slot gets an implant with chance 60. Slots are numbered from 1, and a slot no
        // implant uses stays null.
        for (int p = 0; p < 3; ++p) {
            for (std::size_t k = 0; k < kImplantSlots; ++k) {
                if (chance(60)) pilots_[p]->implants[k] = implantFor(static_cast<int>(k) + 1);
            }
        }
        for (int b = 0; b < 3; ++b) {
            TBooster& booster = boosters_.emplace_back();
            booster.name = "Booster " + std::to_string(b);
            booster.groupKey = key(60);
            booster.effects = {entry(anyAttribute(), between(1, 1.3f), StackedModifier),
                               entry(anyAttribute(), between(0.8f, 1.2f), Rescale, Online, anyTargets()),
                               entry(anyAttribute(), between(0.8f, 1.2f), AddOrMultiply, Online, anyTargets()),
                               entry(anyAttribute(), between(0.8f, 1.2f), Rescale)};
        }
    }

    // Returns nullptr without taking a draw when no implant has the slot; otherwise one matching
    // implant at random.
    const TImplant* implantFor(int slot) {
        std::vector<const TImplant*> fitting;
        for (const TImplant* i : implants_) {
            if (i->slot == slot) fitting.push_back(i);
        }
        return fitting.empty() ? nullptr : fitting[static_cast<std::size_t>(pick(int(fitting.size())))];
    }

    void makeFit(int n) {
        // Each setup sits behind a unique_ptr in a deque, so the address its context keeps stays
        // valid as more fits are added.
        TSetup& setup = *setups_.emplace_back(std::make_unique<TSetup>("Fit " + std::to_string(n), &w_.ship));
        LayoutShipSlots(setup, w_.kw);
        const ModuleState states[] = {ModuleState::Offline, ModuleState::Online, ModuleState::Active, ModuleState::Overloaded};
        for (TSlot& slot : setup.slots) {
            // Slots of kind None stay empty, and any other slot is left empty with chance 12.
            if (slot.slotKind == SlotKind::None || chance(12)) continue;
            const auto& pool = modules_[SlotKindIndex(slot.slotKind)];
            slot.module = pool[static_cast<std::size_t>(pick(int(pool.size())))];
            // Each of the four module states is drawn with equal odds.
            slot.moduleState = states[pick(4)];
            if (chance(40)) slot.charge = charges_[static_cast<std::size_t>(pick(int(charges_.size())))];
        }
        // Zero to two drone entries, each taken from the six drones with a drawn number from 1 to
        // 5 and a flag set with chance 70.
        for (int d = pick(3); d > 0; --d) {
            setup.addDrones(drones_[static_cast<std::size_t>(pick(int(drones_.size())))], nullptr, 1 + pick(5),
                            chance(70));
        }
        // The setup's own implants, apart from the pilot's: each slot with chance 20, then active
        // with chance 80, and still null where no implant fits that slot.
        for (std::size_t k = 0; k < kImplantSlots; ++k) {
            if (!chance(20)) continue;
            setup.implants[k] = implantFor(static_cast<int>(k) + 1);
            setup.implantActive[k] = chance(80);
        }
        // Only the first two booster places are used, each holding a copy of one of the three
        // boosters from makeItems.
        for (std::size_t b = 0; b < kBoosterPlaces && b < 2; ++b) {
            if (!chance(40)) continue;
            setup.boosters[b] = std::make_unique<TBooster>(CopyBooster(boosters_[static_cast<std::size_t>(pick(3))]));
            setup.boosterActive[b] = chance(80);
        }
        // One fit in five has no pilot.
        const TCharacter* pilot = chance(80) ? pilots_[static_cast<std::size_t>(pick(3))] : nullptr;
        auto& c = *contexts_.emplace_back(std::make_unique<TCalcContext>(*w_.data, &setup, pilot));
        c.dpsIncludeReloads = chance(50);
        // contexts_[size - 2] is the fit made just before this one, because this context was
        // already pushed.
        if (n > 0 && chance(40)) c.setCommanderContext(kFleetCommander, contexts_[contexts_.size() - 2].get());
        if (chance(30)) c.setCommanderCharacter(kWingCommander, pilots_[static_cast<std::size_t>(pick(3))]);
        for (int p = pick(4); p > 0; --p) {
            // Pool 0 is never drawn for projection, and a module that cannot project is dropped,
            // so a fit gets zero to three projected modules.
            const auto& pool = modules_[1 + pick(4)];
            const TModule* m = pool[static_cast<std::size_t>(pick(int(pool.size())))];
            if (m->hasCapability(kCanProject)) c.addProjectedModule(m);
        }
        if (chance(30)) c.addProjectedDrone(drones_[static_cast<std::size_t>(pick(int(drones_.size())))]);
        // contexts_[size - 3] is the fit two back, hence n > 1; the drawn number is from 0 to 26.
        if (n > 1 && chance(30)) c.addProjectedSlot(*contexts_[contexts_.size() - 3], pick(27));
        // Turns the first projected effect off in some fits, so the off case is in the table too.
        if (!c.projectedEffects().empty() && chance(20)) c.setProjectedOn(0, false);
        // Runs after every input is set; digestOf reads what it leaves in the context.
        Recalculate(c);
    }

    std::mt19937 rng_{20261213};
    EngineWorld w_;
    std::vector<std::int32_t> attributes_;
    std::vector<TCharacter*> pilots_;
    std::array<std::vector<const TModule*>, 5> modules_{};
    std::vector<const TCharge*> charges_;
    std::vector<const TDrone*> drones_;
    std::vector<const TImplant*> implants_;
    // A deque, so the reference taken at emplace_back stays valid while later boosters are added.
    std::deque<TBooster> boosters_;
    std::deque<std::unique_ptr<TSetup>> setups_;
    // Later fits point at earlier contexts as commander or projected source, so each context stays
    // at a fixed address behind its unique_ptr.
    std::deque<std::unique_ptr<TCalcContext>> contexts_;
};

// Stored from the engine as it was when the table was made.
constexpr std::uint64_t kStored[] = {
    0x692897118b92ad1cull,
    0x25598fde8ce55830ull,
    0xb8895f109a8a774bull,
    0xd7beee5cadfaad7dull,
    0xf1bbcf057ce63f98ull,
    0xedc3698abfc6290bull,
    0x1ce3a3010cb49c22ull,
    0x090402b93d606422ull,
    0x5dce8759c913ea85ull,
    0x3333cd9fde08f2b8ull,
    0x5e2958802364096dull,
    0xd447962490736dfbull,
    0x6a86023e467a6b0dull,
    0xf935d1095ba5e31bull,
    0x8a5b63805c0f2bf5ull,
    0x797838c7fcdbf191ull,
    0x2fab70f3ef7b35d1ull,
    0x6ac695d7d26cdb79ull,
    0x02d08c5773f2d6bdull,
    0xb5eed058d7bb6779ull,
    0x7857d671075f2993ull,
    0x86e1b7dcfd363c92ull,
    0xe6c00a387f1d72f7ull,
    0x3ae6d1634ab48a4aull,
    0x1c31f7b92c5698dcull,
    0x8013cdcb225a7399ull,
    0xc7bd9a54b4477136ull,
    0x02d69a88634f1450ull,
    0x5c2caca2d613e82cull,
    0x1845fa2b5708d9ccull,
    0x34b44fc82c9903ffull,
    0x1c8b0fcc100b6fb9ull,
    0xd833efa38cf56262ull,
    0x8921e423eb8fc86bull,
    0x61dd841641991da9ull,
    0x832ad88050efff26ull,
    0x53e9e5449dc24424ull,
    0x8f7e6dd0e0526307ull,
    0xa9c2e6ff3c5606e5ull,
    0x55a72236f9961331ull,
    0x98fc18853ffb31f7ull,
    0xc6f336c026935b15ull,
    0x50c686d722d836ceull,
    0xbdc0976cf887e77eull,
    0xb22b7a6e0703150eull,
    0xc5493603f5bbe399ull,
    0xe0d7cc4ae63ddfa0ull,
    0xb597a80a192dca25ull,
    0xf66fad694fd69d3dull,
    0x6a4481a819795a9full,
    0x434a038c46f63484ull,
    0x202156458be0b1deull,
    0xee12a41edebc193eull,
    0xe5e75a9a7940a5b6ull,
    0x460efea0fab731f6ull,
    0x42b60582f4925befull,
    0x4dccca3ae0a39118ull,
    0x5e0a6bcb5b5dd12full,
    0x955d4a747a2061ffull,
    0x284839cf7699d30full,
};

// Builds the fits twice, without and with noted modules, and checks both runs against one table,
// so noting the module entries must never change any result.
TEST(EngineResults, EveryValueOfEveryFitMatchesTheStoredTable) {
    // The fit count follows the table's length.
    constexpr int kFits = static_cast<int>(std::size(kStored));
    const bool print = std::getenv("ZENTYR_PRINT_ENGINE_RESULTS") != nullptr;
    for (const bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "modules noted" : "modules not noted");
        // Each pass builds a fresh Fits from the same seed, so both passes see the same universe
        // and fits.
        Fits fits(kFits, noted);
        for (int n = 0; n < kFits; ++n) {
            const std::uint64_t digest = digestOf(*fits.contexts()[static_cast<std::size_t>(n)]);
            // Prints only on the unnoted pass, one row per fit in the form kStored uses; the
            // comparisons still run.
            if (print && !noted) std::printf("    0x%016llxull,\n", static_cast<unsigned long long>(digest));
            EXPECT_EQ(digest, kStored[n]) << "fit " << n;
        }
    }
}

}  // namespace
}  // namespace zentyr::test
