#pragma once

// Where the fitting panel lives in the main window: docked in Panel_Fitting
// at the left of the workspace (auto-hiding to a 10-pixel strip, resized by
// dragging Panel_Splitter between 261 and 500 pixels) or floating in a child
// window of its own. It also hands the panel's items to the topmost setup
// window.

#include <QObject>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "present/FittingPanel.h"
#include "present/MainWindow.h"

class QAction;
class QLabel;
class QMainWindow;
class QMdiArea;
class QMdiSubWindow;
class QProgressBar;
class QWidget;

namespace zentyr {

class DocumentManager;
class ImageLists;
class Prompter;
class Session;
class TForm_Main;
class TFrame_Fitting;
class TForm_FittingPanel;
class TWorkspaceKeeper;
class WindowRequests;
struct TModule;

// The window the panel is joined to, as the host sees it: the frame whose
// central widget, status bar and menu entries it takes part in, its
// workspace, and what the panel works with.
struct FittingPanelFrame {
    QMainWindow& window;
    QMdiArea& workspace;
    Session& session;
    DocumentManager& documents;
    const ImageLists& images;
    Prompter& prompter;
    WindowRequests& requests;
    std::function<QAction*(MainMenuItem)> action;
    std::function<void()> updateMenuStates;
    // Moves a child window inside the visible part of the workspace.
    std::function<void(QMdiSubWindow*)> placeInsideWorkspace;
    // The autosave keeper, null without one.
    std::function<TWorkspaceKeeper*()> workspaceKeeper;
};

inline constexpr int kFittingStripWidth = 10;
inline constexpr int kFittingPanelMinWidth = 261;
inline constexpr int kFittingPanelMaxWidth = 500;
inline constexpr int kFittingSplitterWidth = 3;

// The width the panel takes while the splitter is dragged.
int ClampFittingPanelWidth(int width);

class TFittingPanelHost : public QObject {
    Q_OBJECT
public:
    explicit TFittingPanelHost(FittingPanelFrame frame);
    ~TFittingPanelHost() override;

    // The start-up step: the frame with its categories, docked or floating as
    // the options say.
    void create();
    // After the window placement: shows the panel when the options say so.
    void restore();
    // The floating window's bounds into the options (at its closing and at
    // shutdown); storeSize only its width and height (every resize).
    void storePlacement();
    void storeSize();

    void View_FittingClick();
    void toggleDock();
    // Collapses a docked, unpinned panel to the strip.
    void HideFittingPanel();
    void expand();

    // The item goes to the topmost setup window; false when none took it.
    bool addItemToSetupWindow(const FittingItem& item);

    TFrame_Fitting* frame() const { return frame_; }
    QWidget* panelFitting() const { return Panel_Fitting; }
    QWidget* panelSplitter() const { return Panel_Splitter; }
    QMdiSubWindow* floatingWindow() const { return floating_; }
    bool shown() const;

    // File, Preferences: the dialog, and on OK the options and every window follow.
    void File_PreferencesClick();
    // The damage profile window of the setup windows' "Edit custom profiles...".
    void editDamageProfiles(QWidget* parent);
    // "Open Market Group" of a setup window: the panel shows the group.
    void openMarketGroup(std::int64_t marketGroup);
    // A module was fitted or left a slot: the panel's recently used list.
    void pushRecentItem(const TModule* module);
    // The status bar's "Abort" released over it.
    void StatusBar_Abort();
    // The prices every setup window shows, after a fetch stored new ones.
    void refreshPrices();
    QLabel* statusText() const { return statusText_; }
    QLabel* statusAbort() const { return statusAbort_; }
    QProgressBar* progress() const { return progress_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveChildren(int dx);
    // `keepInPlace`: the other windows move with the workspace's edge so that
    // they stay where they are on the screen. Not at the first showing, where
    // the places just restored are already the workspace's own.
    void showDocked(bool show, bool keepInPlace = true);
    void showFloating(bool show);
    void installPriceEvents();

    FittingPanelFrame owner_;
    TFrame_Fitting* frame_ = nullptr;
    QWidget* Panel_Fitting = nullptr;
    QWidget* Panel_Splitter = nullptr;
    QPointer<QMdiSubWindow> floating_;
    QLabel* statusText_ = nullptr;
    QLabel* statusAbort_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool abortPressed_ = false;
    bool created_ = false;
    bool dragging_ = false;
    int dragStartX_ = 0;
    int dragStartWidth_ = 0;
};

// Joins the fitting panel, the secondary lists, the price status bar, the
// preferences and the damage profile window to a main window. Call before
// its start-up: the price worker's events must be in place by then. The
// panel itself is built at the window's first showing. (The main window's
// own code: it connects the window's signals to the host.)
TFittingPanelHost* InstallFittingPanel(TForm_Main& main);

}  // namespace zentyr
