#pragma once

// Command-line switches of the programs: /SETUPDIR, /DATADIR, /PROXYAUTH and
// /OLDHINTS in any letter case, their --setupdir, --datadir, --proxyauth and
// --oldhints twins (also written --name=value), --help and --version.

#include <span>
#include <optional>
#include <string>
#include <vector>

namespace zentyr {

struct CommandLine {
    std::string setupsSubdirectory = "Setups";  // relative to the program folder
    std::string dataDirectoryOverride;          // relative to the program folder; empty: "Data"
    std::string proxyAuth;                      // Base64 of what was typed
    bool oldHints = false;
    bool help = false;
    bool version = false;
};

// Parses arguments 1 to N (without the program name). Every argument is
// examined, even one already taken as the value of the switch before it; a
// switch given last takes an empty value; unknown arguments are ignored.
// Values longer than 255 characters are cut there.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// The text printed by --help.
std::string CommandLineHelp(const std::string& programName);

// What the desktop program needs to open a window: a platform chosen by
// QT_QPA_PLATFORM or "-platform", or an X11 (DISPLAY) or Wayland
// (WAYLAND_DISPLAY) session. Empty when one is there; otherwise the one line
// the program prints before it ends.
struct DisplayEnvironment {
    std::optional<std::string> qpaPlatform;     // QT_QPA_PLATFORM
    std::optional<std::string> display;         // DISPLAY
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::vector<std::string> arguments;
};
std::string MissingDisplayMessage(const DisplayEnvironment& environment);

}  // namespace zentyr
