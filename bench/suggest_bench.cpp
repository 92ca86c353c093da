// Module suggestions on the synthetic pack (scale 1): one slot of a fitted
// battleship, of the slot kind with the most modules, ranked by DPS on one
// thread: the copy of the context, every candidate found by the drop check and
// calculated, and the sort. Also the candidate search alone. The battleship is
// fitted through the drop check, and the slot ranked is the one of that kind
// with the most candidates.
//
// The pack is generated into a temporary folder unless ZENTYR_BENCH_DATA
// names a Data folder.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "cli/Calculator.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "datapack/Pack.h"
#include "datapack/Synth.h"
#include "present/Suggestions.h"

namespace zentyr {
namespace {

struct SuggestFixture {
    std::filesystem::path tempDir;
    std::unique_ptr<cli::CalcData> data;
    std::unique_ptr<cli::SetupRun> run;
    int slot = -1;
    std::uint8_t kind = 0;
    std::size_t candidates = 0;
    std::size_t modulesOfKind = 0;
    TCandidateSources sources;
    TFigureSources figures;

    SuggestFixture() {
        std::filesystem::path dataDir;
        if (const char* dir = std::getenv("ZENTYR_BENCH_DATA")) {
            dataDir = dir;
        } else {
            tempDir = std::filesystem::temp_directory_path() / ("zentyr-suggest-bench-" + std::to_string(::getpid()));
            datapack::writePack(datapack::synthPack(1), tempDir);
            dataDir = tempDir / "Data";
        }
        data = cli::CalcData::load(dataDir);
        sources = {&data->modules, &data->charges, &data->ships.classNames(), &data->keywords,
                   data->panelKeywords.get()};
        figures.keywords = data->panelKeywords.get();
        figures.skills = &data->skills;

        // The slot kind with the most modules.
        std::array<std::size_t, 6> perKind{};
        for (const TModule& m : data->modules.modules())
            if (m.slotKind >= 1 && m.slotKind <= 5) ++perKind[m.slotKind];
        kind = static_cast<std::uint8_t>(std::max_element(perKind.begin() + 1, perKind.end()) - perKind.begin());

        // A battleship (the first of its class; else the heaviest ship) with every slot fitted.
        const auto ids = slotAttributeIds(data->keywords);
        const TShip* ship = nullptr;
        for (const TShip& s : data->ships.ships()) {
            const std::string& cls = data->ships.classNames().name(s.className);
            if (cls.find("Battleship") != std::string::npos && shipSlotCount(s, ids[kind - 1]) > 0) {
                ship = &s;
                break;
            }
        }
        if (ship == nullptr) {
            for (const TShip& s : data->ships.ships())
                if (!ship || s.attribute(data->keywords.mass) > ship->attribute(data->keywords.mass)) ship = &s;
        }
        // Fitted slot by slot through the drop check, as a player's drops
        // would fit it: a random module of the slot's kind that the check
        // accepts (hardpoints left, family limits, ship class), its default
        // charge and the state a fresh fit gets.
        std::vector<std::vector<const TModule*>> byKind(6);
        for (const TModule& m : data->modules.modules())
            if (m.slotKind >= 1 && m.slotKind <= 5) byKind[m.slotKind].push_back(&m);
        cli::CalcOptions options;
        cli::RunEnvironment env;
        run = cli::runSetup(*data, options, env, "[" + ship->name + ", Bench]\r\n");
        TSetup& setup = *run->setup;
        TCalcContext& context = *run->context;
        std::mt19937 random(12345);
        for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
            TSlot& place = setup.slots[static_cast<std::size_t>(i)];
            if (place.slotKind == SlotKind::None) continue;
            std::vector<const TModule*> pool = byKind[place.slotKind];
            std::shuffle(pool.begin(), pool.end(), random);
            const TModuleDropSources drop = dropSourcesOf(context, sources);
            for (const TModule* m : pool) {
                if (!checkModuleDrop(setup, *m, i, drop).allowed()) continue;
                place.module = m;
                place.moduleState = ModuleState::Online;
                place.moduleState = fittedModuleState(m->capabilities, [&context, i] {
                    Recalculate(context);
                    return ModuleLimitAllows(context, i);
                });
                place.charge = candidateCharge(*m, nullptr, sources);
                Recalculate(context);
                break;
            }
        }
        // The slot of that kind with the most candidates.
        for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
            if (setup.slots[static_cast<std::size_t>(i)].slotKind != kind) continue;
            const std::size_t n = slotCandidates(context, i, sources).size();
            if (slot < 0 || n > candidates) slot = i, candidates = n;
        }
        modulesOfKind = byKind[kind].size();
    }
    ~SuggestFixture() {
        run.reset();
        std::error_code ignored;
        if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ignored);
    }
};

SuggestFixture& fixture() {
    static SuggestFixture f;
    return f;
}

void BM_SuggestRankSlot(benchmark::State& state) {
    SuggestFixture& f = fixture();
    if (f.candidates == 0) {
        state.SkipWithError("the slot has no candidate");
        return;
    }
    const TFigureKey& key = *findFigureKey("dps_total");
    for (auto _ : state) {
        TContextCopy copy(*f.run->context);
        TSuggestionRanking ranking = rankSlot(copy, f.slot, key, f.sources, f.figures);
        benchmark::DoNotOptimize(ranking);
    }
    state.counters["candidates"] = static_cast<double>(f.candidates);
    state.counters["slot_kind"] = f.kind;
    state.counters["modules_of_kind"] = static_cast<double>(f.modulesOfKind);
}
BENCHMARK(BM_SuggestRankSlot)->Unit(benchmark::kMillisecond);

void BM_SuggestCandidates(benchmark::State& state) {
    SuggestFixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(slotCandidates(*f.run->context, f.slot, f.sources));
    state.counters["candidates"] = static_cast<double>(f.candidates);
}
BENCHMARK(BM_SuggestCandidates)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zentyr
