// Module suggestions on the synthetic pack (scale 1): one slot of a fitted
// battleship, of the slot kind with the most modules, ranked by DPS on one
// thread: the copy of the context, every candidate found by the drop check and
// calculated, and the sort. Also the candidate search alone.
//
// The pack is generated into a temporary folder unless ZENTYR_BENCH_DATA
// names a Data folder.

#include <benchmark/benchmark.h>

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
        std::vector<std::vector<const TModule*>> byKind(6);
        for (const TModule& m : data->modules.modules())
            if (m.slotKind >= 1 && m.slotKind <= 5) byKind[m.slotKind].push_back(&m);
        std::mt19937 random(12345);
        std::string text = "[" + ship->name + ", Bench]\r\n";
        for (int k = 1; k <= 5; ++k) {
            const int count = shipSlotCount(*ship, ids[static_cast<std::size_t>(k - 1)]);
            const auto& pool = byKind[static_cast<std::size_t>(k)];
            for (int s = 0; s < count && !pool.empty(); ++s) text += pool[random() % pool.size()]->name + "\r\n";
            text += "\r\n";
        }
        cli::CalcOptions options;
        cli::RunEnvironment env;
        run = cli::runSetup(*data, options, env, text);
        for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
            if (run->setup->slots[static_cast<std::size_t>(i)].slotKind == kind) {
                slot = i;
                break;
            }
        }
        candidates = slotCandidates(*run->context, slot, sources).size();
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
    const TFigureKey& key = *findFigureKey("dps_total");
    for (auto _ : state) {
        TContextCopy copy(*f.run->context);
        TSuggestionRanking ranking = rankSlot(copy, f.slot, key, f.sources, f.figures);
        benchmark::DoNotOptimize(ranking);
    }
    state.counters["candidates"] = static_cast<double>(f.candidates);
    state.counters["slot_kind"] = f.kind;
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
