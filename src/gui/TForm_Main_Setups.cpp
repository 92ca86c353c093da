// The main window's services for setup windows: opening them on a document
// of the document manager, and the clipboard check on activation.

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
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/WorkspaceKeeper.h"
#include "present/ContextFigures.h"
#include "present/SetupWindow.h"

namespace zentyr {

// The factory returns null when Initialize fails; the document it created is then closed and the
// window deleted, so callers must handle null.
void TForm_Main::installSetupServices() {
    setupWindowFactory_ = [](TForm_Main& main, const TShip& ship) -> SetupWindowBase* {
        DocumentManager& documents = main.documents();
        SetupDocument* document = documents.create(main.engineData());
        auto* window = new TForm_Setups(main.windowServices(), *document, ship);
        // Each module the document uses is forwarded as recentItemUsed, which the fitting panel
        // receives through pushRecentItem.
        connect(document, &SetupDocument::moduleUsed, &main, &TForm_Main::recentItemUsed);
        if (!window->Initialize(ship)) {
            documents.close(document);
            delete window;
            return nullptr;
        }
        return window;
    };
    // The clipboard is checked each time the application becomes active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) checkClipboard();
    });
}

const TEngineData& TForm_Main::engineData() {
    // Built on first use and kept after that; it holds pointers to the session's skills and
    // attribute names.
    if (!engineData_)
        engineData_ = std::make_unique<TEngineData>(&session_.skills, session_.keywords, &session_.attributeNames);
    return *engineData_;
}

const TPanelKeywords& TForm_Main::panelKeywords() {
    // Built lazily from the attribute names in the same way, and reused by every window through
    // windowServices().
    if (!panelKeywords_) panelKeywords_ = std::make_unique<TPanelKeywords>(ResolvePanelKeywords(session_.attributeNames));
    return *panelKeywords_;
}

QSize TForm_Main::setupWindowFirstSize() {
    // A window that is never shown, measured and dropped, on a document no one else sees.
    SetupDocument document(session_, engineData());
    // The document lives on the stack, so the probe must be deleted before the function returns
    // and the document goes out of scope.
    auto* probe = new TForm_Setups(windowServices(), document, session_.ships.ships().front());
    const QSize size = probe->size();
    delete probe;
    return size;
}

TForm_Setups* TForm_Main::openSetup(TSetup& setup) {
    // Returns null for a setup without a ship or one already shown in a window.
    if (!setup.ship || setup.openInWindow) return nullptr;
    auto* window = qobject_cast<TForm_Setups*>(openSetupWindow(*setup.ship));
    // The window opened for the ship may show another of its setups, so the requested one is
    // selected by name.
    if (window && window->setup() != &setup) window->selectSetup(setup.name);
    return window;
}

// ---------------------------------------------------------------- clipboard

void TForm_Main::checkClipboard() {
    // Nothing is offered while loading or shutting down, or when the clipboard holds no text.
    if (!session_.ready() || session_.shutDown()) return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    // The shared memory is passed here; Edit_PasteSetupClick uses a fresh one so that text is
    // offered again.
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
    // The text is recorded in the shared memory, so the next activation does not offer the same
    // text a second time.
    clipboardMemory_.lastText = fresh.lastText;
    if (!offer) {
        showStatusNote(toQt(kPasteNoSetupText), kStatusNoteMs);
        return;
    }
    importClipboardOffer(*offer);
}

void TForm_Main::importClipboardOffer(const ClipboardOffer& offer, bool ask) {
    // Example setups pass false and import without a question; a "no" leaves everything unchanged.
    if (ask && !prompter_.askYesNo(offer.question)) return;
    const SetupsContext context{session_.ships, session_.modules, session_.charges, session_.skills, session_.keywords};
    const ClipboardImport imported = ImportSetupText(session_.setups, context, offer);
    // A failed import shows its error only when it has one; otherwise nothing is reported.
    if (!imported.setup) {
        if (!imported.error.empty()) prompter_.showMessage(imported.error);
        return;
    }
    if (!imported.notice.empty()) prompter_.showMessage(imported.notice);
    openSetup(*imported.setup);
    // Changes are reported under a caption made of the ship name, " - " and the setup name.
    const ImportedSetupChanges changed{imported.setup->ship->name + " - " + imported.setup->name, imported.changes};
    // A span of one entry, and a message only when the import changed something.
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
        // The stale entry is removed, the workspace keeper is told so that the list is saved, and
        // the start page is redrawn without it.
        std::erase(recentSetups_, recent);
        if (workspaceKeeper_) workspaceKeeper_->noteChange();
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
        // A read failure is shown as a message, and nothing is imported.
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
    // A setup with the same ship and name is opened rather than imported a second time.
    if (TSetup* mine = session_.setups.findSetup(offer->ship, offer->setupName)) {
        openSetup(*mine);
        return;
    }
    importClipboardOffer(*offer, false);
}

void TForm_Main::makePilot() {
    if (!session_.ready()) return;
    // Opens the editor through the View toggle only when none exists; the new character is created
    // only if an editor then exists.
    if (!characterEditor()) View_CharacterEditorClick();
    if (TForm_CharacterEditor* editor = characterEditor()) editor->createCharacter();
}

}  // namespace zentyr
