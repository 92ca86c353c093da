#pragma once

// The data pack in memory: every table the program loads, built from the
// human-readable source in data/ (Compiler.h) or by the synthetic generator
// (Synth.h), and turned into files by the core writers (serializePack).

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "IconArt.h"
#include "core/characters/SkillDatabase.h"
#include "core/itemdb/Categories.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/NameTable.h"

namespace zentyr::datapack {

// A source file that cannot be compiled. The message names the source file
// and the item.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IconDefinition {
    std::string name;  // relative to Icons/TrueColor, "\" separators, without ".ico"
    int size = 16;
    IconArt art;
};

struct Faction {
    std::string name;
    std::uint16_t bit = 1;
    std::string icon;  // an Icons.dat entry, at position 7 + k for bit 2^k
};

struct CompiledPack {
    TNameTable attributeNames;
    TNameTable itemGroups;
    std::vector<std::string> iconNames;       // Icons.dat, in order
    std::vector<IconDefinition> iconFiles;    // every icon file of the tree
    TCategoryList categories;
    TSkillDatabase skills;                    // groups, skills, implants, boosters
    TChargeDatabase charges;
    TModuleDatabase modules;                  // modules and drones
    TShipDatabase ships;
    std::vector<Faction> factions;
};

// Files of a pack relative to the program folder ("Data/Ships.dat",
// "Icons/TrueColor/Other/Ship.ico"), in a fixed order.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> serializePack(const CompiledPack& pack);

// Writes every file below `programDir` (Data/ and Icons/TrueColor/),
// creating folders; each file is replaced atomically.
void writePack(const CompiledPack& pack, const std::filesystem::path& programDir);

// The names of the .dat files of the Data folder, in write order.
const std::vector<std::string>& packDataFiles();

}  // namespace zentyr::datapack
