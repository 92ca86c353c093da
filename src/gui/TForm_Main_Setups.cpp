// The main window's services for setup windows: opening them, the setup
// editing operations, the refresh of marked windows, change propagation,
// character events, closing, and the clipboard check on activation.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/ItemNames.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "gui/StartPage.h"
#include "gui/TForm_CharacterEditor.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "present/ContextFigures.h"
#include "present/SetupWindow.h"

namespace zentyr {

void TForm_Main::installSetupServices() {
    setupWindowFactory_ = [](TForm_Main& main, const TShip& ship) -> SetupWindowBase* {
        auto* window = new TForm_Setups(main, ship);
        if (!window->Initialize(ship)) {
            window->releaseContext();
            delete window;
            return nullptr;
        }
        return window;
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            checkClipboard();
        } else {
            for (TForm_Setups* w : setupForms()) w->hideHint();
        }
    });
}

const TEngineData& TForm_Main::engineData() {
    if (!engineData_)
        engineData_ = std::make_unique<TEngineData>(&session_.skills, session_.keywords, &session_.attributeNames);
    return *engineData_;
}

const TPanelKeywords& TForm_Main::panelKeywords() {
    if (!panelKeywords_) panelKeywords_ = std::make_unique<TPanelKeywords>(ResolvePanelKeywords(session_.attributeNames));
    return *panelKeywords_;
}

std::vector<TForm_Setups*> TForm_Main::setupForms() const {
    std::vector<TForm_Setups*> out;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (auto* w = qobject_cast<TForm_Setups*>(sub->widget())) out.push_back(w);
    return out;
}

QSize TForm_Main::setupWindowFirstSize() {
    // A window that is never shown, measured and dropped.
    auto* probe = new TForm_Setups(*this, session_.ships.ships().front());
    const QSize size = probe->size();
    probe->releaseContext();
    delete probe;
    return size;
}

TForm_Setups* TForm_Main::openSetup(TSetup& setup) {
    if (!setup.ship || setup.openInWindow) return nullptr;
    auto* window = qobject_cast<TForm_Setups*>(openSetupWindow(*setup.ship));
    if (window && window->setup() != &setup) window->selectSetup(setup.name);
    return window;
}

// ---------------------------------------------------------------- editing operations

namespace {

SetupDocument* documentOf(const TCalcContext& context) { return SetupDocument::of(&context); }

}  // namespace

void TForm_Main::RefreshMarkedWindows() { SetupDocument::refreshMarked(); }

void TForm_Main::PropagateSetupChange(TCalcContext& context) {
    if (SetupDocument* d = documentOf(context)) d->propagate();
}

void TForm_Main::FitModule(TCalcContext& context, const TModule& module, int slot) {
    if (SetupDocument* d = documentOf(context)) d->fitModule(module, slot);
}

void TForm_Main::MoveModule(TCalcContext& context, int from, int to) {
    if (SetupDocument* d = documentOf(context)) d->moveModule(from, to);
}

void TForm_Main::CopyModule(TCalcContext& context, int from, int to) {
    if (SetupDocument* d = documentOf(context)) d->copyModule(from, to);
}

void TForm_Main::SwapModules(TCalcContext& context, int a, int b) {
    if (SetupDocument* d = documentOf(context)) d->swapModules(a, b);
}

void TForm_Main::RemoveModule(TCalcContext& context, int slot) {
    if (SetupDocument* d = documentOf(context)) d->removeModule(slot);
}

void TForm_Main::SetCharge(TCalcContext& context, const TCharge* charge, int slot) {
    if (SetupDocument* d = documentOf(context)) d->setCharge(charge, slot);
}

void TForm_Main::SetSkillLevel(TCharacter& character, int skill, int level) {
    SetCharacterSkillLevel(character, skill, level);
}

// ---------------------------------------------------------------- characters

void TForm_Main::TForm_Main_UpdateSetupsFormsWithCharacter(const TCharacter* character) {
    // Through the documents' contexts: their pilots and their commanders' pilots.
    const std::vector<TForm_Setups*> forms = TForm_Setups::openWindows();
    std::vector<TForm_Setups*> done;
    const auto tellTools = [&] {
        std::vector<const TCalcContext*> contexts;
        for (TForm_Setups* w : done) contexts.push_back(w->context());
        toolsSetupsChanged(contexts);
    };
    auto refresh = [&](TForm_Setups* w) {
        w->document()->refresh(true, false);
        done.push_back(w);
    };
    for (TForm_Setups* w : forms) {
        if (w->closing() || !w->setup()) continue;
        const TCalcContext& c = *w->context();
        bool uses = !character || c.character == character;
        for (int level = 0; level < kCommanderLevels; ++level)
            if (c.commander(level).character == character && character) uses = true;
        if (uses) refresh(w);
    }
    if (!character) return tellTools();
    for (TForm_Setups* w : forms) {
        if (w->closing() || !w->setup() || std::find(done.begin(), done.end(), w) != done.end()) continue;
        bool uses = false;
        for (int level = 0; level < kCommanderLevels; ++level)
            if (const TCalcContext* cmd = w->context()->commander(level).context; cmd && cmd->character == character)
                uses = true;
        if (uses) refresh(w);
    }
    tellTools();
}

void TForm_Main::TForm_Main_UpdateAllCharacterLists() {
    for (TForm_Setups* w : TForm_Setups::openWindows()) w->UpdateCharacterList();
}

void TForm_Main::TForm_Main_SetupForms_DeleteCharacter(const TCharacter& character) {
    for (TForm_Setups* w : TForm_Setups::openWindows()) w->ExtEvent_DeleteCharacter(character);
}

void TForm_Main::refreshSetupLists(TForm_Setups* except) {
    for (TForm_Setups* w : setupForms())
        if (w != except && !w->closing() && w->setup()) w->UpdateSetupList();
    // The window that created, renamed or switched its setup shows another caption.
    if (except && !except->closing() && except->setup()) {
        toolsSetupRenamed(*except);
        // Windows that name it as commander or projection source show its
        // caption in their lists ("FC - ship - setup").
        if (SetupDocument* document = except->document())
            for (SetupDocument* dependant : document->dependants()) dependant->refresh(false, true);
    }
}

void TForm_Main::refreshSlotColumns() {
    for (TForm_Setups* w : setupForms())
        if (!w->closing()) w->sizeColumns();
}

void TForm_Main::setupWindowClosing(TForm_Setups& window) {
    if (window.setup() && window.ship() && !session_.shutDown())
        NoteRecentSetup(recentSetups_, window.ship()->name, window.setup()->name);
    toolsSetupClosing(window.context());
    // The document drops every link others hold to it and refreshes them.
    window.releaseContext();
    refreshSetupLists(&window);
    updateMenuStates();
}

// ---------------------------------------------------------------- clipboard

void TForm_Main::checkClipboard() {
    if (!session_.ready() || session_.shutDown()) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    const std::optional<ClipboardOffer> offer = CheckClipboardText(fromQt(text), clipboardMemory_, session_.ships);
    if (offer) importClipboardOffer(*offer);
}

TForm_Setups* TForm_Main::activeSetupForm() const {
    QMdiSubWindow* sub = mdiArea_ ? mdiArea_->currentSubWindow() : nullptr;
    auto* form = sub ? qobject_cast<TForm_Setups*>(sub->widget()) : nullptr;
    return form && !form->closing() && form->setup() ? form : nullptr;
}

void TForm_Main::Edit_CopySetupClick() {
    TForm_Setups* form = activeSetupForm();
    if (!form) return;
    form->copyToClipboard();
    showStatusNote(toQt(SetupCopiedStatusText(form->ship() ? form->ship()->name : std::string(), form->setup()->name)),
                   kStatusNoteMs);
}

void TForm_Main::Edit_PasteSetupClick() {
    if (!session_.ready() || session_.shutDown()) return;
    const std::string text = fromQt(QGuiApplication::clipboard()->text());
    // Asked for: the text is offered even when the activation saw it before.
    TClipboardMemory fresh;
    const std::optional<ClipboardOffer> offer = CheckClipboardText(text, fresh, session_.ships);
    clipboardMemory_.lastText = fresh.lastText;
    if (!offer) {
        showStatusNote(toQt(kPasteNoSetupText), kStatusNoteMs);
        return;
    }
    importClipboardOffer(*offer);
}

void TForm_Main::importClipboardOffer(const ClipboardOffer& offer, bool ask) {
    if (ask && !prompter_.askYesNo(offer.question)) return;
    const SetupsContext context{session_.ships, session_.modules, session_.charges, session_.skills, session_.keywords};
    const ClipboardImport imported = ImportSetupText(session_.setups, context, offer);
    if (!imported.setup) {
        if (!imported.error.empty()) prompter_.showMessage(imported.error);
        return;
    }
    if (!imported.notice.empty()) prompter_.showMessage(imported.notice);
    openSetup(*imported.setup);
    const ImportedSetupChanges changed{imported.setup->ship->name + " - " + imported.setup->name, imported.changes};
    if (const std::string message = ImportChangesMessage(std::span(&changed, 1)); !message.empty()) {
        prompter_.showMessage(message);
    }
}

// ---------------------------------------------------------------- start page

void TForm_Main::openRecentSetup(const WorkspaceRecent& recent) {
    if (!session_.ready()) return;
    const SetupsContext context{session_.ships, session_.modules, session_.charges, session_.skills, session_.keywords};
    const TShip* ship = findShip(context, recent.ship);
    TSetup* setup = ship ? session_.setups.findSetup(ship, recent.setup) : nullptr;
    if (!setup) {
        std::erase(recentSetups_, recent);
        showStatusNote(toQt("The setup \"" + RecentSetupCaption(recent) + "\" no longer exists"), kStatusNoteMs);
        startPage_->refresh();
        return;
    }
    openSetup(*setup);
}

void TForm_Main::openExampleSetup(const std::filesystem::path& file) {
    if (!session_.ready()) return;
    std::string text;
    try {
        text = readFileText(file, 1024 * 1024);
    } catch (const FileError& e) {
        prompter_.showMessage(e.what());
        return;
    }
    TClipboardMemory fresh;
    const std::optional<ClipboardOffer> offer = CheckClipboardText(text, fresh, session_.ships);
    if (!offer) {
        prompter_.showMessage(displayPath(file) + " holds no setup of a known ship.");
        return;
    }
    if (TSetup* mine = session_.setups.findSetup(offer->ship, offer->setupName)) {
        openSetup(*mine);
        return;
    }
    importClipboardOffer(*offer, false);
}

void TForm_Main::makePilot() {
    if (!session_.ready()) return;
    if (!characterEditor()) View_CharacterEditorClick();
    if (TForm_CharacterEditor* editor = characterEditor()) editor->createCharacter();
}

}  // namespace zentyr
