/*
 * Builds damage-per-second curves over distance for attacker and target pairs of setups.
 * GraphShipOf pulls from a calculation context the ship's speed, signature and reach figures plus
 * the weapon figures of its active or overloaded modules and active drones. ComputeCurve turns an
 * attacker and a target into one sampled curve, using a tracking formula for turrets and
 * stationary drones, an explosion formula for missiles and a speed test for mobile drones.
 * TDpsGraph owns the items, keeps one pair for every attacker and target combination with a
 * least-used colour, and after each change recomputes the shared distance from the attackers'
 * reaches and then every pair's curve. The rest lays out the axes, texts, hit test and pop-up menu
 * for drawing.
 */
#include "present/DpsGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/engine/CalcContext.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

using LD = long double;
// A zero falloff or zero tracking makes the exponent infinite, and exp2 of minus infinity is 0: no
// damage.
constexpr LD kInfinity = std::numeric_limits<LD>::infinity();

float toF(LD v) { return static_cast<float>(v); }

// The share of a turret's (or stationary drone's) damage at distance x:
// 0.5^(d^2 + r^2), d the falloff distance beyond optimal, r the tracking ratio.
LD trackingGain(LD x, LD transversal, float optimal, float falloff, float tracking, float signature,
                LD targetSignature) {
    // d stays 0 inside optimal; one falloff beyond optimal with no tracking penalty gives d = 1
    // and a share of 0.5.
    LD d = 0;
    if (x > optimal) d = falloff > 0 ? (x - optimal) / falloff : kInfinity;
    LD r = 0;
    // With no transversal there is no tracking penalty. A zero tracking or target signature makes
    // below 0 and the share 0. r is squared, so the sign of transversal does not matter.
    if (transversal != 0) {
        const LD below = x * tracking * targetSignature;
        r = below > 0 ? (transversal * signature) / below : kInfinity;
    }
    // The exponent is kept in long double; the power itself needs no more than double.
    return std::exp2(-static_cast<double>(d * d + r * r));
}

// The sum is taken in long double and rounded back to float after each addition.
void addTo(float& value, LD gain) { value = toF(static_cast<LD>(value) + gain); }

}  // namespace

// ---------------------------------------------------------------- reading a context

TGraphShip GraphShipOf(const TCalcContext& context) {
    const AttributeKeywords& kw = context.data().keywords();
    TGraphShip ship;
    ship.speed = context.shipAttribute(kw.speed);
    ship.targetingRange = context.shipAttribute(kw.targetingRange);
    ship.signature = context.shipAttribute(kw.signatureRadius);
    ship.droneRange = context.shipAttribute(kw.droneRange);
    ship.droneDps = context.figures.droneDps;
    ship.includeReloads = context.dpsIncludeReloads;
    // Without a setup only the ship-level figures are filled in; modules and drones stay empty.
    if (!context.setup) return ship;

    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TModuleCopy& m = context.moduleCopies[i];
        if (!m.module) continue;
        const ModuleState state = context.setup->slots[i].moduleState;
        // Only active or overloaded modules contribute; modules in any other state are skipped.
        if (state != ModuleState::Active && state != ModuleState::Overloaded) continue;
        TGraphModule g;
        g.activatable = (m.module->capabilities & kCanActivate) != 0;
        // A negative identifier means the group was not resolved, so no module counts as energy;
        // GraphModuleDps skips reload time for energy modules.
        g.energy = kw.energyGroup >= 0 && m.module->inGroup(static_cast<std::uint32_t>(kw.energyGroup));
        g.optimal = m.attribute(kw.optimal);
        g.falloff = m.attribute(kw.falloff);
        g.tracking = m.attribute(kw.tracking);
        g.signature = m.attribute(kw.signature);
        g.damageMod = m.attribute(kw.damageMod);
        g.duration = m.attribute(kw.duration);
        g.capacity = m.attribute(kw.capacity);
        // Charge figures are filled only for a slot with a charge; chargeDamage is the sum of the
        // four damage types.
        if (const TChargeCopy& ch = context.chargeCopies[i]; ch.charge) {
            g.charged = true;
            g.chargeHasEntries = !ch.entries.empty();
            g.chargeVolume = ch.charge->volume;
            g.chargeDamage = toF(static_cast<LD>(ch.attribute(kw.emDamage)) + ch.attribute(kw.thermalDamage) +
                                 ch.attribute(kw.kineticDamage) + ch.attribute(kw.explosiveDamage));
            g.explosionRadius = ch.attribute(kw.explosionRadius);
            g.explosionVelocity = ch.attribute(kw.explosionVelocity);
            g.damageReductionFactor = ch.attribute(kw.damageReductionFactor);
            g.velocity = ch.attribute(kw.velocity);
            g.flightTime = ch.attribute(kw.flightTime);
        }
        // Collects the stacked modifiers the module projects on the target's speed and signature
        // radius; ComputeCurve stacks them while the target is within the module's optimal.
        for (const TItemAttribute& e : m.entries) {
            if (e.condition != ModifierCondition::Projected || e.kind != ModifierKind::Stacked || e.attribute < 0)
                continue;
            if (e.attribute == kw.speed) g.targetSpeed.push_back(e.value);
            else if (e.attribute == kw.signatureRadius) g.targetSignature.push_back(e.value);
        }
        ship.modules.push_back(std::move(g));
    }

    // Drone damage is built from the plain entries: factor is the product of the damage modifiers
    // divided by each duration, so five drones of factor 0.5 and damage 40 give W = 100 in
    // ComputeCurve. A zero duration clears timed, and such a drone gets factor 0.
    for (const TSetupDrone& sd : context.setup->drones) {
        if (!sd.active || !sd.drone) continue;
        const TDroneCopy* d = context.droneCopy(sd.drone);
        if (!d) continue;
        TGraphDrone g;
        g.count = sd.count;
        g.optimal = d->attribute(kw.optimal);
        g.falloff = d->attribute(kw.falloff);
        g.tracking = d->attribute(kw.tracking);
        g.signature = d->attribute(kw.signature);
        g.speed = d->attribute(kw.speed);
        g.mwdSpeed = d->attribute(kw.mwdSpeed);
        LD factor = 1, damage = 0;
        for (const TItemAttribute& e : d->entries) {
            if (e.kind != ModifierKind::Plain || e.attribute < 0) continue;
            if (e.attribute == kw.damageMod) factor *= e.value;
            if (e.attribute == kw.duration) {
                if (e.value == 0.0f) g.timed = false;
                else factor /= e.value;
            }
            if (e.attribute == kw.emDamage || e.attribute == kw.thermalDamage || e.attribute == kw.kineticDamage ||
                e.attribute == kw.explosiveDamage)
                damage += e.value;
        }
        g.factor = g.timed ? toF(factor) : 0.0f;
        g.damage = toF(damage);
        ship.drones.push_back(g);
    }
    return ship;
}

// ---------------------------------------------------------------- reach and curves

float AttackerReach(const TGraphShip& ship) {
    // Turrets reach optimal plus 2.5 falloffs, e.g. 10000 + 2.5 × 8000 = 30000. Charged modules
    // whose charge has entries reach 1.05 × velocity × flightTime, and drones 1.05 × drone range
    // when the ship has drone damage.
    LD reach = 0;
    for (const TGraphModule& m : ship.modules) {
        if (m.optimal > 0 && m.tracking > 0 && m.signature > 0)
            reach = std::max(reach, static_cast<LD>(m.optimal) + 2.5L * m.falloff);
        if (m.charged && m.chargeHasEntries && m.velocity > 0 && m.flightTime > 0)
            reach = std::max(reach, 1.05L * m.velocity * m.flightTime);
    }
    if (ship.droneDps > 0) reach = std::max(1.05L * ship.droneRange, reach);
    return toF(reach);
}

// The farthest attacker reach, capped at kGraphMaxDistance; with no attackers it is 0 and every
// curve stays flat.
double GraphDistance(std::span<const float> attackerReaches) {
    double d = 0;
    for (float r : attackerReaches) d = std::max(d, static_cast<double>(r));
    return std::min(kGraphMaxDistance, d);
}

long double GraphModuleDps(const TGraphModule& m, bool includeReloads) {
    if (!m.charged || m.duration == 0.0f) return 0;
    const LD damage = static_cast<LD>(m.damageMod == 0.0f ? 1.0f : m.damageMod) * m.chargeDamage;
    if (includeReloads && m.chargeVolume > 0 && !m.energy) {
        const LD n = static_cast<LD>(m.capacity) / m.chargeVolume;
        return n * damage / (n * m.duration + 10.0L);
    }
    return damage / m.duration;
}

// Maps metres to the nearest sample: distance 30000 over 301 points puts 15000 m at index 150.
// Results are clamped to the sample range, and a missing distance or fewer than 2 points gives 0.
int GraphPointAt(double metres, double distance, int points) {
    if (distance <= 0 || points < 2) return 0;
    const LD k = std::nearbyint(static_cast<LD>(metres) * (points - 1) / distance);
    return static_cast<int>(std::clamp<LD>(k, 0, points - 1));
}

TCurve ComputeCurve(const TCurveInput& in) {
    TCurve out;
    // Values start at zero, so a missing ship or distance yields a flat zero curve of at least 2
    // points.
    const int P = std::max(in.points, 2);
    out.values.assign(static_cast<std::size_t>(P), 0.0f);
    if (!in.attacker || !in.target) return out;
    const TGraphShip& a = *in.attacker;
    const TGraphShip& t = *in.target;
    const LD fa = in.attackerShare, ft = in.targetShare;
    const LD D = in.distance;
    // The transversal without target slowing, kept when there is no distance to draw.
    out.transversal = toF(a.speed * fa - t.speed * ft);
    // Without a distance every point would sit at 0 m: nothing to draw.
    if (D <= 0) return out;

    // Distances, and the web and signature factors the attacker's modules put
    // on the target: re-evaluated each time x passes the next optimal range
    // (never at the last point).
    std::vector<LD> x(static_cast<std::size_t>(P)), sv(x.size()), ss(x.size()), tv(x.size());
    LD next = kInfinity;
    float speedFactor = 1, signatureFactor = 1;
    for (int k = 0; k < P; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        // The first sample sits at 0.001 m, so the tracking ratio never divides by a zero
        // distance.
        x[i] = k == 0 ? 0.001L : static_cast<LD>(k) * D / (P - 1);
        // A module's projected factors apply only while x is strictly below its optimal, and next
        // is the smallest such optimal. With optimals of 10000 and 14000, both apply from 0; at
        // the first sample at or past 10000 only the second does; past 14000 none does, and next
        // becomes infinite.
        if (k == 0 || (k < P - 1 && x[i] >= next)) {
            TStackingChain speedChain, signatureChain;
            next = kInfinity;
            for (const TGraphModule& m : a.modules) {
                if (!m.activatable || !(m.optimal > x[i])) continue;
                for (float v : m.targetSpeed) StackAdd(speedChain, v);
                for (float v : m.targetSignature) StackAdd(signatureChain, v);
                next = std::min<LD>(next, m.optimal);
            }
            speedFactor = StackFactor(speedChain);
            signatureFactor = StackFactor(signatureChain);
        }
        sv[i] = speedFactor;
        ss[i] = signatureFactor;
        // Signed transversal: the attacker's speed share minus the target's share, slowed by the
        // stacked speed factor.
        tv[i] = a.speed * fa - t.speed * ft * sv[i];
    }

    for (const TGraphModule& m : a.modules) {
        const LD W = GraphModuleDps(m, a.includeReloads);
        // Modules with tracking and signature use the turret formula; the others need every
        // explosion figure to be positive, or they add nothing.
        if (m.tracking > 0 && m.signature > 0) {
            if (W == 0) continue;
            for (std::size_t i = 0; i < x.size(); ++i)
                addTo(out.values[i],
                      W * trackingGain(x[i], tv[i], m.optimal, m.falloff, m.tracking, m.signature, t.signature * ss[i]));
        } else if (W > 0 && m.explosionRadius > 0 && m.explosionVelocity > 0 && m.damageReductionFactor > 0 &&
                   m.velocity > 0 && m.flightTime > 0) {
            const LD range = static_cast<LD>(m.velocity) * m.flightTime;
            // Missile damage is W × min(S / explosion radius, ratio ^ exponent), only at samples
            // up to velocity × flightTime. A motionless target makes the ratio infinite, so with a
            // positive exponent the size term alone decides, e.g. S 125 against radius 250 gives
            // half damage.
            const LD exponent = 0.586L * std::log(static_cast<LD>(m.damageReductionFactor));
            for (std::size_t i = 0; i < x.size() && x[i] <= range; ++i) {
                const LD S = t.signature * ss[i];
                const LD V = t.speed * sv[i];
                const LD bySize = std::min<LD>(S / m.explosionRadius, 1);
                const LD ratio = V > 0 ? (S * m.explosionVelocity) / (m.explosionRadius * V) : kInfinity;
                addTo(out.values[i], W * std::min<LD>(bySize, std::pow(static_cast<double>(ratio), static_cast<double>(exponent))));
            }
        }
    }

    // The number of samples within drone range, counting sample 0: drone range 20000, P 301, D
    // 40000 gives 151. It is clamped to P.
    const LD visited = std::nearbyint(static_cast<LD>(a.droneRange) * (P - 1) / D) + 1;
    const std::size_t dronePoints = static_cast<std::size_t>(std::clamp<LD>(visited, 0, P));
    for (const TGraphDrone& d : a.drones) {
        const LD W = static_cast<LD>(d.count) * d.factor * d.damage;
        if (!d.timed || W == 0) continue;
        // Drones with neither speed uses the turret formula, with the target's own slowed speed
        // share as transversal. Other drones deal full W wherever the slowed target is slower than
        // their mwdSpeed, and nothing elsewhere.
        const bool stationary = d.speed == 0.0f && d.mwdSpeed == 0.0f;
        for (std::size_t i = 0; i < dronePoints; ++i) {
            if (stationary) {
                addTo(out.values[i], W * trackingGain(x[i], t.speed * ft * sv[i], d.optimal, d.falloff, d.tracking,
                                                      d.signature, t.signature * ss[i]));
            } else if (t.speed * sv[i] < d.mwdSpeed) {
                addTo(out.values[i], W);
            }
        }
    }

    // highest sizes the y axis; the reported transversal is the one at the sample nearest the
    // selected distance.
    out.highest = *std::max_element(out.values.begin(), out.values.end());
    out.transversal = toF(tv[static_cast<std::size_t>(GraphPointAt(in.selected, in.distance, P))]);
    return out;
}

// ---------------------------------------------------------------- items and pairs

int ChooseGraphColour(const std::array<int, 6>& useCounts) {
    // The least-used of six colours; ties go to the lowest index, so counts {1, 0, 1, 0, 2, 2}
    // give 1.
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (useCounts[static_cast<std::size_t>(i)] < useCounts[static_cast<std::size_t>(best)]) best = i;
    return best;
}

std::string GraphRowCaption(std::string_view shipName, std::string_view setupName) {
    std::string s(shipName);
    s += " - ";
    s += setupName;
    return s;
}

TGraphItem& TDpsGraph::addItem(const void* key, std::string caption, int role, TGraphShip ship) {
    // Items live behind unique_ptr, so the item pointers held by pairs stay valid as items_ grows.
    auto item = std::make_unique<TGraphItem>();
    item->key = key;
    item->caption = std::move(caption);
    item->role = role;
    item->ship = std::move(ship);
    item->reach = AttackerReach(item->ship);
    TGraphItem* added = item.get();
    items_.push_back(std::move(item));
    // The new item is paired with every item of the opposite role, attacker first; an item of any
    // other role gets no pairs.
    for (const auto& other : items_) {
        if (other.get() == added) continue;
        if (role == kRoleAttacker && other->role == kRoleTarget) addPair(added, other.get());
        if (role == kRoleTarget && other->role == kRoleAttacker) addPair(other.get(), added);
    }
    recompute();
    return *added;
}

void TDpsGraph::addPair(TGraphItem* attacker, TGraphItem* target) {
    auto pair = std::make_unique<TGraphPair>();
    pair->attacker = attacker;
    pair->target = target;
    pair->colour = ChooseGraphColour(colourCounts_);
    // deletePairsIf decrements the same count, so each count always equals the live pairs using
    // that colour.
    ++colourCounts_[static_cast<std::size_t>(pair->colour)];
    pairs_.push_back(std::move(pair));
}

void TDpsGraph::deletePairsIf(const std::function<bool(const TGraphPair&)>& drop) {
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (!drop(**it)) {
            ++it;
            continue;
        }
        --colourCounts_[static_cast<std::size_t>((*it)->colour)];
        // Clears the selection before its pair is freed, so selectedPair_ never points at a
        // destroyed pair.
        if (selectedPair_ == it->get()) selectedPair_ = nullptr;
        it = pairs_.erase(it);
    }
}

void TDpsGraph::setRole(std::size_t index, int role) {
    if (index >= items_.size()) return;
    items_[index]->role = role;
    // Drops pairs no longer running from an attacker to a target, then adds any missing
    // combination; surviving pairs keep their colours. roleAllowed is not consulted here.
    deletePairsIf([](const TGraphPair& p) { return p.attacker->role != kRoleAttacker || p.target->role != kRoleTarget; });
    for (const auto& a : items_) {
        if (a->role != kRoleAttacker) continue;
        for (const auto& t : items_) {
            if (t->role != kRoleTarget || t == a) continue;
            const bool exists = std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& p) {
                return p->attacker == a.get() && p->target == t.get();
            });
            if (!exists) addPair(a.get(), t.get());
        }
    }
    recompute();
}

void TDpsGraph::removeItem(std::size_t index) {
    if (index >= items_.size()) return;
    const TGraphItem* gone = items_[index].get();
    // Pairs go first, because they point at the item about to be freed.
    deletePairsIf([gone](const TGraphPair& p) { return p.attacker == gone || p.target == gone; });
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    recompute();
}

bool TDpsGraph::roleAllowed(std::size_t index, int role) const {
    if (index >= items_.size()) return false;
    // One setup key may hold the attacker role only once and the target role only once, across all
    // its items; inactive is always allowed.
    if (role == kRoleInactive) return true;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (i != index && items_[i]->key == items_[index]->key && items_[i]->role == role) return false;
    return true;
}

int TDpsGraph::rowOf(const TGraphItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

bool TDpsGraph::IsShown(const void* key) const {
    return std::any_of(items_.begin(), items_.end(),
                       [key](const auto& i) { return i->key == key && i->role != kRoleInactive; });
}

void TDpsGraph::MarkChanged(const void* key) {
    for (const auto& i : items_)
        if (i->key == key) i->changed = true;
}

// Re-extracts the ship of every item flagged by MarkChanged through the callback, then recomputes
// everything once for all of them.
bool TDpsGraph::RefreshChanged(const Extract& extract) {
    bool any = false;
    for (const auto& i : items_) {
        if (!i->changed) continue;
        i->ship = extract(i->key);
        i->reach = AttackerReach(i->ship);
        i->changed = false;
        any = true;
    }
    if (any) recompute();
    return any;
}

bool TDpsGraph::RemoveContext(const void* key) {
    const bool any = std::any_of(items_.begin(), items_.end(), [key](const auto& i) { return i->key == key; });
    if (!any) return false;
    // Pairs referring to any item of the key are dropped before those items are erased.
    deletePairsIf([key](const TGraphPair& p) { return p.attacker->key == key || p.target->key == key; });
    std::erase_if(items_, [key](const auto& i) { return i->key == key; });
    recompute();
    return true;
}

void TDpsGraph::RenameContext(const void* key, const std::string& caption) {
    for (const auto& i : items_)
        if (i->key == key) i->caption = caption;
}

void TDpsGraph::setPoints(int points) {
    // Fewer than 2 points is raised to 2; an unchanged count skips the recompute.
    points = std::max(points, 2);
    if (points == points_) return;
    points_ = points;
    recompute();
}

void TDpsGraph::setTracks(int attacker, int target) {
    // Each track step is 10% of velocity, so 7 becomes a share of 0.7 and -10 a share of -1 in
    // recomputeCurve.
    attackerTrack_ = std::clamp(attacker, -10, 10);
    targetTrack_ = std::clamp(target, -10, 10);
    recompute();
}

void TDpsGraph::setSelectedDistance(double metres) {
    // The selected distance only changes the reported transversal, but every curve is recomputed.
    selected_ = metres;
    recompute();
}

void TDpsGraph::selectPair(const TGraphPair* pair) { selectedPair_ = pair; }

void TDpsGraph::recompute() {
    std::vector<float> reaches;
    // Only attackers' reaches set the distance, whether or not they have pairs.
    for (const auto& i : items_)
        if (i->role == kRoleAttacker) reaches.push_back(i->reach);
    distance_ = GraphDistance(reaches);
    for (const auto& p : pairs_) recomputeCurve(*p);
}

void TDpsGraph::recomputeCurve(TGraphPair& pair) const {
    TCurveInput in;
    in.attacker = &pair.attacker->ship;
    in.target = &pair.target->ship;
    in.distance = distance_;
    in.points = points_;
    in.attackerShare = attackerTrack_ / 10.0;
    in.targetShare = targetTrack_ / 10.0;
    in.selected = selected_;
    pair.curve = ComputeCurve(in);
}

float TDpsGraph::highest() const {
    // Only shown pairs count; with none the result is 0.
    float h = 0;
    for (const auto& p : pairs_)
        if (p->shown) h = std::max(h, p->curve.highest);
    return h;
}

// ---------------------------------------------------------------- axes and texts

double TGraphYAxis::y(double value) const {
    // Without a step every value sits on the baseline at usable; otherwise each step rises by
    // pixelsPerStep pixels.
    if (step <= 0) return usable;
    return usable - value * pixelsPerStep / step;
}

TGraphYAxis GraphYAxis(double highest, int boxHeight, int textHeight) {
    TGraphYAxis axis;
    // 5% headroom above the highest curve; usable leaves one text row below.
    axis.top = 1.05 * highest;
    axis.usable = std::max(boxHeight - textHeight - 1, 0);
    if (axis.top <= 0 || axis.usable <= 0) return axis;
    // 1, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000 and on by tens, so that
    // even a very high curve gets readable labels.
    long long step = 1;
    // Takes the first step whose gridline count leaves more than textHeight + 1 pixels per line,
    // giving up at a step of 10^9. Example: highest 400, usable 200, textHeight 13: top is 420,
    // steps up to 25 need too many lines, 50 gives 8 lines × 14 = 112 < 200, and pixelsPerStep
    // becomes floor(200 × 50 / 420) = 23.
    for (int i = 0;; ++i) {
        static constexpr int kBase[] = {1, 5, 10, 20, 25, 50};
        static constexpr int kDecade[] = {100, 200, 250, 500};
        if (i < 6) step = kBase[i];
        else {
            long long scale = 1;
            for (int j = 0; j < (i - 6) / 4; ++j) scale *= 10;
            step = kDecade[(i - 6) % 4] * scale;
        }
        const long long n = static_cast<long long>(std::floor(axis.top / static_cast<double>(step)));
        if (axis.usable > n * (textHeight + 1) || step >= 1000000000LL) {
            axis.lines = static_cast<int>(n);
            break;
        }
    }
    axis.step = static_cast<int>(step);
    // Every step spans the same whole number of pixels, and the top value
    // stays inside the box.
    axis.pixelsPerStep = std::max(1, static_cast<int>(std::floor(axis.usable * static_cast<double>(step) / axis.top)));
    return axis;
}

TGraphXAxis GraphXAxis(double distance, int boxWidth, const std::function<int(std::string_view)>& textWidth) {
    TGraphXAxis axis;
    if (distance <= 0 || boxWidth <= 0) return axis;
    // Steps run from 200 m to 50 km; labels show the distance in km with one decimal.
    static constexpr int kSteps[] = {200, 500, 1000, 2500, 5000, 10000, 25000, 50000};
    auto label = [](long long metres) { return formatTrimmed(static_cast<double>(metres) / 1000.0, 1); };
    // Each label centred on its line and kept inside the box; the labels of
    // `step` fit when every one ends 3 pixels before the next begins.
    auto place = [&](int step, TGraphXAxis& out) {
        out.step = step;
        out.lines.clear();
        out.labelLeft.clear();
        const long long count = static_cast<long long>(std::floor(distance / step));
        bool fits = true;
        // Starting far below zero lets the first label always fit.
        int previousEnd = std::numeric_limits<int>::min() / 2;
        for (long long m = 0; m <= count; ++m) {
            // Lines sit proportionally across the box: distance 30000, width 300 and step 5000 put
            // them every 50 pixels.
            const int px = static_cast<int>(std::nearbyint(static_cast<double>(m * step) / distance * boxWidth));
            std::string text = label(m * step);
            const int width = textWidth(text);
            const int left = std::clamp(px - width / 2, 0, std::max(0, boxWidth - width));
            // A colliding label is blanked but its line is kept, and the loop goes on so every
            // line is still recorded.
            if (left < previousEnd + 3) {
                fits = false;
                text.clear();
            } else {
                previousEnd = left + width;
            }
            out.lines.emplace_back(px, std::move(text));
            out.labelLeft.push_back(left);
        }
        return fits;
    };
    for (int step : kSteps)
        if (place(step, axis)) return axis;
    // Not even the widest step fits: its crowded labels are left out.
    place(kSteps[std::size(kSteps) - 1], axis);
    return axis;
}

std::string GraphDistanceText(double metres) {
    // From 10000 m the text is in km with one decimal; below that it is whole metres.
    if (metres >= 10000) return formatTrimmed(metres / 1000.0, 1) + "km";
    return formatTrimmed(metres, 0) + "m";
}

std::string GraphDpsText(double value) { return formatTrimmed(value, 0) + " DPS"; }

std::string GraphTrackText(bool attacker, int position) {
    // The position counts tenths, so 7 reads "Attacker: 70% of velocity".
    return std::string(attacker ? "Attacker: " : "Target: ") + std::to_string(position * 10) + "% of velocity";
}

std::string GraphTransversalText(double metresPerSecond) {
    return "Transversal: " + formatTrimmed(metresPerSecond, 0) + " m/s";
}

std::string GraphSelectionCaption(const TGraphPair* pair) {
    if (!pair) return std::string(kGraphNoSelection);
    return pair->attacker->caption + " vs " + pair->target->caption;
}

double GraphLabelTransversal(const TGraphPair* pair, int attackerTrack, int targetTrack) {
    if (!pair) return 0;
    // Unlike the curve's transversal, this applies no projected slowing and is always shown as a
    // magnitude.
    return std::fabs(static_cast<double>(pair->attacker->ship.speed) * attackerTrack / 10.0 -
                     static_cast<double>(pair->target->ship.speed) * targetTrack / 10.0);
}

// x is used directly as a sample index. With no y scale a curve is hit within 1 pixel of the
// baseline, otherwise within 2 pixels of its value; the first shown pair hit wins.
const TGraphPair* GraphHitTest(const TDpsGraph& graph, const TGraphYAxis& axis, int x, int y) {
    for (const auto& p : graph.pairs()) {
        if (!p->shown || x < 0 || static_cast<std::size_t>(x) >= p->curve.values.size()) continue;
        if (axis.top <= 0 || axis.step <= 0) {
            if (std::abs(y - axis.usable) <= 1) return p.get();
            continue;
        }
        if (std::fabs(axis.y(p->curve.values[static_cast<std::size_t>(x)]) - y) <= 2.0) return p.get();
    }
    return nullptr;
}

TGraphMenu GraphListMenu(const TDpsGraph& graph, int selectedRow, int openSetupWindows) {
    TGraphMenu menu;
    // With no row selected the menu offers adding items, and noSetups is set when no setup window
    // is open to add.
    if (selectedRow < 0 || static_cast<std::size_t>(selectedRow) >= graph.items().size()) {
        menu.addEntries = true;
        menu.noSetups = openSetupWindows == 0;
        return menu;
    }
    const std::size_t row = static_cast<std::size_t>(selectedRow);
    menu.roleEntries = true;
    menu.checkedRole = graph.items()[row]->role;
    // The role entries are enabled only where roleAllowed would let the row take that role.
    menu.attackerEnabled = graph.roleAllowed(row, kRoleAttacker);
    menu.targetEnabled = graph.roleAllowed(row, kRoleTarget);
    menu.deleteEnabled = true;
    return menu;
}

}  // namespace zentyr
