#pragma once

// Keeps the player's work on disk while the program runs: the autosave
// writes every changed store (setups, characters, options, favourites and
// prices) and the workspace file a short fixed time after a change, and the
// workspace file read at start brings the last session's windows back.
//
// The keeper follows the changes as they are made (the stores' Modified
// flags, the documents, the windows of the workspace) and sleeps until the
// save is due: it never looks for changes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "core/startup/Session.h"
#include "core/startup/Workspace.h"
#include "present/Autosave.h"
#include "present/WorkspaceRestore.h"

class QMdiArea;
class QMdiSubWindow;

namespace zentyr {

class DocumentManager;
class Prompter;
class SetupDocument;
class TForm_Main;
class TForm_Setups;

// What the keeper works with: the session, the owner of the open setups, the
// workspace area and the prompter, and the few actions of the main window
// that the restore repeats.
struct WorkspaceKeeperHost {
    Session& session;
    DocumentManager& documents;
    QMdiArea& area;
    Prompter& prompter;
    std::function<void(const QString& text, int milliseconds)> showStatusNote;
    // The setups opened lately (the start page's list).
    std::function<std::vector<WorkspaceRecent>()> recentSetups;
    std::function<void(std::vector<WorkspaceRecent>)> setRecentSetups;
    // The window of a setup (null when it could not be opened).
    std::function<TForm_Setups*(TSetup&)> openSetup;
    // Opens a tool window of a kind the workspace keeps ("DPSGraph", "DDCalc", "Import").
    std::function<void(const std::string& kind)> openTool;
    std::function<void(QMdiSubWindow*)> placeInsideWorkspace;
    // After the restore (the menus follow the windows).
    std::function<void()> restored;
};

class TWorkspaceKeeper : public QObject {
    Q_OBJECT
public:
    // How long the close waits for a write in flight before it says so.
    static constexpr int kCloseNoteMs = 500;

    TWorkspaceKeeper(WorkspaceKeeperHost host, QObject* parent);
    ~TWorkspaceKeeper() override;

    // After the start-up: reads the workspace file, opens its windows and
    // tells in one message what it left out (or that the file was damaged).
    void restore();
    // The workspace as the windows are now.
    Workspace capture() const;
    // Saves every unsaved change and the workspace now: the text of every
    // changed file (options, favourites and prices, characters, setups, the
    // workspace) is taken here and the files are written on a worker thread,
    // one save at a time (a change made meanwhile goes with the next save).
    // What failed is told when the write ends. Does nothing while a write is
    // in flight.
    void saveNow();
    // A change the autosave must save was made. The keeper follows the
    // stores, the documents and the workspace's windows itself; a change kept
    // anywhere else calls this.
    void noteChange();
    // When the next save is due (the keeper's clock), or nothing waits.
    std::optional<std::int64_t> saveDue() const { return schedule_.due(); }
    // Whether the keeper waits for a due save (it does nothing else when idle).
    bool armed() const { return timer_.isActive(); }
    // Whether a save's files are being written.
    bool writing() const { return writer_.joinable(); }
    // Before the shutdown closes the windows: waits for the write in flight
    // (the status bar says so after half a second), writes the workspace as
    // the windows are, and no autosave from now on. Returns what could not be
    // written.
    std::vector<std::string> beforeShutdown();

    bool autosave() const { return schedule_.enabled(); }
    void setAutosave(bool on);
    // Tests shorten the delay.
    void setDelay(std::int64_t delayMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Write;
    // The single-shot timer for the due save.
    void arm();
    void timeout();
    void followDocument(SetupDocument* document);
    void followSubWindow(QObject* child);
    // Back on this thread after the worker wrote: marks what failed unsaved
    // again and returns the failures and notices of the whole save.
    Session::SaveReport finishWrite();
    // Returns what to tell about parts the file cannot keep (empty: nothing new).
    std::string writeWorkspace(const Workspace& workspace);
    std::filesystem::path workspaceFile() const;

    WorkspaceKeeperHost host_;
    QTimer timer_;
    QElapsedTimer clock_;
    AutosaveSchedule schedule_;
    AutosaveReporter reporter_;
    WorkspaceLeftOutTeller leftOut_;
    std::string written_;  // the workspace text last written
    std::thread writer_;
    std::unique_ptr<Write> write_;  // the save whose files the worker writes
    // The first change made while a save was taken or written (the next save
    // is due a delay after it).
    std::optional<std::int64_t> changedDuringWrite_;
    std::int64_t armedFor_ = 0;  // the due time the timer waits for
    QObject* viewport_ = nullptr;  // the workspace area's, whose children are the sub-windows
    int storeFollower_ = 0;
    // A store change told from any thread waits in the event queue (once).
    std::atomic<bool> storeChangePosted_{false};
    bool restored_ = false;
    bool saving_ = false;
    bool stopped_ = false;
};

// Creates the keeper for the desktop program: TForm_Main::workspaceKeeper()
// returns it; the main window's start and close call into it.
TWorkspaceKeeper* InstallWorkspaceKeeper(TForm_Main& main);

}  // namespace zentyr
