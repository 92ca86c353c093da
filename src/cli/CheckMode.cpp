// --check (and --version): runs the desktop program's own start-up and
// shutdown on its folder and reports what loaded. Its switches are the
// desktop program's (/DATADIR, /SETUPDIR), not the calculator's options.

#include <cstdlib>
#include <ostream>

#include "cli/Calculator.h"
#include "core/options/Options.h"
#include "core/startup/ProgramPaths.h"
#include "core/startup/Session.h"

namespace zentyr::cli {

int runCheck(const std::vector<std::string>& arguments, const char* argv0, std::ostream& out, std::ostream& err) {
    StartupEnvironment env;
    env.executable = argv0;
    if (const char* home = std::getenv("ZENTYR_HOME")) env.zentyrHome = home;
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = xdg;
    if (const char* home = std::getenv("HOME")) env.home = home;
    env.arguments = arguments;
    env.proxy = SystemProxyFromEnvironment();
    // A check only looks: it creates no folder and removes nothing.
    env.lookOnly = true;

    Session session;
    StartupResult result = session.start(env);
    switch (result.outcome) {
        case StartupOutcome::Help:
            out << result.message;
            return 0;
        case StartupOutcome::Version:
            out << VersionText("zentyr-calc");
            return 0;
        case StartupOutcome::Ready:
            break;
        default:
            err << "zentyr-calc: " << result.message << "\n";
            session.shutdown();
            return 2;
    }
    for (const auto& warning : result.warnings) err << "zentyr-calc: " << warning << "\n";
    out << "Program folder: " << session.paths.programDirectory.string() << "\n"
        << "Data folder:    " << session.paths.dataDirectory().string() << "\n"
        << "Ships:          " << session.ships.ships().size() << " in " << session.ships.classNames().count()
        << " classes\n"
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
        err << "zentyr-calc: " << failure << "\n";
        status = 2;
    }
    return status;
}

}  // namespace zentyr::cli
