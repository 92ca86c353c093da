#pragma once

// Keeps the player's work on disk while the program runs: the autosave
// writes every changed store (setups, characters, options, favourites and
// prices) and the workspace file a short fixed time after a change, and the
// workspace file read at start brings the last session's windows back.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/startup/Session.h"
#include "core/startup/Workspace.h"
#include "present/Autosave.h"
#include "present/WorkspaceRestore.h"

namespace zentyr {

class TForm_Main;

class TWorkspaceKeeper : public QObject {
    Q_OBJECT
public:
    // How often the keeper looks for unsaved changes.
    static constexpr int kPollMs = 100;
    // How long the close waits for a write in flight before it says so.
    static constexpr int kCloseNoteMs = 500;

    explicit TWorkspaceKeeper(TForm_Main& main);
    ~TWorkspaceKeeper() override;

    // After the start-up: reads the workspace file, opens its windows and
    // tells in one message what it left out (or that the file was damaged).
    void restore();
    // The workspace as the windows are now.
    Workspace capture() const;
    // Saves every unsaved change and the workspace now: the small stores are
    // written and the changed setups files and the workspace file taken here,
    // and those files are written on a worker thread, one save at a time (a
    // change made meanwhile goes with the next save). What failed is told
    // when the write ends. Does nothing while a write is in flight.
    void saveNow();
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
    void setDelay(std::int64_t delayMs) { schedule_ = AutosaveSchedule(delayMs); }

private:
    struct Write;
    void poll();
    // Back on this thread after the worker wrote: marks what failed unsaved
    // again and returns the failures and notices of the whole save.
    Session::SaveReport finishWrite();
    // Returns what to tell about parts the file cannot keep (empty: nothing new).
    std::string writeWorkspace(const Workspace& workspace);
    std::filesystem::path workspaceFile() const;

    TForm_Main& main_;
    QTimer timer_;
    QElapsedTimer clock_;
    AutosaveSchedule schedule_;
    AutosaveReporter reporter_;
    WorkspaceLeftOutTeller leftOut_;
    std::string written_;  // the workspace text last written
    std::thread writer_;
    std::unique_ptr<Write> write_;  // the save whose files the worker writes
    bool saving_ = false;
    bool stopped_ = false;
};

// Creates the keeper for the desktop program: TForm_Main::workspaceKeeper()
// returns it; the main window's start and close call into it.
TWorkspaceKeeper* InstallWorkspaceKeeper(TForm_Main& main);

}  // namespace zentyr
