#pragma once

// The "Damage Per Second graphs" window: a paint box with the curves of every
// attacker-target pair over distance, and below it the list of graph items,
// the two track bars for the transversal share of each side's speed and the
// transversal label of the selected curve. The curves and texts come from
// present/DpsGraph.h.

#include <QWidget>

#include "gui/WindowServices.h"
#include "gui/GraphExport.h"
#include "gui/ToolWindow.h"
#include "present/DpsGraph.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPainter;
class QSlider;
class QTreeWidget;

namespace zentyr {

class SetupDocument;
class TCalcContext;

class TGraphPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TGraphPaintBox(TDpsGraph& graph, QWidget* parent = nullptr);
    // The y axis for the box's current size and font.
    TGraphYAxis yAxis() const;
    // Paints the graph as the box shows it, into a picture of any size.
    void paintTo(QPainter& painter, QSize size) const;

Q_SIGNALS:
    // Left click selects a curve, right click sets the selected distance.
    void pressed(Qt::MouseButton button, QPoint position);
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TDpsGraph& graph_;
};

class TForm_DPSGraph : public QWidget {
    Q_OBJECT
public:
    explicit TForm_DPSGraph(const WindowServices& services, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    const TDpsGraph& graph() const { return graph_; }
    TGraphPaintBox* paintBox() const { return PaintBox_Graph; }
    QTreeWidget* list() const { return ListView_Items; }
    QSlider* attackerTrack() const { return TrackBar_Attacker; }
    QSlider* targetTrack() const { return TrackBar_Target; }
    QLabel* transversalLabel() const { return Label_Transversal; }
    QGroupBox* lowerBox() const { return GroupBox_Items; }

    // The player's actions.
    void addSetup(SetupDocument& document, int role);
    void setRowRole(int row, int role);
    void deleteRow(int row);
    void clickGraph(Qt::MouseButton button, QPoint at);
    void setSelectedDistance(double metres);
    // The list's pop-up menu for the current selection (shown by a right click).
    QMenu* buildListMenu();
    // What "Export…" writes: the graph's picture or its curves.
    GraphExport exportSpec();

Q_SIGNALS:
    // The items, their roles, the tracks or the selected distance changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void updateLabels();
    void TrackBarChange();
    int selectedRow() const;
    // The document manager's signals.
    void documentRefreshed(const TCalcContext& context);
    void documentRenamed(SetupDocument* document);
    void documentAboutToClose(SetupDocument* document);

    WindowServices services_;
    TDpsGraph graph_;
    TGraphPaintBox* PaintBox_Graph = nullptr;
    QGroupBox* GroupBox_Items = nullptr;
    QTreeWidget* ListView_Items = nullptr;
    QSlider* TrackBar_Attacker = nullptr;
    QSlider* TrackBar_Target = nullptr;
    QLabel* Label_Attacker = nullptr;
    QLabel* Label_Target = nullptr;
    QLabel* Label_Transversal = nullptr;
    QAction* Action_Delete = nullptr;
    QMenu* PopupMenu_Items = nullptr;
};

}  // namespace zentyr
