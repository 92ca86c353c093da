#pragma once

// The main window: a multiple-document frame whose first showing runs the
// start-up sequence and whose closing runs the shutdown. It owns the session
// (every database), the setup store and the image lists, and keeps the child
// windows consistent with each other.

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/setups/Setup.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "present/MainWindow.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace zentyr {

class SetupWindowBase;

class TForm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm_Main(Prompter& prompter, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // The start-up sequence. Anything but Ready has been told through the
    // prompter (help and version texts go to standard output instead), and
    // the window must then not be shown: nothing may work on half-loaded data.
    StartupResult TForm_Main_FormShow(const StartupEnvironment& environment);
    // Shows the window as the options placed it (maximised or not), then the
    // warnings collected during the start-up, if any.
    void showAsStored();
    // The shutdown sequence; runs once (closing the window calls it).
    void TForm_Main_FormClose();

    Session& session() { return session_; }
    TSetupCache& setups() { return session_.setups; }
    const ImageLists& imageLists() const { return imageLists_; }
    QMdiArea* workspace() const { return mdiArea_; }
    const std::vector<std::string>& startupWarnings() const { return startupWarnings_; }

    // Setup windows.
    using SetupWindowFactory = std::function<SetupWindowBase*(TForm_Main&, const TShip&)>;
    void setSetupWindowFactory(SetupWindowFactory factory) { setupWindowFactory_ = std::move(factory); }
    SetupWindowBase* openSetupWindow(const TShip& ship);
    std::vector<SetupWindowBase*> setupWindows() const;
    void closeAllSetups();

    QAction* action(MainMenuItem item) const;
    void updateMenuStates();

public Q_SLOTS:
    void File_NewSetupsWindowClick();
    void View_FittingClick();
    void Window_CloseSetupsClick();
    void Help_FAQClick();
    void Help_AboutClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupHooks makeHooks();
    void createMenus();
    void rebuildWindowMenu();
    MainMenuInputs menuInputs() const;

    Prompter& prompter_;
    Session session_;
    ImageLists imageLists_;
    QMdiArea* mdiArea_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* statusAbort_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::map<MainMenuItem, QAction*> actions_;
    SetupWindowFactory setupWindowFactory_;
    std::vector<std::string> startupWarnings_;
    bool started_ = false;
    bool closed_ = false;
};

// What the platform tells the start-up: the executable, ZENTYR_HOME, the
// arguments after the program name, the screen's colour depth, the palette's
// colours, the proxy of the environment and the scroll bar width.
StartupEnvironment PlatformStartupEnvironment(int argc, char** argv);

}  // namespace zentyr
