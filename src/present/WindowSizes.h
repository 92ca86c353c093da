#pragma once

// Window sizes from the font. The Parts' pixel sizes fit the font they were
// drawn with; the fonts of Linux desktops are wider, so a window's first size
// and its least size come from what its texts measure in the window's own
// font (the widths are measured by the widgets and passed in here). A size the
// player chose wins, but never below the least size at which nothing is cut.

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "core/options/Options.h"
#include "present/SetupWindow.h"

namespace zentyr {

struct TSize {
    int width = 0;
    int height = 0;
    bool operator==(const TSize&) const = default;
};

struct TRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TRect&) const = default;
};

// --- the setup window --------------------------------------------------------

// The Part's size of a setup window (the options' SETUPS_WIDTH, SETUPS_HEIGHT defaults).
inline constexpr TSize kSetupWindowPartSize{670, 440};
// The Part's width of the parameters panel.
inline constexpr int kParametersPanelPartWidth = 272;

// The texts the setup window's controls must show whole, measured in the
// window's font: the widest text each control shows in ordinary use.
inline constexpr std::string_view kSampleSetupName = "Fleet Command import 12";
inline constexpr std::string_view kSampleCharacterName = "[Without skills]";
inline constexpr std::array<std::string_view, 3> kSampleToggleCaptions = {
    "Active drones: 10 / 10", "Boosters and Implants", "Projected effects"};
// A long module name of the slot list's name column, and figures of the other
// columns, the heat column's too: it appears with the first overloaded module
// and must not take the names' room.
inline constexpr std::string_view kSampleModuleCaption = "Small Shield Capacity Lattice I";
inline constexpr std::array<std::string_view, kSlotColumns> kSampleSlotCells = {
    "", "12.5", "1,250", "-11.7", "12+24.5", "Ultraviolet Crystal M", "10m 33s"};
// Control name and text of the parameters panel's widest texts (a control may
// be named more than once: the widest of its texts counts).
std::span<const std::pair<std::string_view, std::string_view>> panelSampleTexts();

// What the parts of the setup window need, in pixels.
struct TSetupWindowNeeds {
    int currentSetupGroup = 0;  // "Current Setup" showing kSampleSetupName
    int characterGroup = 0;     // "Character" showing kSampleCharacterName
    std::array<int, 3> toggleButtons{};  // each toggle button showing its sample caption
    int slotList = 0;           // see slotListLeastWidth
    int panelWidth = 0;         // the parameters panel showing its sample texts
    int panelHeight = 0;        // the parameters panel's least height
    int horizontalFrame = 0;    // the window's margins and spacing beside the work area and the panel
    int verticalFrame = 0;      // the window's margins above and below the panel
};

// The least slot-list width at which the name column shows a caption of
// `sizing.widestCaption` pixels and every other column its width from
// `sizing` (settings, sample cell widths, header widths), with room for a
// vertical scroll bar.
int slotListLeastWidth(TColumnSizing sizing);
// The parameters panel's width: the Part's width, or what its texts need when more.
int parametersPanelWidth(int measuredNeed);
// The least work-area width ws at which workAreaLayout gives every part of
// the top row and every toggle button its need and the slot list its width.
int workAreaLeastWidth(const TSetupWindowNeeds& needs);
// The least size of a setup window: the work area at its least width beside
// the panel, the panel at its least height.
TSize setupWindowLeastSize(const TSetupWindowNeeds& needs);
// The size a setup window opens at: the stored size (the Part's size until the
// player resizes a window), never below `least`.
TSize setupWindowSize(TSize stored, TSize least);

// --- the main window and its child windows ------------------------------------

// The main window's placement kept in the options is the options' default one:
// the player never moved or resized the window.
bool mainWindowPlacementIsDefault(const TOptions& options);
// The main window's first placement: room for the docked fitting panel beside
// a setup window of `setupWindow` (its frame included), plus the main window's
// own frame (`chrome`: menu bar, borders); at least the Part's 796 x 578; at
// most the screen's `available` area; centred on it.
TRect firstMainWindowPlacement(TSize setupWindow, int fittingPanelWidth, TSize chrome, TRect available);
// Where a child window of `window`'s place and size goes in a multiple-document
// area of `area` size: moved left and up just enough to lie inside it; a window
// larger than the area keeps its top-left corner at the area's.
TRect placeInsideArea(TRect window, TSize area);

}  // namespace zentyr
