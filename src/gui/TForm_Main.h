#pragma once

// The main window: a multiple-document frame whose first showing runs the
// start-up sequence and whose closing runs the shutdown. It owns the session
// (every database), the setup store, the image lists and the document manager
// (every open setup document); windows follow the manager's signals.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/setups/ClipboardText.h"
#include "core/setups/Setup.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "gui/WindowServices.h"
#include "present/MainWindow.h"
#include "present/ShipComparison.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QUndoGroup;

namespace zentyr {

class CharacterListModel;
class DocumentManager;
class SetupWindowBase;
class TForm_CharacterEditor;
class TForm_Info;
class TForm_Browser;
class TForm_Import;
class TForm_Setups;
class TStartPage;
class TForm_Suggestions;
class TForm_CompareSetups;
class TWorkspaceKeeper;
struct InfoRequest;
class TCalcContext;
class TEngineData;
struct TPanelKeywords;

class TForm_Main : public QMainWindow, public WindowRequests {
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
    const ImageLists& imageLists() const { return imageLists_; }
    QMdiArea* workspace() const { return mdiArea_; }
    const std::vector<std::string>& startupWarnings() const { return startupWarnings_; }

    // Setup windows.
    using SetupWindowFactory = std::function<SetupWindowBase*(TForm_Main&, const TShip&)>;
    void setSetupWindowFactory(SetupWindowFactory factory) { setupWindowFactory_ = std::move(factory); }
    SetupWindowBase* openSetupWindow(const TShip& ship) override;
    // Moves a child window inside the visible part of the workspace.
    void placeInsideWorkspace(QMdiSubWindow* sub) const;
    void closeAllSetups();
    // The owner of every open setup document.
    DocumentManager& documents() const { return *documents_; }
    // The list every character box shows.
    CharacterListModel& characterModel() const { return *characterModel_; }

    // The autosave and workspace keeper (InstallWorkspaceKeeper); null without one.
    TWorkspaceKeeper* workspaceKeeper() const { return workspaceKeeper_; }
    void setWorkspaceKeeper(TWorkspaceKeeper* keeper) { workspaceKeeper_ = keeper; }

    QAction* action(MainMenuItem item) const;
    void updateMenuStates();
    // Edit > Undo / Redo act on the stack of the setup window activated last.
    QUndoGroup* undoGroup() const { return undoGroup_; }

    // ---- setup windows: services and editing operations (TForm_Main_Setups.cpp)
    Prompter& prompter() { return prompter_; }
    // Shared by every calculation context of the session; built at first use.
    const TEngineData& engineData();
    const TPanelKeywords& panelKeywords();
    // What a window is made with (the panel keywords are built at the first call).
    WindowServices windowServices();
    TForm_Setups* openSetup(TSetup& setup) override;
    // ---- characters (TForm_Main_Characters.cpp)
    TForm_CharacterEditor* characterEditor() const;
    // Opens the editor (or brings it to the front).
    TForm_CharacterEditor* openCharacterEditor();
    // The clipboard check of activation: offers a setup text once, imports
    // it after Yes and opens it in a new window.
    void checkClipboard();
    // The active setup window, if the active child window is one.
    TForm_Setups* activeSetupForm() const;

    // ---- the start page of the empty workspace (TForm_Main_Setups.cpp)
    TStartPage* startPage() const { return startPage_; }
    // The setups opened lately, the latest first (kept in the workspace).
    const std::vector<WorkspaceRecent>& recentSetups() const { return recentSetups_; }
    void setRecentSetups(std::vector<WorkspaceRecent> recent) { recentSetups_ = std::move(recent); }
    // Opens a recent setup; a note in the status bar when it is gone.
    void openRecentSetup(const WorkspaceRecent& recent);
    // Opens an example setup file: the player's setup of that name when the
    // ship has one, else the example imported as a new setup.
    void openExampleSetup(const std::filesystem::path& file);
    TClipboardMemory& clipboardMemory() { return clipboardMemory_; }
    // Whether something answers marketGroupRequested / damageProfilesRequested
    // (the fitting panel host); the menu entries are disabled otherwise.
    bool opensMarketGroups() const override;
    void openMarketGroup(std::int64_t marketGroup) override { Q_EMIT marketGroupRequested(marketGroup); }
    bool editsDamageProfiles() const override;
    void editDamageProfiles(QWidget* parent) override { Q_EMIT damageProfilesRequested(parent); }

    // ---- tool windows (TForm_Main_Tools.cpp)
    TForm_Suggestions* openSuggestions(TForm_Setups& window, int slot) override;
    TForm_CompareSetups* openCompareSetups(TForm_Setups* first = nullptr) override;

    // ---- item information windows (TForm_Main_Info.cpp)
    // Opens a new information window on the item; it frees itself when closed.
    // Every "Show ... Info" entry and double click on a listed item calls this.
    TForm_Info* showInfo(const InfoRequest& request) override;
    // The price dialog for the item. True when a price was set (the document
    // manager's pricesChanged has then been emitted).
    bool editItemPrice(QWidget* parent, const InfoRequest& request);

    // The ship comparison window (TForm_Main_Browsing.cpp); null when closed.
    TForm_Browser* browser() const;
    // The XML import window; null when closed.
    TForm_Import* importWindow() const;
    // The user's documents folder (the platform's; tests set their own).
    std::filesystem::path documentsFolder() const;
    // A short note in the status bar (shown for `milliseconds`); the bar hides
    // again afterwards unless prices are being fetched.
    void showStatusNote(const QString& text, int milliseconds) override;
    QString statusNote() const override;

Q_SIGNALS:
    // The shutdown is about to store the window placement into the options
    // (the floating fitting panel stores its own).
    void storingPlacement();
    // A module was fitted or left a slot (the fitting panel's recently used list).
    void recentItemUsed(const TModule* module);
    // "Edit custom profiles..." of a setup window's damage profile menu.
    void damageProfilesRequested(QWidget* parent);
    // "Open Market Group" of a slot, drone or implant menu: the fitting panel shows the group.
    void marketGroupRequested(std::int64_t marketGroup);

public:
    void setDocumentsFolder(std::filesystem::path folder) { documentsFolder_ = std::move(folder); }

public Q_SLOTS:
    void File_NewSetupsWindowClick();
    void File_DPSGraphClick();
    void File_CapHeatGraphClick();
    void File_DDCalcClick();
    void View_BrowserClick();
    void File_ImportClick();
    void View_CharacterEditorClick();
    void Help_FAQClick();
    void Help_AboutClick();
    // Edit > Copy Setup: the active setup window's clipboard text.
    void Edit_CopySetupClick();
    // Edit > Paste Setup: the activation's import question for the clipboard
    // text, asked again for a text seen before; a note when it is no setup.
    void Edit_PasteSetupClick();
    // The character editor, opened on a new character.
    void makePilot();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupHooks makeHooks();
    // Asks the offer's question and, after Yes, imports the setup and opens it.
    void importClipboardOffer(const ClipboardOffer& offer, bool ask = true);
    void createMenus();
    void rebuildWindowMenu();
    void connectUndoActions();
    MainMenuInputs menuInputs() const;

    Prompter& prompter_;
    Session session_;
    ImageLists imageLists_;
    QMdiArea* mdiArea_ = nullptr;
    QLabel* statusText_ = nullptr;
    TStartPage* startPage_ = nullptr;
    std::vector<WorkspaceRecent> recentSetups_;
    QLabel* statusAbort_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QUndoGroup* undoGroup_ = nullptr;
    std::map<MainMenuItem, QAction*> actions_;
    SetupWindowFactory setupWindowFactory_;
    std::vector<std::string> startupWarnings_;
    // Setup windows (TForm_Main_Setups.cpp).
    void installSetupServices();
    // The size a setup window opens at in this font (TForm_Main_Setups.cpp).
    QSize setupWindowFirstSize();
    QWidget* addToolWindow(QWidget* window, int icon);
    void installCharacterServices();
    QMdiSubWindow* characterEditorWindow_ = nullptr;
    std::unique_ptr<TEngineData> engineData_;
    std::unique_ptr<TPanelKeywords> panelKeywords_;
    TClipboardMemory clipboardMemory_;
    bool started_ = false;
    bool closed_ = false;
    bool statusNoteConnected_ = false;
    // The ship comparison window and its column settings, kept for the run.
    void openBrowser();
    QPointer<QMdiSubWindow> browserWindow_;
    ShipColumnWidths browserColumns_;
    QPointer<QMdiSubWindow> importWindow_;
    std::filesystem::path documentsFolder_;
    TWorkspaceKeeper* workspaceKeeper_ = nullptr;
    // Children made after the workspace: the windows go before them at the end.
    DocumentManager* documents_ = nullptr;
    CharacterListModel* characterModel_ = nullptr;
};

// What the platform tells the start-up: the executable, ZENTYR_HOME, the
// arguments after the program name, the screen's colour depth, the palette's
// colours, the proxy of the environment and the scroll bar width.
StartupEnvironment PlatformStartupEnvironment(int argc, char** argv);

}  // namespace zentyr
