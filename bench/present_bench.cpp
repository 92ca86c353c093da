// Setup window figures: the capacitor simulation over its full hour and the
// whole parameters panel built from plain figures.

#include <benchmark/benchmark.h>

#include "present/Figures.h"
#include "present/ParametersPanel.h"

namespace zentyr {
namespace {

// Barely beyond the peak recharge: the charge never empties, so all 3601
// steps run.
void BM_CapacitorSimulationFullHour(benchmark::State& state) {
    double use = 25.001;
    for (auto _ : state) {
        benchmark::DoNotOptimize(use);
        const int steps = simulateCapacitor(1000.0, 100.0, use, 0.0);
        benchmark::DoNotOptimize(steps);
    }
    state.counters["steps"] = simulateCapacitor(1000.0, 100.0, use, 0.0);
}
BENCHMARK(BM_CapacitorSimulationFullHour);

void BM_ParametersPanel(benchmark::State& state) {
    TPanelFacts f;
    f.ship.cpu = 330;
    f.ship.power = 900;
    f.ship.shield = 5000;
    f.ship.shieldRecharge = 1000;
    f.ship.armor = 6000;
    f.ship.structure = 7000;
    f.ship.capacitor = 5000;
    f.ship.capRecharge = 900;
    f.ship.scanResolution = 100;
    f.ship.maxTargets = 7;
    f.ship.speed = 110;
    f.ship.agility = 0.12;
    f.ship.mass = 100000000;
    f.cpuUsed = 340;
    f.powerUsed = 850;
    f.figures.totalDps = 600;
    f.figures.turretDps = 600;
    f.figures.capUse = 30;
    for (auto _ : state) {
        TPanelView view = BuildParametersPanel(f);
        benchmark::DoNotOptimize(view);
    }
}
BENCHMARK(BM_ParametersPanel);

}  // namespace
}  // namespace zentyr
