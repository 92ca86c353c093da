#pragma once

// What a setup window exports besides its JPEG picture and XML: the window
// as an SVG picture, and the setup's figures as CSV. Both ask for the file
// with the export dialog (gui/GraphExport.h).

#include <QString>

namespace zentyr {

class TForm_Setups;

// "Save as SVG image…": the window as it is on screen. The file written, or empty.
QString saveSetupSvg(TForm_Setups& window);
// "Export…": the setup's figures. The file written, or empty.
QString exportSetupFigures(TForm_Setups& window);

}  // namespace zentyr
