// Offense, capacitor and projected figures; repair and tank figures; heat.

#include <algorithm>
#include <cmath>

#include "core/engine/CalcContext.h"

namespace zentyr {

namespace {

using LD = long double;

inline float toF(LD x) { return static_cast<float>(x); }

// dst += x, one application.
inline void addTo(float& dst, LD x) { dst = toF(static_cast<LD>(dst) + x); }

// Plain values of an entry list, first occurrence; 0.0 when absent.
float plainValue(std::span<const TItemAttribute> entries, std::int32_t id) {
    if (id < 0) return 0.0f;
    for (const auto& e : entries) {
        if (e.attribute == id && e.kind == ModifierKind::Plain) return e.value;
    }
    return 0.0f;
}

// Each active module's plain entries as both figure steps read them, in one
// pass: for the offense, the sum of its damage values and the last value of
// each other role; for the repairs, the first value of each repair role, of
// the activation cost and of the cycle time.
enum { kArmor, kShield, kHull, kCost, kCycle };
constexpr std::array<std::uint16_t, 5> kRepairRoles = {TEngineData::kRoleArmorRepair, TEngineData::kRoleShieldBoost,
                                                       TEngineData::kRoleHullRepair, TEngineData::kRoleActivation,
                                                       TEngineData::kRoleDuration};

struct ModuleReadings {
    struct Offense {
        float D = 0.0f, T = 0.0f, DM = 0.0f, A = 0.0f, K = 0.0f, Y = 0.0f;
        bool repairer = false;
    };
    std::array<bool, kSlotCount> active{};
    std::array<Offense, kSlotCount> offense;
    std::array<std::array<float, 5>, kSlotCount> repair{};
};

void readModules(const TCalcContext& c, ModuleReadings& r, const std::array<std::uint8_t, kSlotCount>* sameEntriesAs) {
    constexpr std::uint16_t kRepairRead =
        TEngineData::kRoleRepair | TEngineData::kRoleActivation | TEngineData::kRoleDuration;
    const TEngineData& data = c.data();
    const TSetup& setup = *c.setup;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TModuleCopy& m = c.moduleCopies[i];
        if (m.module == nullptr) continue;
        const ModuleState st = setup.slots[i].moduleState;
        if (st != ModuleState::Active && st != ModuleState::Overloaded) continue;
        r.active[i] = true;
        // The readings depend on the entries alone: a module fitted in several
        // slots usually has the same entries in each.
        std::size_t j = 0;
        if (sameEntriesAs != nullptr) {
            j = (*sameEntriesAs)[i];
        } else {
            while (j < i && !(r.active[j] && c.moduleCopies[j].module == m.module &&
                              SameEntries(c.moduleCopies[j].entries, m.entries))) {
                ++j;
            }
        }
        if (j < i) {
            r.offense[i] = r.offense[j];
            r.repair[i] = r.repair[j];
            continue;
        }
        float D = 0.0f, T = 0.0f, DM = 0.0f, A = 0.0f, K = 0.0f, Y = 0.0f;
        bool repairer = false;
        std::array<float, 5>& firsts = r.repair[i];
        std::uint16_t seen = 0;  // the repair roles whose first entry was read
        auto read = [&](const TItemAttribute& e) {
            if (e.kind != ModifierKind::Plain) return;
            const std::uint16_t role = data.figureRole(e.attribute);
            if (role == 0) return;
            if (role & TEngineData::kRoleDamage) D = toF(static_cast<LD>(D) + e.value);
            const float v = e.value;
            T = (role & TEngineData::kRoleDuration) ? v : T;
            DM = (role & TEngineData::kRoleDamageMod) ? v : DM;
            A = (role & TEngineData::kRoleActivation) ? v : A;
            K = (role & TEngineData::kRoleCapacity) ? v : K;
            Y = (role & TEngineData::kRoleOreYield) ? v : Y;
            repairer = repairer || (role & TEngineData::kRoleRepair) != 0;
            const std::uint16_t first = role & kRepairRead & ~seen;
            if (first != 0) {
                for (std::size_t k = 0; k < kRepairRoles.size(); ++k) {
                    if (first & kRepairRoles[k]) firsts[k] = v;
                }
                seen |= first;
            }
        };
        // A noted module names the entries read, in entry order.
        if (const TModuleDigest* d = data.moduleDigest(m.module)) {
            for (const std::uint32_t n : data.figureEntryPlaces(*d)) read(m.entries[n]);
        } else {
            for (const auto& e : m.entries) read(e);
        }
        r.offense[i] = ModuleReadings::Offense{D, T, DM, A, K, Y, repairer};
    }
}

void offenseFigures(TCalcContext& c, const ModuleReadings& r) {
    const TEngineData& data = c.data();
    const AttributeKeywords& kw = data.keywords();
    TCalcFigures& f = c.figures;
    f = TCalcFigures{};
    const TSetup& setup = *c.setup;

    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (!r.active[i]) continue;
        const TModuleCopy& m = c.moduleCopies[i];
        const auto [D, T, DM, A, K, Y, repairer] = r.offense[i];
        if (T == 0.0f) continue;
        const TChargeCopy& ch = c.chargeCopies[i];
        const bool charged = ch.charge != nullptr;
        const LD V = charged ? ch.charge->volume : 0.0f;
        float Dc = 0.0f;
        for (const auto& e : ch.entries) {
            if (data.figureRole(e.attribute) & TEngineData::kRoleDamage) Dc = toF(static_cast<LD>(Dc) + e.value);
        }
        const LD t = T;
        // 1. capacitor
        if (A > 0.0f) {
            addTo(f.capUse, A / t);
            if (repairer) addTo(f.repairersCapUse, A / t);
        } else if (A < 0.0f) {
            if (K == 0.0f) {
                addTo(f.capGain, -static_cast<LD>(A) / t);
            } else if (charged && V > 0.0L) {
                const LD n = std::trunc(static_cast<LD>(K) / V);
                addTo(f.capGain, -(n * A) / (n * t + 10.0L));
            }
            // An injector with a capacity but no charge (or a charge without a
            // volume) gains nothing.
        }
        // 2. to 4. damage
        if (!charged) {
            if (D != 0.0f) {
                addTo(f.totalDps, D / t);
                addTo(f.plainVolley, D);
            }
        } else if (DM == 0.0f) {
            if (Dc != 0.0f) {
                if (V <= 0.0L || !c.dpsIncludeReloads) {
                    addTo(f.missileDps, Dc / t);
                } else {
                    const LD n = K / V;
                    addTo(f.missileDps, (n * Dc) / (n * t + 10.0L));
                }
                addTo(f.missileVolley, Dc);
            }
        } else {
            const float Dt = toF(static_cast<LD>(Dc) * DM);
            if (Dt != 0.0f) {
                const bool energy = kw.energyGroup >= 0 && m.module->inGroup(static_cast<std::uint32_t>(kw.energyGroup));
                if (V <= 0.0L || !c.dpsIncludeReloads || energy) {
                    addTo(f.turretDps, Dt / t);
                } else {
                    const LD n = K / V;
                    addTo(f.turretDps, (n * Dt) / (n * t + 10.0L));
                }
                addTo(f.turretVolley, Dt);
            }
        }
        // 5. mining
        if (Y != 0.0f) addTo(f.miningModules, Y / t);
    }

    for (const auto& sd : setup.drones) {
        if (!sd.active || sd.drone == nullptr) continue;
        const TDroneCopy* d = c.droneCopy(sd.drone);
        if (d == nullptr) continue;
        const LD duration = d->attribute(kw.duration);
        if (duration == 0.0L) continue;
        const LD n = sd.count;
        const LD damage = static_cast<LD>(d->attribute(kw.emDamage)) + d->attribute(kw.thermalDamage) +
                          d->attribute(kw.kineticDamage) + d->attribute(kw.explosiveDamage);
        addTo(f.droneDps, n * damage * d->attribute(kw.damageMod) / duration);
        addTo(f.miningDrones, n * d->attribute(kw.oreYield) / duration);
    }

    f.totalDps = toF(static_cast<LD>(f.totalDps) + f.turretDps + f.missileDps + f.droneDps);
    f.miningModules = toF(static_cast<LD>(f.miningModules) * 60.0L);
    f.miningDrones = toF(static_cast<LD>(f.miningDrones) * 60.0L);
    f.miningTotal = toF(static_cast<LD>(f.miningModules) + f.miningDrones);

    // Sensor strength: the strongest of the four, the earliest on a tie.
    const std::array<std::int32_t, 4> sensors = {kw.gravimetricStrength, kw.ladarStrength, kw.magnetometricStrength,
                                                 kw.radarStrength};
    const std::array<std::int32_t, 4> jams = {kw.gravimetricJamStrength, kw.ladarJamStrength,
                                              kw.magnetometricJamStrength, kw.radarJamStrength};
    f.sensorStrength = c.shipAttribute(sensors[0]);
    f.sensorType = 1;
    for (int k = 1; k < 4; ++k) {
        const float s = c.shipAttribute(sensors[static_cast<std::size_t>(k)]);
        if (s > f.sensorStrength) {
            f.sensorStrength = s;
            f.sensorType = k + 1;
        }
    }
    const std::int32_t jamId = jams[static_cast<std::size_t>(f.sensorType - 1)];
    const LD strength = f.sensorStrength;

    // One projected source. Modules and drones follow the same rules except
    // that a drone repairs no hull, and transfers capacitor only with a
    // positive duration where a module needs just a non-zero one.
    struct ProjectedSource {
        std::span<const TItemAttribute> entries;
        bool repairsHull;
        bool capWithAnyDuration;
    };
    auto project = [&](const ProjectedSource& source) {
        const auto value = [&](std::int32_t id) { return plainValue(source.entries, id); };
        const LD P = value(kw.duration);
        const float E = value(kw.targetCapBonus);
        // Without a duration nothing is given (no division by 0).
        if (P > 0.0L || (source.capWithAnyDuration && P != 0.0L)) {
            if (E > 0.0f) addTo(f.capGain, E / P);
            if (E < 0.0f) addTo(f.capUse, -static_cast<LD>(E) / P);
        }
        if (P > 0.0L) {
            const float sb = value(kw.shieldBonus);
            const float ab = value(kw.armorBonus);
            if (sb > 0.0f) addTo(f.shieldSustained, sb / P), addTo(f.shieldPeak, sb / P);
            if (ab > 0.0f) addTo(f.armorSustained, ab / P), addTo(f.armorPeak, ab / P);
            const float hb = source.repairsHull ? value(kw.hullBonus) : 0.0f;
            if (hb > 0.0f) addTo(f.hullSustained, hb / P), addTo(f.hullPeak, hb / P);
        }
        // A ship without sensor strength is not jammed (no division by 0).
        const float J = value(jamId);
        if (J > 0.0f && strength > 0.0L) {
            f.jamFactor = toF(static_cast<LD>(f.jamFactor) * (1.0L - std::min(static_cast<LD>(J) / strength, 1.0L)));
        }
    };
    f.jamFactor = 1.0f;
    for (const TProjectedEffect& p : c.projectedEffects()) {
        if (!p.switchedOn) continue;
        if (p.module != nullptr) project({c.projectedModuleEntries(p), true, true});
        if (p.drone != nullptr) project({c.projectedDroneEntries(p), false, false});
    }
    f.jamChance = toF(1.0L - f.jamFactor);
}

void repairFigures(TCalcContext& c, const ModuleReadings& r) {
    const AttributeKeywords& kw = c.data().keywords();
    TCalcFigures& f = c.figures;
    const LD recharge = c.shipAttribute(kw.capRecharge);
    // A capacitor without a recharge time recharges nothing (no division by 0).
    const LD peakRecharge = recharge != 0.0L ? 2.5L * c.shipAttribute(kw.capacitor) / recharge : 0.0L;
    f.repairAvailable = toF(peakRecharge + f.capGain - f.capUse + f.repairersCapUse);
    const float avail = f.repairAvailable;

    // Each active module's repair amounts, activation cost and cycle time.
    const std::array<bool, kSlotCount>& active = r.active;
    const std::array<std::array<float, 5>, kSlotCount>& values = r.repair;
    // The active slots with a repair amount of any kind, in slot order.
    std::array<std::uint8_t, kSlotCount> repairing;
    std::size_t repairingCount = 0;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        if (active[i] && (values[i][kArmor] != 0.0f || values[i][kShield] != 0.0f || values[i][kHull] != 0.0f)) {
            repairing[repairingCount++] = static_cast<std::uint8_t>(i);
        }
    }
    TRepairAllocator alloc;
    auto allocate = [&](int kind, float& sustained, float& peak) {
        AllocReset(alloc);
        for (std::size_t n = 0; n < repairingCount; ++n) {
            const std::size_t i = repairing[n];
            if (values[i][kind] == 0.0f) continue;
            AllocAdd(alloc, values[i][kind], values[i][kCost], values[i][kCycle]);
        }
        addTo(sustained, AllocSustained(alloc, avail));
        addTo(peak, AllocPeak(alloc));
    };
    allocate(kArmor, f.armorSustained, f.armorPeak);
    allocate(kShield, f.shieldSustained, f.shieldPeak);
    allocate(kHull, f.hullSustained, f.hullPeak);

    const LD shieldRecharge = c.shipAttribute(kw.shieldRecharge);
    if (shieldRecharge != 0.0L) {
        const LD passive = 2.5L * c.shipAttribute(kw.shield) / shieldRecharge;
        addTo(f.shieldSustained, passive);
        addTo(f.shieldPeak, passive);
    }
}

}  // namespace

void ComputeOffenseFigures(TCalcContext& c) {
    ModuleReadings r;
    readModules(c, r, nullptr);
    offenseFigures(c, r);
}

void ComputeRepairFigures(TCalcContext& c) {
    ModuleReadings r;
    readModules(c, r, nullptr);
    repairFigures(c, r);
}

void ComputeFigures(TCalcContext& c, const std::array<std::uint8_t, kSlotCount>* sameEntriesAs) {
    ModuleReadings r;
    readModules(c, r, sameEntriesAs);
    offenseFigures(c, r);
    repairFigures(c, r);
}

// The heat simulation runs from one cycle start to the next instead of step
// by step: between cycle starts nothing changes, so the figures are those of
// the 0.1 s stepping.
namespace {

// The heat simulation, writing the figures into `heat`; with a trace, what it
// did step by step as well.
void runHeat(const TCalcContext& c, std::array<float, kSlotCount>& heat, THeatTrace* trace) {
    constexpr LD kStep = 0.1L;
    constexpr int kMaxSteps = 36000;
    constexpr float kBurnOut = 40.0f;
    const AttributeKeywords& kw = c.data().keywords();
    const TSetup& setup = *c.setup;
    heat.fill(0.0f);
    // Only an overloaded module in a rack gives heat: without one the run
    // below leaves every slot at 0, and only a trace needs its steps.
    if (trace == nullptr &&
        std::none_of(setup.slots.begin(), setup.slots.end(), [](const TSlot& slot) {
            return slot.moduleState == ModuleState::Overloaded && slot.module != nullptr &&
                   slot.slotKind >= SlotKind::Low && slot.slotKind <= SlotKind::High;
        })) {
        return;
    }

    const std::int32_t N = roundValue(toF(static_cast<LD>(c.shipAttribute(kw.lowSlots)) +
                                          c.shipAttribute(kw.medSlots) + c.shipAttribute(kw.hiSlots)));
    if (N == 0) return;

    struct Rack {
        float E = 0.0f, B = 0.0f, Q = 0.0f, a = 0.0f;
        int s0 = 0;
        int qStep = -1;  // the step Q was computed for
        std::array<LD, kSlotCount> pow{};
    };
    std::array<Rack, 3> racks{};
    racks[0].a = c.shipAttribute(kw.heatAttenuationLow);
    racks[1].a = c.shipAttribute(kw.heatAttenuationMed);
    racks[2].a = c.shipAttribute(kw.heatAttenuationHi);
    const LD g = c.shipAttribute(kw.heatGenerationMultiplier);

    std::array<float, kSlotCount> emission{}, damage{}, cycle{};
    std::array<std::int64_t, kSlotCount> counter{};
    std::array<int, kSlotCount> nextStart{};  // the next step at which a cycle may start
    std::array<bool, kSlotCount> overloaded{};
    float F = 0.0f;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = setup.slots[i];
        const bool rack = slot.slotKind >= SlotKind::Low && slot.slotKind <= SlotKind::High;
        if (slot.moduleState == ModuleState::Overloaded && slot.module != nullptr) {
            const TModuleCopy& m = c.moduleCopies[i];
            emission[i] = m.attribute(kw.heatEmission);
            damage[i] = m.attribute(kw.heatDamage);
            cycle[i] = m.attribute(kw.duration);
            counter[i] = 0;
            if (rack) {
                racks[ModuleSlotIndex(slot.slotKind)].E = toF(static_cast<LD>(racks[ModuleSlotIndex(slot.slotKind)].E) + emission[i]);
                overloaded[i] = true;
            }
        }
        if (slot.module != nullptr && slot.moduleState != ModuleState::Offline && rack) F = toF(static_cast<LD>(F) + 1.0L);
    }
    F = toF(static_cast<LD>(F) / N);

    // Whether a cycle of slot i starts at step t: counter < t * 0.1 / cycle
    // (monotone in t). A module without a cycle time never cycles.
    auto starts = [&](std::size_t i, int t) {
        return static_cast<LD>(counter[i]) < (static_cast<LD>(t) * kStep) / static_cast<LD>(cycle[i]);
    };
    auto findNext = [&](std::size_t i, int from) {
        if (!(cycle[i] > 0.0f)) return kMaxSteps;
        LD guess = std::floor(static_cast<LD>(counter[i]) * cycle[i] / kStep) - 1.0L;
        int t = guess < from ? from : (guess >= kMaxSteps ? kMaxSteps : static_cast<int>(guess));
        while (t < kMaxSteps && !starts(i, t)) ++t;
        return t;
    };
    for (std::size_t i = 0; i < kSlotCount; ++i) nextStart[i] = overloaded[i] ? findNext(i, 0) : kMaxSteps;

    auto levelAt = [&](const Rack& r, int t) {
        return toF(static_cast<LD>(r.B) + 1.0L - std::exp(-g * kStep * r.E * static_cast<LD>(t - r.s0)));
    };
    auto rackQ = [&](Rack& r, int t) {
        if (r.qStep != t) {
            r.Q = levelAt(r, t);
            r.qStep = t;
        }
        return r.Q;
    };
    // What the trace keeps of a step: every rack's level and every figure.
    auto record = [&](int t) {
        THeatTrace::Step step;
        step.step = t;
        for (std::size_t k = 0; k < racks.size(); ++k) step.rackLevel[k] = levelAt(racks[k], t);
        step.heat = heat;
        if (!trace->steps.empty() && trace->steps.back().step == t) {
            trace->steps.back() = step;
        } else {
            trace->steps.push_back(step);
        }
    };
    if (trace != nullptr) {
        trace->simulated = true;
        record(0);
    }

    bool anyEmission = racks[0].E != 0.0f || racks[1].E != 0.0f || racks[2].E != 0.0f;
    if (anyEmission) {
        for (auto& r : racks) {
            for (std::size_t d = 0; d < kSlotCount; ++d) r.pow[d] = std::pow(static_cast<LD>(r.a), static_cast<LD>(d));
        }
    }
    int t = 0;
    while (anyEmission && t < kMaxSteps) {
        // The next step at which anything happens.
        int next = kMaxSteps;
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (overloaded[i] && heat[i] >= 0.0f) next = std::min(next, nextStart[i]);
        }
        if (next >= kMaxSteps) break;
        t = next;
        for (auto& r : racks) {
            if (r.qStep != t) r.qStep = -1;
        }
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            if (!overloaded[i] || heat[i] < 0.0f || nextStart[i] != t) continue;
            const SlotKind kind = setup.slots[i].slotKind;
            Rack& r = racks[ModuleSlotIndex(kind)];
            const LD Q = rackQ(r, t);
            ++counter[i];
            const LD base = Q * Q * damage[i];
            for (std::size_t j = 0; j < kSlotCount; ++j) {
                if (setup.slots[j].slotKind != kind || heat[j] < 0.0f) continue;
                const std::size_t d = i > j ? i - j : j - i;
                heat[j] = toF(static_cast<LD>(heat[j]) + base * r.pow[d] * F);
            }
            for (std::size_t j = 0; j < kSlotCount; ++j) {
                if (setup.slots[j].slotKind != kind || !(heat[j] >= kBurnOut)) continue;
                const float burntBy = heat[j];
                heat[j] = toF(-(static_cast<LD>(t) * kStep));
                if (trace != nullptr) trace->burnOuts.push_back({static_cast<int>(j), t, burntBy, -heat[j]});
                const TSlot& sj = setup.slots[j];
                if (sj.module != nullptr && sj.moduleState != ModuleState::Offline) F = toF(static_cast<LD>(F) - 1.0L / N);
                if (overloaded[j]) {
                    r.E = toF(static_cast<LD>(r.E) - emission[j]);
                    r.B = rackQ(r, t);
                    r.s0 = t;
                }
            }
            nextStart[i] = findNext(i, t + 1);
        }
        anyEmission = racks[0].E != 0.0f || racks[1].E != 0.0f || racks[2].E != 0.0f;
        if (trace != nullptr) record(t);
        ++t;
    }
    if (trace != nullptr) {
        // Without emission left the run stopped after the last step it
        // worked; otherwise it went on, with nothing more starting, to the end.
        trace->lastStep = anyEmission ? kMaxSteps - 1 : (trace->steps.empty() ? 0 : trace->steps.back().step);
        record(trace->lastStep);
    }
}

}  // namespace

void SimulateHeat(TCalcContext& c) { runHeat(c, c.heat, nullptr); }

THeatTrace TraceHeat(const TCalcContext& c) {
    THeatTrace trace;
    std::array<float, kSlotCount> heat{};
    runHeat(c, heat, &trace);
    return trace;
}

}  // namespace zentyr
