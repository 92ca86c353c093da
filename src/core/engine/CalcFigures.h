#pragma once

// The figures a run of the engine leaves in its context, and the one table of
// them by name. The calculator's "figures" object and CSV rows, the panel's and
// the comparison's figure keys, and the stored-results test read the table, so
// a new figure is a member here, a row of kCalcFigureFields and the code that
// computes it.

#include <cstdint>
#include <span>
#include <string_view>

namespace zentyr {

struct TCalcFigures {
    float totalDps = 0.0f;
    float turretDps = 0.0f;
    float missileDps = 0.0f;
    float droneDps = 0.0f;
    float turretVolley = 0.0f;
    float missileVolley = 0.0f;
    float plainVolley = 0.0f;
    float miningTotal = 0.0f;    // per minute
    float miningModules = 0.0f;  // per minute
    float miningDrones = 0.0f;   // per minute
    float capUse = 0.0f;         // per second
    float capGain = 0.0f;        // per second
    float repairersCapUse = 0.0f;  // the repairers' share of capUse
    float shieldSustained = 0.0f;
    float shieldPeak = 0.0f;
    float armorSustained = 0.0f;
    float armorPeak = 0.0f;
    float hullSustained = 0.0f;
    float hullPeak = 0.0f;
    float sensorStrength = 0.0f;
    std::int32_t sensorType = 0;  // 1 gravimetric, 2 ladar, 3 magnetometric, 4 radar; 0 before the first run
    float jamFactor = 1.0f;
    float jamChance = 0.0f;
    float repairAvailable = 0.0f;  // capacitor per second left to the repairers
};

// One member of TCalcFigures: a float (`real`) or an integer (`integer`).
struct TCalcFigureField {
    std::string_view name;  // the calculator's key, "dps_total"; the engine's own values have one too
    float TCalcFigures::*real = nullptr;
    std::int32_t TCalcFigures::*integer = nullptr;
    // Written by the calculator and the CSV export, and a figure key; false
    // for values the engine keeps for its own later steps.
    bool exported = true;

    double value(const TCalcFigures& figures) const {
        return real != nullptr ? static_cast<double>(figures.*real) : static_cast<double>(figures.*integer);
    }
};

// Every member, the exported ones in the calculator's order.
inline constexpr TCalcFigureField kCalcFigureFields[] = {
    {"dps_total", &TCalcFigures::totalDps},
    {"dps_turret", &TCalcFigures::turretDps},
    {"dps_missile", &TCalcFigures::missileDps},
    {"dps_drone", &TCalcFigures::droneDps},
    {"volley_turret", &TCalcFigures::turretVolley},
    {"volley_missile", &TCalcFigures::missileVolley},
    {"volley_plain", &TCalcFigures::plainVolley},
    {"mining_total", &TCalcFigures::miningTotal},
    {"mining_modules", &TCalcFigures::miningModules},
    {"mining_drones", &TCalcFigures::miningDrones},
    {"cap_use", &TCalcFigures::capUse},
    {"cap_gain", &TCalcFigures::capGain},
    {"repairers_cap_use", &TCalcFigures::repairersCapUse, nullptr, false},
    {"shield_sustained", &TCalcFigures::shieldSustained},
    {"shield_peak", &TCalcFigures::shieldPeak},
    {"armor_sustained", &TCalcFigures::armorSustained},
    {"armor_peak", &TCalcFigures::armorPeak},
    {"hull_sustained", &TCalcFigures::hullSustained},
    {"hull_peak", &TCalcFigures::hullPeak},
    {"sensor_strength", &TCalcFigures::sensorStrength},
    {"sensor_type", nullptr, &TCalcFigures::sensorType},
    {"jam_factor", &TCalcFigures::jamFactor, nullptr, false},
    {"jam_chance", &TCalcFigures::jamChance},
    {"repair_available", &TCalcFigures::repairAvailable, nullptr, false},
};

inline constexpr std::span<const TCalcFigureField> calcFigureFields() { return kCalcFigureFields; }

}  // namespace zentyr
