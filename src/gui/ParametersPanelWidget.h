#pragma once

// The controls of the parameters panel ("Ship Resources" and "Ship
// Parameters"), named as the panel pass names them, so that a TPanelView can
// be shown item by item (renderPanelItem). Icons come from the main window's
// parameter icon list.

#include <QWidget>

#include "present/PanelControls.h"
#include "present/ParametersPanel.h"

class QGroupBox;
class QLabel;

namespace zentyr {

class ImageLists;

// The size the panel draws its parameter icons at.
inline constexpr int kPanelIconSize = 20;
inline constexpr int kPanelSmallIconSize = 16;

class TParametersPanel : public QWidget {
    Q_OBJECT
public:
    TParametersPanel(const ImageLists& images, QWidget* parent = nullptr);

    QGroupBox* resources() const { return GroupBox_Resources; }
    QGroupBox* parameters() const { return GroupBox_Parameters; }
    QLabel* label(PanelControl control) const;
    // The width the panel needs to show its widest texts (panelSampleTexts) whole, in its own font.
    int leastWidth();

private:
    QGroupBox* GroupBox_Resources = nullptr;
    QGroupBox* GroupBox_Parameters = nullptr;
};

// Shows one item of a panel view on the control of that name below `root`
// (labels, images, progress bars, group boxes, buttons, the marker).
// `images` gives the icons of image items. Returns false when no control has that name.
bool renderPanelItem(QWidget& root, const TPanelItem& item, const ImageLists& images);
// The same on the control itself (a caller that keeps its controls by name).
bool renderPanelItem(QWidget* control, const TPanelItem& item, const ImageLists& images);

}  // namespace zentyr
