/*
 * Turns the argument list into a CommandLine value and builds the two texts the programs print at
 * start: the --help usage and the no-display notice. classify finds the switch an argument names.
 * ParseCommandLine then takes its value from the inline part or from the next argument, and cuts
 * every stored text value to 255 characters. MissingDisplayMessage looks only at the environment
 * values and arguments that the caller copies into DisplayEnvironment.
 */
#include "core/startup/CommandLine.h"

#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

enum class Switch { None, SetupDir, DataDir, ProxyAuth, OldHints, Help, Version };

// The switch an argument names, and an inline value given as --name=value.
Switch classify(const std::string& argument, std::string& inlineValue, bool& hasInline) {
    hasInline = false;
    std::string upper = upperText(argument);
    // Slash forms match only the whole argument, so "/DATADIR=Foo" is no switch at all; only the
    // double-dash forms take an inline value.
    if (upper == "/SETUPDIR") return Switch::SetupDir;
    if (upper == "/DATADIR") return Switch::DataDir;
    if (upper == "/PROXYAUTH") return Switch::ProxyAuth;
    if (upper == "/OLDHINTS") return Switch::OldHints;
    if (upper.rfind("--", 0) != 0) return Switch::None;
    std::string name = upper;
    std::size_t eq = upper.find('=');
    if (eq != std::string::npos) {
        name = upper.substr(0, eq);
        // The value is cut from the original argument, not from the upper-cased copy, so its
        // letter case is kept: "--datadir=MyData" yields "MyData".
        inlineValue = argument.substr(eq + 1);
        hasInline = true;
    }
    if (name == "--SETUPDIR") return Switch::SetupDir;
    if (name == "--DATADIR") return Switch::DataDir;
    if (name == "--PROXYAUTH") return Switch::ProxyAuth;
    // The flag switches take no inline value: "--help=1" is ignored rather than read as --help.
    if (name == "--OLDHINTS" && !hasInline) return Switch::OldHints;
    if (name == "--HELP" && !hasInline) return Switch::Help;
    if (name == "--VERSION" && !hasInline) return Switch::Version;
    return Switch::None;
}

std::string cut255(std::string text) {
    if (text.size() > 255) text.resize(255);
    return text;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    CommandLine result;
    // A switch given twice keeps the value of its last occurrence, since each one overwrites the
    // field.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string inlineValue;
        bool hasInline = false;
        Switch s = classify(arguments[i], inlineValue, hasInline);
        auto value = [&]() -> std::string {
            if (hasInline) return inlineValue;
            // The next argument is read but not skipped. At the end of the list the value is
            // empty, and an empty setupsSubdirectory makes ProgramPaths put the setups straight
            // into the user folder.
            return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        };
        switch (s) {
            case Switch::SetupDir: result.setupsSubdirectory = cut255(value()); break;
            case Switch::DataDir: result.dataDirectoryOverride = cut255(value()); break;
            // It is the Base64 text that is cut, and Base64 grows text by a third: a credential of
            // 192 characters encodes to 256 and loses its last encoded character.
            case Switch::ProxyAuth: result.proxyAuth = cut255(base64Encode(value())); break;
            case Switch::OldHints: result.oldHints = true; break;
            case Switch::Help: result.help = true; break;
            case Switch::Version: result.version = true; break;
            case Switch::None: break;
        }
    }
    return result;
}

std::string CommandLineHelp(const std::string& programName) {
    return "Usage: " + programName +
           " [options]\n"
           "\n"
           "  /DATADIR DIR, --datadir DIR      read the data files from DIR (relative to the program folder)\n"
           "  /SETUPDIR DIR, --setupdir DIR    keep the setups files in DIR (relative to the program folder)\n"
           "  /PROXYAUTH USER:PASSWORD, --proxyauth USER:PASSWORD\n"
           "                                   credentials for the HTTP proxy\n"
           "  /OLDHINTS, --oldhints            plain hints in setup windows\n"
           "  --help                           show this text\n"
           "  --version                        show the version\n"
           "\n"
           "Switches are matched in any letter case. ZENTYR_HOME replaces the program folder.\n";
}

std::string MissingDisplayMessage(const DisplayEnvironment& environment) {
    auto set = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    // An empty variable counts as unset, so DISPLAY="" alone still yields the message.
    if (set(environment.qpaPlatform) || set(environment.display) || set(environment.waylandDisplay)) return {};
    for (const auto& argument : environment.arguments) {
        // Every argument is scanned, including the values of other switches. Only an exact
        // "-platform" or "--platform", or the "-platform=" prefix, counts.
        if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=")) return {};
    }
    return "zentyr: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set): the desktop program needs an "
           "X11 or Wayland session; zentyr-calc computes setups without one.\n";
}

}  // namespace zentyr
