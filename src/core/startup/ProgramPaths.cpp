/*
 * Derives every folder and file the program uses from a program folder, a user folder and two
 * relative texts from the command line. At start it also decides those folders from ZENTYR_HOME,
 * the running executable, XDG_DATA_HOME and HOME. The ProgramPaths accessors only join paths and
 * touch no files. The Resolve functions and InstalledDataDirectory look at the file system and
 * fall back to the executable's folder on errors. An installed layout is recognised only by a
 * program folder ending in share/zentyr, and ResolveUserDirectory and NoUserDirectoryMessage both
 * rely on that test.
 */
#include "core/startup/ProgramPaths.h"

#include <system_error>

#include <unistd.h>

#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// A relative path typed by the user, with "\" accepted as a separator.
fs::path relative(const std::string& text) {
    std::string normal = text;
    for (char& c : normal) {
        // Backslashes become forward slashes, so Windows-style text like "My\Setups" names a
        // subfolder. An absolute text still replaces the left side when joined with /, as
        // std::filesystem::path does.
        if (c == '\\') c = '/';
    }
    return fs::path(normal);
}

}  // namespace

fs::path ProgramPaths::dataDirectory() const {
    if (dataDirectoryOverride.empty()) return programDirectory / "Data";
    // Only this and dataFile follow /DATADIR; programDataFile always uses the folder named Data.
    return programDirectory / relative(dataDirectoryOverride);
}

fs::path ProgramPaths::dataFile(const std::string& name) const { return dataDirectory() / name; }

fs::path ProgramPaths::programDataFile(const std::string& name) const { return programDirectory / "Data" / name; }

fs::path ProgramPaths::userRoot() const { return userDirectory.empty() ? programDirectory : userDirectory; }
fs::path ProgramPaths::userFile(const std::string& name) const { return userRoot() / name; }

fs::path ProgramPaths::setupsDirectory() const {
    // An empty subdirectory, as left by a --setupdir given last, puts the setups directly in the
    // user root.
    if (setupsSubdirectory.empty()) return userRoot();
    return userRoot() / relative(setupsSubdirectory);
}

fs::path ProgramPaths::charactersDirectory() const { return userRoot() / "Characters"; }
fs::path ProgramPaths::configFile() const { return userRoot() / "config.ini"; }
fs::path ProgramPaths::favoritesFile() const { return userRoot() / "Favorites.dat"; }
fs::path ProgramPaths::trueColorIconsDirectory() const { return programDirectory / "Icons" / "TrueColor"; }
fs::path ProgramPaths::highColorIconsDirectory() const { return userRoot() / "Icons" / "HighColor"; }

fs::path InstalledDataDirectory(const fs::path& executableDirectory) {
    std::error_code ec;
    // An error from is_directory counts as no folder. For example, /usr/bin without a Data folder
    // moves on to test /usr/share/zentyr.
    if (fs::is_directory(executableDirectory / "Data", ec)) return executableDirectory;
    const fs::path shared = (executableDirectory / ".." / "share" / "zentyr").lexically_normal();
    if (fs::is_directory(shared / "Data", ec)) return shared;
    return executableDirectory;
}

namespace {

bool isInstalled(const fs::path& programDirectory) {
    // Decided from the names alone, so a portable copy unpacked into a folder .../share/zentyr is
    // treated as installed.
    return programDirectory.filename() == "zentyr" && programDirectory.parent_path().filename() == "share";
}

std::optional<fs::path> xdgUserDirectory(const UserDirectoryInputs& inputs) {
    // A relative or empty XDG_DATA_HOME is ignored and HOME is used instead.
    if (inputs.xdgDataHome && !inputs.xdgDataHome->empty() && fs::path(*inputs.xdgDataHome).is_absolute()) {
        return fs::path(*inputs.xdgDataHome) / "zentyr";
    }
    if (inputs.home && !inputs.home->empty()) return fs::path(*inputs.home) / ".local" / "share" / "zentyr";
    return std::nullopt;
}

}  // namespace

fs::path ResolveUserDirectory(const fs::path& programDirectory, const UserDirectoryInputs& inputs) {
    if (inputs.zentyrHomeSet) return programDirectory;
    // An installed layout keeps user files apart even for a user who could
    // write there (root); a portable copy keeps them beside itself.
    if (!isInstalled(programDirectory) && ::access(programDirectory.c_str(), W_OK) == 0) return programDirectory;
    // When neither variable gives a folder, the program folder is used. For an installed layout,
    // NoUserDirectoryMessage reports this case so that the start is refused.
    return xdgUserDirectory(inputs).value_or(programDirectory);
}

std::optional<std::string> NoUserDirectoryMessage(const fs::path& programDirectory, const UserDirectoryInputs& inputs) {
    // Applies the same test as the fallback in ResolveUserDirectory: a message comes only when an
    // installed layout would have to fall back to the program folder.
    if (inputs.zentyrHomeSet || !isInstalled(programDirectory) || xdgUserDirectory(inputs)) return std::nullopt;
    return "Zentyr cannot start: neither HOME nor XDG_DATA_HOME is set, so it has no folder for your files "
           "(settings, setups, pilots). Set HOME (or XDG_DATA_HOME to an absolute folder) and start it again.";
}

std::optional<fs::path> ResolveHomeDirectory(const std::optional<std::string>& zentyrHome) {
    if (!zentyrHome || zentyrHome->empty()) return std::nullopt;
    std::error_code ec;
    // A relative ZENTYR_HOME is resolved against the current working folder; if that fails, the
    // text is returned as typed.
    fs::path home = fs::absolute(*zentyrHome, ec);
    return ec ? fs::path(*zentyrHome) : home.lexically_normal();
}

fs::path ResolveProgramDirectory(const std::optional<std::string>& zentyrHome, const fs::path& executable) {
    std::error_code ec;
    if (const auto home = ResolveHomeDirectory(zentyrHome); home && fs::is_directory(*home / "Data", ec)) return *home;
    // /proc/self/exe gives the real executable path with symlinks resolved, so a launcher link in
    // another folder still finds the data beside the real file.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) {
        self = fs::absolute(executable, ec);
        if (ec) self = executable;
    }
    return InstalledDataDirectory(self.parent_path());
}

std::optional<std::string> ZipArchiveMessage(const fs::path& programDirectory) {
    fs::path folder = programDirectory;
    // For "/opt/Game.zip/" the filename is empty, so the parent "/opt/Game.zip" is tested;
    // upper-casing lets "Game.Zip" match too.
    if (folder.filename().empty()) folder = folder.parent_path();  // trailing separator
    std::string last = upperText(folder.filename().string());
    if (last.size() >= 4 && last.compare(last.size() - 4, 4, ".ZIP") == 0) {
        return "Looks like Zentyr being launched directly from the ZIP archive. Archive needs to be extracted "
               "before Zentyr can be used.";
    }
    return std::nullopt;
}

}  // namespace zentyr
