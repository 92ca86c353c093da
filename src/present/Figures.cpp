#include "present/Figures.h"

#include <algorithm>
#include <cmath>

#include "core/options/DamageProfiles.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

constexpr int kCapacitorSteps = 3601;

constexpr double kUnitRoundoff = 0x1p-53;  // of double
constexpr double kArgumentError = 2.01 * kUnitRoundoff;  // of 1 - y * y

// The error of the computed root where the exact argument is at least `arg`.
double capacitorRootError(double arg) {
    const double spread = arg > 0.0 ? std::min(std::sqrt(kArgumentError), kArgumentError / std::sqrt(arg))
                                    : std::sqrt(kArgumentError);
    return spread * 1.01 + 1.01 * kUnitRoundoff;
}

// The least a computed step grows y by anywhere in [0, 1) (see
// capacitorStepsAtLeast); 0 or less when the level need not fall at every
// step.
double capacitorLeastStep(double k, double drift) {
    const double base = 8.0 * kUnitRoundoff * (1.0 + k - drift);
    return -drift - 0.5 * k - base - k * capacitorRootError(0.0);
}

// A lower bound on the number of steps of simulateCapacitor's recurrence
//   y' = (y - drift) - k * y * sqrt(max(0, 1 - y * y))
// (computed in double) from y = `from` in [0, 1) until y >= 1; 0 when the
// bound cannot be given (the level does not surely fall at every step).
//
// Each computed step differs from the exact one, f(y) = y - drift - k y
// sqrt(1 - y^2), by at most `err` (a few units of rounding, and the error the
// root takes from its rounded argument). On [a, b] the step grows y by at
// most grow = -drift - k min(h(a), h(b)) + err, h(y) = y sqrt(1 - y^2) having
// its only maximum (1/2) at 1/sqrt(2). With every step rising, the points
// that fall in [a, b) are consecutive; the first of them lies below `reach`
// (where a step from below a can land at most), so at least
// (b - max(a, reach)) / grow of them are needed to leave it.
double capacitorStepsAtLeast(double from, double k, double drift) {
    constexpr double u = kUnitRoundoff;
    constexpr int kPieces = 256;
    if (!(from >= 0.0 && from < 1.0) || !(k > 0.0 && k <= 1.0) || !(drift < 0.0) || !std::isfinite(drift)) return 0;
    const double base = 8.0 * u * (1.0 + k - drift);
    const double least = capacitorLeastStep(k, drift);
    if (!(least > 0.0)) return 0;
    double total = 0.0, reach = from;
    double a = from;
    double ha = a * std::sqrt(std::max(0.0, 1.0 - a * a));
    double ea = capacitorRootError(1.0 - a * a);
    for (int i = 1; i <= kPieces; ++i) {
        const double b = i == kPieces ? 1.0 : from + (1.0 - from) * i / kPieces;
        const double arg = 1.0 - b * b;
        const double hb = b * std::sqrt(std::max(0.0, arg));
        const double eb = capacitorRootError(arg);
        const double low = std::max(0.0, std::min(ha - ea, hb - eb) - 4.0 * u);
        const double grow = (-drift - k * low + base + k * eb) * (1.0 + 8.0 * u);
        const double start = std::max(a, reach);
        if (b > start) total += std::floor((b - start) / grow * (1.0 - 1e-9));
        reach = std::max(reach, (b + grow) * (1.0 + 4.0 * u));
        a = b;
        ha = hb;
        ea = eb;
    }
    return total;
}

// One step of simulateCapacitor in the empty share y = 1 - c / C.
inline double capacitorStep(double y, double k, double drift) {
    const double root = std::sqrt(std::max(0.0, 1.0 - y * y));
    return (y - drift) - k * y * root;
}

}  // namespace

double capacitorRecharge(double capacity, double rechargeTime, double charge) {
    if (!(capacity > 0) || !(rechargeTime > 0)) return 0.0;
    const double x = charge / capacity;
    const double root = std::max(0.0, 2.0 * x - x * x);
    return 5.0 * (capacity - charge) / rechargeTime * std::sqrt(root);
}

double capacitorPeakRecharge(double capacity, double rechargeTime) {
    if (!(capacity > 0) || !(rechargeTime > 0)) return 0.0;
    return 2.5 * capacity / rechargeTime;
}

int simulateCapacitor(double capacity, double rechargeTime, double use, double gain) {
    double c = capacity;
    const double net = gain - use;
    if (!(capacity > 0) || !(rechargeTime > 0)) {
        // Nothing recharges: the charge falls by the net use every second.
        for (int n = 1; n <= kCapacitorSteps; ++n) {
            c += net;
            if (c <= 0) return n;
        }
        return kCapacitorSteps;
    }
    // In the empty share y = 1 - c / C the step reads
    //   y' = y - k y sqrt(1 - y^2) - net / C,  k = 5 / T,
    // which keeps the chain of dependent operations per step short.
    const double k = 5.0 / rechargeTime;
    const double drift = net / capacity;
    // A drain too slow to empty the capacitor within the hour needs no steps.
    // The bound costs about as much as a hundred steps, and every piece of it
    // counts at most its width over the least step, so it cannot reach the
    // hour, and is not asked, where that least step is well above 1/3601.
    const double least = capacitorLeastStep(k, drift);
    if (least > 0.0 && least * kCapacitorSteps < 1.01 && capacitorStepsAtLeast(0.0, k, drift) >= kCapacitorSteps) {
        return kCapacitorSteps;
    }
    double y = 0.0;
    for (int n = 1; n <= kCapacitorSteps; ++n) {
        const double next = capacitorStep(y, k, drift);
        if (next >= 1.0) return n;
        if (next == y) return kCapacitorSteps;  // settled: nothing changes any more
        y = next;
    }
    return kCapacitorSteps;
}

TCapacitorStability capacitorStability(double capacity, double rechargeTime, double use, double gain) {
    TCapacitorStability result;
    if (use <= gain) return result;
    if (use <= capacitorPeakRecharge(capacity, rechargeTime) + gain) {
        // The upper root of r(c) = d: the level the capacitor settles at.
        const long double C = capacity, T = rechargeTime, d = use - gain;
        const long double inner = std::max(0.0L, 25.0L * C * C - 4.0L * d * d * T * T);
        const long double level =
            1.0L - (0.63246L * std::sqrt(C) * d * T) / (C * std::sqrt(5.0L * C + std::sqrt(inner)));
        result.kind = TCapacitorStability::Kind::StableAt;
        result.level = static_cast<double>(level);
        return result;
    }
    const int steps = simulateCapacitor(capacity, rechargeTime, use, gain);
    if (steps <= kCapacitorSteps - 1) {
        result.kind = TCapacitorStability::Kind::Lasts;
        result.seconds = steps;
    } else {
        result.kind = TCapacitorStability::Kind::LastsOverAnHour;
    }
    return result;
}

TCapacitorCurve capacitorCurve(double capacity, double rechargeTime, double use, double gain) {
    TCapacitorCurve curve;
    curve.stability = capacitorStability(capacity, rechargeTime, use, gain);
    switch (curve.stability.kind) {
        case TCapacitorStability::Kind::Stable:
            curve.stableAt = 100.0;
            curve.points.push_back({0.0f, 100.0f});
            return curve;
        case TCapacitorStability::Kind::StableAt:
            curve.stableAt = 100.0 * curve.stability.level;
            break;
        case TCapacitorStability::Kind::Lasts:
            curve.lasts = curve.stability.seconds;
            break;
        case TCapacitorStability::Kind::LastsOverAnHour:
            break;
    }
    const bool recharges = capacity > 0 && rechargeTime > 0;
    auto percent = [](double share) { return static_cast<float>(std::max(0.0, 100.0 * share)); };
    curve.points.push_back({0.0f, recharges ? 100.0f : 0.0f});
    if (!recharges) {
        // Nothing recharges: the charge falls by the net use every second
        // (a ship without capacity is empty from the start).
        double c = capacity;
        for (int n = 1; n < kCapacitorSteps; ++n) {
            c += gain - use;
            curve.points.push_back({static_cast<float>(n), capacity > 0 ? percent(c / capacity) : 0.0f});
            if (c <= 0) break;
        }
        return curve;
    }
    // The same steps as simulateCapacitor, each kept.
    const double k = 5.0 / rechargeTime, drift = (gain - use) / capacity;
    const double settled = curve.stableAt ? 1.0 - *curve.stableAt / 100.0 : -1.0;
    double y = 0.0;
    for (int n = 1; n < kCapacitorSteps; ++n) {
        const double next = capacitorStep(y, k, drift);
        curve.points.push_back({static_cast<float>(n), percent(1.0 - next)});
        if (next >= 1.0 || next == y) break;
        if (curve.stableAt && std::abs(next - settled) * 100.0 < 0.005) break;
        y = next;
    }
    return curve;
}

std::string capacitorCaption(const TCapacitorStability& stability) {
    switch (stability.kind) {
        case TCapacitorStability::Kind::Stable:
            return "Capacitor (Stable at 100%)";
        case TCapacitorStability::Kind::StableAt:
            return "Capacitor (Stable at: " + formatTrimmed(100.0 * stability.level, 0) + "%)";
        case TCapacitorStability::Kind::Lasts: {
            std::string text = "Capacitor (Lasts:";
            const int minutes = stability.seconds / 60, seconds = stability.seconds % 60;
            if (minutes > 0) text += " " + std::to_string(minutes) + "m";
            if (seconds > 0) {
                text += " " + std::to_string(seconds) + "s)";
            } else {
                text += ")";
            }
            return text;
        }
        case TCapacitorStability::Kind::LastsOverAnHour:
            break;
    }
    return "Capacitor (Lasts: > 1 h)";
}

double averageResistance(const TResists& r, const TDamageProfile* profile) {
    if (profile == nullptr) return (r[0] + r[1] + r[2] + r[3]) * 0.25;
    const double wEm = profile->em, wTh = profile->thermal, wKi = profile->kinetic, wEx = profile->explosive;
    return (r[0] * wEm + r[1] * wTh + r[2] * wKi + r[3] * wEx) / (wEm + wTh + wKi + wEx);
}

double effectiveHitPoints(double hitPoints, double averageResist) { return hitPoints / (1.0 - averageResist); }

TDefenceLayer chooseDefenceLayer(int mode, double shield, double armor, double structure) {
    if (mode == 1 || (mode == 0 && shield >= armor && shield >= structure)) return TDefenceLayer::Shield;
    if (mode == 2 || (mode == 0 && armor >= structure)) return TDefenceLayer::Armor;
    return TDefenceLayer::Structure;
}

namespace {

int barPosition(long double position) {
    if (!(position == position)) return 0;
    return static_cast<int>(std::clamp<std::int64_t>(roundToInt(position), 0, 100));
}

}  // namespace

int resourceBarPosition(double used, double output) {
    if (output == 0) return 100;
    return barPosition(100.0L * used / output);
}

int bandwidthBarPosition(double used, double bandwidth) {
    if (bandwidth == 0) return 0;
    return barPosition(100.0L * used / bandwidth);
}

int implantSuggestion(double used, double output, double baseOutput) {
    if (used <= output) return 0;
    const long double u = used, base = baseOutput;
    if (u <= 1.01L * base) return 1;
    if (u <= 1.03L * base) return 3;
    if (u <= 1.05L * base) return 5;
    return 0;
}

double implantFreeOutput(double output, std::span<const float> implantPercents) {
    long double base = output;
    for (float v : implantPercents) base /= 0.01L * v + 1.0L;
    return static_cast<double>(base);
}

double lockTime(double scanResolution, double signatureRadius) {
    const long double s = signatureRadius;
    const long double a = std::log(s + std::sqrt(s * s + 1.0L));
    const long double denominator = scanResolution * a * a;
    if (!(denominator > 0)) return denominator < 0 ? 0.0 : 180.0;
    return static_cast<double>(std::clamp(40000.0L / denominator, 0.0L, 180.0L));
}

std::int64_t targetCount(double maxTargets, int skillFigure) {
    return std::min(roundToInt(maxTargets), roundToInt(2.0L + skillFigure));
}

double alignTime(double agility, double mass, double advancedAgility, double advancedCapitalAgility) {
    const long double a = advancedAgility == 0 ? 1.0L : advancedAgility;
    const long double b = advancedCapitalAgility == 0 ? 1.0L : advancedCapitalAgility;
    return static_cast<double>(1.425L * agility * mass * a * b / 1000000.0L);
}

std::span<const TLockTimePreset> lockTimePresets() {
    static const TLockTimePreset kPresets[] = {
        {"LockTime_LightDrone", "Light drone (25)", 25},
        {"LockTime_MediumDrone", "Medium drone (50)", 50},
        {"LockTime_HeavyDrone", "Heavy drone, Fighter (100)", 100},
        {"LockTime_Line1", "-", 0},
        {"LockTime_Frigate", "Frigate (40)", 40},
        {"LockTime_Destroyer", "Destroyer (85)", 85},
        {"LockTime_Cruiser", "Cruiser (135)", 135},
        {"LockTime_Battlecruiser", "Battlecruiser (275)", 275},
        {"LockTime_Battleship", "Battleship (420)", 420},
        {"LockTime_Dreadnought", "Dreadnought (1710)", 1710},
        {"LockTime_Carrier", "Carrier (2950)", 2950},
        {"LockTime_Mothership", "Mothership (12000)", 12000},
        {"LockTime_Titan", "Titan (16000)", 16000},
        {"LockTime_Line2", "-", 0},
        {"LockTime_FrigateMWD", "Frigate with MWD (200)", 200},
        {"LockTime_DestroyerMWD", "Destroyer with MWD (425)", 425},
        {"LockTime_CruiserMWD", "Cruiser with MWD (675)", 675},
        {"LockTime_BattlecruiserMWD", "Battlecruiser with MWD (1375)", 1375},
        {"LockTime_BattleshipMWD", "Battleship with MWD (2100)", 2100},
    };
    return kPresets;
}

}  // namespace zentyr
