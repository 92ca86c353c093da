// The DPS graph's recomputation on resize (every curve of 4 attackers against
// 4 targets at 1,000 points) and one doomsday table of 20 strikes against 20
// setups.

#include <benchmark/benchmark.h>

#include "present/DpsGraph.h"
#include "present/Doomsday.h"

namespace zentyr {
namespace {

// A charged turret whose optimal and falloff come from the caller; the tracking, signature, damage
// and charge figures are fixed.
TGraphModule turret(float optimal, float falloff) {
    TGraphModule m;
    m.activatable = true;
    m.optimal = optimal;
    m.falloff = falloff;
    m.tracking = 0.05f;
    m.signature = 400;
    m.damageMod = 3;
    m.duration = 6;
    m.capacity = 2;
    m.charged = m.chargeHasEntries = true;
    m.chargeVolume = 0.025f;
    m.chargeDamage = 40;
    return m;
}

// Unlike the turret, it takes no optimal or falloff; it sets velocity and flight time plus
// explosion radius, velocity and reduction factor.
TGraphModule launcher() {
    TGraphModule m;
    m.activatable = true;
    m.duration = 12;
    m.capacity = 1.5f;
    m.charged = m.chargeHasEntries = true;
    m.chargeVolume = 0.05f;
    m.chargeDamage = 150;
    m.explosionRadius = 140;
    m.explosionVelocity = 90;
    m.damageReductionFactor = 3.2f;
    m.velocity = 3750;
    m.flightTime = 8;
    return m;
}

// Only optimal and a target speed factor of 0.4.
TGraphModule web(float optimal) {
    TGraphModule m;
    m.activatable = true;
    m.optimal = optimal;
    m.targetSpeed = {0.4f};
    return m;
}

// Only optimal and a target signature factor of 1.3.
TGraphModule painter(float optimal) {
    TGraphModule m;
    m.activatable = true;
    m.optimal = optimal;
    m.targetSignature = {1.3f};
    return m;
}

// Four attackers: turrets with a web and a painter, launchers, drones, a mix.
std::vector<TGraphShip> attackers() {
    // Attacker speeds run 150, 200, 250 and 300, all with signature 120.
    std::vector<TGraphShip> out(4);
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)].speed = 150.0f + 50.0f * static_cast<float>(i);
        out[static_cast<std::size_t>(i)].signature = 120;
    }
    // Attacker 0: six turrets at 15,000 optimal and 10,000 falloff, a web at 10,000 and a painter
    // at 40,000.
    for (int k = 0; k < 6; ++k) out[0].modules.push_back(turret(15000, 10000));
    out[0].modules.push_back(web(10000));
    out[0].modules.push_back(painter(40000));
    for (int k = 0; k < 5; ++k) out[1].modules.push_back(launcher());
    out[1].modules.push_back(web(10000));
    // Attacker 2 fits no modules, only two stacks of five drones. The first stack has speed and
    // MWD speed 0, the second 1,500 and 3,000.
    out[2].droneRange = 60000;
    out[2].droneDps = 100;
    for (int k = 0; k < 2; ++k) {
        TGraphDrone d;
        d.count = 5;
        d.factor = 0.5f;
        d.damage = 30;
        d.speed = k == 0 ? 0 : 1500;
        d.mwdSpeed = k == 0 ? 0 : 3000;
        d.optimal = 40000;
        d.falloff = 20000;
        d.tracking = 0.02f;
        d.signature = 400;
        out[2].drones.push_back(d);
    }
    // Attacker 3 mixes three turrets at 60,000 and 30,000 with three launchers and a web at
    // 14,000.
    for (int k = 0; k < 3; ++k) out[3].modules.push_back(turret(60000, 30000));
    for (int k = 0; k < 3; ++k) out[3].modules.push_back(launcher());
    out[3].modules.push_back(web(14000));
    return out;
}

void BM_GraphAllCurves4x4(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    TDpsGraph graph;
    graph.setPoints(points);
    // Only the addresses are used, as eight distinct item keys; static storage keeps them valid
    // while the graph holds them.
    static int keys[8];
    const std::vector<TGraphShip> a = attackers();
    for (int i = 0; i < 4; ++i) graph.addItem(&keys[i], "Attacker", kRoleAttacker, a[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 4; ++i) {
        TGraphShip t;
        // Target speeds run 100, 220, 340 and 460, and signatures 35, 125, 215 and 305.
        t.speed = 100.0f + 120.0f * static_cast<float>(i);
        t.signature = 35.0f + 90.0f * static_cast<float>(i);
        graph.addItem(&keys[4 + i], "Target", kRoleTarget, t);
    }
    graph.setTracks(7, 10);
    for (auto _ : state) {
        graph.recompute();  // what a resize does
        benchmark::DoNotOptimize(graph.pairs().front()->curve.values.data());
    }
    // Attackers times targets give the pair count, reported with the graph's distance in
    // kilometres.
    state.counters["curves"] = static_cast<double>(graph.pairs().size());
    state.counters["D_km"] = graph.distance() / 1000.0;
}
BENCHMARK(BM_GraphAllCurves4x4)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DoomsdayTable20x20(benchmark::State& state) {
    TDoomsdayTest test;
    static int keys[20];
    for (int s = 0; s < 20; ++s) {
        TDoomsdayShip ship;
        // Hit points grow with s: column 0 has 20,000, 15,000 and 18,000, and column 19 has
        // 191,000, 148,000 and 132,000.
        ship.hitPoints = {20000.0f + 9000.0f * static_cast<float>(s), 15000.0f + 7000.0f * static_cast<float>(s),
                          18000.0f + 6000.0f * static_cast<float>(s)};
        for (auto& layer : ship.resists) layer = {0.2f, 0.35f, 0.5f, 0.6f};
        test.addColumn(&keys[s], "Setup", ship);
    }
    for (int r = 0; r < 20; ++r)
        test.addStrike({static_cast<std::uint8_t>(r % 4), 1 + r % 5});
    for (auto _ : state) {
        // Any change recomputes every column.
        test.setStrike(0, {kDamageEm, 5});
        benchmark::DoNotOptimize(test.columns().back().cells.data());
    }
    // Twenty strikes by twenty columns, written out as a fixed count rather than read from the
    // table.
    state.counters["cells"] = 400;
}
BENCHMARK(BM_DoomsdayTable20x20)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentyr
