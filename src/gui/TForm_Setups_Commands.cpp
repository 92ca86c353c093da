// The setup window's commands on its setup: new, rename, duplicate, delete,
// the clipboard, XML and picture exports.
#include "gui/TForm_Setups.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTimer>

#include "core/setups/ClipboardText.h"
#include "core/setups/XmlFittings.h"
#include "gui/DocumentManager.h"
#include "gui/QtText.h"
#include "gui/SetupImage.h"
#include "core/startup/Session.h"
#include "core/util/Prompter.h"
#include "gui/ImageLists.h"
#include "gui/WindowRequests.h"
#include "gui/TForm_NewRename.h"
#include "present/MainWindow.h"
#include "present/SetupWindow.h"

namespace zentyr {

// The early return below covers a cancelled dialog, an empty name and a name this ship already
// uses. After that the setup is created and selected, and the manager's setupListChanged tells
// other windows about it.
void TForm_Setups::newSetup() {
    TSetupCache& store = services_.session.setups;
    const NameTaken taken = setupNameTaken();
    const NameDialogResult r = askName(NameDialogUse::NewSetup, newSetupNameProposal(taken));
    if (!r.accepted || r.text.empty() || store.findSetup(ship_, r.text)) return;
    store.createSetup(r.text, *ship_, services_.session.keywords);
    // ProtectedShipNotice gives back a message only in some cases, and only then is it shown.
    if (auto notice = ProtectedShipNotice(store, ship_)) services_.prompter.showMessage(*notice);
    selectSetup(r.text);
    // A document can exist without a manager, so the signal is sent only when there is one.
    if (document_->manager()) Q_EMIT document_->manager()->setupListChanged(ship_);
}

void TForm_Setups::renameSetup() {
    if (!setup()) return;
    const NameDialogResult r = askName(NameDialogUse::RenameSetup, setup()->name);
    // The rename is dropped when the name is unchanged or another setup of this ship already has
    // it. The rename itself goes through the document, and documentRenamed then refreshes this
    // window.
    if (!r.accepted || r.text.empty() || r.text == setup()->name || services_.session.setups.findSetup(ship_, r.text)) return;
    document_->rename(r.text);
}

void TForm_Setups::documentRenamed() {
    UpdateSetupList();
    // The list is refreshed first so that the parameters are shown against the new name.
    UpdateParameters();
}

void TForm_Setups::duplicateSetup() {
    if (!setup()) return;
    TSetupCache& store = services_.session.setups;
    TOptions& options = services_.session.options;
    const NameTaken taken = setupNameTaken();
    // The dialog's check box starts from the stored "duplicate in new window" option, and the name
    // is proposed from the original's name and the names already taken.
    const NameDialogResult r = askName(NameDialogUse::DuplicateSetup, duplicateSetupNameProposal(setup()->name, taken),
                                       options.setupsDuplicateInNew);
    if (!r.accepted || r.text.empty() || store.findSetup(ship_, r.text)) return;
    TSetup* copy = store.duplicateSetup(*setup());
    // The name was checked as free before the copy exists, so the copy never carries a clashing
    // name.
    copy->name = r.text;
    if (auto notice = ProtectedShipNotice(store, ship_)) services_.prompter.showMessage(*notice);
    // The option is written only when the user changed the box, so options.modified flags only
    // real changes.
    if (r.checked != options.setupsDuplicateInNew) {
        options.setupsDuplicateInNew = r.checked;
        options.modified = true;
    }
    // When checked, the copy opens in its own window. Otherwise this window switches to it.
    if (r.checked) {
        services_.requests.openSetup(*copy);
    } else {
        selectSetup(copy->name);
    }
    if (document_ && document_->manager()) Q_EMIT document_->manager()->setupListChanged(ship_);
}

void TForm_Setups::deleteSetup() {
    if (!setup()) return;
    if (!services_.prompter.askYesNo(deleteSetupQuestion(setup()->name))) return;
    // The order matters: the manager drops the setup, then this document lets go of it, and only
    // then is it deleted. This way no document still points at freed memory.
    TSetup* gone = setup();
    DocumentManager* documents = document_->manager();
    if (documents) documents->forgetSetup(gone, nullptr);
    document_->switchTo(nullptr, false);
    services_.session.setups.deleteSetup(gone);
    // The combo box's items still name the deleted setup, so they are cleared before anything else
    // reads them.
    ComboBox_Setups->clear();
    if (documents) Q_EMIT documents->setupListChanged(ship_);
    if (!ensureFreeSetup()) {
        // When ensureFreeSetup fails, the window closes: the MDI frame if it is hosted in one, or
        // the form itself.
        if (QWidget* frame = parentWidget(); frame && qobject_cast<QMdiSubWindow*>(frame)) frame->close();
        else close();
        return;
    }
    std::vector<std::string> names;
    services_.session.setups.listSetupNames(ship_, names, nullptr);
    // After a delete, the window shows the first setup listed for the ship.
    if (!names.empty()) selectSetup(names.front());
}

void TForm_Setups::copyToClipboard() {
    if (!setup()) return;
    const std::string text = ExportSetupText(*setup(), services_.clipboardMemory);
    QGuiApplication::clipboard()->setText(toQt(text));
}

void TForm_Setups::exportToXml() {
    if (!setup()) return;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default start is <Documents>/Vastell/fittings/<ship name>.xml. A failure to create the
    // folder is ignored through ec, and the dialog still opens.
    const std::filesystem::path folder = std::filesystem::path(docs.toStdString()) / "Vastell" / "fittings";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path start = folder / (cp1252ToUtf8(ship_->name) + ".xml");
    std::optional<std::filesystem::path> file;
    // When saveFileDialog_ is set, it replaces the Qt dialog and picks the file.
    if (saveFileDialog_) {
        file = saveFileDialog_(start);
    } else {
        QFileDialog dialog(this, QStringLiteral("Export to XML"), QString::fromStdString(start.string()),
                           QStringLiteral("XML files (*.XML *.xml)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectFile(QString::fromStdString(start.string()));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    if (!file) return;
    // Export errors are shown to the user instead of being passed out of the menu slot.
    try {
        ExportSetupToXml(*setup(), *file);
    } catch (const std::exception& e) {
        services_.prompter.showMessage(e.what());
    }
}

void TForm_Setups::saveAsImage(std::function<void(const std::filesystem::path&)> done) {
    // Later, so that the menu has left the screen; the event loop keeps running.
    QPointer<TForm_Setups> self = this;
    // The QPointer and closing_ check stop the delayed shot from running on a window that was
    // destroyed or is closing during the second. done gets an empty path when nothing was written.
    QTimer::singleShot(1000, this, [self, done = std::move(done)] {
        if (!self || self->closing_) return;
        const std::filesystem::path written = self->writeImageNow();
        if (done) done(written);
    });
}

std::filesystem::path TForm_Setups::writeImageNow() {
    if (!setup()) return {};
    Session& s = services_.session;
    // The MDI frame is grabbed when there is one, so the picture includes the window's frame and
    // title.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : static_cast<QWidget*>(this);
    const QImage image = frame->grab().toImage();
    const std::filesystem::path folder =
        s.options.setupsImageSavePath.empty() ? s.paths.userRoot()
                                              : std::filesystem::path(cp1252ToUtf8(s.options.setupsImageSavePath));
    const std::filesystem::path file =
        setupImagePath(folder, cp1252ToUtf8(ship_->name), cp1252ToUtf8(setup()->name));
    // writeJpeg returns an error text, and an empty text means the file was written.
    const std::string problem = writeJpeg(image, file, kSetupImageQuality);
    if (!problem.empty()) {
        services_.prompter.showMessage("The picture could not be saved to " + utf8ToCp1252(file.string()) + ": " + problem);
        return {};
    }
    // On success the saved path goes to the clipboard and a status note appears for kStatusNoteMs.
    QGuiApplication::clipboard()->setText(QString::fromStdString(file.string()));
    services_.requests.showStatusNote(QString::fromStdString(PictureSavedStatusText(file)), kStatusNoteMs);
    return file;
}

}  // namespace zentyr
