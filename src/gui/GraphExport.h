#pragma once

// Exporting what a window shows: pictures as PNG or SVG painted at any size,
// tables as CSV. The file dialog starts in the folder last exported to; every
// file is written atomically, and a failure is told to the player.

#include <QByteArray>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>

class QMenu;
class QPainter;
class QWidget;

namespace zentyr {

class Prompter;

// Paints a picture of `size` (the painter starts with the widget's font).
using PaintPicture = std::function<void(QPainter& painter, QSize size)>;

QByteArray pngBytes(const PaintPicture& paint, QSize size, const QFont& font);
// One SVG document; `title` is its title element.
QByteArray svgBytes(const PaintPicture& paint, QSize size, const QFont& font, const QString& title);

// The file-name filters of the export dialog.
inline constexpr std::string_view kPngFilter = "PNG image (*.png)";
inline constexpr std::string_view kSvgFilter = "SVG image (*.svg)";
inline constexpr std::string_view kCsvFilter = "CSV table (*.csv)";

// Asks for a file to export to, starting in the folder of the last export
// (the documents folder at first); `baseName` is the suggested name without
// extension. The chosen filter's extension is added when the name has none.
// An empty string when the player cancelled. Tests replace the dialog with
// setExportFileChooser.
QString chooseExportFile(QWidget* parent, const QString& baseName, const QStringList& filters,
                         QString* chosenFilter);
using ExportFileChooser = std::function<QString(const QStringList& filters, QString* chosenFilter)>;
void setExportFileChooser(ExportFileChooser chooser);
// The folder the next export dialog starts in.
QString lastExportFolder();

// Writes the bytes atomically; tells the player through `prompter` and
// returns false on failure.
bool writeExportFile(Prompter& prompter, const QString& file, const QByteArray& bytes);

// Asks for a picture size (defaulting to `current`); an invalid size when cancelled.
QSize askPictureSize(QWidget* parent, QSize current);

// What a graph window exports.
struct GraphExport {
    QWidget* window = nullptr;       // the dialogs' parent
    Prompter* prompter = nullptr;    // tells a failure
    QString baseName;                // suggested file name
    QString title;                   // the SVG's title
    std::function<QSize()> size;     // the graph's size on screen
    PaintPicture paint;
    std::function<std::string()> csv;  // the graph's data
};
// "Export…" (at the graph's size) and "Export at Size…" entries for a menu.
void addGraphExportActions(QMenu* menu, const GraphExport& graph);
// Runs the export: the file dialog, then the picture or the table. `askSize`
// asks for the picture's size first. Returns the written file, or empty.
QString exportGraph(const GraphExport& graph, bool askSize);
// Exports a table: the file dialog with the CSV filter only.
QString exportTable(QWidget* window, Prompter& prompter, const QString& baseName, const std::string& csv);

}  // namespace zentyr
