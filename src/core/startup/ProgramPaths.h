#pragma once

// Where the program finds and keeps its files. Data files (Data/, Icons/,
// FAQ.txt) are read from the program folder; user files (config.ini, Setups/,
// Characters/, Favorites.dat, APIError.txt, generated icons) live in the user
// folder, which is the program folder itself unless the program is installed
// where it may not write. /DATADIR and /SETUPDIR replace only the relative part.

#include <filesystem>
#include <optional>
#include <string>

namespace zentyr {

struct ProgramPaths {
    std::filesystem::path programDirectory;
    std::filesystem::path userDirectory;     // empty: the program folder
    std::string dataDirectoryOverride;       // empty: "Data"
    std::string setupsSubdirectory = "Setups";

    // Program folder + "Data/" + name, or program folder + override + "/" + name.
    std::filesystem::path dataFile(const std::string& name) const;
    std::filesystem::path dataDirectory() const;
    // Always the program folder's own Data folder (market categories).
    std::filesystem::path programDataFile(const std::string& name) const;
    // The folder of the user files, and a file in it.
    std::filesystem::path userRoot() const;
    std::filesystem::path userFile(const std::string& name) const;
    std::filesystem::path setupsDirectory() const;
    std::filesystem::path charactersDirectory() const;
    std::filesystem::path configFile() const;
    std::filesystem::path favoritesFile() const;
    std::filesystem::path trueColorIconsDirectory() const;
    std::filesystem::path highColorIconsDirectory() const;
};

// ZENTYR_HOME as an absolute folder; nullopt when it is unset or empty.
std::optional<std::filesystem::path> ResolveHomeDirectory(const std::optional<std::string>& zentyrHome);

// The folder the data files are read from: ZENTYR_HOME when it is set, not
// empty and holds a Data folder; else (a new, empty home too) the folder of
// the running executable, or the installed data beside it. `executable` is
// used when /proc/self/exe cannot be read.
std::filesystem::path ResolveProgramDirectory(const std::optional<std::string>& zentyrHome,
                                              const std::filesystem::path& executable);

// An installed program keeps its data in <prefix>/share/zentyr beside
// <prefix>/bin: when `executableDirectory` holds no Data folder and that one
// does, it is the program folder; otherwise `executableDirectory` is.
std::filesystem::path InstalledDataDirectory(const std::filesystem::path& executableDirectory);

// Where the user files go: ZENTYR_HOME when it is set (the caller passes it
// as the user folder, whether or not it holds the data), or
// when it is writable and not an installed <prefix>/share/zentyr; otherwise $XDG_DATA_HOME/zentyr (an absolute XDG_DATA_HOME
// only), else $HOME/.local/share/zentyr. Nothing is created here.
struct UserDirectoryInputs {
    bool zentyrHomeSet = false;
    std::optional<std::string> xdgDataHome;  // XDG_DATA_HOME
    std::optional<std::string> home;         // HOME
};
std::filesystem::path ResolveUserDirectory(const std::filesystem::path& programDirectory,
                                           const UserDirectoryInputs& inputs);

// An installed program (data in <prefix>/share/zentyr) with neither
// XDG_DATA_HOME nor HOME set has no user folder of its own: the message that
// refuses the start (it would write into the installed data); nullopt otherwise.
std::optional<std::string> NoUserDirectoryMessage(const std::filesystem::path& programDirectory,
                                                  const UserDirectoryInputs& inputs);

// The message shown when the program folder lies inside a ZIP archive (its
// last component ends in ".zip", any letter case); nullopt otherwise.
std::optional<std::string> ZipArchiveMessage(const std::filesystem::path& programDirectory);

}  // namespace zentyr
