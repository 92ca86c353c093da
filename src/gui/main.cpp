// zentyr: the desktop program.

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QSocketNotifier>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "gui/FittingPanelHost.h"
#include "gui/MessageBoxPrompter.h"
#include "gui/TForm_Main.h"
#include "gui/WorkspaceKeeper.h"
#include "gui/ZentyrApplication.h"
#include "present/MainWindow.h"

namespace {

// SIGTERM (a logout, `kill`) and SIGINT (Ctrl+C in the terminal) close the
// main window as its close button does, so the shutdown saves everything.
// The handler only writes a byte to a pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Installed first thing, so that a signal during the start-up waits in the
// pipe until the main window can close.
void catchTerminationSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Set by the first SIGTERM or SIGINT; the start-up looks at it after each
// step that may have shown a window of its own.
bool terminating = false;

// Installed before the start-up, so that a signal ends the program whatever
// dialog is open: every open dialog is dismissed (its nested event loop
// returns, and the prompter shows nothing more), the main window closes as
// its close button does (saving everything) and the event loop ends. A
// second signal while that is still under way ends the process at once,
// after the same saving.
void closeOnTerminationSignals(zentyr::TForm_Main& mainWindow, zentyr::MessageBoxPrompter& prompter) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &mainWindow);
    QObject::connect(notifier, &QSocketNotifier::activated, &mainWindow, [&mainWindow, &prompter] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        if (terminating) {
            mainWindow.TForm_Main_FormClose();
            ::_exit(0);
        }
        terminating = true;
        prompter.setSilent(true);
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) dialog->reject();
        }
        mainWindow.close();
        QCoreApplication::quit();
    });
}

std::optional<std::string> environmentValue(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace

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
    // Without a display Qt would abort with its plugin message.
    {
        const std::string problem = zentyr::MissingDisplayMessage(
            {environmentValue("QT_QPA_PLATFORM"), environmentValue("DISPLAY"), environmentValue("WAYLAND_DISPLAY"),
             std::vector<std::string>(argv + 1, argv + argc)});
        if (!problem.empty()) {
            std::fputs(problem.c_str(), stderr);
            return 1;
        }
    }
    catchTerminationSignals();
    zentyr::TZentyrApplication app(argc, argv);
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
    zentyr::InstallWorkspaceKeeper(mainWindow);
    app.onUncaught = [&](const std::string& what) {
        prompter.showMessage(zentyr::UncaughtErrorText(what));
        mainWindow.TForm_Main_FormClose();
    };
    closeOnTerminationSignals(mainWindow, prompter);
    const zentyr::StartupResult result = mainWindow.TForm_Main_FormShow(environment);
    if (terminating) {
        // A signal during the start: nothing is shown, what loaded is saved.
        mainWindow.TForm_Main_FormClose();
        return 0;
    }
    switch (result.outcome) {
        case zentyr::StartupOutcome::Ready:
            break;
        case zentyr::StartupOutcome::Help:
        case zentyr::StartupOutcome::Version:
        case zentyr::StartupOutcome::FolderInUse:  // the player chose to quit
            return 0;
        default:
            return 1;
    }
    mainWindow.showAsStored();
    // The loop is not running yet: a signal during the start-up messages ends here.
    if (terminating) return 0;
    return app.exec();
}
