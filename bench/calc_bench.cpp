// zentyr-calc --batch --json over 10,000 setups of the synthetic pack: the
// whole path from setup text to JSON line (import, engine run, slot cells,
// panel, JSON), with the data files loaded once; on one and two jobs, with
// the full JSON and with --fields figures.
//
// The pack is generated into a temporary folder unless ZENTYR_BENCH_DATA
// names a Data folder. With ZENTYR_BENCH_SETUPS set, the batch text is also
// written to that file, so the real program can be timed on it:
//   time zentyr-calc --datadir DIR --batch --json --drones-active [--jobs N] [--fields figures] FILE > /dev/null

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/Calculator.h"
#include "core/setups/Setup.h"
#include "core/util/Files.h"
#include "datapack/Pack.h"
#include "datapack/Synth.h"

namespace zentyr {
namespace {

constexpr int kSetups = 10000;

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct BatchFixture {
    std::filesystem::path dataDir;
    std::filesystem::path tempDir;
    std::unique_ptr<cli::CalcData> data;
    std::string batch;

    BatchFixture() {
        if (const char* dir = std::getenv("ZENTYR_BENCH_DATA")) {
            dataDir = dir;
        } else {
            tempDir = std::filesystem::temp_directory_path() / ("zentyr-calc-bench-" + std::to_string(::getpid()));
            datapack::writePack(datapack::synthPack(1), tempDir);
            dataDir = tempDir / "Data";
        }
        data = cli::CalcData::load(dataDir);
        data->prepareForBatch();  // as the program readies its data for --batch
        batch = makeBatch();
        if (const char* file = std::getenv("ZENTYR_BENCH_SETUPS")) writeFileAtomic(file, batch);
    }
    ~BatchFixture() {
        std::error_code ignored;
        if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ignored);
    }

    // Every ship in turn, each slot filled with a module of its kind (charges
    // come from the import's default charges) and a stack of five drones.
    std::string makeBatch() const {
        std::vector<std::vector<const TModule*>> byKind(6);
        for (const TModule& m : data->modules.modules()) {
            if (IsModuleSlotKind(m.slotKind)) byKind[SlotKindIndex(m.slotKind)].push_back(&m);
        }
        const auto drones = data->modules.drones();
        const auto ids = slotAttributeIds(data->keywords);
        std::mt19937 random(12345);
        std::string text;
        const auto ships = data->ships.ships();
        for (int n = 0; n < kSetups; ++n) {
            const TShip& ship = ships[static_cast<std::size_t>(n) % ships.size()];
            text += "[" + ship.name + ", Bench " + std::to_string(n) + "]\r\n";
            for (int kind = 1; kind <= 5; ++kind) {
                const int count = shipSlotCount(ship, ids[static_cast<std::size_t>(kind - 1)]);
                const auto& pool = byKind[static_cast<std::size_t>(kind)];
                for (int s = 0; s < count && !pool.empty(); ++s) {
                    text += pool[random() % pool.size()]->name + "\r\n";
                }
                text += "\r\n";
            }
            if (!drones.empty()) text += drones[random() % drones.size()].name + " x5\r\n";
        }
        return text;
    }
};

BatchFixture& fixture() {
    static BatchFixture f;
    return f;
}

// Arguments: the number of jobs (--jobs) and whether the JSON is limited to
// the figures (--fields figures). Wall time: the jobs run on threads.
void BM_CalcBatchJson(benchmark::State& state) {
    BatchFixture& f = fixture();
    cli::CalcOptions options;
    options.json = true;
    options.batch = true;
    options.dronesActive = true;
    options.jobs = static_cast<int>(state.range(0));
    if (state.range(1) != 0) options.jsonFields = cli::jsonFieldBit("figures");
    NullBuffer nullBuffer;
    std::ostream out(&nullBuffer);
    std::ostream err(&nullBuffer);
    for (auto _ : state) {
        const int status = cli::runCalculatorOn(options, *f.data, f.batch, out, err);
        if (status != 0) state.SkipWithError("a setup failed");
    }
    state.SetItemsProcessed(state.iterations() * kSetups);
}
BENCHMARK(BM_CalcBatchJson)
    ->ArgNames({"jobs", "figures_only"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_CalcLoadData(benchmark::State& state) {
    BatchFixture& f = fixture();
    for (auto _ : state) {
        auto data = cli::CalcData::load(f.dataDir);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_CalcLoadData)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentyr
