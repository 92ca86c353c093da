/*
 * Turns a calculated setup into capacitor and heat curves, writes curves as CSV tables, reduces
 * them to pixel polylines and axis ticks, and keeps the graph window's list of setups.
 * HeatCurvesOf reads the heat trace into percent curves per rack and per damaged slot. CurvesCsv,
 * CurveValueAt and PlotCurve then take any curve as points ordered by x. TCapHeatGraph holds up to
 * kCapHeatGraphSetups items, keyed by calculation context. Setup windows mark a key changed, and
 * RefreshChanged later recomputes only those items through the extract callback the caller
 * supplies.
 */
#include "present/CapHeatGraph.h"

#include <algorithm>
#include <cmath>

#include "core/engine/CalcContext.h"
#include "core/util/Csv.h"
#include "core/util/Numbers.h"
#include "present/ContextFigures.h"
#include "present/DpsGraph.h"

namespace zentyr {

// --------------------------------------------------------------- capacitor

TSetupCapacitor CapacitorCurveOf(const TCalcContext& context, const TPanelKeywords& keywords) {
    // Capacity and recharge come from the panel's ship figures, while capacitor use and gain come
    // from the context's own figures.
    const TShipFigures ship = shipFigures(context, keywords);
    TSetupCapacitor out;
    out.capacity = ship.capacitor;
    out.curve = capacitorCurve(ship.capacitor, ship.capRecharge, context.figures.capUse, context.figures.capGain);
    return out;
}

std::string CapacitorEndText(const TCapacitorStability& stability) {
    std::string caption = capacitorCaption(stability);
    constexpr std::string_view kPrefix = "Capacitor (";
    // Only a caption wrapped as "Capacitor (...)" is unwrapped; any other caption comes back
    // whole. For example, "Capacitor (Stable at: 55%)" gives "Stable at: 55%".
    if (caption.starts_with(kPrefix) && caption.ends_with(')'))
        caption = caption.substr(kPrefix.size(), caption.size() - kPrefix.size() - 1);
    return caption;
}

// --------------------------------------------------------------- heat

namespace {

// Heat damage as a percentage of 40, so 40 reads as 100 and a damage of 10 gives 25; the
// arithmetic is done in long double before narrowing to float.
float percentOfBurnOut(float damage) { return static_cast<float>(static_cast<long double>(damage) * 100.0L / 40.0L); }
// Steps are a tenth of a second apart, so step 25 is drawn at 2.5 s.
float stepTime(int step) { return static_cast<float>(static_cast<long double>(step) * 0.1L); }

}  // namespace

THeatCurves HeatCurvesOf(const TCalcContext& context) {
    THeatCurves out;
    const THeatTrace trace = TraceHeat(context);
    // An unsimulated trace or a context without a setup gives empty curves with end 0.
    if (!trace.simulated || context.setup == nullptr) return out;
    const TSetup& setup = *context.setup;
    out.end = stepTime(trace.lastStep);

    // A rack gets a curve only if some slot of its kind exists; curves come out low, medium, high
    // whatever the slot order.
    std::array<bool, 3> rackPresent{};
    for (const TSlot& slot : setup.slots)
        if (slot.slotKind >= SlotKind::Low && slot.slotKind <= SlotKind::High) rackPresent[ModuleSlotIndex(slot.slotKind)] = true;
    for (const SlotKind kind : {SlotKind::Low, SlotKind::Medium, SlotKind::High}) {
        if (!rackPresent[ModuleSlotIndex(kind)]) continue;
        THeatRackCurve rack;
        rack.kind = kind;
        // Rack levels are fractions, so multiplying by 100 turns 0.35 into 35 percent.
        for (const THeatTrace::Step& step : trace.steps)
            rack.points.push_back(
                {stepTime(step.step),
                 static_cast<float>(static_cast<long double>(step.rackLevel[ModuleSlotIndex(kind)]) * 100.0L)});
        out.racks.push_back(std::move(rack));
    }

    // The damage that burnt each slot, and when.
    std::array<const THeatTrace::BurnOut*, kSlotCount> burnt{};
    // Indexed by slot number; if the trace lists a slot more than once, its last entry is the one
    // used.
    for (const THeatTrace::BurnOut& b : trace.burnOuts) burnt[static_cast<std::size_t>(b.slot)] = &b;
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = setup.slots[i];
        if (slot.slotKind < SlotKind::Low || slot.slotKind > SlotKind::High) continue;
        // Slots whose final heat is zero are skipped; a negative final value, as a burnt slot has,
        // is kept.
        const float last = trace.steps.empty() ? 0.0f : trace.steps.back().heat[i];
        if (last == 0.0f) continue;  // took no heat damage
        THeatSlotCurve curve;
        curve.slot = static_cast<int>(i);
        curve.hasModule = slot.module != nullptr;
        if (slot.module) curve.module = slot.module->name;
        for (const THeatTrace::Step& step : trace.steps) {
            const float h = step.heat[i];
            // A negative heat ends the curve. Its last point is the recorded burn-out damage, or
            // 40 (100 %) when the trace lists no burn-out for this slot.
            if (h < 0.0f) {
                curve.points.push_back({stepTime(step.step), percentOfBurnOut(burnt[i] ? burnt[i]->damage : 40.0f)});
                break;
            }
            curve.points.push_back({stepTime(step.step), percentOfBurnOut(h)});
        }
        if (burnt[i]) curve.burnOut = burnt[i]->time;
        out.slots.push_back(std::move(curve));
    }
    for (const THeatTrace::BurnOut& b : trace.burnOuts) {
        const TSlot& slot = setup.slots[static_cast<std::size_t>(b.slot)];
        // Listed in trace order, with an empty module name and hasModule false for an empty slot.
        out.burnOuts.push_back({b.slot, slot.module ? slot.module->name : std::string(), slot.module != nullptr, b.time});
    }
    return out;
}

std::size_t HeatRackIndex(SlotKind kind) {
    // Kinds below Low count as Low, and indexes past the high rack are capped at it.
    return std::min<std::size_t>(ModuleSlotIndex(std::max(kind, SlotKind::Low)), kRackNames.size() - 1);
}

std::string HeatRackName(SlotKind kind) {
    return std::string(kRackNames[HeatRackIndex(kind)]) + " rack";
}

std::string HeatSlotName(const THeatSlotCurve& slot) {
    return "slot " + std::to_string(slot.slot) + " (" + (slot.hasModule ? slot.module : std::string("empty")) + ")";
}

std::vector<TNamedCurve> HeatColumns(const THeatCurves& curves) {
    std::vector<TNamedCurve> columns;
    // Racks come first, then slots, each name ending in " %". The spans point into `curves`, which
    // must outlive the returned columns.
    for (const auto& rack : curves.racks) columns.push_back({HeatRackName(rack.kind) + " %", rack.points});
    for (const auto& slot : curves.slots) columns.push_back({HeatSlotName(slot) + " %", slot.points});
    return columns;
}

// --------------------------------------------------------------- curves and tables

std::string CurvesCsv(std::string_view firstColumn, std::span<const TNamedCurve> curves) {
    std::string out;
    CsvWriter csv(out);
    csv.text(firstColumn);
    for (const auto& c : curves) csv.text(c.name);
    csv.endRow();
    // Walk every curve's points in x order at once.
    std::vector<std::size_t> next(curves.size(), 0);
    while (true) {
        bool any = false;
        float x = 0;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (next[i] >= curves[i].points.size()) continue;
            const float xi = curves[i].points[next[i]][0];
            if (!any || xi < x) x = xi;
            any = true;
        }
        if (!any) break;
        csv.number(x);
        // Only an exactly equal x shares a row. For example, curves {(0,1),(1,2)} and {(1,5)} give
        // the rows "0,1," and "1,2,5".
        for (std::size_t i = 0; i < curves.size(); ++i) {
            if (next[i] < curves[i].points.size() && curves[i].points[next[i]][0] == x) {
                csv.number(curves[i].points[next[i]][1]);
                // A repeated x (a curve that jumps) keeps its last value in the row.
                while (next[i] < curves[i].points.size() && curves[i].points[next[i]][0] == x) ++next[i];
            } else {
                csv.empty();
            }
        }
        csv.endRow();
    }
    return out;
}

std::optional<double> CurveValueAt(std::span<const TCurvePoint> points, double x, bool held) {
    // The negated comparison also rejects a NaN x. For example, with points (0,10),(2,20), x 0.5
    // gives 12.5, or 10 when held.
    if (points.empty() || !(x >= points.front()[0]) || x > points.back()[0]) return std::nullopt;
    // `after` is the first point whose x is greater than x, so the point before it is the last one
    // at or before x.
    auto after = std::upper_bound(points.begin(), points.end(), x,
                                  [](double v, const TCurvePoint& p) { return v < p[0]; });
    // Reached only when x equals the last point's x, since any larger x was refused above.
    if (after == points.end()) return points.back()[1];
    const TCurvePoint& b = *after;
    const TCurvePoint& a = *(after - 1);
    if (held || b[0] == a[0]) return a[1];
    const double f = (x - a[0]) / (static_cast<double>(b[0]) - a[0]);
    return a[1] + f * (static_cast<double>(b[1]) - a[1]);
}

namespace {

// The distance of p from the segment a-b, in pixels.
float distanceToSegment(const std::array<float, 2>& p, const std::array<float, 2>& a, const std::array<float, 2>& b) {
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double length2 = dx * dx + dy * dy;
    // t projects p onto the line through a and b; clamping keeps it on the segment, and a
    // zero-length segment measures from a.
    double t = length2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a[0] + t * dx - p[0], ey = a[1] + t * dy - p[1];
    return static_cast<float>(std::sqrt(ex * ex + ey * ey));
}

// Leaves out every point that lies within `tolerance` of the segment between
// the points kept around it (Douglas-Peucker): the polyline kept is nowhere
// farther than `tolerance` from the one given, and keeps its first and last
// point and every corner larger than that.
std::vector<std::array<float, 2>> dropNearlyStraightPoints(std::vector<std::array<float, 2>> line, float tolerance) {
    if (line.size() < 3) return line;
    std::vector<char> keep(line.size(), 0);
    keep.front() = keep.back() = 1;
    // An explicit stack of index spans replaces recursion, so a long polyline cannot exhaust the
    // call stack.
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        float farthest = -1;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const float d = distanceToSegment(line[i], line[first], line[last]);
            if (d > farthest) farthest = d, at = i;
        }
        // No inner point lies beyond the tolerance, so the whole span collapses into one segment
        // and its inner points stay dropped.
        if (farthest <= tolerance) continue;
        keep[at] = 1;
        // A span with no inner points needs no further check.
        if (at - first > 1) spans.emplace_back(first, at);
        if (last - at > 1) spans.emplace_back(at, last);
    }
    std::size_t kept = 0;
    // Compacts the kept points to the front in their original order.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (keep[i]) line[kept++] = line[i];
    line.resize(kept);
    return line;
}

}  // namespace

std::vector<std::array<float, 2>> PlotCurve(std::span<const TCurvePoint> points, double span, double top, int width,
                                            int height, bool held) {
    std::vector<std::array<float, 2>> out;
    // An empty curve, or a span, top or box that is not positive, gives no points; the negated
    // tests also reject NaN.
    if (points.empty() || !(span > 0) || !(top > 0) || width <= 0 || height <= 0) return out;
    // Scale factors: a 60 s span over 600 pixels gives 10 pixels per second. y is flipped, so
    // value 0 lands at `height` and `top` at 0.
    const double sx = width / span, sy = height / top;
    auto px = [&](double x) { return static_cast<float>(x * sx); };
    auto py = [&](double v) { return static_cast<float>(height - v * sy); };
    const std::size_t n = points.size();
    // The pixel column a point falls in, rounded down.
    auto column = [&](std::size_t i) { return static_cast<long>(std::floor(px(points[i][0]))); };
    // Points in time order (as every simulation gives them) fill each column
    // in one run, found by galloping and halving: a column costs the
    // logarithm of its points, and its values are scanned once.
    const bool ordered =
        std::is_sorted(points.begin(), points.end(), [](const TCurvePoint& a, const TCurvePoint& b) { return a[0] < b[0]; });
    // Returns one past the last point in the same column as point a. Ordered points gallop with
    // steps 1, 2, 4 and then halve. For example, six points where only the sixth leaves the
    // column: `same` goes 0, 1, 3, the search narrows to 4 and it returns 5. Unordered points take
    // a linear walk over equal neighbours.
    auto runEnd = [&](std::size_t a) {
        const long c = column(a);
        std::size_t same = a, step = 1;
        if (!ordered) {
            while (same + 1 < n && column(same + 1) == c) ++same;
            return same + 1;
        }
        while (same + step < n && column(same + step) == c) same += step, step *= 2;
        std::size_t other = std::min(n, same + step);
        while (other - same > 1) {
            const std::size_t mid = same + (other - same) / 2;
            (column(mid) == c ? same : other) = mid;
        }
        return other;
    };
    for (std::size_t a = 0; a < n;) {
        const std::size_t b = runEnd(a);
        // The column's points in drawing order: a held curve first keeps the
        // previous value up to the run's first x, then each point's value.
        const std::size_t from = held && a > 0 ? a - 1 : a;
        std::size_t lowAt = from, highAt = from;
        // Lowest and highest are searched over from..b-1, so for a held curve the carried-in value
        // counts too.
        float lowest = points[from][1], highest = lowest;
        for (std::size_t j = from + 1; j < b; ++j) {
            const float v = points[j][1];
            if (v < lowest) lowest = v, lowAt = j;
            if (v > highest) highest = v, highAt = j;
        }
        // The value of the point before the run is drawn at the run's first x.
        const auto at = [&](std::size_t j) {
            return std::array<float, 2>{px(points[std::max(j, a)][0]), py(points[j][1])};
        };
        const std::array<float, 2> first = at(from), low = at(lowAt), high = at(highAt), last = at(b - 1);
        // First, lowest and highest in the order met, last.
        out.push_back(first);
        // Points are emitted in the order met so the line follows the data; a point equal to the
        // one just pushed is skipped.
        const bool lowFirst = lowAt <= highAt;
        const std::array<float, 2> one = lowFirst ? low : high, two = lowFirst ? high : low;
        if (one != out.back()) out.push_back(one);
        if (two != out.back()) out.push_back(two);
        if (last != out.back()) out.push_back(last);
        a = b;
    }
    return dropNearlyStraightPoints(std::move(out), kPlotTolerance);
}

namespace {

std::vector<TAxisTick> ticks(double span, int pixels, int minPixels, std::span<const double> steps,
                             const std::function<std::string(double)>& label) {
    std::vector<TAxisTick> out;
    if (!(span > 0) || pixels <= 0) return out;
    // Takes the first listed step that leaves at least minPixels between lines; the list must be
    // ascending. For example, span 600 over 300 pixels with a minimum of 50 rejects 60 (30 px) and
    // picks 120 (60 px).
    double step = steps.back();
    for (double s : steps) {
        if (s / span * pixels >= minPixels) {
            step = s;
            break;
        }
    }
    // Past the largest step, multiples of it.
    while (step / span * pixels < minPixels) step *= 2;
    for (int i = 0;; ++i) {
        const double v = i * step;
        // The small slack keeps a final tick at the span when i*step comes out a rounding error
        // above it.
        if (v > span * (1 + 1e-9)) break;
        out.push_back({static_cast<int>(std::lround(v / span * pixels)), label(v)});
    }
    return out;
}

}  // namespace

std::string TimeText(double seconds) {
    // Positive values under a second go through formatTrimmed with an "s"; zero, negatives and NaN
    // read "0s".
    if (!(seconds >= 1)) return seconds > 0 ? formatTrimmed(seconds, 1) + "s" : "0s";
    // Only whole hours are written with "h"; 5400 s is not a whole hour and goes to
    // formatDuration.
    if (seconds >= 3600 && std::fmod(seconds, 3600) == 0) return formatTrimmed(seconds / 3600, 0) + "h";
    return formatDuration(seconds);
}

std::vector<TAxisTick> TimeTicks(double span, int pixels, int minPixels) {
    static constexpr double kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    // The origin is labelled "0" rather than TimeText's "0s".
    return ticks(span, pixels, minPixels, kSteps, [](double v) { return v == 0 ? std::string("0") : TimeText(v); });
}

std::vector<TAxisTick> PercentTicks(double top, int pixels, int minPixels) {
    static constexpr double kSteps[] = {1, 2, 5, 10, 20, 25, 50, 100};
    return ticks(top, pixels, minPixels, kSteps, [](double v) { return formatTrimmed(v, 0) + "%"; });
}

double CapacitorPageSpan(std::span<const TCapacitorCurve* const> curves) {
    double span = 60;
    for (const TCapacitorCurve* c : curves)
        if (c && !c->points.empty()) span = std::max(span, static_cast<double>(c->points.back()[0]));
    return span;
}

double HeatPageTop(const THeatCurves& curves) {
    float top = 100;
    const auto scan = [&top](const std::vector<TCurvePoint>& points) {
        // Starting from 100, any point above it raises the top.
        for (const TCurvePoint& p : points) top = p[1] > top ? p[1] : top;
    };
    for (const auto& r : curves.racks) scan(r.points);
    for (const auto& s : curves.slots) scan(s.points);
    return top;
}

// --------------------------------------------------------------- the graph's setups

int TCapHeatGraph::heatRow() const {
    if (items_.empty()) return -1;
    // heatRow_ is stored unchecked by setHeatRow, so reading it is clamped into the current rows.
    return std::clamp(heatRow_, 0, static_cast<int>(items_.size()) - 1);
}

void TCapHeatGraph::setHeatRow(int row) { heatRow_ = row; }

bool TCapHeatGraph::contains(const void* key) const {
    return std::any_of(items_.begin(), items_.end(), [key](const auto& i) { return i->key == key; });
}

// The limit is kCapHeatGraphSetups items, and a key already present cannot be added twice.
bool TCapHeatGraph::canAdd(const void* key) const { return items_.size() < kCapHeatGraphSetups && !contains(key); }

bool TCapHeatGraph::add(const void* key, std::string caption, Curves curves) {
    if (!canAdd(key)) return false;
    // Items per colour index, for ChooseGraphColour; every stored colour must be an index below 6.
    std::array<int, 6> used{};
    for (const auto& i : items_) ++used[static_cast<std::size_t>(i->colour)];
    auto item = std::make_unique<TCapHeatItem>();
    item->key = key;
    item->caption = std::move(caption);
    item->colour = ChooseGraphColour(used);
    item->capacitor = std::move(curves.capacitor);
    item->heat = std::move(curves.heat);
    items_.push_back(std::move(item));
    return true;
}

void TCapHeatGraph::remove(std::size_t row) {
    if (row >= items_.size()) return;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row));
    // Removing a row above the heat row shifts the heat row down so it keeps its setup. Removing
    // the heat row itself leaves the index on the next setup, clamped when it was the last.
    if (heatRow_ > static_cast<int>(row)) --heatRow_;
}

void TCapHeatGraph::MarkChanged(const void* key) {
    for (auto& i : items_)
        if (i->key == key) i->changed = true;
}

// Each changed item is recomputed once through `extract` and cleared; the result tells whether any
// item was refreshed.
bool TCapHeatGraph::RefreshChanged(const Extract& extract) {
    bool any = false;
    for (auto& i : items_) {
        if (!i->changed) continue;
        i->changed = false;
        Curves c = extract(i->key);
        i->capacitor = std::move(c.capacitor);
        i->heat = std::move(c.heat);
        any = true;
    }
    return any;
}

bool TCapHeatGraph::RemoveContext(const void* key) {
    bool any = false;
    // Walks backwards so erasing a row does not shift the rows still to be checked.
    for (std::size_t row = items_.size(); row-- > 0;) {
        if (items_[row]->key != key) continue;
        remove(row);
        any = true;
    }
    return any;
}

void TCapHeatGraph::RenameContext(const void* key, const std::string& caption) {
    for (auto& i : items_)
        if (i->key == key) i->caption = caption;
}

std::string TCapHeatGraph::capacitorCsv() const {
    std::vector<TNamedCurve> columns;
    // One capacitor column per setup, in row order, named by its caption.
    for (const auto& i : items_) columns.push_back({i->caption + " %", i->capacitor.curve.points});
    return CurvesCsv("time s", columns);
}

std::string TCapHeatGraph::heatCsv() const {
    const int row = heatRow();
    // With no setups the table holds only the time header.
    if (row < 0) return CurvesCsv("time s", {});
    return CurvesCsv("time s", HeatColumns(items_[static_cast<std::size_t>(row)]->heat));
}

}  // namespace zentyr
