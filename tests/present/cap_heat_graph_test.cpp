/*
 * Checks the capacitor and heat graphs from their numbers to their pixels. capacitorCurve and
 * HeatCurvesOf turn a ship into points whose ends must agree with the captions and the heat
 * column. CurvesCsv and CurveValueAt read those points back as a table or under the pointer, and
 * PlotCurve and the tick functions map them onto a plot. TCapHeatGraph keeps up to six setups'
 * curves, each with its own colour, and rebuilds only the ones marked as changed. In plot pixels y
 * grows downward, so a value equal to the top lands on y 0 and a value of 0 lands on the plot's
 * height.
 */
#include "present/CapHeatGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/engine/engine_fixture.h"
#include "core/util/Csv.h"
#include "core/util/Numbers.h"
#include "present/SlotCells.h"

namespace zentyr {
namespace {

using test::entry;
using test::key;

TEST(CapacitorCurve, EndsWhereTheCaptionSays) {
    struct Case {
        double use, gain;
        std::string caption;
    };
    // C = 1000, T = 100 s: peak recharge 25 per second.
    const std::vector<Case> cases = {
        {30, 0, "Capacitor (Lasts: 1m 43s)"},
        {40, 0, "Capacitor (Lasts: 47s)"},
        {20, 0, "Capacitor (Stable at: 55%)"},
        {24.9, 0, "Capacitor (Stable at: 33%)"},
        {10, 10, "Capacitor (Stable at 100%)"},
        {25.5, 0, "Capacitor (Lasts: 6m 45s)"},
        {25.00001, 0, "Capacitor (Lasts: > 1 h)"},
    };
    for (const auto& c : cases) {
        const TCapacitorCurve curve = capacitorCurve(1000, 100, c.use, c.gain);
        EXPECT_EQ(capacitorCaption(curve.stability), c.caption);
        ASSERT_FALSE(curve.points.empty());
        EXPECT_EQ(curve.points.front(), (TCurvePoint{0, 100})) << c.caption;
        // One point a second: the simulation's own steps.
        for (std::size_t i = 0; i < curve.points.size(); ++i) EXPECT_EQ(curve.points[i][0], float(i));
        const TCurvePoint last = curve.points.back();
        // Exactly one ending holds: a drain time, a stable level, or neither when the capacitor
        // outlasts the hour.
        if (curve.lasts) {
            EXPECT_EQ(last[0], float(*curve.lasts)) << c.caption;
            EXPECT_EQ(last[1], 0.0f);
            // The curve's drain time must match simulateCapacitor given the same inputs, so the
            // graph and the caption cannot disagree.
            EXPECT_EQ(*curve.lasts, simulateCapacitor(1000, 100, c.use, c.gain));
            EXPECT_FALSE(curve.stableAt);
        } else if (curve.stableAt) {
            EXPECT_NEAR(last[1], *curve.stableAt, 0.01) << c.caption;
            // Only checked while gain is below use, because the full case uses the colonless
            // "Stable at 100%" caption instead.
            if (c.gain < c.use) {
                EXPECT_EQ(c.caption, "Capacitor (Stable at: " + formatTrimmed(*curve.stableAt, 0) + "%)");
            }
        } else {
            EXPECT_EQ(last[0], 3600.0f);  // over an hour: the whole hour is drawn
            EXPECT_GT(last[1], 0.0f);
        }
    }
    // CapacitorEndText is the caption's inner part, without the "Capacitor" prefix and the
    // brackets.
    EXPECT_EQ(CapacitorEndText(capacitorCurve(1000, 100, 30, 0).stability), "Lasts: 1m 43s");
    EXPECT_EQ(CapacitorEndText(capacitorCurve(1000, 100, 20, 0).stability), "Stable at: 55%");
}

// With zero capacity the curve still has two points and is empty from the first second, so there
// is always a line to draw.
TEST(CapacitorCurve, AShipWithoutCapacitorIsEmptyAtOnce) {
    const TCapacitorCurve curve = capacitorCurve(0, 0, 5, 0);
    ASSERT_EQ(curve.lasts, 1);
    EXPECT_EQ(curve.points, (std::vector<TCurvePoint>{{0, 0}, {1, 0}}));
}

// A ship with three high slots, the middle one overloaded beside an active
// one: 20 damage a cycle to itself, 10 to each neighbour; it burns out at the
// second cycle (0.1 and 1.1 s).
struct HotShip {
    test::EngineWorld w{0, 0, 3};
    // Points into w and stays valid only as long as this HotShip does.
    TCalcContext* c = nullptr;
    // Modules are declared before build, the fits go into the built context after it, and
    // Recalculate then fills c.heat, which the tests compare against. Slot 0 stays empty.
    HotShip() {
        w.shipAttr(w.kw.heatAttenuationHi, 0.5f);
        w.shipAttr(w.kw.heatGenerationMultiplier, 1);
        const TModule& gun = w.module({entry(w.kw.heatEmission, 1000), entry(w.kw.heatDamage, 30),
                                       entry(w.kw.duration, 1)}, key(10), kCanActivate | kCanOverload, SlotKind::High);
        c = &w.build();
        w.fit(1, gun, ModuleState::Overloaded);
        w.fit(2, gun, ModuleState::Active);
        Recalculate(*c);
    }
};

TEST(HeatCurves, ReachTheBurnOutTimesOfTheHeatColumn) {
    HotShip ship;
    const TCalcContext& c = *ship.c;
    const THeatCurves curves = HeatCurvesOf(c);
    ASSERT_EQ(curves.racks.size(), 1u);
    EXPECT_EQ(curves.racks[0].kind, SlotKind::High);
    ASSERT_EQ(curves.burnOuts.size(), 1u);
    EXPECT_EQ(curves.burnOuts[0].slot, 1);
    // The heat column holds a burnt slot's burn-out time negated, so negating it again must give
    // the curve's burn-out time.
    EXPECT_EQ(curves.burnOuts[0].time, -c.heat[1]);
    EXPECT_EQ(slotHeatText(-curves.burnOuts[0].time), slotHeatText(c.heat[1]));
    // The only emitter burnt: the run stopped there.
    EXPECT_FLOAT_EQ(curves.end, 1.1f);

    // Once anything is overloaded every slot of the rack gets a curve, the empty slot 0 included.
    ASSERT_EQ(curves.slots.size(), 3u);
    for (const THeatSlotCurve& s : curves.slots) {
        const TCurvePoint last = s.points.back();
        // The burnt slot's curve stops at its burn-out and reaches at least 100 percent there.
        if (s.slot == 1) {
            ASSERT_TRUE(s.burnOut);
            EXPECT_EQ(last[0], *s.burnOut);
            EXPECT_GE(last[1], 100.0f);
            EXPECT_EQ(s.module, "Module 1");
        } else {
            EXPECT_FALSE(s.burnOut);
            // What the heat column shows, in percent of burn-out.
            EXPECT_EQ(slotHeatText(c.heat[static_cast<std::size_t>(s.slot)]), formatTrimmed(last[1], 1) + "%");
        }
        // Step 0, one point per cycle start (0.1 and 1.1 s).
        EXPECT_EQ(s.points.size(), 3u);
        // Each curve starts cold at time 0.
        EXPECT_EQ(s.points.front(), (TCurvePoint{0, 0}));
    }
    EXPECT_FALSE(curves.slots[0].hasModule);
    // An empty slot is named by its number.
    EXPECT_EQ(HeatSlotName(curves.slots[0]), "slot 0 (empty)");
    // The rack heats from 0 towards full.
    EXPECT_EQ(curves.racks[0].points.front()[1], 0.0f);
    EXPECT_GT(curves.racks[0].points.back()[1], 99.0f);
}

// Putting the overloaded slot back to Active leaves nothing overloaded. The run then ends at once:
// end 0, no slot curves, and a rack of one cold point.
TEST(HeatCurves, NothingOverloadedIsOneColdStepAndANeverBurningModuleRunsTheHour) {
    HotShip ship;
    ship.w.setup->slots[1].moduleState = ModuleState::Active;
    Recalculate(*ship.c);
    THeatCurves curves = HeatCurvesOf(*ship.c);
    EXPECT_EQ(curves.end, 0.0f);
    EXPECT_TRUE(curves.slots.empty());
    ASSERT_EQ(curves.racks.size(), 1u);
    EXPECT_EQ(curves.racks[0].points, (std::vector<TCurvePoint>{{0, 0}}));

    // A second world of five high slots holds a module too cool to ever burn out, so the run goes
    // on until the hour cuts it off.
    test::EngineWorld v(0, 0, 5);
    v.shipAttr(v.kw.heatAttenuationHi, 0.5f);
    v.shipAttr(v.kw.heatGenerationMultiplier, 0.01f);
    const TModule& cool = v.module({entry(v.kw.heatEmission, 1), entry(v.kw.heatDamage, 0.0001f),
                                    entry(v.kw.duration, 10)}, key(10), kCanActivate | kCanOverload, SlotKind::High);
    auto& d = v.build();
    v.fit(2, cool, ModuleState::Overloaded);
    Recalculate(d);
    curves = HeatCurvesOf(d);
    EXPECT_FLOAT_EQ(curves.end, 3599.9f);
    EXPECT_TRUE(curves.burnOuts.empty());
    ASSERT_EQ(curves.slots.size(), 5u);
    EXPECT_FLOAT_EQ(curves.slots[2].points.back()[1], d.heat[2] * 2.5f);
}

// The column times are merged into one sorted list: 0, 1, 1.5 and 2 give four rows under the
// header. A column with no point at a row's time leaves that cell empty. The first header, with
// its comma and quotes, must survive the quoting that CSV needs.
TEST(CurveTables, CsvReadsBackToTheCurvesNumbers) {
    const std::vector<TCurvePoint> a = {{0, 100}, {1, 99.5f}, {2, 0.1f}};
    const std::vector<TCurvePoint> b = {{0, 100}, {1.5f, 33.333333f}};
    const std::vector<TNamedCurve> columns = {{"Rifter - PvP, \"A\" %", a}, {"b", b}};
    const auto rows = readCsv(CurvesCsv("time s", columns), "t.csv");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time s", "Rifter - PvP, \"A\" %", "b"}));
    auto number = [](const std::string& text) {
        float v = -1;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    };
    // At time 1 only curve a has a point, so b's cell is empty.
    EXPECT_EQ(rows[2], (std::vector<std::string>{"1.0", "99.5", ""}));
    // The written text must parse back to exactly the same float, not merely a close one.
    EXPECT_EQ(number(rows[3][2]), 33.333333f);
    EXPECT_EQ(number(rows[4][1]), 0.1f);
    EXPECT_EQ(rows[4][2], "");
}

// Without holding, the value at 5 is interpolated between (0, 100) and (10, 50), giving 75.
// Holding keeps the earlier point's 100. The last point's own time still has a value. Times before
// the start, after the end, or on an empty curve have none.
TEST(CurveTables, ValueUnderThePointer) {
    const std::vector<TCurvePoint> p = {{0, 100}, {10, 50}, {20, 0}};
    EXPECT_EQ(CurveValueAt(p, 5, false), 75.0);
    EXPECT_EQ(CurveValueAt(p, 5, true), 100.0);
    EXPECT_EQ(CurveValueAt(p, 20, false), 0.0);
    EXPECT_FALSE(CurveValueAt(p, 20.5, false));
    EXPECT_FALSE(CurveValueAt(p, -1, false));
    EXPECT_FALSE(CurveValueAt({}, 0, false));
}

// Arguments are points, time span, top value, width and height in pixels, and whether the curve is
// held. Here a value of 100 maps to y 0 and a value of 0 maps to y 50.
TEST(CurveTables, PlottedCurvesKeepTheirShapeInAFewPointsPerColumn) {
    // An hour of points into 100 pixels: each column keeps its extremes.
    std::vector<TCurvePoint> hour;
    for (int t = 0; t <= 3600; ++t) hour.push_back({float(t), t % 2 == 0 ? 100.0f : 0.0f});
    const auto line = PlotCurve(hour, 3600, 100, 100, 50, false);
    EXPECT_LE(line.size(), 4u * 101u);
    EXPECT_EQ(line.front(), (std::array<float, 2>{0, 0}));
    EXPECT_EQ(line.back(), (std::array<float, 2>{100, 0}));
    // Because pixel y grows downward, lowest keeps the largest y and highest the smallest. Both
    // extremes must survive the thinning.
    float lowest = 0, highest = 50;
    for (const auto& p : line) lowest = std::max(lowest, p[1]), highest = std::min(highest, p[1]);
    EXPECT_EQ(lowest, 50.0f);
    EXPECT_EQ(highest, 0.0f);
    // A held curve steps: across, then up.
    const std::vector<TCurvePoint> steps = {{0, 0}, {50, 50}, {100, 100}};
    // Traced at 1 pixel per unit with y = 100 - value: the line holds each value across to the
    // next time, then rises to the new value.
    EXPECT_EQ(PlotCurve(steps, 100, 100, 100, 100, true),
              (std::vector<std::array<float, 2>>{{0, 100}, {50, 100}, {50, 50}, {100, 50}, {100, 0}}));
    // A zero time span gives nothing to plot.
    EXPECT_TRUE(PlotCurve(steps, 0, 100, 100, 100, false).empty());
}

// within maps each curve point to pixels exactly as the plot does, then measures its distance to
// the nearest segment of the drawn line. It fails when any point lies farther away than
// kPlotTolerance.
TEST(CurveTables, SmoothCurvesAndTinyStepsPlotAsFewSegmentsWithinTheTolerance) {
    // Every point of the curve stays within the tolerance of the plotted line.
    const auto within = [](std::span<const TCurvePoint> points, const std::vector<std::array<float, 2>>& line,
                           double span, double top, int width, int height) {
        for (const TCurvePoint& q : points) {
            const double x = q[0] * width / span, y = height - q[1] * height / top;
            double best = 1e9;
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const double dx = line[i + 1][0] - line[i][0], dy = line[i + 1][1] - line[i][1];
                const double l2 = dx * dx + dy * dy;
                // Projects the point onto the segment, clamped to its two ends. A zero-length
                // segment falls back to its start.
                const double t = l2 > 0 ? std::clamp(((x - line[i][0]) * dx + (y - line[i][1]) * dy) / l2, 0.0, 1.0) : 0;
                best = std::min(best, std::hypot(line[i][0] + t * dx - x, line[i][1] + t * dy - y));
            }
            if (best > kPlotTolerance + 1e-3) return false;
        }
        return true;
    };
    std::vector<TCurvePoint> drain, damage;
    float level = 0;
    for (int t = 0; t <= 3600; ++t) {
        drain.push_back({float(t), 100.0f * std::exp(-t / 900.0f)});
        if (t % 5 == 0) level += 0.01f;  // steps far below a pixel
        damage.push_back({float(t), level});
    }
    // A smooth decay over an hour fits in under 100 segments on a 1000-pixel-wide plot.
    const auto smooth = PlotCurve(drain, 3600, 100, 1000, 600, false);
    EXPECT_LT(smooth.size(), 100u);
    EXPECT_TRUE(within(drain, smooth, 3600, 100, 1000, 600));
    EXPECT_EQ(smooth.front(), (std::array<float, 2>{0, 0}));
    EXPECT_EQ(smooth.back()[0], 1000.0f);
    const auto held = PlotCurve(damage, 3600, 100, 1000, 600, true);
    EXPECT_LT(held.size(), 20u);
    EXPECT_TRUE(within(damage, held, 3600, 100, 1000, 600));
    // Steps of a pixel or more keep their corners.
    std::vector<TCurvePoint> coarse;
    // Steps of 10 units are 10 pixels high here. Held, the 11 points keep every corner: 1 + 10 × 2
    // = 21 points.
    for (int t = 0; t <= 10; ++t) coarse.push_back({float(t * 100), float(t * 10)});
    EXPECT_EQ(PlotCurve(coarse, 1000, 100, 1000, 100, true).size(), 21u);
}

// The ticks passed must be at least one pixel short of the asked 60 apart at any width, and never
// beyond the plot.
TEST(CapHeatAxes, TicksStayReadableAtAnySize) {
    for (int pixels : {40, 200, 800, 3000}) {
        const auto t = TimeTicks(3600, pixels, 60);
        ASSERT_GE(t.size(), 1u);
        EXPECT_EQ(t.front().label, "0");
        for (std::size_t i = 1; i < t.size(); ++i) EXPECT_GE(t[i].pixel - t[i - 1].pixel, 59) << pixels;
        EXPECT_LE(t.back().pixel, pixels);
    }
    const auto t = TimeTicks(600, 600, 60);
    // On 600 pixels for 600 s a minute is 60 pixels, so the second tick is "1m".
    EXPECT_EQ(t[1].label, "1m");
    EXPECT_EQ(TimeTicks(90, 900, 60)[3].label, "30s");
    // At 3 pixels per percent, 10 percent is exactly the 30 pixels asked for.
    const auto p = PercentTicks(100, 300, 30);
    EXPECT_EQ(p.back().label, "100%");
    EXPECT_EQ(p[1].label, "10%");
    EXPECT_TRUE(TimeTicks(0, 100, 10).empty());
}

// Eight adds, but only six setups are kept, and a key already present is refused. The six hold six
// different colours.
TEST(CapHeatGraph, SixSetupsEachWithItsOwnColour) {
    TCapHeatGraph g;
    int keys[8];
    for (int i = 0; i < 8; ++i) g.add(&keys[i], "S" + std::to_string(i), {});
    ASSERT_EQ(g.items().size(), 6u);
    EXPECT_FALSE(g.canAdd(&keys[7]));
    EXPECT_FALSE(g.add(&keys[0], "again", {}));
    std::array<bool, 6> used{};
    for (const auto& i : g.items()) used[static_cast<std::size_t>(i->colour)] = true;
    EXPECT_EQ(std::count(used.begin(), used.end(), true), 6);
    g.setHeatRow(3);
    // Removing an earlier setup shifts the heat row down with it, so it still points at S3.
    EXPECT_TRUE(g.RemoveContext(&keys[1]));
    EXPECT_EQ(g.heatRow(), 2);  // still the same setup
    EXPECT_EQ(g.items()[2]->caption, "S3");
    EXPECT_TRUE(g.add(&keys[7], "S7", {}));
    // A new setup takes the colour that the removed setup freed.
    EXPECT_EQ(g.items().back()->colour, 1);  // the colour that was freed
    g.MarkChanged(&keys[7]);
    int refreshed = 0;
    // Only the setup marked as changed is rebuilt. RefreshChanged reports that something was
    // refreshed.
    EXPECT_TRUE(g.RefreshChanged([&](const void*) {
        ++refreshed;
        TCapHeatGraph::Curves c;
        c.capacitor.curve = capacitorCurve(1000, 100, 30, 0);
        return c;
    }));
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(g.items().back()->capacitor.curve.lasts, 103);
    g.RenameContext(&keys[7], "Renamed");
    EXPECT_EQ(g.items().back()->caption, "Renamed");
}

}  // namespace
}  // namespace zentyr
