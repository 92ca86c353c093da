/*
 * Shows a start frame over the workspace's viewport while the workspace has no child windows. The
 * frame holds a title, an intro, one command button per start-page entry and a box of recent
 * setups. The constructor builds it hidden and watches the viewport: a resize re-centres it, and
 * child windows coming or going queue one deferred refresh. refresh decides whether it shows, then
 * rebuilds the recent buttons, sizes it and centres it. The buttons only emit signals for the
 * owning window to act on; the example button first opens a menu of the example files found on
 * disk.
 */
#include "gui/StartPage.h"

#include <QCommandLinkButton>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "gui/QtText.h"
#include "core/startup/Session.h"
#include "present/MainWindow.h"

namespace zentyr {

TStartPage::TStartPage(QMdiArea& workspace, const Session& session, const std::vector<WorkspaceRecent>& recent)
    : QFrame(workspace.viewport()), workspace_(workspace), session_(session), recent_(recent) {
    setObjectName(QStringLiteral("StartPage"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    auto* title = new QLabel(toQt(kStartPageTitle), this);
    QFont big = title->font();
    big.setBold(true);
    // The title is 1.4 times the base point size, so a 9 pt font gives 12.6 pt.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(toQt(kStartPageIntro), this));
    // Each entry's action sets the button's object name and its reaction. Three of them forward
    // the click as a signal; OpenExample opens a menu under the button instead.
    for (const StartPageEntry& entry : StartPageEntries()) {
        auto* button = new QCommandLinkButton(toQt(entry.caption), toQt(entry.hint), this);
        layout->addWidget(button);
        switch (entry.action) {
            case StartPageAction::NewSetup:
                button->setObjectName(QStringLiteral("Start_NewSetup"));
                connect(button, &QPushButton::clicked, this, &TStartPage::newSetupRequested);
                break;
            case StartPageAction::PasteSetup:
                button->setObjectName(QStringLiteral("Start_PasteSetup"));
                connect(button, &QPushButton::clicked, this, &TStartPage::pasteSetupRequested);
                break;
            case StartPageAction::OpenExample:
                button->setObjectName(QStringLiteral("Start_OpenExample"));
                connect(button, &QPushButton::clicked, this, [this, button] { showExamplesMenu(button); });
                break;
            case StartPageAction::MakePilot:
                button->setObjectName(QStringLiteral("Start_MakePilot"));
                connect(button, &QPushButton::clicked, this, &TStartPage::makePilotRequested);
                break;
        }
    }
    recentBox_ = new QWidget(this);
    recentLayout_ = new QVBoxLayout(recentBox_);
    recentLayout_->setContentsMargins(0, 6, 0, 0);
    recentLayout_->setSpacing(2);
    layout->addWidget(recentBox_);
    // The frame starts hidden; only refresh shows it, once the workspace is empty and the session
    // is ready.
    hide();
    // Child windows come and go as children of the viewport.
    workspace_.viewport()->installEventFilter(this);
}

bool TStartPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == workspace_.viewport()) {
        if (event->type() == QEvent::Resize) place();
        // The refresh is deferred until control returns to the event loop, so it runs after the
        // current event is handled. The flag collapses a burst of child events in one turn into a
        // single queued refresh.
        if ((event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) && !refreshQueued_) {
            refreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                refresh();
            });
        }
    }
    // Events are only observed here, never consumed, so the viewport still handles them.
    return QFrame::eventFilter(watched, event);
}

void TStartPage::refresh() {
    const bool empty = workspace_.subWindowList().isEmpty();
    // The frame is hidden when any child window is open, when the session is not ready yet, or
    // when it has shut down.
    if (!empty || !session_.ready() || session_.shutDown()) {
        hide();
        return;
    }
    // The recent buttons are rebuilt on each showing because recent_ refers to the workspace's
    // live list.
    rebuildRecent();
    adjustSize();
    place();
    show();
    // Raising keeps the frame above sibling widgets of the viewport.
    raise();
}

void TStartPage::place() {
    const QRect area = workspace_.viewport()->rect();
    // The size hint is clamped to the viewport. A 400x300 hint in a 350x600 viewport gives
    // 350x300, with the left edge 175 pixels left of the centre.
    QSize size = sizeHint().boundedTo(area.size());
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void TStartPage::rebuildRecent() {
    // Taking item 0 until none is left empties the layout. Each widget from the last build is
    // deleted along with its layout item.
    while (QLayoutItem* item = recentLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<WorkspaceRecent>& recent = recent_;
    // An empty list hides the whole box and adds no caption.
    recentBox_->setVisible(!recent.empty());
    if (recent.empty()) return;
    recentLayout_->addWidget(new QLabel(toQt(kStartPageRecent), recentBox_));
    for (const WorkspaceRecent& r : recent) {
        auto* button = new QPushButton(toQt(RecentSetupCaption(r)), recentBox_);
        button->setObjectName(QStringLiteral("Start_Recent"));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 8px;"));
        // r is captured by value, so the signal carries that entry even after the workspace's list
        // changes.
        connect(button, &QPushButton::clicked, this, [this, r] { Q_EMIT recentSetupRequested(r); });
        recentLayout_->addWidget(button);
    }
}

std::vector<std::filesystem::path> TStartPage::examples() const {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = session_.paths.programDirectory / std::string(kExamplesFolder);
    std::error_code ec;
    // The error_code overloads mean a missing or unreadable folder yields an empty list instead of
    // an exception, and the loop stops at the first error. Only regular files whose extension
    // compares equal to ".txt" are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt" && it->is_regular_file(ec)) files.push_back(it->path());
    // All the paths share one folder, so sorting whole paths orders them by file name.
    std::sort(files.begin(), files.end());
    return files;
}

// The menu deletes itself when it closes. With no files it shows one disabled placeholder entry;
// otherwise each stem emits its full path, captured by value. The menu pops up at the widget's
// bottom-left corner.
void TStartPage::showExamplesMenu(QWidget* below) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu_Examples"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto files = examples();
    if (files.empty()) menu->addAction(QStringLiteral("No example setups found"))->setEnabled(false);
    for (const std::filesystem::path& file : files)
        connect(menu->addAction(QString::fromStdString(file.stem().string())), &QAction::triggered, this,
                [this, file] { Q_EMIT exampleRequested(file); });
    menu->popup(below->mapToGlobal(QPoint(0, below->height())));
}

}  // namespace zentyr
