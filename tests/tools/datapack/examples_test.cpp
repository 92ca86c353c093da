// The example setups and character shipped in data/examples name real items
// and make sensible fits.

#include <gtest/gtest.h>

#include <map>

#include "datapack/Compiler.h"
#include "core/characters/Character.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr::datapack {
namespace {

namespace fs = std::filesystem;

// The pack is compiled from the source folder on first use and kept for the whole process. The
// pointer is never deleted, so every later test shares the same CompiledPack without compiling it
// again.
const CompiledPack& pack() {
    static CompiledPack* p = new CompiledPack(compilePack(ZENTYR_DATA_SOURCE_DIR));
    return *p;
}

TEST(ExampleSetups, NameRealItemsAndFitTheirShips) {
    const CompiledPack& p = pack();
    const auto& names = p.attributeNames;
    // find on the attribute name table turns a keyword into the id that attribute() and modifier()
    // take.
    auto id = [&](const char* n) { return names.find(n); };
    int files = 0;
    // Only .txt files count as setups. The count is checked at the end against a minimum of six,
    // so an empty or renamed folder fails instead of passing with nothing checked.
    for (const auto& entry : fs::directory_iterator(fs::path(ZENTYR_DATA_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".txt") continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        std::string text = readFileText(entry.path());
        auto lines = splitCrLfLines(text);
        ASSERT_FALSE(lines.empty());
        std::string header(lines[0]);
        ASSERT_EQ(header.front(), '[');
        // The header looks like "[Ship, title]". The ship name is the text between the bracket and
        // the first comma: for "[Kestrin, X]", find(',') is 8, so substr(1, 7) gives "Kestrin".
        const TShip* ship = p.ships.shipByName(header.substr(1, header.find(',') - 1));
        ASSERT_NE(ship, nullptr);
        std::map<int, int> perKind;
        std::map<int, double> addedSlots;
        double cpu = 0, power = 0, droneVolume = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string line(lines[i]);
            // Blank and bracketed lines are not items. Only the exact "[empty ... slot]" forms are
            // counted, each as one unfilled slot of its kind, so filled and empty slots together
            // must add up to the ship's slot count.
            if (line.empty() || line.front() == '[') {
                if (line.rfind("[empty ", 0) == 0) {
                    static const std::map<std::string, int> kinds = {{"[empty low slot]", 1}, {"[empty med slot]", 2},
                        {"[empty high slot]", 3}, {"[empty rig slot]", 4}, {"[empty subsystem slot]", 5}};
                    ASSERT_TRUE(kinds.count(line)) << line;
                    ++perKind[kinds.at(line)];
                }
                continue;
            }
            // A trailing " xN" marks a drone stack only when the text before it names a drone. Any
            // other line falls through to the module lookup. For example, "Name x3" adds three
            // times that drone's VOLUME.
            std::size_t x = line.rfind(" x");
            if (x != std::string::npos) {
                if (const TDrone* d = p.modules.droneByName(line.substr(0, x))) {
                    droneVolume += std::stoi(line.substr(x + 2)) * d->attribute(id("VOLUME"));
                    continue;
                }
            }
            // "Module, Charge" loads a charge into the module. Without a comma, substr(0, npos)
            // takes the whole line as the module name.
            std::size_t comma = line.find(", ");
            const TModule* m = p.modules.moduleByName(line.substr(0, comma));
            ASSERT_NE(m, nullptr) << line;
            if (comma != std::string::npos) {
                const TCharge* c = p.charges.chargeByName(line.substr(comma + 2));
                ASSERT_NE(c, nullptr) << line;
                // The charge must belong to the module's charge group, and its volume must fit
                // within the module's capacity.
                EXPECT_EQ(static_cast<float>(c->chargeGroup), m->attribute(id("CHARGEGROUP"))) << line;
                EXPECT_LE(c->volume, m->attribute(id("CAPACITY"))) << line;
            }
            // The slot comparisons below expect SlotKindCode to give the same 1 to 5 codes as the
            // empty-slot map, so filled and empty slots count into one tally.
            ++perKind[SlotKindCode(m->slotKind)];
            cpu += m->attribute(id("CPU"));
            power += m->attribute(id("POWER"));
            // Modules can add low, medium or high slots through kAddedSlotsKind modifiers. These
            // are summed so that the expected count is the ship's base slots plus what the fitted
            // modules add.
            for (const char* slots : {"LOWSLOTS", "MEDSLOTS", "HISLOTS"}) addedSlots[id(slots)] += m->modifier(id(slots), kAddedSlotsKind);
        }
        EXPECT_EQ(perKind[1], ship->attribute(id("LOWSLOTS")) + addedSlots[id("LOWSLOTS")]);
        EXPECT_EQ(perKind[2], ship->attribute(id("MEDSLOTS")) + addedSlots[id("MEDSLOTS")]);
        EXPECT_EQ(perKind[3], ship->attribute(id("HISLOTS")) + addedSlots[id("HISLOTS")]);
        EXPECT_EQ(perKind[4], ship->attribute(id("RIGSLOTS")));
        EXPECT_EQ(perKind[5], ship->attribute(id("SUBSYSTEMSLOTS")));
        // Fitting skills at level V give 25% more CPU and powergrid.
        EXPECT_LE(cpu, 1.25 * ship->attribute(id("CPU")));
        EXPECT_LE(power, 1.25 * ship->attribute(id("POWER")));
        // The lower bound keeps the examples from being near-empty: fitted CPU must exceed 60% of
        // the hull's base output.
        EXPECT_GT(cpu, 0.6 * ship->attribute(id("CPU")));
        EXPECT_LE(droneVolume, ship->attribute(id("DRONEBAY")));
    }
    EXPECT_GE(files, 6);
}

TEST(ExampleSetups, FrigateUsesMostButNotAllOfItsFitting) {
    const CompiledPack& p = pack();
    // A fixed frigate fit, named module by module; the railgun appears three times and is counted
    // three times. Total CPU and powergrid must each fall strictly between 80% and 100% of the
    // hull's base output.
    const TShip* kestrin = p.ships.shipByName("Kestrin");
    ASSERT_NE(kestrin, nullptr);
    double cpu = 0, power = 0;
    for (const char* name : {"Magnetic Rail Tuner I", "Co-Processor I", "1MN Afterburner I", "Small Shield Booster I",
                             "Warp Disruptor I", "EM Ward Field I", "Dual 150mm Railgun I", "Dual 150mm Railgun I",
                             "Dual 150mm Railgun I"}) {
        const TModule* m = p.modules.moduleByName(name);
        ASSERT_NE(m, nullptr) << name;
        cpu += m->attribute(p.attributeNames.find("CPU"));
        power += m->attribute(p.attributeNames.find("POWER"));
    }
    double cpuOut = kestrin->attribute(p.attributeNames.find("CPU"));
    double powerOut = kestrin->attribute(p.attributeNames.find("POWER"));
    EXPECT_LT(cpu, cpuOut);
    EXPECT_GT(cpu, 0.8 * cpuOut);
    EXPECT_LT(power, powerOut);
    EXPECT_GT(power, 0.8 * powerOut);
}

TEST(ExampleCharacter, ReadsAsACharacterOfThePack) {
    std::string text = readFileText(fs::path(ZENTYR_DATA_SOURCE_DIR) / "examples" / "Example Pilot.chr");
    const CompiledPack& p = pack();
    int skills = 0, implants = 0;
    for (auto line : splitCrLfLines(text)) {
        KeyValue kv = splitKeyValue(line);
        // Every line must be key=value. A key of "Implant", in any case, names an implant; any
        // other key is a skill.
        ASSERT_TRUE(kv.hasEquals) << line;
        if (sameTextIgnoreCase(kv.key, "Implant")) {
            ++implants;
            bool known = false;
            for (const auto& i : p.skills.implants) known |= i.name == kv.value;
            EXPECT_TRUE(known) << line;
        } else {
            ++skills;
            EXPECT_GE(p.skills.findSkillIndex(kv.key), 0) << line;
        }
    }
    // The file must hold as many skill lines as the pack has skills, and at least one implant.
    EXPECT_EQ(skills, static_cast<int>(p.skills.skills.size()));
    EXPECT_GT(implants, 0);
}

}  // namespace
}  // namespace zentyr::datapack
