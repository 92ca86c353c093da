// Drawing the capacitor and heat graph, as its window paints it (antialiased
// curves, axes, labels, legend, the values under the pointer) into a
// 1200 x 700 picture on the offscreen platform:
//   - the capacitor page of six setups whose capacitors last over an hour
//     (3601 points each);
//   - a heat page of three racks and sixteen slots with a point at every
//     step of the hour (36000 points each: the most a heat curve can hold).
// One frame at 60 Hz is 16 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "gui/TForm_CapHeatGraph.h"
#include "present/CapHeatGraph.h"

namespace zentyr {
namespace {

constexpr QSize kPicture(1200, 700);

void paintPage(benchmark::State& state, TCapHeatGraph& graph, const char* name) {
    TCapHeatPaintBox box(graph);
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        box.paintTo(p, kPicture, kPicture.width() / 2);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // ZENTYR_BENCH_PICTURES=DIR keeps the picture drawn, to compare by eye
    // or pixel by pixel with another build's.
    if (const QByteArray dir = qgetenv("ZENTYR_BENCH_PICTURES"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

void BM_CapacitorPageSixSetupsOverAnHour(benchmark::State& state) {
    TCapHeatGraph graph;
    static int keys[6];
    for (int i = 0; i < 6; ++i) {
        TCapHeatGraph::Curves c;
        // Just above the peak recharge: the capacitor drains for over an hour.
        c.capacitor.capacity = 1000 + 500 * i;
        c.capacitor.curve = capacitorCurve(c.capacitor.capacity, 100 + 20 * i,
                                           2.5 * c.capacitor.capacity / (100 + 20 * i) + 0.00002 * (i + 1), 0);
        graph.add(&keys[i], "Setup " + std::to_string(i), std::move(c));
    }
    for (const auto& item : graph.items())
        if (item->capacitor.curve.points.size() < 3601) state.SkipWithError("a curve ended before the hour");
    paintPage(state, graph, "capacitor");
}
BENCHMARK(BM_CapacitorPageSixSetupsOverAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeatPageEveryStepOfAnHour(benchmark::State& state) {
    TCapHeatGraph graph;
    static int key;
    TCapHeatGraph::Curves c;
    constexpr int kSteps = 36000;
    for (int kind = 1; kind <= 3; ++kind) {
        THeatRackCurve rack;
        rack.kind = kModuleSlotKinds[static_cast<std::size_t>(kind - 1)];
        for (int t = 0; t < kSteps; ++t)
            rack.points.push_back({t * 0.1f, static_cast<float>(100 * (1 - std::exp(-0.0013 * kind * t)))});
        c.heat.racks.push_back(std::move(rack));
    }
    for (int s = 0; s < 16; ++s) {
        THeatSlotCurve slot;
        slot.slot = s;
        slot.hasModule = true;
        slot.module = "Module " + std::to_string(s);
        float damage = 0;
        for (int t = 0; t < kSteps; ++t) {
            damage += 0.0003f * static_cast<float>(s + 1) * static_cast<float>((t % 50) == 0);
            slot.points.push_back({t * 0.1f, damage});
        }
        c.heat.slots.push_back(std::move(slot));
    }
    c.heat.end = (kSteps - 1) * 0.1f;
    graph.add(&key, "Heat", std::move(c));
    graph.setPage(TCapHeatGraph::Page::Heat);
    paintPage(state, graph, "heat");
}
BENCHMARK(BM_HeatPageEveryStepOfAnHour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zentyr

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
