// The synthetic universe for benchmarks: deterministic, at full game scale,
// and readable by the program's loaders.

#include <gtest/gtest.h>

#include "datapack/Synth.h"
#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"

namespace zentyr::datapack {
namespace {

// Builds the pack at scale 1 and checks that every kind reaches at least its size from
// synthSizes(1). The ship and module sizes themselves must be at least 400 and 3500.
TEST(Synth, ReachesItsSizesDeterministicallyAndLoadsBack) {
    CompiledPack pack = synthPack(1);
    SynthSizes sizes = synthSizes(1);
    EXPECT_GE(pack.ships.ships().size(), sizes.ships);
    EXPECT_GE(pack.modules.modules().size(), sizes.modules);
    EXPECT_GE(pack.charges.charges().size(), sizes.charges);
    EXPECT_GE(pack.modules.drones().size(), sizes.drones);
    EXPECT_GE(pack.skills.skills.size(), sizes.skills);
    EXPECT_GE(pack.skills.implants.size(), sizes.implants);
    EXPECT_GE(pack.skills.boosters.size(), sizes.boosters);
    EXPECT_GE(sizes.ships, 400u);
    EXPECT_GE(sizes.modules, 3500u);

    auto files = serializePack(pack);
    // A second pack is built from scratch and serialized. Files must match pairwise in count and
    // in bytes for the synthesis to be deterministic. A mismatch prints the offending file's name.
    auto again = serializePack(synthPack(1));
    ASSERT_EQ(files.size(), again.size());
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i].second == again[i].second) << files[i].first;

    // Finds a serialized file by its "Data/" path. It throws runtime_error with the name when the
    // file is absent, so a missing file fails the test instead of parsing nothing.
    auto bytesOf = [&](const std::string& name) -> const std::vector<std::uint8_t>& {
        for (const auto& [path, bytes] : files)
            if (path == "Data/" + name) return bytes;
        throw std::runtime_error(name);
    };
    TSkillsFile skills = parseSkillsFile(bytesOf("Skills.dat"), "Skills.dat");
    // The loaders get the parsed skills plus the pack's own attribute names, item groups and icon
    // count as their context.
    ItemLoadContext context{skills.skills, &pack.attributeNames, &pack.itemGroups, pack.iconNames.size()};
    auto modules = TModuleDatabase::parse(bytesOf("Modules.dat"), "Modules.dat", bytesOf("Drones.dat"), "Drones.dat", context);
    auto ships = TShipDatabase::parse(bytesOf("Ships.dat"), "Ships.dat", context);
    // Parsed counts must equal the built counts exactly.
    EXPECT_EQ(modules.modules().size(), pack.modules.modules().size());
    EXPECT_EQ(ships.ships().size(), pack.ships.ships().size());
    // Scale 0 is rejected with invalid_argument.
    EXPECT_THROW(synthPack(0), std::invalid_argument);
}

TEST(Synth, ScaleMultipliesTheSizes) {
    SynthSizes two = synthSizes(2);
    // The counts at scale 2 are exact: 7000 modules and 60 boosters.
    EXPECT_EQ(two.modules, 7000u);
    EXPECT_EQ(two.boosters, 60u);
}

}  // namespace
}  // namespace zentyr::datapack
