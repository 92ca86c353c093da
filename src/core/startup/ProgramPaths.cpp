#include "core/startup/ProgramPaths.h"

#include <system_error>

#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// A relative path typed by the user, with "\" accepted as a separator.
fs::path relative(const std::string& text) {
    std::string normal = text;
    for (char& c : normal) {
        if (c == '\\') c = '/';
    }
    return fs::path(normal);
}

}  // namespace

fs::path ProgramPaths::dataDirectory() const {
    if (dataDirectoryOverride.empty()) return programDirectory / "Data";
    return programDirectory / relative(dataDirectoryOverride);
}

fs::path ProgramPaths::dataFile(const std::string& name) const { return dataDirectory() / name; }

fs::path ProgramPaths::programDataFile(const std::string& name) const { return programDirectory / "Data" / name; }

fs::path ProgramPaths::setupsDirectory() const {
    if (setupsSubdirectory.empty()) return programDirectory;
    return programDirectory / relative(setupsSubdirectory);
}

fs::path ProgramPaths::charactersDirectory() const { return programDirectory / "Characters"; }
fs::path ProgramPaths::configFile() const { return programDirectory / "config.ini"; }
fs::path ProgramPaths::favoritesFile() const { return programDirectory / "Favorites.dat"; }
fs::path ProgramPaths::trueColorIconsDirectory() const { return programDirectory / "Icons" / "TrueColor"; }
fs::path ProgramPaths::highColorIconsDirectory() const { return programDirectory / "Icons" / "HighColor"; }

fs::path ResolveProgramDirectory(const std::optional<std::string>& zentyrHome, const fs::path& executable) {
    if (zentyrHome && !zentyrHome->empty()) {
        std::error_code ec;
        fs::path home = fs::absolute(*zentyrHome, ec);
        return ec ? fs::path(*zentyrHome) : home.lexically_normal();
    }
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) {
        self = fs::absolute(executable, ec);
        if (ec) self = executable;
    }
    return self.parent_path();
}

std::optional<std::string> ZipArchiveMessage(const fs::path& programDirectory) {
    fs::path folder = programDirectory;
    if (folder.filename().empty()) folder = folder.parent_path();  // trailing separator
    std::string last = upperText(folder.filename().string());
    if (last.size() >= 4 && last.compare(last.size() - 4, 4, ".ZIP") == 0) {
        return "Looks like Zentyr being launched directly from the ZIP archive. Archive needs to be extracted "
               "before Zentyr can be used.";
    }
    return std::nullopt;
}

}  // namespace zentyr
