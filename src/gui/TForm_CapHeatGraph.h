#pragma once

// The "Capacitor and Heat Graph" window: a capacitor page with the capacitor
// level of up to six setups over time, and a heat page with the heat of the
// racks and the heat damage of the slots of one of them; below, the list of
// the graph's setups. The curves and texts come from present/CapHeatGraph.h.

#include <QWidget>
#include <optional>

#include "gui/WindowServices.h"
#include "gui/GraphExport.h"
#include "gui/ToolWindow.h"
#include "present/CapHeatGraph.h"

class QMenu;
class QPainter;
class QTabBar;
class QTreeWidget;

namespace zentyr {

class SetupDocument;
class TCalcContext;

class TCapHeatPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TCapHeatPaintBox(TCapHeatGraph& graph, QWidget* parent = nullptr);
    // Paints the page shown, into a picture of any size; with a pointer
    // column, the values there.
    void paintTo(QPainter& painter, QSize size, std::optional<int> pointer = std::nullopt) const;
    std::optional<int> pointer() const { return pointer_; }
    // The text the pointer at column x shows (the time and each curve's value).
    QStringList valuesAt(int x, QSize size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TCapHeatGraph& graph_;
    std::optional<int> pointer_;
};

class TForm_CapHeatGraph : public QWidget {
    Q_OBJECT
public:
    explicit TForm_CapHeatGraph(const WindowServices& services, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const TCapHeatGraph& graph() const { return graph_; }
    TCapHeatPaintBox* paintBox() const { return PaintBox_Graph; }
    QTreeWidget* list() const { return ListView_Setups; }
    QTabBar* pages() const { return TabBar_Pages; }

    // The player's actions.
    bool addSetup(SetupDocument& document);
    void removeRow(int row);
    void showPage(TCapHeatGraph::Page page);
    // The list's pop-up menu (right click): add a setup, remove, export.
    QMenu* buildListMenu();
    GraphExport exportSpec();

private:
    TCapHeatGraph::Curves curvesOf(const TCalcContext& context) const;
    void rebuildList();
    int selectedRow() const;
    // The document manager's signals.
    void documentRefreshed(const TCalcContext& context);
    void documentRenamed(SetupDocument* document);
    void documentAboutToClose(SetupDocument* document);

    WindowServices services_;
    TCapHeatGraph graph_;
    QTabBar* TabBar_Pages = nullptr;
    TCapHeatPaintBox* PaintBox_Graph = nullptr;
    QTreeWidget* ListView_Setups = nullptr;
    QMenu* PopupMenu_Setups = nullptr;
};

}  // namespace zentyr
