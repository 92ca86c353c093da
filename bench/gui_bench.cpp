// The desktop program's own costs on the synthetic universe
// (zentyr-datapack synth --scale 1), with real widgets on the offscreen
// platform:
//   - start-up: the main window created, the start-up sequence run and the
//     window shown (what a player waits for before the first window);
//   - a module fitted in one of 20 open setup windows that the other 19 use
//     as fleet commander, projected source (the changed slot) and lock
//     target, until every window is recalculated and redrawn;
//   - the fitting panel: the biggest market category opened, and a search
//     over every module (repeated, and as the first fill after a start);
//   - memory: 20 setup windows opened, with the process's resident and peak
//     resident size as counters.
//
// The pack is generated into a temporary folder unless ZENTYR_BENCH_HOME
// names a program folder holding Data/ and Icons/.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/Setup.h"
#include "core/util/Prompter.h"
#include "datapack/Pack.h"
#include "datapack/Synth.h"
#include "gui/FittingPanelHost.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TFrame_Fitting.h"
#include "gui/WorkspaceKeeper.h"
#include "core/startup/Workspace.h"
#include "core/util/Files.h"

namespace zentyr {
namespace {

constexpr int kWindows = 20;

// Answers every question with Yes and keeps no message.
class QuietPrompter : public Prompter {
public:
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return true; }
};

// The program folder with the synthetic pack, made once per run.
class Universe {
public:
    static Universe& get() {
        static Universe universe;
        return universe;
    }
    const std::filesystem::path& home() const { return home_; }
    // A fresh copy of the program folder (no user files) for one start.
    std::filesystem::path freshHome(const char* name) const {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("zentyr-gui-bench-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::copy(home_ / "Data", dir / "Data", std::filesystem::copy_options::recursive);
        std::filesystem::copy(home_ / "Icons", dir / "Icons", std::filesystem::copy_options::recursive);
        return dir;
    }
    ~Universe() {
        std::error_code ignored;
        if (owned_) std::filesystem::remove_all(home_, ignored);
    }

private:
    Universe() {
        if (const char* dir = std::getenv("ZENTYR_BENCH_HOME")) {
            home_ = dir;
            return;
        }
        home_ = std::filesystem::temp_directory_path() / ("zentyr-gui-bench-" + std::to_string(::getpid()));
        datapack::writePack(datapack::synthPack(1), home_);
        owned_ = true;
    }
    std::filesystem::path home_;
    bool owned_ = false;
};

StartupEnvironment environmentFor(const std::filesystem::path& home) {
    StartupEnvironment env;
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.string();
    env.scrollBarWidth = 17;
    return env;
}

// A started and shown main window with its fitting panel.
struct Program {
    explicit Program(const char* name) : home(Universe::get().freshHome(name)) {
        window = std::make_unique<TForm_Main>(prompter);
        host = InstallFittingPanel(*window);
        started = window->TForm_Main_FormShow(environmentFor(home)).outcome == StartupOutcome::Ready;
        if (started) window->showAsStored();
        QCoreApplication::processEvents();
    }
    // The fitting panel; null when the start-up failed or there is none.
    TFrame_Fitting* frame() const { return started && host ? host->frame() : nullptr; }

    ~Program() {
        if (window) window->close();
        window.reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }

    // Setups of the biggest ships, each slot holding a module of its kind.
    std::vector<TSetup*> fittedSetups(int count) {
        Session& s = window->session();
        std::vector<std::vector<const TModule*>> byKind(6);
        for (const TModule& m : s.modules.modules())
            if (m.slotKind >= 1 && m.slotKind <= 5) byKind[m.slotKind].push_back(&m);
        const auto ids = slotAttributeIds(s.keywords);
        std::vector<const TShip*> ships;
        for (const TShip& ship : s.ships.ships()) ships.push_back(&ship);
        auto slots = [&](const TShip* ship) {
            int n = 0;
            for (std::int32_t id : ids) n += shipSlotCount(*ship, id);
            return n;
        };
        std::stable_sort(ships.begin(), ships.end(), [&](const TShip* a, const TShip* b) { return slots(a) > slots(b); });
        const SetupsContext context{s.ships, s.modules, s.charges, s.skills, s.keywords};
        std::vector<TSetup*> out;
        for (int n = 0; n < count; ++n) {
            const TShip& ship = *ships[static_cast<std::size_t>(n) % ships.size()];
            std::string text = "[" + ship.name + ", Bench " + std::to_string(n) + "]\r\n";
            for (int kind = 1; kind <= 5; ++kind) {
                const auto& pool = byKind[static_cast<std::size_t>(kind)];
                const int places = shipSlotCount(ship, ids[static_cast<std::size_t>(kind - 1)]);
                for (int i = 0; i < places && !pool.empty(); ++i)
                    text += pool[static_cast<std::size_t>(n * 7 + i) % pool.size()]->name + "\r\n";
                text += "\r\n";
            }
            TClipboardMemory memory;
            const auto offer = CheckClipboardText(text, memory, s.ships);
            if (!offer) continue;
            const ClipboardImport imported = ImportSetupText(s.setups, context, *offer);
            if (imported.setup) out.push_back(imported.setup);
        }
        return out;
    }

    std::vector<TForm_Setups*> openWindows(int count) {
        std::vector<TForm_Setups*> forms;
        for (TSetup* setup : fittedSetups(count))
            if (TForm_Setups* w = window->openSetup(*setup)) forms.push_back(w);
        QCoreApplication::processEvents();
        return forms;
    }

    std::filesystem::path home;
    QuietPrompter prompter;
    std::unique_ptr<TForm_Main> window;
    TFittingPanelHost* host = nullptr;
    bool started = false;
};

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the allocator hands out now: unlike the resident size, it falls when
// memory is freed and grows with what a step really keeps.
double heapMegabytes() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

double peakResidentMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_StartupToFirstShownWindow(benchmark::State& state) {
    Universe::get();
    for (auto _ : state) {
        state.PauseTiming();
        const auto home = Universe::get().freshHome("start");
        state.ResumeTiming();
        {
            QuietPrompter prompter;
            TForm_Main window(prompter);
            InstallFittingPanel(window);
            if (window.TForm_Main_FormShow(environmentFor(home)).outcome != StartupOutcome::Ready) {
                state.SkipWithError("the start-up failed");
                break;
            }
            window.showAsStored();
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(window.isVisible());
            state.PauseTiming();
            window.close();
        }
        std::filesystem::remove_all(home);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToFirstShownWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChangeThroughTwentyLinkedWindows(benchmark::State& state) {
    Program p("linked");
    if (!p.started) {
        state.SkipWithError("the start-up failed");
        return;
    }
    const std::vector<TForm_Setups*> forms = p.openWindows(kWindows);
    if (forms.size() != static_cast<std::size_t>(kWindows)) {
        state.SkipWithError("not every setup window opened");
        return;
    }
    TForm_Setups& source = *forms.front();
    // The changed slot: the source's first high slot with a module.
    int slot = -1;
    for (int i = 0; i < static_cast<int>(kSlotCount) && slot < 0; ++i) {
        const TSlot& s = source.setup()->slots[static_cast<std::size_t>(i)];
        if (s.slotKind == SlotKind::High && s.module) slot = i;
    }
    if (slot < 0) {
        state.SkipWithError("the source has no fitted high slot");
        return;
    }
    for (std::size_t i = 1; i < forms.size(); ++i) {
        TCalcContext& c = *forms[i]->context();
        c.setCommanderContext(kFleetCommander, source.context());
        c.addProjectedSlot(*source.context(), slot);
        forms[i]->setLockTarget(&source);
        forms[i]->recalculateAndRefresh();
    }
    QCoreApplication::processEvents();
    // Two high-slot modules fitted in turn.
    std::vector<const TModule*> highs;
    for (const TModule& m : p.window->session().modules.modules())
        if (m.slotKind == SlotKind::High && highs.size() < 2) highs.push_back(&m);
    if (highs.size() < 2) {
        state.SkipWithError("fewer than two high-slot modules");
        return;
    }
    std::size_t turn = 0;
    for (auto _ : state) {
        source.document()->fitModule(*highs[turn++ % 2], slot);
        QCoreApplication::processEvents();
    }
    state.counters["windows"] = static_cast<double>(forms.size());
}
BENCHMARK(BM_ChangeThroughTwentyLinkedWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fitting panel's biggest market category, opened (the list filled).
void BM_FittingPanelBiggestCategory(benchmark::State& state) {
    Program p("category");
    if (!p.frame()) {
        state.SkipWithError("the start-up failed");
        return;
    }
    TFrame_Fitting& frame = *p.frame();
    std::set<std::uint32_t> groups;
    for (const TModule& m : p.window->session().modules.modules()) groups.insert(m.marketGroup);
    std::int32_t biggest = -1;
    std::size_t rows = 0;
    for (std::uint32_t group : groups) {
        frame.showCategory(static_cast<std::int32_t>(group));
        if (frame.rows().size() > rows) {
            rows = frame.rows().size();
            biggest = static_cast<std::int32_t>(group);
        }
    }
    if (biggest < 0) {
        state.SkipWithError("no category has items");
        return;
    }
    for (auto _ : state) {
        frame.showCategory(biggest);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FittingPanelBiggestCategory)->Unit(benchmark::kMillisecond)->UseRealTime();

// A search over every module of the pack; the argument picks a broad search
// (every module whose name holds " I") or a narrow one (one name).
void BM_FittingPanelSearch(benchmark::State& state) {
    Program p("search");
    if (!p.frame()) {
        state.SkipWithError("the start-up failed");
        return;
    }
    TFrame_Fitting& frame = *p.frame();
    const auto modules = p.window->session().modules.modules();
    const std::string text = state.range(0) == 0 ? " I" : modules[modules.size() / 2].name;
    for (auto _ : state) {
        frame.search(text);
        QCoreApplication::processEvents();
    }
    state.counters["modules"] = static_cast<double>(modules.size());
    state.counters["rows"] = static_cast<double>(frame.rows().size());
}
BENCHMARK(BM_FittingPanelSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The broad search as the first fill of a started program: no figure text
// of the list has been measured yet (the repeated search above measures
// each distinct text once).
void BM_FittingPanelFirstBroadSearch(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Program p("first-search");
            TFrame_Fitting* frame = p.frame();
            if (!frame) {
                state.SkipWithError("the start-up failed");
                break;
            }
            state.ResumeTiming();
            frame->search(" I");
            QCoreApplication::processEvents();
            state.PauseTiming();
            rows = frame->rows().size();
        }
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FittingPanelFirstBroadSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Twenty setup windows opened after the start-up; the counters give the
// resident size before and after, the process's peak, and the heap the
// windows keep. Run it alone (--benchmark_filter=OpenTwenty) for the
// resident sizes: memory freed by earlier benchmarks is reused.
void BM_OpenTwentySetupWindows(benchmark::State& state) {
    double before = 0, after = 0, heapBefore = 0, heapAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            auto p = std::make_unique<Program>("memory");
            if (!p->started) {
                state.SkipWithError("the start-up failed");
                break;
            }
            const std::vector<TSetup*> setups = p->fittedSetups(kWindows);
            before = residentMegabytes();
            heapBefore = heapMegabytes();
            state.ResumeTiming();
            for (TSetup* setup : setups) p->window->openSetup(*setup);
            QCoreApplication::processEvents();
            state.PauseTiming();
            after = residentMegabytes();
            heapAfter = heapMegabytes();
        }
        state.ResumeTiming();
    }
    state.counters["rss_started_MB"] = before;
    state.counters["rss_20_windows_MB"] = after;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.counters["heap_20_windows_MB"] = heapAfter - heapBefore;
}
BENCHMARK(BM_OpenTwentySetupWindows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The GUI thread's longest stall during an autosave of 400 setups files when
// every file write is slowed by 3 ms (a busy disk): /0 saves as the program
// did before, everything on the GUI thread (Session::saveChanges and the
// workspace); /1 is the autosave (TWorkspaceKeeper::saveNow): the snapshot on
// the GUI thread, the files on the worker, the GUI thread's event loop
// running meanwhile. The time is the longest single stretch the GUI thread
// spent in one step (the save call, or one pass of the event loop).
void BM_AutosaveLongestStall(benchmark::State& state) {
    constexpr int kFiles = 400;
    Program p("autosave");
    TWorkspaceKeeper* keeper = InstallWorkspaceKeeper(*p.window);
    if (!p.started) {
        state.SkipWithError("the start-up failed");
        return;
    }
    keeper->setAutosave(false);  // only the benchmark saves
    const std::vector<TSetup*> setups = p.fittedSetups(kFiles);
    std::set<const TShip*> ships;
    for (const TSetup* s : setups) ships.insert(s->ship);
    p.window->session().saveChanges();
    const bool onWorker = state.range(0) != 0;
    SetWriteDelay(std::chrono::milliseconds(3));
    double longest = 0, longestCall = 0, longestCpu = 0;
    // The GUI thread's own processor time: on a shared machine the wall time
    // of a step also holds the time other programs had the processor.
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        for (TSetup* s : setups) s->modified = true;
        using Clock = std::chrono::steady_clock;
        double stall = 0;
        auto step = [&](auto&& f) {
            const auto start = Clock::now();
            const double cpuStart = threadCpu();
            f();
            longestCpu = std::max(longestCpu, threadCpu() - cpuStart);
            stall = std::max(stall, std::chrono::duration<double>(Clock::now() - start).count());
        };
        if (onWorker) {
            step([&] { keeper->saveNow(); });
            longestCall = std::max(longestCall, stall);
            // An idle event loop sleeps until the next event; spinning here
            // would make the scheduler treat this thread as a processor hog.
            while (keeper->writing()) {
                step([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } else {
            step([&] {
                p.window->session().saveChanges();
                writeFileAtomic(p.home / "Workspace.ini", serializeWorkspace(keeper->capture()));
            });
        }
        longest = std::max(longest, stall);
        state.SetIterationTime(stall);
    }
    SetWriteDelay(std::chrono::microseconds(0));
    state.counters["files"] = static_cast<double>(ships.size());
    state.counters["longest_ms"] = longest * 1000.0;
    state.counters["longest_cpu_ms"] = longestCpu * 1000.0;
    if (onWorker) state.counters["save_call_ms"] = longestCall * 1000.0;
}
BENCHMARK(BM_AutosaveLongestStall)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace zentyr

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
