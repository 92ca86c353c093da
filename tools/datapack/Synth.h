#pragma once

// A deterministic universe at full game scale for benchmarks: the hand-made
// pack's items repeated with numbered names and slightly varied numbers until
// every table reaches its size, so the mix of mechanics stays that of the
// hand-made pack.

#include <cstddef>
#include <filesystem>

#include "Pack.h"

namespace zentyr::datapack {

struct SynthSizes {
    std::size_t ships = 400, modules = 3500, charges = 1000, drones = 100, skills = 450, implants = 200, boosters = 30;
};

// The sizes at scale N (N >= 1): each size of SynthSizes times N.
SynthSizes synthSizes(int scale);

// The folder of the hand-made source the tool was built with.
std::filesystem::path defaultSourceDir();

// Same scale and source, same pack. Throws std::invalid_argument for a scale
// below 1 and SourceError for a broken source.
CompiledPack synthPack(int scale, const std::filesystem::path& sourceDir = defaultSourceDir());

}  // namespace zentyr::datapack
