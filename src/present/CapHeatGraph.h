#pragma once

// The capacitor and heat graph as plain data: each chosen setup's capacitor
// level over time, the heat of a setup's racks and slots over time, the
// graph's setups with their colours, the axes' ticks, the value under the
// pointer and the tables the graph windows export. The graph window and the
// calculator's --cap-curve and --heat-curve share it.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/itemdb/ItemTypes.h"
#include "present/Figures.h"

namespace zentyr {

class TCalcContext;
struct TPanelKeywords;

// One point of a curve over time or distance: x, value.
using TCurvePoint = std::array<float, 2>;

// --------------------------------------------------------------- capacitor

// The capacitor curve of a calculated setup, from its computed capacity and
// recharge time and its capacitor use and gain: the curve behind the
// capacitor caption of its parameters panel.
struct TSetupCapacitor {
    double capacity = 0;
    TCapacitorCurve curve;
};
TSetupCapacitor CapacitorCurveOf(const TCalcContext& context, const TPanelKeywords& keywords);
// What the graph writes at the curve's end: the caption's words without
// "Capacitor (" and ")": "Lasts: 1m 43s", "Stable at: 55%", "Stable at 100%",
// "Lasts: > 1 h".
std::string CapacitorEndText(const TCapacitorStability& stability);

// --------------------------------------------------------------- heat

inline constexpr std::array<std::string_view, 3> kRackNames = {"low", "medium", "high"};

struct THeatRackCurve {
    SlotKind kind = SlotKind::Low;  // Low, Medium or High
    std::vector<TCurvePoint> points;  // seconds, level in percent (100 = full)
};
struct THeatSlotCurve {
    int slot = 0;
    std::string module;  // empty for an empty slot
    bool hasModule = false;
    std::vector<TCurvePoint> points;  // seconds, heat damage in percent of burn-out
    std::optional<float> burnOut;     // seconds
};
struct THeatBurnOut {
    int slot = 0;
    std::string module;
    bool hasModule = false;
    float time = 0;  // seconds, as the heat column shows it
};
struct THeatCurves {
    float end = 0;  // the time the simulation stopped at, in seconds
    std::vector<THeatRackCurve> racks;  // the racks the ship has, low to high
    std::vector<THeatSlotCurve> slots;  // the rack slots that took heat damage, in place order
    std::vector<THeatBurnOut> burnOuts; // in the order they burnt out
};
// From the heat simulation's own steps: step 0, every step at which a cycle
// started, and the last step. A burnt slot's curve ends at its burn-out.
THeatCurves HeatCurvesOf(const TCalcContext& context);

// --------------------------------------------------------------- curves and tables

// A curve with its column name for the exported tables.
struct TNamedCurve {
    std::string name;
    std::span<const TCurvePoint> points;
};
// One column per curve after the first column (the x of the points): a row
// for every x any curve has, in increasing order; a curve without a point at
// that x leaves its cell empty. Numbers as the calculator's JSON writes them.
std::string CurvesCsv(std::string_view firstColumn, std::span<const TNamedCurve> curves);

// The value of a curve at x: linear between points, or the last point's value
// held until the next point (`held`); none before the first point or after
// the last.
std::optional<double> CurveValueAt(std::span<const TCurvePoint> points, double x, bool held);

// The pixel polyline of a curve drawn over x in [0, span] and values in
// [0, top], into a box `width` by `height` pixels (y grows downwards). A
// `held` curve keeps each value until the next point (steps). At most four
// points per pixel column (its first, lowest, highest and last), so that a
// curve of any length draws in time proportional to the width; of those, the
// points within kPlotTolerance pixels of the line through the points kept
// around them are left out, so that a smooth curve or a run of tiny steps
// draws as a few long segments.
inline constexpr float kPlotTolerance = 0.2f;
std::vector<std::array<float, 2>> PlotCurve(std::span<const TCurvePoint> points, double span, double top, int width,
                                            int height, bool held);

// Grid lines of an axis from 0 to `span`, at a step that leaves at least
// `minPixels` between lines over `pixels`: the pixel offset of each line
// from the axis's start and its label.
struct TAxisTick {
    int pixel = 0;
    std::string label;
};
// Seconds: steps of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1 h;
// labels "0", "45s", "1m 30s".
std::vector<TAxisTick> TimeTicks(double span, int pixels, int minPixels);
// Percent: steps of 1, 2, 5, 10, 20, 25, 50, 100; labels "50%".
std::vector<TAxisTick> PercentTicks(double top, int pixels, int minPixels);
// The time the capacitor page spans: the longest curve, at least one minute.
double CapacitorPageSpan(std::span<const TCapacitorCurve* const> curves);
// The highest value the heat page shows: 100 %, or more when a curve goes higher.
double HeatPageTop(const THeatCurves& curves);

// "12m 5s" (hover texts and the time column's label in the window), "0s" at 0.
std::string TimeText(double seconds);

// --------------------------------------------------------------- the graph's setups

inline constexpr std::size_t kCapHeatGraphSetups = 6;

struct TCapHeatItem {
    const void* key = nullptr;  // the setup's calculation context
    std::string caption;
    int colour = 0;
    bool changed = false;
    TSetupCapacitor capacitor;
    THeatCurves heat;
};

// The setups of one graph window (up to six, one colour each), the page
// shown and the setup the heat page shows.
class TCapHeatGraph {
public:
    struct Curves {
        TSetupCapacitor capacitor;
        THeatCurves heat;
    };
    using Extract = std::function<Curves(const void* key)>;

    enum class Page { Capacitor, Heat };

    const std::vector<std::unique_ptr<TCapHeatItem>>& items() const { return items_; }
    Page page() const { return page_; }
    void setPage(Page page) { page_ = page; }
    // The row the heat page shows; -1 when there are no setups.
    int heatRow() const;
    void setHeatRow(int row);

    // Whether another setup may be added, and whether this one is in already.
    bool canAdd(const void* key) const;
    bool contains(const void* key) const;
    // Adds a setup with its curves; false when full or already in.
    bool add(const void* key, std::string caption, Curves curves);
    void remove(std::size_t row);

    // The services offered to setup windows, as the DPS graph has them.
    bool IsShown(const void* key) const { return contains(key); }
    void MarkChanged(const void* key);
    bool RefreshChanged(const Extract& extract);
    bool RemoveContext(const void* key);
    void RenameContext(const void* key, const std::string& caption);

    // The exported tables of the pages.
    std::string capacitorCsv() const;
    std::string heatCsv() const;

private:
    std::vector<std::unique_ptr<TCapHeatItem>> items_;
    Page page_ = Page::Capacitor;
    int heatRow_ = 0;
};

// The heat page's curves as named columns: the racks, then the slots.
std::vector<TNamedCurve> HeatColumns(const THeatCurves& curves);
// "low rack", "slot 3 (Name)", "slot 3 (empty)".
// The place of a rack (low, medium, high) in kRackNames; other kinds read as
// the nearest rack.
std::size_t HeatRackIndex(SlotKind kind);
std::string HeatRackName(SlotKind kind);
std::string HeatSlotName(const THeatSlotCurve& slot);

inline constexpr std::string_view kCapHeatCaption = "Capacitor and Heat Graph";
inline constexpr std::string_view kCapHeatNoSetups = "Open setup to use it in graph";
inline constexpr std::string_view kCapHeatNoHeat = "No module is overloaded";
inline constexpr std::string_view kCapHeatEmpty = "Right-click to add setups";

}  // namespace zentyr
