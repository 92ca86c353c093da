#include "present/WindowSizes.h"

#include <gtest/gtest.h>

#include "present/MainWindow.h"

namespace zentyr {
namespace {

// Each need holds at the least width, and one fails a pixel narrower.
TEST(WindowSizes, TheWorkAreaIsTheLeastWidthAtWhichEveryPartFits) {
    struct Case {
        const char* label;
        TSetupWindowNeeds needs;
    };
    const Case cases[] = {
        {"the slot list decides", {150, 150, {120, 120, 120}, 640}},
        {"the character group decides", {150, 420, {100, 100, 100}, 300}},
        {"the setup group decides", {600, 100, {100, 100, 100}, 300}},
        {"the first toggle button decides", {100, 100, {260, 100, 100}, 300}},
        {"the third toggle button decides (it gets what remains)", {100, 100, {100, 100, 301}, 300}},
    };
    auto fits = [](const TSetupWindowNeeds& n, int ws) {
        const TWorkAreaLayout l = workAreaLayout(ws);
        bool ok = ws >= n.slotList && l.currentSetupWidth >= n.currentSetupGroup && l.characterWidth >= n.characterGroup;
        for (std::size_t i = 0; i < 3; ++i) ok = ok && l.buttons[i] >= n.toggleButtons[i];
        return ok;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int ws = workAreaLeastWidth(c.needs);
        EXPECT_TRUE(fits(c.needs, ws)) << ws;
        EXPECT_FALSE(fits(c.needs, ws - 1)) << ws;
    }
}

TEST(WindowSizes, TheSlotListShowsTheNameBesideEveryOtherColumn) {
    TColumnSizing sizing;
    sizing.settings = {-2, -1, -1, -1, -1, 100, -1};
    sizing.widestCaption = 210;
    sizing.widestCell = {0, 30, 34, 31, 48, 92, 0};
    sizing.headerWidth = {60, 0, 0, 0, 50, 55, 30};
    sizing.scrollBarWidth = 15;
    const int need = slotListLeastWidth(sizing);
    // frame + scroll bar + name (+ icons) + CPU, PG, Cap + Optimal (fits its text) + Charges (fixed);
    // no heat column
    EXPECT_EQ(need, 4 + 15 + (210 + 44) + 42 + 46 + 43 + 62 + 100);
    // At that width, with the scroll bar shown, the claiming name column gets its caption and icons.
    sizing.listWidth = need;
    sizing.verticalScrollBar = true;
    EXPECT_EQ(slotColumnWidths(sizing)[0], 210 + 44);

    // A fixed-width name column needs nothing beyond its width.
    sizing.settings = {300, -1, -1, -1, -1, 100, -2};
    EXPECT_EQ(slotListLeastWidth(sizing), 4 + 15 + 300 + 42 + 46 + 43 + 62 + 100);
}

TEST(WindowSizes, SetupWindowSizes) {
    TSetupWindowNeeds needs{150, 150, {120, 120, 120}, 640, 300, 520, 13, 8};
    EXPECT_EQ(setupWindowLeastSize(needs), (TSize{640 + 300 + 13, 528}));
    needs.panelWidth = 200;  // narrower than the Part's panel: the Part's width stays
    EXPECT_EQ(setupWindowLeastSize(needs), (TSize{640 + 272 + 13, 528}));
    EXPECT_EQ(parametersPanelWidth(0), kParametersPanelPartWidth);

    const TSize least{925, 528};
    struct Case {
        TSize stored, expected;
    };
    const Case cases[] = {
        {kSetupWindowPartSize, least},  // the Part's size cuts texts in a wide font
        {{1100, 700}, {1100, 700}},     // the player's size wins
        {{1100, 300}, {1100, 528}},     // but never below the least size
        {{0, 0}, least},
    };
    for (const Case& c : cases) EXPECT_EQ(setupWindowSize(c.stored, least), c.expected);
}

TEST(WindowSizes, MainWindowFirstPlacementAndChildPlaces) {
    TOptions options;
    EXPECT_TRUE(mainWindowPlacementIsDefault(options));
    options.mainX = 201;
    EXPECT_FALSE(mainWindowPlacementIsDefault(options));
    options = TOptions{};
    options.mainMaximized = true;
    EXPECT_FALSE(mainWindowPlacementIsDefault(options));

    const TRect screen{0, 0, 1600, 1000};
    // Room for the panel, the setup window and the frame, centred.
    EXPECT_EQ(firstMainWindowPlacement({960, 560}, 257, {12, 60}, screen), (TRect{185, 190, 1229, 620}));
    // Never below the Part's size.
    EXPECT_EQ(firstMainWindowPlacement({300, 200}, 257, {12, 60}, screen),
              (TRect{(1600 - kMainWindowDefaultWidth) / 2, (1000 - kMainWindowDefaultHeight) / 2,
                     kMainWindowDefaultWidth, kMainWindowDefaultHeight}));
    // Never beyond the available area (a panel at the top takes 30 pixels).
    EXPECT_EQ(firstMainWindowPlacement({960, 560}, 257, {12, 60}, {0, 30, 1024, 738}), (TRect{0, 89, 1024, 620}));

    struct Case {
        TRect window;
        TSize area;
        TRect expected;
    };
    const Case places[] = {
        {{10, 10, 300, 200}, {800, 600}, {10, 10, 300, 200}},      // inside already
        {{-250, 20, 300, 200}, {800, 600}, {0, 20, 300, 200}},     // off the left edge
        {{700, 500, 300, 200}, {800, 600}, {500, 400, 300, 200}},  // off the right and bottom edges
        {{-50, -40, 900, 700}, {800, 600}, {0, 0, 900, 700}},      // larger than the area: top left
    };
    for (const Case& c : places) EXPECT_EQ(placeInsideArea(c.window, c.area), c.expected);
}

}  // namespace
}  // namespace zentyr
