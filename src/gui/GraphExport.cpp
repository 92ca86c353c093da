/*
 * Turns a graph into PNG, SVG or CSV bytes and writes them to a file the player picks. exportGraph
 * can ask for a picture size first. It then has chooseExportFile pick the file and works out the
 * format from the file's suffix, falling back to the chosen filter. It builds the bytes with
 * pngBytes, svgBytes or the graph's csv and passes them to writeExportFile, which reports a
 * failure through the prompter. Two function-local statics are shared by all calls: the remembered
 * folder, which each accepted file choice updates, and the replaceable file chooser.
 */
#include "gui/GraphExport.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <filesystem>

#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "gui/QtText.h"

namespace zentyr {

namespace {

// Empty until lastExportFolder fills it or a file is chosen.
QString& rememberedFolder() {
    static QString folder;
    return folder;
}

ExportFileChooser& fileChooser() {
    static ExportFileChooser chooser;
    return chooser;
}

// Takes the extension with its dot from the first "*." up to the ")" after it: "PNG image (*.png)"
// gives ".png". Gives an empty string when either mark is missing.
QString extensionOf(const QString& filter) {
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    const qsizetype close = filter.indexOf(QLatin1Char(')'), star);
    return star < 0 || close < 0 ? QString() : filter.mid(star + 1, close - star - 1);
}

}  // namespace

QByteArray pngBytes(const PaintPicture& paint, QSize size, const QFont& font) {
    // The black fill shows wherever paint draws nothing, since the format has no alpha.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The painter must end before the image is saved, so it lives in its own block.
        QPainter p(&image);
        p.setFont(font);
        paint(p, size);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray svgBytes(const PaintPicture& paint, QSize size, const QFont& font, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // With a view box equal to the size, one drawing unit is one pixel.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("Zentyr"));
    {
        // The generator finishes the document only when this painter ends, so the bytes are
        // complete just after the block.
        QPainter p(&svg);
        p.setFont(font);
        paint(p, size);
    }
    return bytes;
}

QString lastExportFolder() {
    // Worked out only once, then kept. If the platform reports no documents folder, the home
    // folder is used.
    if (rememberedFolder().isEmpty()) {
        rememberedFolder() = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (rememberedFolder().isEmpty()) rememberedFolder() = QDir::homePath();
    }
    return rememberedFolder();
}

void setExportFileChooser(ExportFileChooser chooser) { fileChooser() = std::move(chooser); }

QString chooseExportFile(QWidget* parent, const QString& baseName, const QStringList& filters,
                         QString* chosenFilter) {
    // Starts as the first filter (empty for an empty list); the chooser or the dialog may change
    // it.
    QString file, filter = filters.value(0);
    if (fileChooser()) {
        file = fileChooser()(filters, &filter);
    } else {
        // Characters a file name cannot hold are left out of the suggestion.
        QString name = baseName;
        for (QChar c : {QChar('/'), QChar('\\'), QChar(':'), QChar('*'), QChar('?'), QChar('"'), QChar('<'),
                        QChar('>'), QChar('|')})
            name.replace(c, QLatin1Char('_'));
        file = QFileDialog::getSaveFileName(parent, QStringLiteral("Export"), QDir(lastExportFolder()).filePath(name),
                                            filters.join(QStringLiteral(";;")), &filter);
    }
    // A cancel leaves the remembered folder and *chosenFilter untouched.
    if (file.isEmpty()) return {};
    // "graph" with the SVG filter becomes "graph.svg". A name that already has a suffix keeps it,
    // even when it does not match the filter.
    if (QFileInfo(file).suffix().isEmpty()) file += extensionOf(filter);
    // Remembered before writing, so the next dialog starts here even if the write fails.
    rememberedFolder() = QFileInfo(file).absolutePath();
    if (chosenFilter) *chosenFilter = filter;
    return file;
}

bool writeExportFile(Prompter& prompter, const QString& file, const QByteArray& bytes) {
    try {
        writeFileAtomic(std::filesystem::path(file.toStdString()),
                        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return true;
    } catch (const std::exception& e) {
        prompter.showMessage("The file could not be written: " + utf8ToCp1252(e.what()));
        return false;
    }
}

QSize askPictureSize(QWidget* parent, QSize current) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Picture Size"));
    auto* form = new QFormLayout(&dialog);
    // setValue clamps to the range, so a current width below 16 shows as 16.
    auto spin = [&](int value) {
        auto* s = new QSpinBox(&dialog);
        s->setRange(16, 16384);
        s->setSuffix(QStringLiteral(" px"));
        s->setValue(value);
        return s;
    };
    QSpinBox* width = spin(current.width());
    QSpinBox* height = spin(current.height());
    form->addRow(QStringLiteral("Width:"), width);
    form->addRow(QStringLiteral("Height:"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // A default QSize is invalid, which exportGraph takes as a cancel.
    if (dialog.exec() != QDialog::Accepted) return {};
    return {width->value(), height->value()};
}

QString exportGraph(const GraphExport& graph, bool askSize) {
    QSize size = graph.size();
    if (askSize) {
        size = askPictureSize(graph.window, size);
        if (!size.isValid()) return {};
    }
    const QStringList filters = {toQt(kPngFilter), toQt(kSvgFilter), toQt(kCsvFilter)};
    QString filter;
    const QString file = chooseExportFile(graph.window, graph.baseName, filters, &filter);
    if (file.isEmpty()) return {};
    const QString suffix = QFileInfo(file).suffix().toLower();
    QByteArray bytes;
    const QFont font = graph.window ? graph.window->font() : QFont();
    // The suffix decides first and the filter only for other suffixes. "plot.csv" is CSV under any
    // filter; "plot.txt" with the SVG filter is SVG; any other case is PNG.
    if (suffix == QLatin1String("csv") || (suffix != QLatin1String("png") && suffix != QLatin1String("svg") &&
                                           filter == filters[2])) {
        const std::string csv = graph.csv();
        bytes = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
    } else if (suffix == QLatin1String("svg") || (suffix != QLatin1String("png") && filter == filters[1])) {
        bytes = svgBytes(graph.paint, size, font, graph.title);
    } else {
        bytes = pngBytes(graph.paint, size, font);
    }
    // The file name comes back only when the write succeeded.
    return writeExportFile(*graph.prompter, file, bytes) ? file : QString();
}

QString exportTable(QWidget* window, Prompter& prompter, const QString& baseName, const std::string& csv) {
    const QString file = chooseExportFile(window, baseName, {toQt(kCsvFilter)}, nullptr);
    if (file.isEmpty()) return {};
    return writeExportFile(prompter, file, QByteArray(csv.data(), static_cast<qsizetype>(csv.size()))) ? file
                                                                                                         : QString();
}

void addGraphExportActions(QMenu* menu, const GraphExport& graph) {
    // Each lambda holds its own copy of graph, so the entries still work after the caller's struct
    // is gone. The size is asked for when the entry is triggered.
    QObject::connect(menu->addAction(QStringLiteral("Export\u2026")), &QAction::triggered, menu,
                     [graph] { exportGraph(graph, false); });
    QObject::connect(menu->addAction(QStringLiteral("Export at Size\u2026")), &QAction::triggered, menu,
                     [graph] { exportGraph(graph, true); });
}

}  // namespace zentyr
