#pragma once

// Prints a data file of the pack as JSON. Identifiers are shown by name when
// the name tables lie beside the file (attribute names, item groups, skills,
// icons, market categories).

#include <filesystem>
#include <string>

namespace zentyr::datapack {

// Throws FileError for an unreadable or malformed file and
// std::invalid_argument for a file name that is not one of the pack's.
std::string dumpFile(const std::filesystem::path& file);

}  // namespace zentyr::datapack
