// zentyr: the desktop program.

#include <QApplication>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/FittingPanelHost.h"
#include "gui/MessageBoxPrompter.h"
#include "gui/TForm_Main.h"

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    {
        const zentyr::CommandLine line = zentyr::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.help || line.version) {
            const std::string text = line.help ? zentyr::CommandLineHelp("zentyr") : zentyr::VersionText("zentyr");
            std::fputs(text.c_str(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentyr"));
    // Numbers are written and read with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    // argv holds what is left after Qt took its own switches.
    const zentyr::StartupEnvironment environment = zentyr::PlatformStartupEnvironment(argc, argv);

    zentyr::MessageBoxPrompter prompter;
    zentyr::TForm_Main mainWindow(prompter);
    prompter.setParent(&mainWindow);
    zentyr::InstallFittingPanel(mainWindow);
    const zentyr::StartupResult result = mainWindow.TForm_Main_FormShow(environment);
    switch (result.outcome) {
        case zentyr::StartupOutcome::Ready:
            break;
        case zentyr::StartupOutcome::Help:
        case zentyr::StartupOutcome::Version:
            return 0;
        default:
            return 1;
    }
    mainWindow.showAsStored();
    return app.exec();
}
