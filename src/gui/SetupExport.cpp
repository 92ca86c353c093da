/*
 * Saves a setup window either as an SVG picture of its frame or as a CSV table of its figures,
 * with the export dialog offering a file name built from the ship and setup names. Each function
 * returns the file it wrote, or an empty string when there was nothing to export, the dialog was
 * cancelled or the write failed.
 */
#include "gui/SetupExport.h"

#include <QMdiSubWindow>
#include <QPainter>

#include "core/setups/Setup.h"
#include "gui/GraphExport.h"
#include "gui/QtText.h"
#include "gui/TForm_Setups.h"
#include "present/DpsGraph.h"
#include "present/Exports.h"

namespace zentyr {

namespace {

// A missing ship or setup adds an empty name to the caption, so the suggestion still forms.
QString baseNameOf(const TForm_Setups& window) {
    return toQt(GraphRowCaption(window.ship() ? window.ship()->name : std::string(),
                                window.setup() ? window.setup()->name : std::string()));
}

}  // namespace

QString saveSetupSvg(TForm_Setups& window) {
    if (!window.setup()) return {};
    // The frame with its caption, as "Save as image" takes it.
    QWidget* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget()) ? window.parentWidget()
                                                                          : static_cast<QWidget*>(&window);
    const QString file = chooseExportFile(&window, baseNameOf(window), {toQt(kSvgFilter)}, nullptr);
    if (file.isEmpty()) return {};
    // The frame paints itself at its own size. When the window sits in an MDI subwindow, that
    // subwindow is the frame, so its caption is in the picture.
    const QByteArray svg = svgBytes([frame](QPainter& p, QSize) { frame->render(&p); }, frame->size(), frame->font(),
                                    baseNameOf(window));
    return writeExportFile(window.services().prompter, file, svg) ? file : QString();
}

QString exportSetupFigures(TForm_Setups& window) {
    // Without a calculation context there are no figures, so no dialog opens.
    if (!window.context()) return {};
    const WindowServices& services = window.services();
    return exportTable(&window, services.prompter, baseNameOf(window),
                       SetupFiguresCsv(*window.context(), services.panelKeywords));
}

}  // namespace zentyr
