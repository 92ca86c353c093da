#pragma once

// The start page of the empty workspace: what a newcomer can do first (a new
// setup, paste one, open an example, make a pilot) and the setups opened
// lately. It lies on the workspace while no child window is open.

#include <QFrame>
#include <filesystem>
#include <vector>

class QVBoxLayout;

namespace zentyr {

class TForm_Main;

class TStartPage : public QFrame {
    Q_OBJECT
public:
    explicit TStartPage(TForm_Main& main);
    // Shown (with the current recent setups) while the workspace has no child
    // window, hidden otherwise.
    void refresh();
    // The example setups beside the data, by file name.
    std::vector<std::filesystem::path> examples() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void rebuildRecent();
    void showExamplesMenu(QWidget* below);

    TForm_Main& main_;
    QWidget* recentBox_ = nullptr;
    QVBoxLayout* recentLayout_ = nullptr;
    bool refreshQueued_ = false;
};

}  // namespace zentyr
