// Speed of reading XML fittings files: listing the fittings of one large file
// (about 50 MB: 100,000 fittings, many sharing a name) from disk, and the
// fitting scan of in-memory texts of growing size, which must grow linearly.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/setups/XmlFittings.h"

namespace zentyr {
namespace {

// `fittings` fittings of about 500 bytes each; every name occurs 10 times.
std::string fittingsText(int fittings) {
    std::string text = "<?xml version=\"1.0\" ?>\n\t<fittings>\n";
    text.reserve(static_cast<std::size_t>(fittings) * 520 + 64);
    for (int i = 0; i < fittings; ++i) {
        text += "\t\t<fitting name=\"Kestrin - Fit " + std::to_string(i / 10) + "\">\n";
        text += "\t\t\t<description value=\"\"/>\n\t\t\t<shipType value=\"Kestrin\"/>\n";
        for (int slot = 0; slot < 6; ++slot)
            text += "\t\t\t<hardware slot=\"low slot " + std::to_string(slot) + "\" type=\"Magnetic Rail Tuner I\"/>\n";
        text += "\t\t\t<hardware qty=\"5\" slot=\"drone bay\" type=\"Hornet I\"/>\n\t\t</fitting>\n";
    }
    text += "\t</fittings>\n";
    return text;
}

void BM_ScanFittings(benchmark::State& state) {
    const std::string text = fittingsText(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(scanXmlFittings(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScanFittings)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_List50MegabyteFile(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / ("zentyr-bench-xml-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string text = fittingsText(100000);
    std::ofstream(folder / "big.xml", std::ios::binary) << text;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto files = ListXmlFittings(folder);
        listed = files.empty() ? 0 : files.front().fittings.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["megabytes"] = static_cast<double>(text.size()) / 1e6;
    state.counters["fittings"] = static_cast<double>(listed);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_List50MegabyteFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zentyr
