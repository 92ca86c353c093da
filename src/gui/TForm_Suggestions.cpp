/*
 * Shows every module one slot of a setup accepts, ranked by a chosen figure, and fits the chosen
 * row's module into that slot. restart stops any running worker, copies the document's context and
 * the window's damage profile, and runs rankSlot on a new thread. The thread reports progress
 * through atomics that a 50 ms timer polls, and posts its result back with a queued call to
 * finished. finished drops results from older generations, then stores the ranking and calls
 * fillList, which filters the ranking into shown_ and rebuilds the list. fitRow checks the chosen
 * module against the current setup before fitting it.
 */
#include "gui/TForm_Suggestions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/engine/CalcContext.h"
#include "core/options/DamageProfiles.h"
#include "core/startup/Session.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "present/ContextFigures.h"
#include "present/MainWindow.h"
#include "gui/TForm_Setups.h"

namespace zentyr {

namespace {

// Column indexes of the list, with kColumns as the count. Loops from ColValue up to ColMark cover
// the four figure columns: value, change, CPU and powergrid.
enum Column { ColModule, ColValue, ColChange, ColCpu, ColPower, ColMark, kColumns };

// Red and green texts; a normal text keeps the palette's colour.
void colour(QTreeWidgetItem* item, int column, TTextColour colour) {
    if (colour == TTextColour::Red) item->setForeground(column, QColor(200, 0, 0));
    if (colour == TTextColour::Green) item->setForeground(column, QColor(0, 140, 0));
}

// Collects addresses into the session's databases and the services' panel keywords, with no copy
// made. The session must therefore outlive every ranking and drop check given these sources.
TCandidateSources candidateSources(const WindowServices& services) {
    Session& s = services.session;
    TCandidateSources sources;
    sources.modules = &s.modules;
    sources.charges = &s.charges;
    sources.shipClassNames = &s.ships.classNames();
    sources.keywords = &s.keywords;
    sources.panelKeywords = &services.panelKeywords;
    return sources;
}

}  // namespace

// Builds the widgets top to bottom, wires the signals, sizes the columns from the font, and ends
// with restart. A ranking therefore begins as soon as the window exists, provided the document has
// a context.
TForm_Suggestions::TForm_Suggestions(const WindowServices& services, TForm_Setups& window, int slot)
    : QWidget(nullptr), services_(services), document_(window.document()), window_(&window), slot_(slot) {
    setObjectName(QStringLiteral("TForm_Suggestions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    Label_Slot = new QLabel(this);
    Label_Slot->setObjectName(QStringLiteral("Label_Slot"));
    layout->addWidget(Label_Slot);

    auto* row = new QHBoxLayout;
    auto* byLabel = new QLabel(QStringLiteral("Rank by:"), this);
    row->addWidget(byLabel);
    ComboBox_Key = new QComboBox(this);
    ComboBox_Key->setObjectName(QStringLiteral("ComboBox_Key"));
    // Only figure keys flagged as ranking keys are offered. Each entry's data holds the key
    // string, which chosenKey and chooseKey look up.
    for (const TFigureKey& key : figureKeys())
        if (key.ranks) ComboBox_Key->addItem(toQt(std::string(key.label)), toQt(std::string(key.key)));
    // If "dps_total" is not among the offered keys, findData returns -1 and the box has no current
    // item. chosenKey then falls back to the "dps_total" key itself.
    ComboBox_Key->setCurrentIndex(ComboBox_Key->findData(QStringLiteral("dps_total")));
    byLabel->setBuddy(ComboBox_Key);
    row->addWidget(ComboBox_Key);
    Edit_Filter = new QLineEdit(this);
    Edit_Filter->setObjectName(QStringLiteral("Edit_Filter"));
    Edit_Filter->setPlaceholderText(QStringLiteral("Filter by name"));
    Edit_Filter->setClearButtonEnabled(true);
    row->addWidget(Edit_Filter, 1);
    CheckBox_OnlyFits = new QCheckBox(QStringLiteral("Only what fits"), this);
    CheckBox_OnlyFits->setObjectName(QStringLiteral("CheckBox_OnlyFits"));
    CheckBox_OnlyFits->setToolTip(QStringLiteral("Only modules that leave CPU and powergrid enough"));
    row->addWidget(CheckBox_OnlyFits);
    layout->addLayout(row);

    Label_Progress = new QLabel(this);
    Label_Progress->setObjectName(QStringLiteral("Label_Progress"));
    Label_Progress->hide();
    layout->addWidget(Label_Progress);

    List_ = new QTreeWidget(this);
    List_->setObjectName(QStringLiteral("List_Suggestions"));
    List_->setRootIsDecorated(false);
    List_->setUniformRowHeights(true);
    List_->setAllColumnsShowFocus(true);
    List_->setColumnCount(kColumns);
    List_->header()->setStretchLastSection(true);
    List_->setToolTip(QStringLiteral("Double click or Enter fits the module into the slot"));
    layout->addWidget(List_, 1);

    // Only a new figure needs a new ranking. The filter text and the check box refilter the last
    // finished ranking through fillList, without touching the worker.
    connect(ComboBox_Key, &QComboBox::activated, this, [this](int) { restart(); });
    connect(Edit_Filter, &QLineEdit::textChanged, this, [this] { fillList(); });
    connect(CheckBox_OnlyFits, &QCheckBox::toggled, this, [this] { fillList(); });
    // The activated item's index is an index into shown_, because fillList adds the items in
    // shown_ order. The "empty" placeholder item has index 0 while shown_ is empty, so fitRow
    // rejects it.
    connect(List_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item, int) { fitRow(List_->indexOfTopLevelItem(item)); });
    // Progress is polled every 50 ms on this thread. The worker only writes the atomics done_ and
    // total_.
    progressTimer_.setInterval(50);
    connect(&progressTimer_, &QTimer::timeout, this, &TForm_Suggestions::pollProgress);

    // Every engine run of the setup (its own edit, undo, or one that reached
    // it from another setup) ranks again; the old ranking is cancelled.
    DocumentManager& documents = services_.documents;
    connect(&documents, &DocumentManager::documentRefreshed, this,
            [this](SetupDocument* document, const TCalcContext&) {
                if (document == document_) restart();
            });
    connect(&documents, &DocumentManager::documentRenamed, this, [this](SetupDocument* document) {
        if (document == document_) restart();
    });
    connect(&documents, &DocumentManager::documentAboutToClose, this, &TForm_Suggestions::documentAboutToClose);
    // Size from the font: the module column holds a long name.
    const QFontMetrics fm(font());
    // The module column fits a long sample name plus 40 px for the icon and padding. Each figure
    // column fits a sample number plus 24 px.
    List_->setColumnWidth(ColModule, fm.horizontalAdvance(QStringLiteral("Tessaran Navy Large Shield Extender")) + 40);
    for (int c = ColValue; c < ColMark; ++c) List_->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("-1,234.56")) + 24);
    // The preferred width is the module column, plus the four figure columns, plus the longest
    // mark text and a 60 px margin. The preferred height is 28 text lines.
    preferred_ = QSize(List_->columnWidth(ColModule) + 4 * List_->columnWidth(ColValue) +
               fm.horizontalAdvance(QStringLiteral("Exceeds CPU and powergrid")) + 60,
           fm.height() * 28);
    restart();
}

// Cancels and joins, so the thread has ended before the members it reads and writes are destroyed.
TForm_Suggestions::~TForm_Suggestions() { stopWorker(); }

const TFigureKey& TForm_Suggestions::chosenKey() const {
    const TFigureKey* key = findFigureKey(fromQt(ComboBox_Key->currentData().toString()));
    // This fallback covers a current item whose data names no known key, or an empty box.
    return key ? *key : *findFigureKey("dps_total");
}

// cancel_ is set before the join so that rankSlot, which sees the flag through options.cancel, can
// return early. The join still blocks this thread until the worker ends. cancel_ stays true until
// restart clears it.
void TForm_Suggestions::stopWorker() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

// A key that is not in the box (one that does not rank) changes nothing and starts no ranking.
bool TForm_Suggestions::chooseKey(std::string_view key) {
    const int index = ComboBox_Key->findData(toQt(key));
    if (index < 0) return false;
    ComboBox_Key->setCurrentIndex(index);
    restart();
    return true;
}

void TForm_Suggestions::setSlot(int slot) {
    slot_ = slot;
    restart();
}

void TForm_Suggestions::updateCaption() {
    const TSetup* setup = document_ ? document_->setup() : nullptr;
    // Without a setup, or with a slot outside 0 to kSlotCount - 1, the caption is left as it was.
    if (!setup || slot_ < 0 || slot_ >= static_cast<int>(kSlotCount)) return;
    const QString caption = toQt(suggestionsCaption(setup->ship ? setup->ship->name : std::string(), setup->name,
                                                    slot_, setup->slots[static_cast<std::size_t>(slot_)].slotKind));
    setWindowTitle(caption);
    // When the window is hosted in an MDI sub-window, the sub-window's frame shows the same
    // caption.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(caption);
}

// The old worker is joined first. Only one thread then exists, and the atomics are reset with no
// writer racing them. Without a context nothing starts: finished_ keeps its old value and the
// timer stays stopped.
void TForm_Suggestions::restart() {
    stopWorker();
    updateCaption();
    TCalcContext* context = document_ ? document_->context() : nullptr;
    if (!context || !context->setup) return;
    // Each start gets a new generation. A result still queued from an earlier run carries the old
    // number, and finished discards it.
    ++generation_;
    cancel_ = false;
    done_ = 0;
    total_ = 0;
    finished_ = false;
    // The start time lets pollProgress hold back the progress label for short rankings.
    startedAt_ = QDateTime::currentMSecsSinceEpoch();
    Label_Progress->hide();
    progressTimer_.start();

    // Everything the worker reads is its own: the copy of the context (made
    // here, while nothing changes it), the damage profile, the databases
    // (never written while windows are open).
    auto copy = std::make_shared<TContextCopy>(*context);
    // The profile is copied so that later edits in the setup window never reach the worker. It
    // stays null when the window is gone or has no profile.
    std::shared_ptr<TDamageProfile> profile;
    if (window_ && window_->damageProfile()) profile = std::make_shared<TDamageProfile>(*window_->damageProfile());
    const TCandidateSources sources = candidateSources(services_);
    TFigureSources figures;
    figures.keywords = &services_.panelKeywords;
    figures.skills = &services_.session.skills;
    figures.profile = profile.get();
    const TFigureKey* key = &chosenKey();
    // The slot and generation are captured by value, so a later setSlot or restart does not change
    // what a running ranking works on.
    const int slot = slot_, generation = generation_;
    worker_ = std::thread([this, copy, profile, sources, figures, key, slot, generation] {
        TRankingOptions options;
        options.cancel = &cancel_;
        // Runs on the worker thread. It only stores into the atomics, which pollProgress reads on
        // the GUI thread.
        options.progress = [this](std::size_t done, std::size_t total) {
            total_ = total;
            done_ = done;
        };
        TSuggestionRanking ranking = rankSlot(*copy, slot, *key, sources, figures, options);
        // The ranking is moved into the lambda. Qt::QueuedConnection runs finished on this
        // object's thread, together with the generation captured when the run started.
        QMetaObject::invokeMethod(
            this, [this, generation, r = std::move(ranking)] { finished(generation, r); }, Qt::QueuedConnection);
    });
}

// Once finished_ is set, the timer stops and the label hides. Before kRankingProgressDelayMs has
// passed since the start, nothing is shown, so a quick ranking never flashes the label.
void TForm_Suggestions::pollProgress() {
    if (finished_) {
        progressTimer_.stop();
        Label_Progress->hide();
        return;
    }
    if (QDateTime::currentMSecsSinceEpoch() - startedAt_ < kRankingProgressDelayMs) return;
    Label_Progress->setText(toQt(rankingProgressText(done_, total_)));
    Label_Progress->show();
}

void TForm_Suggestions::finished(int generation, const TSuggestionRanking& ranking) {
    // A result from an older generation, or one that was cancelled, is dropped. The thread that
    // produced it is joined by stopWorker in restart or in the destructor.
    if (generation != generation_ || ranking.cancelled) return;
    // The worker has already posted this result and is ending. Joining here makes worker_
    // unjoinable, so rankingRunning reports false.
    if (worker_.joinable()) worker_.join();
    finished_ = true;
    progressTimer_.stop();
    Label_Progress->hide();
    // shown_ holds pointers into ranking_. It has to be rebuilt after every assignment, which
    // fillList does straight away.
    ranking_ = ranking;
    fillList();
    Q_EMIT rankingShown();
}

void TForm_Suggestions::fillList() {
    // Until a ranking has finished, ranking_.key is null and the header uses the key chosen in the
    // box.
    const TFigureKey& key = ranking_.key ? *ranking_.key : chosenKey();
    List_->setHeaderLabels({QStringLiteral("Module"), toQt(std::string(key.label)), QStringLiteral("Change"),
                            QStringLiteral("CPU left"), QStringLiteral("PG left"), QString()});
    // With no module in the slot this reads "Now: (empty)". Once a ranking exists, the key's label
    // and the current value are appended after a comma.
    std::string now = "Now: " + (ranking_.currentModule ? ranking_.currentModule->name : std::string("(empty)"));
    if (ranking_.key) now += ", " + std::string(key.label) + " " + figureText(key, ranking_.currentValue);
    Label_Slot->setText(toQt(now));

    const std::string filter = fromQt(Edit_Filter->text());
    // The filter text and the check box select rows from ranking_. The pointers stay valid until
    // ranking_ is next assigned.
    shown_ = filterSuggestions(ranking_, filter, CheckBox_OnlyFits->isChecked());
    List_->clear();
    const ImageLists& images = services_.images;
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(shown_.size()));
    for (const TSuggestionRow* row : shown_) {
        auto* item = new QTreeWidgetItem;
        item->setText(ColModule, toQt(row->module->name));
        item->setIcon(ColModule, images.module(static_cast<int>(row->module->iconIndex)));
        if (row->charge) item->setToolTip(ColModule, toQt("Charge: " + row->charge->name));
        item->setText(ColValue, toQt(figureText(key, row->value)));
        item->setText(ColChange, toQt(figureDeltaText(key, row->delta)));
        colour(item, ColChange, deltaColour(key, row->delta));
        // The CPU and powergrid left over are formatted with the cpu_used and power_used keys'
        // formatting. A negative amount means the module exceeds that resource and is painted red.
        item->setText(ColCpu, toQt(figureText(*findFigureKey("cpu_used"), row->cpuLeft)));
        item->setText(ColPower, toQt(figureText(*findFigureKey("power_used"), row->powerLeft)));
        if (row->cpuLeft < 0) colour(item, ColCpu, TTextColour::Red);
        if (row->powerLeft < 0) colour(item, ColPower, TTextColour::Red);
        item->setText(ColMark, toQt(suggestionMark(*row)));
        // The mark column is always red, whatever suggestionMark returns.
        colour(item, ColMark, TTextColour::Red);
        for (int c = ColValue; c < ColMark; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items.push_back(item);
    }
    List_->addTopLevelItems(items);
    // The placeholder appears only after a ranking has finished, so the list stays blank while the
    // first one runs. With no flags, the item cannot be selected.
    if (items.isEmpty() && finished_) {
        auto* item = new QTreeWidgetItem;
        // The text is told whether a filter or "Only what fits" is active, so it can say why
        // nothing is shown.
        item->setText(ColModule, toQt(emptySuggestionsText(ranking_, !filter.empty() || CheckBox_OnlyFits->isChecked())));
        item->setFlags(Qt::NoItemFlags);
        List_->addTopLevelItem(item);
    }
}

bool TForm_Suggestions::fitRow(int row) {
    // The row must index shown_, and the document and its context must still exist.
    if (row < 0 || row >= static_cast<int>(shown_.size()) || !document_ || !document_->context()) return false;
    const TSuggestionRow& chosen = *shown_[static_cast<std::size_t>(row)];
    TSetup* setup = document_->setup();
    if (!setup) return false;
    // The setup as it is now decides, as for a drop on the slot.
    const TModuleDropCheck check = checkModuleDrop(*setup, *chosen.module, slot_,
                                                   dropSourcesOf(*document_->context(), candidateSources(services_)));
    // Only a refusal by the rules shows a message. Other refusals return false silently.
    if (check.refusal == TDropRefusal::Rules) services_.prompter.showMessage(check.message);
    if (!check.allowed()) return false;
    // The row's charge is passed along with the module.
    document_->fitModule(*chosen.module, slot_, chosen.charge);
    return true;
}

// Only the tracked document matters. The worker is stopped before document_ is cleared, so no
// ranking is left running for a closed setup.
void TForm_Suggestions::documentAboutToClose(SetupDocument* document) {
    if (!document_ || document_ != document) return;
    stopWorker();
    // With document_ null, restart, updateCaption and fitRow all do nothing.
    document_ = nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

}  // namespace zentyr
