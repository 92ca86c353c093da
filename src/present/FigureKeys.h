#pragma once

// The figures of a calculated setup by key: one table shared by the module
// suggestions (what a slot's candidates are ranked by), the setup comparison
// (its rows, grouped as the parameters panel groups them) and the calculator's
// --suggest and --compare modes. Each key reads its value from a calculation
// context; engine figures and ship attributes keep the float the engine
// stored, so a value written with the float's shortest text is the number a
// normal JSON report of the same setup gives.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "present/ParametersPanel.h"

namespace zentyr {

class TCalcContext;
struct TPanelKeywords;
struct TSkillDatabase;

// Which way a figure is better.
enum class TBetter { Higher, Lower, None };
// "higher", "lower", or nullptr for None.
const char* betterName(TBetter better);

// What the figures of one setup are read from.
struct TFigureSources {
    const TPanelKeywords* keywords = nullptr;  // required
    const TSkillDatabase* skills = nullptr;    // the target count reads Targeting and Multitasking; may be null
    const TDamageProfile* profile = nullptr;   // null: uniform damage
    std::int64_t price = 0;
};

// The facts every figure is computed from, read once per calculated setup.
struct TFigureFacts {
    TShipFigures ship;
    TCalcFigures figures;
    double cpuUsed = 0, powerUsed = 0;
    bool hasCharacter = false;
    int targetingSkillLevels = 0;
    const TDamageProfile* profile = nullptr;
    std::int64_t price = 0;
};
TFigureFacts figureFacts(const TCalcContext& context, const TFigureSources& sources);

struct TFigureKey {
    std::string_view key;    // "dps_total"
    std::string_view label;  // "DPS"
    std::string_view group;  // the panel group it is shown in, "Firepower"
    TBetter better = TBetter::Higher;
    // The value is a float the engine stored (written as that float).
    bool single = true;
    // A figure to rank a slot's candidates by.
    bool ranks = true;
    // Decimals of the texts of tables.
    int decimals = 1;
    // The unit after a value in texts ("m/s"), or "".
    std::string_view unit;
    // Null for an engine figure: `field` reads it.
    double (*read)(const TFigureFacts& facts) = nullptr;
    // Texts show the value times this (a fraction as a percentage).
    double textScale = 1;
    // The engine figure of the same name, for a key without `read`.
    const TCalcFigureField* field = nullptr;
};

// Every key, in the order of the panel's groups.
std::span<const TFigureKey> figureKeys();
// The key of that name; null when none.
const TFigureKey* findFigureKey(std::string_view key);
// The keys to rank by, comma-separated, for messages and the usage text.
std::string rankingKeyList();

inline double figureValue(const TFigureKey& key, const TFigureFacts& facts) {
    return key.field != nullptr ? key.field->value(facts.figures) : key.read(facts);
}

// Whether `a` is better than `b` for the key. A value that is not a number is
// worse than any number.
bool figureBetter(const TFigureKey& key, double a, double b);
// `value` - `base` in the key's precision (a float key subtracts as floats).
double figureDelta(const TFigureKey& key, double value, double base);

// The value as a table shows it: scaled by textScale, the key's decimals, trailing zeros dropped,
// thousands grouped, "%" after a percentage; "inf" for an infinite value, "-"
// for no number.
std::string figureText(const TFigureKey& key, double value);
// A change: "+1.5", "-3", "0".
std::string figureDeltaText(const TFigureKey& key, double delta);

// The colour of a change: green when better, red when worse, normal when the
// same or the key has no better direction.
TTextColour deltaColour(const TFigureKey& key, double delta);

}  // namespace zentyr
