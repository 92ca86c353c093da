#pragma once

// The arithmetic behind the figures of the parameters panel, over plain
// numbers: the capacitor model and its one-hour simulation, resistances and
// effective hit points, lock time, align time, warp, target count and the
// implant suggestion. The texts built from them are in ParametersPanel.h.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zentyr {

struct TDamageProfile;

// --- capacitor ---------------------------------------------------------------

// Recharge per second of a capacitor of capacity C and recharge time T at
// charge c: 5 (C - c) / T * sqrt(2c/C - (c/C)^2). A capacitor without capacity
// or without recharge time recharges nothing.
double capacitorRecharge(double capacity, double rechargeTime, double charge);
// The peak of that curve, 2.5 C / T; 0 without capacity or recharge time.
double capacitorPeakRecharge(double capacity, double rechargeTime);

// Steps of one second from full charge, each c += r(c) - use + gain, until the
// charge is 0 or below or 3601 steps have run. Returns the number of steps
// taken (3601 means it never emptied within the hour).
int simulateCapacitor(double capacity, double rechargeTime, double use, double gain);

struct TCapacitorStability {
    enum class Kind { Stable, StableAt, Lasts, LastsOverAnHour };
    Kind kind = Kind::Stable;
    double level = 1.0;  // StableAt: the upper charge level (0..1) where recharge meets the net use
    int seconds = 0;     // Lasts: seconds until empty
};

// Stable at 100% when use <= gain; stable at a level while the net use stays
// within the peak recharge; otherwise simulated.
TCapacitorStability capacitorStability(double capacity, double rechargeTime, double use, double gain);
// The capacitor level over time, from the simulation's own steps (one a
// second, from full charge): to the step where it runs out, to where it
// settles at the stable level (within 0.005 percentage points, or when a step
// changes nothing), or to one hour. A capacitor already stable at 100% is the
// single point at 0 s. Levels are in percent of capacity, at least 0.
struct TCapacitorCurve {
    std::vector<std::array<float, 2>> points;  // seconds, percent
    TCapacitorStability stability;
    std::optional<int> lasts;         // seconds until empty, as the caption shows them
    std::optional<double> stableAt;   // percent, the level the caption shows (rounded there)
};
TCapacitorCurve capacitorCurve(double capacity, double rechargeTime, double use, double gain);

// "Capacitor (Stable at 100%)", "Capacitor (Stable at: 55%)",
// "Capacitor (Lasts: 1m 43s)", "Capacitor (Lasts: > 1 h)".
std::string capacitorCaption(const TCapacitorStability& stability);

// --- defence -----------------------------------------------------------------

// Resistances in the order EM, thermal, kinetic, explosive, as fractions.
using TResists = std::array<double, 4>;

// The plain mean without a profile, else the mean weighted by the profile.
double averageResistance(const TResists& resists, const TDamageProfile* profile);
// hit points / (1 - average resistance); a layer that resists everything is infinite.
double effectiveHitPoints(double hitPoints, double averageResist);

// Which layer the defence box shows: 0 highest, 1 shield, 2 armor, 3 structure.
enum class TDefenceLayer { Shield, Armor, Structure };
TDefenceLayer chooseDefenceLayer(int mode, double shieldReinforced, double armorReinforced,
                                 double structureReinforced);

// --- fitting resources -------------------------------------------------------

// The fill of a resource bar (0 to 100): round(100 used / output), 100 when
// the output is 0. A bar cannot show more than full or less than empty.
int resourceBarPosition(double used, double output);
// The fill of the drone bandwidth bar: 0 when there is no bandwidth.
int bandwidthBarPosition(double used, double bandwidth);

// The smallest hardwiring percentage (1, 3 or 5) that would make `used` fit,
// given the output without implants; 0 when used fits already or when 5 % is
// not enough.
int implantSuggestion(double used, double output, double baseOutput);
// The output without the character's percentage implants on this resource:
// output divided by (0.01 v + 1) for every percentage.
double implantFreeOutput(double output, std::span<const float> implantPercents);

// --- targeting and mobility --------------------------------------------------

// 40000 / (scan resolution * asinh(S)^2), limited to 0..180 seconds.
double lockTime(double scanResolution, double signatureRadius);
// min(round(maxTargets), round(2 + targeting + multitasking)).
std::int64_t targetCount(double maxTargets, int skillFigure);
// 1.425 * agility * mass * a * b / 1e6, a and b taken as 1 when 0.
double alignTime(double agility, double mass, double advancedAgility, double advancedCapitalAgility);

// The lock-time presets of the scan-resolution menu.
struct TLockTimePreset {
    const char* control;
    const char* caption;
    int signature;  // 0 for a separator line
};
std::span<const TLockTimePreset> lockTimePresets();

}  // namespace zentyr
