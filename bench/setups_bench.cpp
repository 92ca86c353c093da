// Speed of the setup store: loading and saving 10,000 setups spread over 400
// ships, and 10,000 clipboard imports, on a synthetic universe of 400 ships,
// 2,500 modules, 300 charges and 60 drones held in memory.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/ItemNames.h"
#include "core/setups/SetupFiles.h"

namespace zentyr {
namespace {

// Twenty-five setups per ship (10,000 / 400); the setups are spread over the ships by i % kShips,
// so each ship gets exactly that many.
constexpr int kShips = 400;
constexpr int kModules = 2500;
constexpr int kCharges = 300;
constexpr int kDrones = 60;
constexpr int kSetups = 10000;

// Attribute ids 0 to 6. Ships carry ids kLow to kSub as slot counts, modules carry kChargeGroup
// and kCapacity, and the keywords in the constructor map each role to its id.
enum Attr : std::int32_t { kLow, kMed, kHigh, kRig, kSub, kChargeGroup, kCapacity };

// Pads the number to four digits, so numbered("Ship", 7) gives "Ship 0007". Every count here stays
// below 10,000, so each name keeps one width; snprintf cuts anything longer than the 64-byte
// buffer.
std::string numbered(const char* stem, int i) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s %04d", stem, i);
    return buffer;
}

// Built once and shared by every benchmark. context and indexed hold the same databases, and only
// indexed is given the name index, so the two clipboard runs differ in that alone.
struct Universe {
    TSkillDatabase skills;
    TShipDatabase ships;
    TModuleDatabase modules;
    TChargeDatabase charges;
    AttributeKeywords keywords;
    std::unique_ptr<SetupsContext> context;
    std::unique_ptr<ItemNameIndex> names;
    std::unique_ptr<SetupsContext> indexed;  // with the name index
    std::filesystem::path folder;
    TSetupCache store;

    // The keywords are set first because createSetup and loadDefaultCharges below read them.
    Universe() {
        keywords.lowSlots = kLow;
        keywords.medSlots = kMed;
        keywords.hiSlots = kHigh;
        keywords.rigSlots = kRig;
        keywords.subsystemSlots = kSub;
        keywords.chargeGroup = kChargeGroup;
        keywords.capacity = kCapacity;
        // A fixed seed makes the module picks the same on every run.
        std::mt19937 rng(42);

        TNameTable classes;
        classes.findOrAdd("Class");
        std::vector<TShip> shipList;
        for (int i = 0; i < kShips; ++i) {
            TShip s;
            s.name = numbered("Ship", i);
            // Counts of low, med, high, rig and subsystem slots, cycling with i: ship 7 gets 5
            // low, 5 med, 4 high, 3 rigs and no subsystems.
            const float counts[5] = {float(3 + i % 5), float(2 + i % 4), float(3 + i % 6), 3.0f, 0.0f};
            for (std::int32_t a = 0; a < 5; ++a) s.attributes.push_back({a, counts[a]});
            shipList.push_back(std::move(s));
        }
        ships = TShipDatabase(std::move(shipList), std::move(classes));

        std::vector<TModule> moduleList;
        for (int i = 0; i < kModules; ++i) {
            TModule m;
            m.name = numbered("Module", i);
            // Kinds 1 to 4 repeat every four modules, so module i always has kind 1 + i % 4.
            m.slotKind = static_cast<std::uint8_t>(1 + i % 4);
            // Only every third high module gets a charge group (100 to 149, the same range the
            // charges use) and capacity, so loadDefaultCharges has something to match.
            if (m.slotKind == SlotKind::High && i % 3 == 0) {
                m.entries.push_back(
                    {kChargeGroup, float(100 + i % 50), ModifierKind::Plain, ModifierCondition::Online, {}});
                m.entries.push_back({kCapacity, 1.0f, ModifierKind::Plain, ModifierCondition::Online, {}});
            }
            moduleList.push_back(std::move(m));
        }
        std::vector<TDrone> droneList;
        for (int i = 0; i < kDrones; ++i) {
            TDrone d;
            d.name = numbered("Drone", i);
            droneList.push_back(std::move(d));
        }
        modules = TModuleDatabase(std::move(moduleList), std::move(droneList));

        TNameTable groups;
        groups.findOrAdd("Group");
        std::vector<TCharge> chargeList;
        for (int i = 0; i < kCharges; ++i) {
            TCharge c;
            c.name = numbered("Charge", i);
            // Fifty groups over 300 charges, so each group holds 6 charges.
            c.chargeGroup = static_cast<std::uint32_t>(100 + i % 50);
            chargeList.push_back(std::move(c));
        }
        charges = TChargeDatabase(std::move(chargeList), std::move(groups));
        context = std::make_unique<SetupsContext>(SetupsContext{ships, modules, charges, skills, keywords});
        names = std::make_unique<ItemNameIndex>(*context);
        // A copy of context, so setting the names pointer on it leaves context as it was.
        indexed = std::make_unique<SetupsContext>(*context);
        indexed->names = names.get();

        // 25 setups per ship, every slot filled, highs loaded, two drone stacks.
        std::uniform_int_distribution<int> pick(0, kModules / 4 - 1);
        // pick chooses one of the 625 blocks of four consecutive modules, and ModuleSlotIndex of
        // the slot kind chooses the offset inside it. pick * 4 is at most 2,496, so the block
        // start stays inside the 2,500 modules.
        for (int i = 0; i < kSetups; ++i) {
            const TShip& ship = ships.ships()[static_cast<std::size_t>(i % kShips)];
            TSetup* s = store.createSetup(numbered("Setup", i), ship, keywords);
            for (auto& slot : s->slots) {
                // Filling stops at the first slot of kind None, so any slot after it stays empty.
                if (slot.slotKind == SlotKind::None) break;
                const int index = pick(rng) * 4 + static_cast<int>(ModuleSlotIndex(slot.slotKind));
                slot.module = &modules.modules()[static_cast<std::size_t>(index)];
                slot.moduleState = ModuleState::Active;
            }
            // Runs after the modules are placed, since the charges are chosen from the fitted
            // modules.
            s->loadDefaultCharges(charges, keywords);
            // Two stacks per setup: 5 of drone i % 60 with the flag set, and 3 of drone (i + 7) %
            // 60 without it.
            s->drones.push_back({&modules.drones()[static_cast<std::size_t>(i % kDrones)], 5, true});
            s->drones.push_back({&modules.drones()[static_cast<std::size_t>((i + 7) % kDrones)], 3, false});
        }
        // The process id keeps parallel runs from sharing a folder. The initial save here gives
        // BM_LoadSetups files to read.
        folder = std::filesystem::temp_directory_path() / ("zentyr-bench-setups-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SaveSetups(store, *context, folder);
    }
    // The error_code overload keeps a failed removal from throwing during static destruction.
    ~Universe() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Built on first use, before any timed loop starts, so building the universe is never measured.
Universe& universe() {
    static Universe u;
    return u;
}

void BM_LoadSetups(benchmark::State& state) {
    Universe& u = universe();
    for (auto _ : state) {
        // A fresh store each iteration, so each pass loads all 10,000 setups into an empty cache.
        TSetupCache store;
        auto errors = LoadSetups(store, *u.context, u.folder);
        if (store.size() != static_cast<std::size_t>(kSetups) || !errors.empty()) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(store.head());
    }
    state.counters["setups"] = kSetups;
}
BENCHMARK(BM_LoadSetups)->Unit(benchmark::kMillisecond);

void BM_SaveSetups(benchmark::State& state) {
    Universe& u = universe();
    for (auto _ : state) {
        // Every setup is marked modified again before each pass, so every iteration saves from the
        // same state.
        for (const auto& s : u.store.setups()) s->modified = true;
        auto errors = SaveSetups(u.store, *u.context, u.folder);
        if (!errors.empty()) state.SkipWithError("save failed");
    }
    state.counters["files"] = kShips;
}
BENCHMARK(BM_SaveSetups)->Unit(benchmark::kMillisecond);

void BM_SerializeSetups(benchmark::State& state) {
    Universe& u = universe();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // Serializes each ship's setups in memory and sums their sizes, with no disk access.
        for (const auto& ship : u.ships.ships()) bytes += serializeShipSetups(u.store.setupsOfShip(&ship)).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SerializeSetups)->Unit(benchmark::kMillisecond);

void clipboardImports(benchmark::State& state, bool withIndex) {
    Universe& u = universe();
    std::vector<std::string> texts;
    TClipboardMemory exporter;
    // The texts are exported once, outside the timed loop.
    for (const auto& s : u.store.setups()) texts.push_back(ExportSetupText(*s, exporter));
    for (auto _ : state) {
        TSetupCache store;
        TClipboardMemory memory;
        for (const auto& text : texts) {
            // An offer can be empty; such a text is skipped, and the size check below then reports
            // the run as failed.
            auto offer = CheckClipboardText(text, memory, u.ships);
            if (!offer) continue;
            // withIndex only switches between the context with the name index and the one without
            // it.
            auto imported = ImportSetupText(store, withIndex ? *u.indexed : *u.context, *offer);
            benchmark::DoNotOptimize(imported.setup);
        }
        if (store.size() != texts.size()) state.SkipWithError("import failed");
    }
    state.counters["imports"] = static_cast<double>(texts.size());
}
void BM_ClipboardImports(benchmark::State& state) { clipboardImports(state, false); }
BENCHMARK(BM_ClipboardImports)->Unit(benchmark::kMillisecond);
void BM_ClipboardImportsIndexed(benchmark::State& state) { clipboardImports(state, true); }
BENCHMARK(BM_ClipboardImportsIndexed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentyr
