/*
 * Turns pixel needs measured by the widgets into least and first window sizes and placements. The
 * setup window's least width is found by stepping through work-area widths with workAreaLayout
 * until the top row and toggle buttons get their needs, then adding the panel and frame. A stored
 * size is only raised to that least size, and main and child window placements are clamped
 * rectangles.
 */
#include "present/WindowSizes.h"

#include <algorithm>

#include "present/MainWindow.h"
#include "present/PanelControls.h"

namespace zentyr {

namespace {

// The widest figures and captions of the parameters panel in ordinary use.
constexpr std::pair<std::string_view, std::string_view> kPanelSamples[] = {
    {panelControlName(controls::Label_CPU), "1,234.5 / 1,234.5"},
    {panelControlName(controls::Label_Powergrid), "12,345.6 / 12,345.6"},
    {panelControlName(controls::Label_Drones), "Dronebay: 125.00 / 125.00 m3"},
    {panelControlName(controls::Label_Shield), ": 123,456"},
    {panelControlName(controls::Label_Armor), ": 123,456"},
    {panelControlName(controls::Label_Structure), ": 123,456"},
    {panelControlName(controls::Label_ShieldResists[0]), "100%"},
    {panelControlName(controls::Label_ArmorResists[0]), "100%"},
    {panelControlName(controls::GroupBox_Hitpoints), "Hitpoints (Effective HP: 1,234,567)"},
    {panelControlName(controls::GroupBox_Capacitor), "Capacitor (Stable at: 100%)"},
    {panelControlName(controls::GroupBox_Capacitor), "Capacitor (Lasts: 59m 59s)"},
    {panelControlName(controls::Label_Capacitor), ": 12,345"},
    {panelControlName(controls::Label_CapConsumption), "- 123.4"},
    {panelControlName(controls::Label_CapAddition), "+123.4"},
    {panelControlName(controls::Label_DPS), ": 1,234"},
    {panelControlName(controls::Label_Volley), ": 12,345"},
    {panelControlName(controls::Label_SustainableTank), ": 1,234"},
    {panelControlName(controls::Label_ReinforcedTank), ": 1,234"},
    {panelControlName(controls::Label_LockRange), ": 250 km"},
    {panelControlName(controls::Label_ScanResolution), ": 1,000 mm"},
    {panelControlName(controls::Label_TargetCount), ": 10"},
    {panelControlName(controls::Label_SensorStrength), ": 100"},
    {panelControlName(controls::Label_Speed), ": 1,234 m/s"},
    {panelControlName(controls::Label_AlignTime), ": 12.3 s"},
    {panelControlName(controls::Label_WarpSpeed), ": 5.1 au/s"},
    {panelControlName(controls::Label_FleetCom), "Fleet Commander - right click to set"},
    {panelControlName(controls::Label_WingCom), "Wing Commander - right click to set"},
    {panelControlName(controls::Label_SquadCom), "Squad Commander - right click to set"},
};

// Room the slot list keeps beside its columns (frame).
constexpr int kSlotListFrame = 4;

// The widest work area tried; a window wider than this is not a least size.
constexpr int kWidestWorkArea = 8000;

}  // namespace

std::span<const std::pair<std::string_view, std::string_view>> panelSampleTexts() { return kPanelSamples; }

int slotListLeastWidth(TColumnSizing sizing) {
    // The list width, vertical scroll bar and group view are reset so the column widths do not
    // depend on the list's current state. The scroll bar's room is added separately below.
    sizing.listWidth = 0;
    sizing.verticalScrollBar = false;
    sizing.groupView = false;
    const std::array<int, kSlotColumns> widths = slotColumnWidths(sizing);
    int need = kSlotListFrame + sizing.scrollBarWidth;
    for (int c = 0; c < kSlotColumns; ++c) {
        const auto i = static_cast<std::size_t>(c);
        // Claim-space columns add nothing except the name column, which counts the widest caption
        // plus its extra. Frame 4, scroll bar 17, a 150-pixel caption with 20 extra and fixed
        // columns totalling 300 give 491.
        if (sizing.settings[i] != kColumnClaimSpace) {
            need += widths[i];
        } else if (c == 0) {
            need += sizing.widestCaption + sizing.captionExtra;
        }
    }
    return need;
}

// A measured 250 gives the Part's 272, and a measured 300 gives 300.
int parametersPanelWidth(int measuredNeed) { return std::max(kParametersPanelPartWidth, measuredNeed); }

int workAreaLeastWidth(const TSetupWindowNeeds& needs) {
    // The search starts at the slot list's need, with a negative need taken as 0, and tries each
    // width in turn. If no width up to 7999 meets every need, the widest value is returned.
    for (int ws = std::max(needs.slotList, 0); ws < kWidestWorkArea; ++ws) {
        const TWorkAreaLayout l = workAreaLayout(ws);
        if (l.currentSetupWidth < needs.currentSetupGroup || l.characterWidth < needs.characterGroup) continue;
        bool buttons = true;
        for (std::size_t i = 0; i < l.buttons.size(); ++i) buttons = buttons && l.buttons[i] >= needs.toggleButtons[i];
        if (buttons) return ws;
    }
    return kWidestWorkArea;
}

TSize setupWindowLeastSize(const TSetupWindowNeeds& needs) {
    // A 500-pixel work area, a 272 panel and 20 of frame give a least width of 792.
    return {workAreaLeastWidth(needs) + parametersPanelWidth(needs.panelWidth) + needs.horizontalFrame,
            needs.panelHeight + needs.verticalFrame};
}

TSize setupWindowSize(TSize stored, TSize least) {
    // Each dimension is raised on its own: stored 670 x 440 with least 720 x 430 gives 720 x 440.
    return {std::max(stored.width, least.width), std::max(stored.height, least.height)};
}

bool mainWindowPlacementIsDefault(const TOptions& options) {
    const TOptions defaults;
    return !options.mainMaximized && options.mainX == defaults.mainX && options.mainY == defaults.mainY &&
           options.mainWidth == defaults.mainWidth && options.mainHeight == defaults.mainHeight;
}

TRect firstMainWindowPlacement(TSize setupWindow, int fittingPanelWidth, TSize chrome, TRect available) {
    int width = std::max(kMainWindowDefaultWidth, fittingPanelWidth + setupWindow.width + chrome.width);
    int height = std::max(kMainWindowDefaultHeight, setupWindow.height + chrome.height);
    // The screen limit is applied after the defaults, so a small available area wins over the
    // Part's size.
    width = std::min(width, available.width);
    height = std::min(height, available.height);
    return {available.x + (available.width - width) / 2, available.y + (available.height - height) / 2, width,
            height};
}

TRect placeInsideArea(TRect window, TSize area) {
    // Clamping a window at x 700 with width 300 into an 800-wide area gives x 500. The outer max
    // with 0 takes over when the window is wider than the area.
    window.x = std::max(0, std::min(window.x, area.width - window.width));
    window.y = std::max(0, std::min(window.y, area.height - window.height));
    return window;
}

}  // namespace zentyr
