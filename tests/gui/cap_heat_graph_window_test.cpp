/*
 * Checks that the capacitor-and-heat, DPS and doomsday windows, the setup menu and the browser
 * export the same numbers and curves they hold in memory. The CapHeatWindow fixture opens example
 * setups and points the export file chooser at a path in its temporary folder, so each menu's
 * "Export…" writes a file the test can read back. Exported SVG is checked through svgPaths, which
 * counts path elements by their effective stroke colour. Exported CSV is parsed with readCsv and
 * compared with the model's own CSV text or figures.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <charconv>
#include <map>

#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "gui/GraphExport.h"
#include "gui/QtText.h"
#include "gui/SetupDocument.h"
#include "gui/SlotList.h"
#include "gui/TForm_Browser.h"
#include "gui/TForm_CapHeatGraph.h"
#include "gui/TForm_DDCalc.h"
#include "gui/TForm_DPSGraph.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/ParametersPanelWidget.h"
#include "gui_fixture.h"
#include "present/Doomsday.h"
#include "present/SlotCells.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

// How many <path> elements each stroke colour draws, and whether the file is
// well-formed XML.
struct SvgPaths {
    // Stays false unless the whole document is read without a reader error.
    bool wellFormed = false;
    // Keyed by the stroke each path inherits from its nearest ancestor that sets one, or an empty
    // string when none does.
    std::map<QString, int> byStroke;
};
// Walks the elements with a stack of inherited strokes: each start element pushes its own stroke
// attribute or the one on top, and each end element pops. For example, <g
// stroke="#ff0000"><path/></g> counts one path under "#ff0000".
SvgPaths svgPaths(const QByteArray& svg) {
    SvgPaths out;
    QXmlStreamReader xml(svg);
    // The empty entry at the bottom gives top-level elements something to inherit, and matching
    // pushes and pops never remove it.
    std::vector<QString> strokes{QString()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString stroke = xml.attributes().hasAttribute(QStringLiteral("stroke"))
                                       ? xml.attributes().value(QStringLiteral("stroke")).toString()
                                       : strokes.back();
            strokes.push_back(stroke);
            // The stroke was pushed first, so a path that sets its own stroke is counted under
            // that value.
            if (xml.name() == QLatin1String("path")) ++out.byStroke[stroke];
        } else if (xml.isEndElement()) {
            strokes.pop_back();
        }
    }
    // A truncated or malformed file stops the loop early and sets the error, so counts from a
    // partial file come with wellFormed false.
    out.wellFormed = !xml.hasError();
    return out;
}

// QColor::name gives "#rrggbb" in lower case, so only strokes written in exactly that form match
// the byStroke keys.
QString hex(std::uint32_t rgb) { return QColor(QRgb(rgb)).name(); }

class CapHeatWindow : public test::PackWindowTest {
protected:
    TForm_Setups* open(const char* example) { return test::importExample(*window, prompter, example); }
    // Returns the first top-level action whose text matches exactly, or nullptr; submenus are not
    // searched.
    static QAction* entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Clears the chooser so a lambda holding this test's path or this fixture is not used after
    // the test ends.
    void TearDown() override {
        setExportFileChooser({});
        test::PackWindowTest::TearDown();
    }
    // Exports through the menu's "Export…" into `file`.
    QByteArray exportVia(QMenu* menu, const std::filesystem::path& file) {
        // The path is captured by value, and the offered filters are ignored, so the file's
        // extension alone picks the format.
        setExportFileChooser([file](const QStringList&, QString*) { return QString::fromStdString(file.string()); });
        QAction* action = entry(menu, QStringLiteral("Export\u2026"));
        EXPECT_NE(action, nullptr);
        // Returning empty bytes lets the test go on and fail on its comparisons instead of
        // dereferencing a null action.
        if (!action) return {};
        action->trigger();
        QFile f(QString::fromStdString(file.string()));
        // An export that wrote nothing yields an empty array, which fails the SVG and CSV checks
        // that follow.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    test::TempDir out;
};

TEST_F(CapHeatWindow, FollowsItsSetupsAndEndsWhereTheirFiguresSay) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    TForm_Setups* leviathan = open("Leviathan - Line Battleship.txt");
    ASSERT_TRUE(kestrin && leviathan);

    QAction* newGraph = window->action(MainMenuItem::File_CapHeatGraph);
    ASSERT_NE(newGraph, nullptr);
    EXPECT_EQ(newGraph->text(), "New Capacitor and Heat Graph");
    newGraph->trigger();
    TForm_CapHeatGraph* graph = nullptr;
    // Takes the last graph window in the list, the one the menu item just made.
    for (QMdiSubWindow* sub : window->workspace()->subWindowList())
        if (auto* g = qobject_cast<TForm_CapHeatGraph*>(sub->widget())) graph = g;
    ASSERT_NE(graph, nullptr);

    QAction* add = entry(graph->buildListMenu(), QStringLiteral("Add setup"));
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->menu()->actions().size(), 2);
    add->menu()->actions()[0]->trigger();
    add = entry(graph->buildListMenu(), QStringLiteral("Add setup"));
    // The rebuilt menu shows the first setup disabled because it is already in the graph.
    EXPECT_FALSE(add->menu()->actions()[0]->isEnabled());  // in the graph already
    add->menu()->actions()[1]->trigger();
    ASSERT_EQ(graph->list()->topLevelItemCount(), 2);
    EXPECT_EQ(graph->list()->topLevelItem(0)->text(0), "Kestrin - Brawler");

    // Each curve ends where its setup window's capacitor caption says.
    const std::array<TForm_Setups*, 2> windows = {kestrin, leviathan};
    for (std::size_t i = 0; i < 2; ++i) {
        const TCapHeatItem& item = *graph->graph().items()[i];
        auto* box = windows[i]->parametersPanel()->findChild<QGroupBox*>(QStringLiteral("GroupBox_Capacitor"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->title(), toQt(capacitorCaption(item.capacitor.curve.stability)));
        ASSERT_TRUE(item.capacitor.curve.lasts);
        // The curve's final point sits at the time the capacitor lasts, so the line stops where
        // the caption's stability says it runs dry.
        EXPECT_EQ(item.capacitor.curve.points.back()[0], float(*item.capacitor.curve.lasts));
    }

    // Overloading follows the setup window: the heat curves reach the burn-out
    // times its heat column shows.
    for (int slot : {3, 6, 7, 8}) kestrin->document()->setModuleState(slot, ModuleState::Overloaded, true);
    const THeatCurves& heat = graph->graph().items()[0]->heat;
    ASSERT_FALSE(heat.burnOuts.empty());
    for (const THeatBurnOut& b : heat.burnOuts) {
        QTreeWidgetItem* row = kestrin->slotList()->itemOfSlot(b.slot);
        ASSERT_NE(row, nullptr);
        // Column 6 of the slot list shows the burn-out time negated through slotHeatText, hence
        // the minus sign.
        EXPECT_EQ(row->text(6), toQt(slotHeatText(-b.time))) << b.slot;
    }

    // The capacitor page as SVG: one path per curve; as CSV, the curves' numbers.
    SvgPaths cap = svgPaths(exportVia(graph->buildListMenu(), out / "cap.svg"));
    EXPECT_TRUE(cap.wellFormed);
    for (const auto& item : graph->graph().items())
        EXPECT_EQ(cap.byStroke[hex(kGraphColours[static_cast<std::size_t>(item->colour)])], 1) << item->caption;
    const QByteArray csv = exportVia(graph->buildListMenu(), out / "cap.csv");
    const auto rows = readCsv(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())), "cap.csv");
    // The file must match the in-memory CSV cell for cell.
    EXPECT_EQ(rows, readCsv(graph->graph().capacitorCsv(), "graph"));
    const auto& kPoints = graph->graph().items()[0]->capacitor.curve.points;
    ASSERT_GT(rows.size(), kPoints.size());
    // With the header in row 0, row kPoints.size() is the first curve's last point, where the
    // capacitor reads zero.
    EXPECT_EQ(rows[kPoints.size()][1], "0.0");

    // The heat page of the selected setup: racks and slots, one path each.
    graph->showPage(TCapHeatGraph::Page::Heat);
    // Making the first row current is what picks the setup whose heat is drawn.
    graph->list()->setCurrentItem(graph->list()->topLevelItem(0));
    EXPECT_EQ(graph->graph().heatRow(), 0);
    const SvgPaths hot = svgPaths(exportVia(graph->buildListMenu(), out / "heat.svg"));
    EXPECT_TRUE(hot.wellFormed);
    int curves = 0;
    // Only strokes other than these four values are counted, and that total must equal one path
    // per rack and per slot.
    for (const auto& [stroke, count] : hot.byStroke)
        if (stroke != QLatin1String("none") && stroke != QString() && stroke != QLatin1String("#909090") &&
            stroke != QLatin1String("#484848"))
            curves += count;
    EXPECT_EQ(curves, static_cast<int>(heat.racks.size() + heat.slots.size()));
    const QByteArray png = exportVia(graph->buildListMenu(), out / "heat.png");
    // A PNG exported without a chosen size takes the paint box's current size.
    EXPECT_EQ(QImage::fromData(png).size(), graph->paintBox()->size());

    // Hovering tells the values at the pointer.
    const QStringList values = graph->paintBox()->valuesAt(graph->paintBox()->width() / 2, graph->paintBox()->size());
    EXPECT_GE(values.size(), 2);

    // A setup window that closes leaves the graph.
    kestrin->close();
    ASSERT_EQ(graph->list()->topLevelItemCount(), 1);
    EXPECT_EQ(graph->list()->topLevelItem(0)->text(0), "Leviathan - Line Battleship");
}

TEST_F(CapHeatWindow, DpsGraphExportsItsPictureAndCurves) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    TForm_Setups* osprey = open("Osprey - Shield Cruiser.txt");
    ASSERT_TRUE(kestrin && osprey);
    window->action(MainMenuItem::File_DPSGraph)->trigger();
    // The DPS graph is the only tool window open here, so it is first in the list.
    auto* graph = qobject_cast<TForm_DPSGraph*>(toolWindows(*window)[0]);
    ASSERT_NE(graph, nullptr);
    graph->addSetup(*kestrin->document(), kRoleAttacker);
    graph->addSetup(*osprey->document(), kRoleTarget);
    // One attacker and one target give exactly one pair and one curve.
    ASSERT_EQ(graph->graph().pairs().size(), 1u);

    SvgPaths svg = svgPaths(exportVia(graph->buildListMenu(), out / "dps.svg"));
    EXPECT_TRUE(svg.wellFormed);
    EXPECT_EQ(svg.byStroke[hex(kGraphColours[static_cast<std::size_t>(graph->graph().pairs()[0]->colour)])], 1);
    const QByteArray csv = exportVia(graph->buildListMenu(), out / "dps.csv");
    const auto rows = readCsv(std::string_view(csv.constData(), static_cast<std::size_t>(csv.size())), "dps.csv");
    const auto& values = graph->graph().pairs()[0]->curve.values;
    // A header row plus one row per value; the header's second cell names the pair.
    ASSERT_EQ(rows.size(), values.size() + 1);
    EXPECT_EQ(rows[0][1], "Kestrin - Brawler vs Osprey - Shield Cruiser");
    for (std::size_t k = 0; k < values.size(); ++k) {
        float v = -1;
        // v starts at -1, so a cell that fails to parse shows up as a mismatch rather than a stale
        // value.
        std::from_chars(rows[k + 1][1].data(), rows[k + 1][1].data() + rows[k + 1][1].size(), v);
        EXPECT_EQ(v, values[k]);
    }
    // A picture of a chosen size spreads the curve over its width.
    const QImage big = QImage::fromData(pngBytes([&](QPainter& p, QSize s) { graph->paintBox()->paintTo(p, s); },
                                                 QSize(1500, 700), graph->font()));
    EXPECT_EQ(big.size(), QSize(1500, 700));

    // A file that cannot be written is told, and nothing is left behind.
    prompter.messages.clear();
    // A path in a folder that does not exist makes the write fail.
    setExportFileChooser([](const QStringList&, QString*) { return QStringLiteral("/nonexistent/folder/dps.csv"); });
    // A failed export returns an empty result and reports one message naming the path.
    EXPECT_TRUE(exportGraph(graph->exportSpec(), false).isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_NE(prompter.messages[0].find("/nonexistent/folder/dps.csv"), std::string::npos) << prompter.messages[0];
}

TEST_F(CapHeatWindow, TablesAndSetupsExportAsCsvAndSvg) {
    TForm_Setups* kestrin = open("Kestrin - Brawler.txt");
    ASSERT_NE(kestrin, nullptr);
    // Gives -1 when the cell is not a number, so parse failures fail the comparisons.
    auto number = [](const std::string& cell) {
        double v = -1;
        std::from_chars(cell.data(), cell.data() + cell.size(), v);
        return v;
    };
    auto rowsOf = [](const QByteArray& bytes) {
        return readCsv(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "export.csv");
    };

    // The setup window's menu: its figures, and its picture as SVG.
    auto* menu = kestrin->findChild<QMenu*>(QStringLiteral("PopupMenu_Setup"));
    ASSERT_NE(menu, nullptr);
    const auto figures = rowsOf(exportVia(menu, out / "figures.csv"));
    ASSERT_GT(figures.size(), 20u);
    EXPECT_EQ(figures[0], (std::vector<std::string>{"figure", "value"}));
    std::map<std::string, std::string> value;
    for (const auto& row : figures) value[row[0]] = row[1];
    EXPECT_EQ(static_cast<float>(number(value["dps_total"])), kestrin->context()->figures.totalDps);
    EXPECT_EQ(static_cast<float>(number(value["cap_use"])), kestrin->context()->figures.capUse);
    // This setup's capacitor runs out, so it has a lasts value and an empty stable-at cell.
    EXPECT_EQ(value["cap_lasts"], "23");
    EXPECT_EQ(value["cap_stable_at"], "");
    // The setup menu's SVG item must offer only the SVG filter.
    setExportFileChooser([this](const QStringList& filters, QString*) {
        EXPECT_EQ(filters, QStringList{QStringLiteral("SVG image (*.svg)")});
        return QString::fromStdString((out / "setup.svg").string());
    });
    entry(menu, QStringLiteral("Save as SVG image\u2026"))->trigger();
    QFile svg(QString::fromStdString((out / "setup.svg").string()));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgPaths(svg.readAll()).wellFormed);

    // The doomsday table: each setup's layers after each strike.
    window->action(MainMenuItem::File_DDCalc)->trigger();
    TForm_DDCalc* doomsday = nullptr;
    for (QMdiSubWindow* sub : window->workspace()->subWindowList())
        if (auto* d = qobject_cast<TForm_DDCalc*>(sub->widget())) doomsday = d;
    ASSERT_NE(doomsday, nullptr);
    doomsday->addStrike(kDamageEm);
    doomsday->setStrike(0, {kDamageEm, 1});
    // One strike gives a header row plus one event row.
    const auto table = rowsOf(exportVia(doomsday->buildListMenu(), out / "doomsday.csv"));
    ASSERT_EQ(table.size(), 2u);
    // Three columns per setup, one each for shield, armour and structure, after the event name.
    EXPECT_EQ(table[0], (std::vector<std::string>{"Event", "Kestrin - Brawler shield", "Kestrin - Brawler armor",
                                                  "Kestrin - Brawler structure"}));
    EXPECT_EQ(table[1][0], "Doomsday I EM");
    for (std::size_t layer = 0; layer < 3; ++layer)
        EXPECT_EQ(static_cast<float>(number(table[1][layer + 1])), doomsday->test().columns()[0].cells[0][layer]);

    // The browser: its rows as shown, the class first.
    window->action(MainMenuItem::View_Browser)->trigger();
    TForm_Browser* browser = window->browser();
    ASSERT_NE(browser, nullptr);
    ASSERT_GT(browser->ListBox_Classes->count(), 0);
    // Selecting a class fills the ship list; without it the table would have no rows.
    browser->ListBox_Classes->item(0)->setSelected(true);
    const auto ships = readCsv(browser->tableCsv(), "ships.csv");
    ASSERT_EQ(ships.size(), browser->table().rows().size() + 1);
    EXPECT_EQ(ships[0][0], "Class");
    // The CSV adds a leading Class column, so every table cell sits one column to the right, as
    // row 1 shows.
    EXPECT_EQ(ships[0].size(), browser->table().columns().size() + 1);
    ASSERT_GT(ships.size(), 1u);
    EXPECT_EQ(ships[1][1], browser->table().rows()[0].cells[0]);
}

}  // namespace
}  // namespace zentyr
