/*
 * Saves the stores and the workspace file a while after each change, and rebuilds the workspace's
 * windows from that file at start. The constructor follows the stores' Modified flags, the
 * document manager's signals and the events of the workspace viewport and its sub-windows; all of
 * them end in noteChange, which feeds the AutosaveSchedule, and arm sets the single-shot timer for
 * its due time. saveNow takes the snapshot and workspace text on the GUI thread and hands them in
 * a Write to one worker thread; finishWrite joins it back on the GUI thread. Until restore sets
 * restored_, arm never starts the timer, so no autosave runs. beforeShutdown stops all further
 * saving and writes the workspace on the calling thread.
 */
#include "gui/WorkspaceKeeper.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QCoreApplication>
#include <QSlider>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

#include "core/util/ChangeFlag.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "gui/DocumentManager.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Import.h"
#include "gui/TForm_Setups.h"
#include "present/MainWindow.h"
#include "present/SecondaryList.h"
#include "present/WorkspaceRestore.h"

namespace zentyr {

namespace {

WorkspaceRect rectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect qRect(const WorkspaceRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The tool windows the workspace keeps, by kind.
const char* toolKind(QWidget* widget) {
    // These names are the kinds restore accepts and openTool opens; any other widget gives null
    // and capture skips its sub-window.
    if (qobject_cast<TForm_DPSGraph*>(widget)) return "DPSGraph";
    if (qobject_cast<TForm_DDCalc*>(widget)) return "DDCalc";
    if (qobject_cast<TForm_Import*>(widget)) return "Import";
    return nullptr;
}

// What a DPS graph or a doomsday test showed; `formAt` gives the window of a
// 0-based plan index.
void restoreTool(QWidget* widget, const WorkspaceTool& tool, const std::function<TForm_Setups*(int)>& formAt) {
    // Graph items and doomsday columns whose window cannot be resolved through formAt are dropped.
    if (auto* graph = qobject_cast<TForm_DPSGraph*>(widget)) {
        for (const WorkspaceGraphItem& item : tool.graphItems)
            if (TForm_Setups* form = formAt(item.window - 1)) graph->addSetup(*form->document(), item.role);
        graph->attackerTrack()->setValue(tool.attackerTrack);
        graph->targetTrack()->setValue(tool.targetTrack);
        graph->setSelectedDistance(tool.selectedDistance);
    } else if (auto* doomsday = qobject_cast<TForm_DDCalc*>(widget)) {
        std::vector<TDoomsdayStrike> strikes;
        for (const WorkspaceStrike& s : tool.strikes) strikes.push_back({static_cast<std::uint8_t>(s.type), s.level});
        doomsday->addStrikes(strikes);
        std::vector<const void*> columns;
        for (std::int32_t column : tool.columns)
            if (TForm_Setups* form = formAt(column - 1)) columns.push_back(form->context());
        doomsday->orderColumns(columns);
    }
}

}  // namespace

TWorkspaceKeeper::TWorkspaceKeeper(WorkspaceKeeperHost host, QObject* parent) : QObject(parent), host_(std::move(host)) {
    // clock_ is the time base for every due time held in schedule_, armedFor_ and
    // changedDuringWrite_.
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &TWorkspaceKeeper::timeout);
    // The stores: every Modified flag set, on whichever thread set it.
    storeFollower_ = StoreChanges::follow([this] {
        // The follower may run on any thread. Only the first flag set since the last posted call
        // wins this exchange and posts; the rest of a burst is covered by that one noteChange on
        // the GUI thread.
        if (storeChangePosted_.exchange(true)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before noteChange, so a flag set while it runs posts a new call instead
                // of being lost.
                storeChangePosted_ = false;
                noteChange();
            },
            Qt::QueuedConnection);
    });
    // The documents: edits, pilots, commanders, projections, states, names,
    // and the windows opened and closed.
    DocumentManager& documents = host_.documents;
    connect(&documents, &DocumentManager::documentAdded, this, [this](SetupDocument* document) {
        followDocument(document);
        noteChange();
    });
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TWorkspaceKeeper::noteChange);
    connect(&documents, &DocumentManager::documentRefreshed, this, &TWorkspaceKeeper::noteChange);
    connect(&documents, &DocumentManager::documentRenamed, this, &TWorkspaceKeeper::noteChange);
    connect(&documents, &DocumentManager::documentModified, this, &TWorkspaceKeeper::noteChange);
    // The workspace's windows: placed, sized, maximised, minimised, activated,
    // opened and closed.
    QMdiArea* area = &host_.area;
    // The sub-windows are the viewport's children, so its ChildPolished and ChildRemoved events
    // report windows opening and closing.
    viewport_ = area->viewport();
    viewport_->installEventFilter(this);
    // Sub-windows that exist already; later ones arrive through the event filter.
    for (QMdiSubWindow* sub : area->subWindowList()) followSubWindow(sub);
    connect(area, &QMdiArea::subWindowActivated, this, &TWorkspaceKeeper::noteChange);
}

void TWorkspaceKeeper::followDocument(SetupDocument* document) {
    // UniqueConnection keeps a document or form followed twice from noting each change twice.
    connect(document, &SetupDocument::linksChanged, this, &TWorkspaceKeeper::noteChange, Qt::UniqueConnection);
    if (TForm_Setups* form = TForm_Setups::of(document))
        connect(form, &TForm_Setups::panelSettingsChanged, this, &TWorkspaceKeeper::noteChange, Qt::UniqueConnection);
}

void TWorkspaceKeeper::followSubWindow(QObject* child) {
    auto* sub = qobject_cast<QMdiSubWindow*>(child);
    if (!sub) return;
    sub->installEventFilter(this);
    // A DPS graph or doomsday test also changes without its sub-window moving, so its own changed
    // signal is followed.
    if (auto* graph = qobject_cast<TForm_DPSGraph*>(sub->widget()))
        connect(graph, &TForm_DPSGraph::changed, this, &TWorkspaceKeeper::noteChange, Qt::UniqueConnection);
    else if (auto* doomsday = qobject_cast<TForm_DDCalc*>(sub->widget()))
        connect(doomsday, &TForm_DDCalc::changed, this, &TWorkspaceKeeper::noteChange, Qt::UniqueConnection);
}

bool TWorkspaceKeeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
        // A sub-window is added while it is still being made (not yet a
        // QMdiSubWindow); it is polished when it is first shown.
        if (watched == viewport_) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            // ChildRemoved only notes the change; a polished child that is not a QMdiSubWindow is
            // ignored by followSubWindow but still counts as a change.
            if (event->type() == QEvent::ChildPolished) followSubWindow(child);
            noteChange();
        }
        break;
    case QEvent::Show:
        // The window is in its sub-window by now.
        if (watched != viewport_) followSubWindow(watched);
        noteChange();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Moves and resizes of the viewport itself are not counted, only those of the sub-windows.
        if (watched != viewport_) noteChange();
        break;
    default:
        break;
    }
    // Never consumes an event; watching does not change how the windows behave.
    return QObject::eventFilter(watched, event);
}

void TWorkspaceKeeper::noteChange() {
    // After beforeShutdown nothing is scheduled any more.
    if (stopped_) return;
    const std::int64_t now = clock_.elapsed();
    if (saving_ || writing()) {
        // The save in flight took what was before; this goes with the next.
        if (!changedDuringWrite_) changedDuringWrite_ = now;
        return;
    }
    schedule_.changed(now);
    arm();
}

void TWorkspaceKeeper::arm() {
    // Before the workspace is restored nothing is saved; a write in flight
    // arms the next save when it ends.
    if (stopped_ || !restored_ || saving_ || writing()) return;
    const std::optional<std::int64_t> due = schedule_.due();
    if (!due) {
        // Nothing waits, so a timer left running is stopped.
        timer_.stop();
        return;
    }
    // A window dragged about tells many changes of one due save.
    if (timer_.isActive() && armedFor_ == *due) return;
    armedFor_ = *due;
    // A due time already past gives 0, which fires on the next event loop pass; the wait is
    // clamped because QTimer takes an int.
    const std::int64_t wait = std::max<std::int64_t>(0, *due - clock_.elapsed());
    timer_.start(static_cast<int>(std::min<std::int64_t>(wait, std::numeric_limits<int>::max())));
}

void TWorkspaceKeeper::timeout() {
    // A write in flight re-arms from finishWrite, so nothing is lost by returning.
    if (stopped_ || saving_ || writing()) return;
    Session& session = host_.session;
    // Returns without re-arming; the next noteChange arms again.
    if (!session.ready() || session.shutDown()) return;
    if (schedule_.isDue(clock_.elapsed())) saveNow();
    else arm();
}

void TWorkspaceKeeper::setDelay(std::int64_t delayMs) {
    const bool enabled = schedule_.enabled();
    const bool waiting = schedule_.due().has_value();
    // A new schedule forgets the waiting change, so the enabled state is carried over and a change
    // that waited is noted again at the current time under the new delay.
    schedule_ = AutosaveSchedule(delayMs);
    schedule_.setEnabled(enabled);
    if (waiting) noteChange();
}

std::filesystem::path TWorkspaceKeeper::workspaceFile() const {
    return host_.session.paths.userFile(std::string(kWorkspaceFileName));
}

void TWorkspaceKeeper::setAutosave(bool on) {
    schedule_.setEnabled(on);
    // The workspace file keeps the setting.
    noteChange();
    arm();
}

Workspace TWorkspaceKeeper::capture() const {
    Workspace w;
    w.autosave = schedule_.enabled();
    std::vector<TForm_Setups*> forms;
    for (SetupDocument* d : host_.documents.documents())
        if (TForm_Setups* form = TForm_Setups::of(d); form && d->setup() && d->context()) forms.push_back(form);
    auto number = [&](const TCalcContext* context) -> std::int32_t {
        for (std::size_t i = 0; i < forms.size(); ++i)
            if (forms[i]->context() == context) return static_cast<std::int32_t>(i + 1);
        // 0 stands for a context not among the captured windows.
        return 0;
    };
    // The setups open now count as the latest opened.
    w.recent = host_.recentSetups();
    // Goes from the last form to the first, so the first form is the one noted last.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        NoteRecentSetup(w.recent, (*it)->setup()->ship->name, (*it)->setup()->name);
    QMdiSubWindow* current = host_.area.currentSubWindow();
    for (std::size_t i = 0; i < forms.size(); ++i) {
        TForm_Setups& form = *forms[i];
        WorkspaceWindow win = CaptureWorkspaceWindow(*form.setup(), *form.context(), number);
        // A form outside a sub-window keeps the default geometry and can never be the active
        // window.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(form.parentWidget())) {
            win.geometry = rectOf(sub->geometry());
            win.maximized = sub->isMaximized();
            win.minimized = sub->isMinimized();
            if (sub == current) w.activeWindow = static_cast<std::int32_t>(i + 1);
        }
        if (form.damageProfile()) win.damageProfile = form.damageProfile()->name;
        win.defenceMode = form.defenceMode();
        // A lock target that is not a captured window is stored as 0.
        if (const TForm_Setups* target = form.lockTarget()) win.lockTarget = number(target->context());
        win.lockSignature = form.lockSignature();
        w.windows.push_back(std::move(win));
    }
    for (QMdiSubWindow* sub : host_.area.subWindowList()) {
        // Setup windows and any other non-tool sub-window give null here and are skipped.
        const char* kind = toolKind(sub->widget());
        if (!kind) continue;
        WorkspaceTool tool;
        tool.kind = kind;
        tool.geometry = rectOf(sub->geometry());
        // Graph items and doomsday columns hold context pointers as keys; a key matching no
        // captured window gives 0 and is left out.
        auto windowOf = [&](const void* key) { return number(static_cast<const TCalcContext*>(key)); };
        if (auto* graph = qobject_cast<TForm_DPSGraph*>(sub->widget())) {
            for (const auto& item : graph->graph().items())
                if (const std::int32_t n = windowOf(item->key)) tool.graphItems.push_back({n, item->role});
            tool.attackerTrack = graph->graph().attackerTrack();
            tool.targetTrack = graph->graph().targetTrack();
            tool.selectedDistance = graph->graph().selectedDistance();
        } else if (auto* doomsday = qobject_cast<TForm_DDCalc*>(sub->widget())) {
            for (const TDoomsdayStrike& s : doomsday->test().strikes()) tool.strikes.push_back({s.type, s.level});
            for (const TDoomsdayColumn& c : doomsday->test().columns())
                if (const std::int32_t n = windowOf(c.key)) tool.columns.push_back(n);
        }
        w.tools.push_back(std::move(tool));
    }
    return w;
}

std::string TWorkspaceKeeper::writeWorkspace(const Workspace& workspace) {
    // Returns an empty string, so nothing is told and nothing is written.
    if (host_.session.readOnly()) return {};  // another running copy owns the folder
    std::vector<std::string> leftOut;
    std::string text = serializeWorkspace(workspace, &leftOut);
    // Called even when nothing is written, so a left-out part is reported once whatever the disk
    // holds.
    std::string told = leftOut_.tell(leftOut);
    // Text equal to the last written one skips the disk.
    if (text == written_) return told;
    const std::filesystem::path file = workspaceFile();
    std::error_code ec;
    // The error of creating the folder is ignored; a missing folder then shows up when the file is
    // written.
    std::filesystem::create_directories(file.parent_path(), ec);
    writeFileAtomic(file, text);
    // written_ changes only once the write returned; a throwing write leaves it, so the next save
    // tries again.
    written_ = std::move(text);
    return told;
}

// One save: what the GUI thread took, and what the worker made of it.
struct TWorkspaceKeeper::Write {
    Session::SaveReport report;  // what failed while taking it
    Session::SaveSnapshot stores;
    std::filesystem::path workspaceFile;
    std::optional<std::string> workspace;  // the workspace text, when it changed
    // Set by the worker.
    Session::SaveWritten written;
    bool workspaceWritten = false;
    // Atomic because the worker sets it while beforeShutdown polls it on the GUI thread.
    std::atomic<bool> done{false};
};

TWorkspaceKeeper::~TWorkspaceKeeper() {
    // Unfollows first so no new change is posted to a dying keeper; a std::thread still joinable
    // when destroyed would terminate the program.
    StoreChanges::unfollow(storeFollower_);
    if (writer_.joinable()) writer_.join();
}

void TWorkspaceKeeper::saveNow() {
    Session& session = host_.session;
    // A read-only copy (another one owns the folder) writes nothing.
    if (saving_ || writing() || stopped_ || !session.ready() || session.shutDown() || session.readOnly()) return;
    // While saving_ is set, changes raised by taking the snapshot go to changedDuringWrite_
    // instead of the schedule; writing() is still false until writer_ is assigned.
    saving_ = true;
    timer_.stop();
    // The snapshot taken now covers every change made so far, so an earlier change noted during a
    // write is dropped.
    changedDuringWrite_.reset();
    auto write = std::make_unique<Write>();
    write->stores = session.takeSnapshot(write->report);
    std::vector<std::string> leftOut;
    std::string text = serializeWorkspace(capture(), &leftOut);
    if (std::string told = leftOut_.tell(leftOut); !told.empty()) write->report.notices.push_back(std::move(told));
    // The workspace file is written only when its text differs from the last written one;
    // otherwise the optional stays empty and the worker skips it.
    if (text != written_) {
        write->workspaceFile = workspaceFile();
        write->workspace = std::move(text);
    }
    write_ = std::move(write);
    // job stays valid while the thread runs: write_ owns it and is moved out only in finishWrite,
    // after the join.
    Write* job = write_.get();
    writer_ = std::thread([this, job] {
        // The workspace first: once a setups file is new, so is the workspace.
        if (job->workspace) {
            try {
                std::error_code ec;
                std::filesystem::create_directories(job->workspaceFile.parent_path(), ec);
                writeFileAtomic(job->workspaceFile, *job->workspace);
                job->workspaceWritten = true;
            } catch (const FileError& e) {
                // A workspace failure is recorded and the stores are still written.
                job->written.failures.emplace_back(e.what());
            }
        }
        Session::writeSnapshot(job->stores, job->written);
        // Set before the completion is posted, so beforeShutdown can stop waiting even if the
        // queued call never runs.
        job->done = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Finished already by the close.
                if (stopped_ || !writing()) return;
                const Session::SaveReport report = finishWrite();
                // Failures and notices become one message; an empty one shows nothing.
                const std::string text = reporter_.report(report.failures, report.notices);
                if (!text.empty()) host_.prompter.showMessage(text);
            },
            Qt::QueuedConnection);
    });
    // From here writing() alone marks the save in flight until finishWrite joins.
    saving_ = false;
}

Session::SaveReport TWorkspaceKeeper::finishWrite() {
    // Blocks if the worker is still writing; from the queued completion it has already finished.
    writer_.join();
    std::unique_ptr<Write> write = std::move(write_);
    Session::SaveReport report = std::move(write->report);
    // The session marks what failed unsaved again, so a later save writes it.
    host_.session.finishSave(write->stores, write->written);
    for (const std::string& f : write->written.failures) report.failures.push_back(f);
    // Only a written workspace becomes written_; after a failure the texts differ and the next
    // save retries.
    if (write->workspaceWritten) written_ = std::move(*write->workspace);
    // The schedule learns of the save and whether anything failed.
    schedule_.saved(clock_.elapsed(), !report.failures.empty());
    // What was changed during the write is due a delay after its change.
    if (changedDuringWrite_) schedule_.changed(*changedDuringWrite_);
    changedDuringWrite_.reset();
    // Arms for a change noted during the write, or stops a timer left running when nothing waits.
    arm();
    return report;
}

std::vector<std::string> TWorkspaceKeeper::beforeShutdown() {
    std::vector<std::string> failures;
    if (stopped_) return failures;
    // Set first, so noteChange, arm, timeout and the worker's queued completion all do nothing
    // from here.
    stopped_ = true;
    timer_.stop();
    if (writing()) {
        // A slow disk: after half a second the status bar tells why the
        // window does not close yet.
        QElapsedTimer waited;
        waited.start();
        while (!write_->done && waited.elapsed() < kCloseNoteMs) QThread::msleep(5);
        if (!write_->done) {
            host_.showStatusNote(QStringLiteral("Finishing the last save..."), 60000);
            // Lets the note be painted; user input is held back so no click acts during the wait.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // What failed is unsaved again: the shutdown writes it.
        Session::SaveReport report = finishWrite();
        // Only notices are returned; failed stores stay unsaved for the shutdown's own write.
        for (std::string& n : report.notices) failures.push_back(std::move(n));
    }
    // Without a ready session there is no workspace to capture.
    if (!host_.session.ready()) return failures;
    try {
        // Written on this thread with no worker, so the file holds the windows as they stand
        // before they close.
        if (std::string told = writeWorkspace(capture()); !told.empty()) failures.push_back(std::move(told));
    } catch (const FileError& e) {
        failures.emplace_back(e.what());
    }
    return failures;
}

void TWorkspaceKeeper::restore() {
    Session& session = host_.session;
    if (!session.ready()) return;
    const WorkspaceLoad load = LoadWorkspace(workspaceFile(), !session.readOnly());
    schedule_.setEnabled(load.workspace.autosave);
    host_.setRecentSetups(load.workspace.recent);
    WorkspacePlan plan = PlanWorkspace(load.workspace, session);
    QMdiArea* area = &host_.area;

    // Every window first, so that links between them can be made.
    std::vector<TForm_Setups*> forms(plan.windows.size(), nullptr);
    for (std::size_t i = 0; i < plan.windows.size(); ++i) {
        const WorkspaceWindowPlan& p = plan.windows[i];
        forms[i] = host_.openSetup(*p.setup);
        // A window showing some other setup is treated as not opened.
        if (!forms[i] || forms[i]->setup() != p.setup) {
            plan.skipped.push_back("the window of the setup \"" + p.setup->name + "\" of " + p.setup->ship->name +
                                   " (it could not be opened)");
            forms[i] = nullptr;
            continue;
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(forms[i]->parentWidget())) {
            // A zero-sized rectangle means no geometry was saved, and the window stays where
            // openSetup placed it.
            if (p.geometry.width > 0 && p.geometry.height > 0) {
                sub->setGeometry(qRect(p.geometry));
                host_.placeInsideWorkspace(sub);
            }
            if (p.maximized) sub->showMaximized();
            else if (p.minimized) sub->showMinimized();
        }
    }
    auto formAt = [&](int index) -> TForm_Setups* {
        // Plan indices are 0-based; -1 and indices past the end give null.
        return index >= 0 && static_cast<std::size_t>(index) < forms.size() ? forms[static_cast<std::size_t>(index)] : nullptr;
    };
    for (std::size_t i = 0; i < plan.windows.size(); ++i) {
        TForm_Setups* form = forms[i];
        if (!form) continue;
        const WorkspaceWindowPlan& p = plan.windows[i];
        TSetup& setup = *form->setup();
        TCalcContext& context = *form->context();
        if (p.setCharacter) {
            context.character = p.character;
            form->UpdateCharacterList();
        }
        form->setDamageProfile(p.damageProfile);
        form->setDefenceMode(p.defenceMode);
        // States and side effects are not kept in the setups file: setting
        // them back is no change of the setup.
        for (const auto& [slot, state] : p.moduleStates) setup.slots[static_cast<std::size_t>(slot)].moduleState = state;
        for (const auto& [place, on] : p.boosters)
            if (TBooster* booster = setup.boosters[static_cast<std::size_t>(place - 1)].get())
                ApplyBoosterSideEffects(*booster, on);
        for (int level = 0; level < kCommanderLevels; ++level) {
            const auto& c = p.commanders[static_cast<std::size_t>(level)];
            // A commander character wins over a commander window; a window that failed to open
            // leaves the level unset.
            if (c.character) ChooseCommanderCharacter(context, level, c.character);
            else if (TForm_Setups* commander = formAt(c.window)) ChooseCommanderContext(context, level, commander->context());
        }
        for (const auto& e : p.projected) {
            // The count before adding tells whether the effect was added; e.g. with 3 effects a
            // new one sits at index 3, which is switched off when it was saved off.
            const std::size_t before = context.projectedEffects().size();
            if (TForm_Setups* source = formAt(e.window)) {
                // A slot of 0 or more names a module slot of the source window; a negative one
                // means the source's drone.
                if (e.slot >= 0) context.addProjectedSlot(*source->context(), e.slot);
                else context.addProjectedDroneOf(*source->context(), e.drone);
            } else if (e.module) {
                context.addProjectedModule(e.module);
            } else if (e.drone) {
                context.addProjectedDrone(e.drone);
            }
            if (context.projectedEffects().size() > before && !e.on) context.setProjectedOn(before, false);
        }
        // A lock target window wins over a stored lock signature.
        if (TForm_Setups* target = formAt(p.lockTarget)) form->setLockTarget(target);
        else form->setLockSignature(p.lockSignature);
    }
    // Two rounds, so that every window computes with its commanders' and
    // sources' final figures.
    for (int round = 0; round < 2; ++round)
        for (TForm_Setups* form : forms)
            if (form && form->document()) form->document()->refresh(true, true);
    for (const WorkspaceTool& tool : plan.tools) {
        // The window count before opening shows whether openTool made a window; the new one is
        // taken to be the last in the list.
        const int before = static_cast<int>(area->subWindowList().size());
        if (tool.kind != "DPSGraph" && tool.kind != "DDCalc" && tool.kind != "Import") continue;
        host_.openTool(tool.kind);
        const QList<QMdiSubWindow*> subs = area->subWindowList();
        // No new window: the tool is skipped.
        if (static_cast<int>(subs.size()) <= before) continue;
        if (tool.geometry.width > 0 && tool.geometry.height > 0) {
            subs.back()->setGeometry(qRect(tool.geometry));
            host_.placeInsideWorkspace(subs.back());
        }
        restoreTool(subs.back()->widget(), tool, formAt);
    }
    if (TForm_Setups* active = formAt(plan.activeWindow))
        if (auto* sub = qobject_cast<QMdiSubWindow*>(active->parentWidget())) area->setActiveSubWindow(sub);
    host_.restored();
    // The file may still name what was left out: the first autosave rewrites it.
    written_.clear();
    // From here arm may start the timer; noteChange schedules the first autosave.
    restored_ = true;
    noteChange();

    std::string text = load.notice;
    const std::string skipped = WorkspaceSkippedText(plan.skipped);
    // Separates the load notice from the skipped list by a blank line; either may be empty.
    if (!skipped.empty()) text += (text.empty() ? "" : "\r\n\r\n") + skipped;
    if (!text.empty()) host_.prompter.showMessage(text);
}

}  // namespace zentyr
