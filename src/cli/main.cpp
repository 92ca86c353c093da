// zentyr-calc: the command-line calculator. Without `--check` it reads setups
// and prints their figures (cli/Calculator.h); `--check` runs the program's
// own start-up and shutdown on its folder and reports what loaded.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Calculator.h"
#include "core/options/Options.h"
#include "core/startup/ProgramPaths.h"
#include "core/startup/Session.h"

namespace {

int check(const std::vector<std::string>& arguments, const char* argv0) {
    zentyr::StartupEnvironment env;
    env.executable = argv0;
    if (const char* home = std::getenv("ZENTYR_HOME")) env.zentyrHome = home;
    env.arguments = arguments;
    env.proxy = zentyr::SystemProxyFromEnvironment();
    env.lookOnly = true;

    zentyr::Session session;
    zentyr::StartupResult result = session.start(env);
    switch (result.outcome) {
        case zentyr::StartupOutcome::Help:
        case zentyr::StartupOutcome::Version:
            std::cout << result.message;
            return 0;
        case zentyr::StartupOutcome::Ready:
            break;
        default:
            std::cerr << "zentyr-calc: " << result.message << "\n";
            session.shutdown();
            return 2;
    }
    for (const auto& warning : result.warnings) std::cerr << "zentyr-calc: " << warning << "\n";
    std::cout << "Program folder: " << session.paths.programDirectory.string() << "\n"
              << "Data folder:    " << session.paths.dataDirectory().string() << "\n"
              << "Ships:          " << session.ships.ships().size() << " in "
              << session.ships.classNames().count() << " classes\n"
              << "Modules:        " << session.modules.modules().size() << "\n"
              << "Drones:         " << session.modules.drones().size() << "\n"
              << "Charges:        " << session.charges.charges().size() << "\n"
              << "Skills:         " << session.skills.skills.size() << " in " << session.skills.groups.count()
              << " groups\n"
              << "Implants:       " << session.skills.implants.size() << "\n"
              << "Boosters:       " << session.skills.boosters.size() << "\n"
              << "Characters:     " << session.skills.characters.size() << "\n"
              << "Attributes:     " << session.attributeNames.count() << "\n"
              << "Item groups:    " << session.itemGroups.count() << "\n"
              << "Icons:          " << session.iconNames.size() << "\n";
    int status = 0;
    // A check only looks: defaults that a first run would write stay unwritten.
    session.options.modified = false;
    for (const auto& failure : session.shutdown()) {
        std::cerr << "zentyr-calc: " << failure << "\n";
        status = 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool checkMode = false;
    std::vector<std::string> rest;
    for (const auto& a : arguments) {
        if (a == "--check") {
            checkMode = true;
        } else {
            rest.push_back(a);
        }
    }
    if (!checkMode) {
        for (const auto& a : rest) {
            if (a == "--version") return check(rest, argv[0]);
        }
        std::optional<std::string> home;
        if (const char* value = std::getenv("ZENTYR_HOME")) home = value;
        const std::filesystem::path dataDir = zentyr::ResolveProgramDirectory(home, argv[0]) / "Data";
        std::ios::sync_with_stdio(false);
        return zentyr::cli::runCalculator(rest, std::cin, std::cout, std::cerr, dataDir);
    }
    return check(rest, argv[0]);
}
