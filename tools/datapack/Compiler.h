#pragma once

// Compiles the human-readable source of the data pack (a folder laid out
// like data/, see data/README.md) into the tables of a CompiledPack. Every
// reference is by name; unknown names, duplicates, names over their length
// limits and values out of range raise SourceError naming the source file and
// the item. The result depends only on the source: the same source gives the
// same bytes.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "Pack.h"

namespace zentyr::datapack {

CompiledPack compilePack(const std::filesystem::path& sourceDir);

// The type identifier an item gets when its source names none: a hash of its
// kind ("module", "ship", ...) and upper-cased name, in [100000, 2^31).
std::uint32_t defaultTypeId(std::string_view kind, std::string_view name);

// The attribute through which skills, ship bonuses and projected modules raise
// the number of modules of a limited group that may be active at once; its
// entries target the limit group (the first target of the modules'
// MODULELIMIT entry).
inline constexpr std::string_view kModuleLimitBonusAttribute = "MODULELIMITBONUS";

}  // namespace zentyr::datapack
