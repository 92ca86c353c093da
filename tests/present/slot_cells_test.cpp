/*
 * Checks how the slot list turns a TSlotFacts record into display texts and icons. slotCells
 * builds a whole row, and the single-cell helpers are checked on their own with the facts each one
 * reads. The module helper gives a filled slot of a chosen kind, and each case changes only the
 * fields its cell depends on.
 */
#include "present/SlotCells.h"

#include <gtest/gtest.h>

namespace zentyr {
namespace {

// A filled slot of the given kind, Low by default, with its name and icon 40 set.
TSlotFacts module(SlotKind kind = SlotKind::Low) {
    TSlotFacts slot;
    slot.kind = kind;
    slot.hasModule = true;
    slot.moduleName = "Test Module";
    slot.moduleIcon = 40;
    return slot;
}

TEST(SlotCells, EmptySlotsShowTheirKindAndOnlyHeat) {
    struct Case {
        SlotKind kind;
        const char* caption;
        int icon;
    };
    const Case cases[] = {{SlotKind::Low, "Low Slot", 0},
                          {SlotKind::Medium, "Med Slot", 1},
                          {SlotKind::High, "High Slot", 2},
                          {SlotKind::Rig, "Rig Slot", 18},
                          {SlotKind::Subsystem, "Subsystem Slot", 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TSlotFacts slot;
        slot.kind = c.kind;
        slot.heat = 20;  // the engine's figure for an empty place beside an overloaded module
        const TSlotCells cells = slotCells(slot);
        EXPECT_EQ(cells.caption, c.caption);
        EXPECT_EQ(cells.icon, c.icon);
        // The row's group is the kind's ModuleSlotIndex.
        EXPECT_EQ(cells.group, static_cast<int>(ModuleSlotIndex(c.kind)));
        EXPECT_EQ(cells.stateIcon, -1);
        EXPECT_EQ(cells.cpu + cells.power + cells.cap + cells.range + cells.charge, "");
        EXPECT_EQ(cells.heat, "");  // nothing to burn out: no heat shown
    }
    EXPECT_STREQ(slotGroupHeader(SlotKind::Rig), "Rig slots");
}

TEST(SlotCells, StateIcons) {
    // With the second argument true, each state has its own icon; false hides the Online icon but
    // keeps the Offline one.
    EXPECT_EQ(moduleStateIcon(ModuleState::Active, true), 3);
    EXPECT_EQ(moduleStateIcon(ModuleState::Online, true), 4);
    EXPECT_EQ(moduleStateIcon(ModuleState::Overloaded, true), 5);
    EXPECT_EQ(moduleStateIcon(ModuleState::Offline, true), 6);
    EXPECT_EQ(moduleStateIcon(ModuleState::Online, false), -1);
    EXPECT_EQ(moduleStateIcon(ModuleState::Offline, false), 6);
}

TEST(SlotCells, FittingCostZeroIsBlankOnlyOnRigsAndSubsystems) {
    // Zero CPU shows blank only for rigs and subsystems; 3.04 shows as 3, and 12.5 keeps its
    // decimal.
    EXPECT_EQ(slotCpuText(0, SlotKind::Rig), "");
    EXPECT_EQ(slotCpuText(0, SlotKind::Subsystem), "");
    EXPECT_EQ(slotCpuText(0, SlotKind::Low), "0");
    EXPECT_EQ(slotCpuText(12.5, SlotKind::High), "12.5");
    EXPECT_EQ(slotCpuText(3.04, SlotKind::High), "3");
}

TEST(SlotCells, CapacitorCell) {
    struct Case {
        double activation, duration, capacity;
        bool charge;
        double volume;
        const char* text;
    };
    // A negative activation gains capacitor and shows with +, a positive one uses it and shows
    // with -. In the first row two charges of 32 fit in 64, and 34 is 2 x 12 + 10. Without
    // charges, 800 over 12 gives +66.7, and 10 over 4 gives -2.5.
    const Case cases[] = {
        {-800, 12, 64, true, 32, "+47.1"},   // n = 2: 1600 / 34
        {-800, 12, 64, false, 0, "+66.7"},
        {10, 4, 0, false, 0, "-2.5"},
        {10, 4, 64, true, 32, "-2.5"},       // a consumer ignores its charges
        {10, 0, 0, false, 0, ""},            // no cycle, no figure
        {0, 5, 0, false, 0, ""},
        {-800, 12, 16, true, 32, ""},        // not even one charge fits: n = 0
        {-800, 12, 64, true, 0, "+66.7"},    // a charge without volume never reloads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSlotFacts slot = module();
        slot.activation = c.activation;
        slot.duration = c.duration;
        slot.capacity = c.capacity;
        slot.hasCharge = c.charge;
        slot.chargeVolume = c.volume;
        EXPECT_EQ(slotCapacitorText(slot), c.text);
    }
}

TEST(SlotCells, RangeCell) {
    struct Case {
        double optimal, falloff;
        bool charge, flight;
        const char* text;
    };
    // Metres are shown as kilometres: the optimal, then + falloff when it is not zero, kept in
    // that order whichever is larger. A missile range needs both a charge and a flight time: 3750
    // x 10 = 37500 shows as <37.5.
    const Case cases[] = {
        {12000, 7500, false, false, "12+7.5"},
        {7500, 0, false, false, "7.5"},
        {7500, 12000, false, false, "7.5+12"},
        {25000, 0, false, false, "25"},
        {0, 0, true, true, "<37.5"},          // missiles: velocity x flight time
        {0, 0, true, false, ""},
        {0, 0, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TSlotFacts slot = module(SlotKind::High);
        slot.optimal = c.optimal;
        slot.falloff = c.falloff;
        slot.hasCharge = c.charge;
        slot.chargeHasFlight = c.flight;
        slot.chargeVelocity = 3750;
        slot.chargeFlightTime = 10;
        EXPECT_EQ(slotRangeText(slot), c.text);
    }
}

TEST(SlotCells, HeatCell) {
    // Positive values are scaled by 2.5 into a percentage, so 10 gives 25%. Negative values are a
    // time, so -125 gives 2m 5s. Zero and -0.5 give nothing.
    EXPECT_EQ(slotHeatText(0), "");
    EXPECT_EQ(slotHeatText(10), "25%");
    EXPECT_EQ(slotHeatText(1), "2.5%");
    EXPECT_EQ(slotHeatText(-125), "2m 5s");
    EXPECT_EQ(slotHeatText(-45), "45s");
    EXPECT_EQ(slotHeatText(-0.5), "");
}

TEST(SlotCells, ModuleRow) {
    // An overloaded high slot with a charge: power 1500.04 rounds to 1500, and the charge cell
    // shows the charge's name.
    TSlotFacts slot = module(SlotKind::High);
    slot.state = ModuleState::Overloaded;
    slot.canActivate = true;
    slot.cpu = 25;
    slot.power = 1500.04;
    slot.hasCharge = true;
    slot.chargeName = "Test Charge";
    const TSlotCells cells = slotCells(slot);
    EXPECT_EQ(cells.caption, "Test Module");
    EXPECT_EQ(cells.icon, 40);
    // The state icon matches what moduleStateIcon gives for Overloaded.
    EXPECT_EQ(cells.stateIcon, 5);
    EXPECT_EQ(cells.cpu, "25");
    EXPECT_EQ(cells.power, "1500");
    EXPECT_EQ(cells.charge, "Test Charge");
}

}  // namespace
}  // namespace zentyr
