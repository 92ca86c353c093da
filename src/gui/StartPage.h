#pragma once

// The start page of the empty workspace: what a newcomer can do first (a new
// setup, paste one, open an example, make a pilot) and the setups opened
// lately. It lies on the workspace while no child window is open.

#include <QFrame>
#include <filesystem>
#include <vector>

#include "core/startup/Workspace.h"

class QMdiArea;
class QVBoxLayout;

namespace zentyr {

class Session;

class TStartPage : public QFrame {
    Q_OBJECT
public:
    // Lies on `workspace`'s viewport; `recent` is the list of setups opened
    // lately as the workspace keeps it (read at each refresh).
    TStartPage(QMdiArea& workspace, const Session& session, const std::vector<WorkspaceRecent>& recent);
    // Shown (with the current recent setups) while the workspace has no child
    // window, hidden otherwise.
    void refresh();
    // The example setups beside the data, by file name.
    std::vector<std::filesystem::path> examples() const;

Q_SIGNALS:
    // The page's buttons: the window that shows the page acts on them.
    void newSetupRequested();
    void pasteSetupRequested();
    void makePilotRequested();
    void recentSetupRequested(const zentyr::WorkspaceRecent& recent);
    void exampleRequested(const std::filesystem::path& file);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void rebuildRecent();
    void showExamplesMenu(QWidget* below);

    QMdiArea& workspace_;
    const Session& session_;
    const std::vector<WorkspaceRecent>& recent_;
    QWidget* recentBox_ = nullptr;
    QVBoxLayout* recentLayout_ = nullptr;
    bool refreshQueued_ = false;
};

}  // namespace zentyr
