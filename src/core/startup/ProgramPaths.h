#pragma once

// Where the program finds and keeps its files. Every path is the program
// folder followed by a relative part; /DATADIR and /SETUPDIR replace only the
// relative part.

#include <filesystem>
#include <optional>
#include <string>

namespace zentyr {

struct ProgramPaths {
    std::filesystem::path programDirectory;
    std::string dataDirectoryOverride;       // empty: "Data"
    std::string setupsSubdirectory = "Setups";

    // Program folder + "Data/" + name, or program folder + override + "/" + name.
    std::filesystem::path dataFile(const std::string& name) const;
    std::filesystem::path dataDirectory() const;
    // Always the program folder's own Data folder (market categories).
    std::filesystem::path programDataFile(const std::string& name) const;
    std::filesystem::path setupsDirectory() const;
    std::filesystem::path charactersDirectory() const;
    std::filesystem::path configFile() const;
    std::filesystem::path favoritesFile() const;
    std::filesystem::path trueColorIconsDirectory() const;
    std::filesystem::path highColorIconsDirectory() const;
};

// The folder of the running executable, or ZENTYR_HOME when it is set and not
// empty. `executable` is used when /proc/self/exe cannot be read.
std::filesystem::path ResolveProgramDirectory(const std::optional<std::string>& zentyrHome,
                                              const std::filesystem::path& executable);

// The message shown when the program folder lies inside a ZIP archive (its
// last component ends in ".zip", any letter case); nullopt otherwise.
std::optional<std::string> ZipArchiveMessage(const std::filesystem::path& programDirectory);

}  // namespace zentyr
