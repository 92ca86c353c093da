#pragma once

// Damage profiles: named ratios of the four damage types that a setup window
// uses to weigh resistances. The list belongs to the options; setup windows
// hold plain pointers to its entries.

#include <array>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>

namespace zentyr {

// Longest profile name kept; longer names are cut.
inline constexpr std::size_t kDamageProfileNameMax = 255;

struct TDamageProfile {
    std::string name;
    float em = 0;
    float thermal = 0;
    float kinetic = 0;
    float explosive = 0;

    bool operator==(const TDamageProfile&) const = default;
};

// Profiles in insertion order. Entries never move: a pointer returned by
// AddDamageProfile or FindDamageProfile stays valid until that profile is
// deleted or the list itself goes away (moving the list keeps the entries;
// copying it makes new ones).
class TDamageProfileList {
public:
    using const_iterator = std::list<TDamageProfile>::const_iterator;

    // Appends a profile (name cut to kDamageProfileNameMax) and returns it.
    TDamageProfile* AddDamageProfile(std::string_view name, float em, float thermal, float kinetic,
                                     float explosive);
    // The first profile whose name equals `name` exactly; nullptr when none.
    TDamageProfile* FindDamageProfile(std::string_view name);
    const TDamageProfile* FindDamageProfile(std::string_view name) const;
    // Unlinks and frees the profile. False (and nothing changes) when it is
    // not an entry of this list.
    bool DeleteDamageProfile(const TDamageProfile* profile);

    const_iterator begin() const { return profiles_.begin(); }
    const_iterator end() const { return profiles_.end(); }
    std::size_t size() const { return profiles_.size(); }
    bool empty() const { return profiles_.empty(); }
    // The profile at a 0-based position in list order; nullptr when out of range.
    TDamageProfile* at(std::size_t index);

    bool operator==(const TDamageProfileList&) const = default;

private:
    std::list<TDamageProfile> profiles_;
};

// A share as it is stored and shown: at most 2 decimals, trailing zeros and a
// bare "." dropped ("33.33", "25", "0.5").
std::string formatDamageShare(float share);

// The value of a "DamageProfile=" line: name and the four shares joined by ",".
// CR and LF are dropped from the name so that the line cannot be split.
std::string formatDamageProfileValue(const TDamageProfile& profile);

// Parses the value of a "DamageProfile=" line. While the value splits into 6
// or more fields at ",", its first "," becomes "_" (so a name with commas comes
// back with "_"); field 0 is the name, fields 1 to 4 the shares. Fewer than 5
// fields or a share that is not a finite decimal number raise FileError at
// `line` of `file`.
TDamageProfile parseDamageProfileValue(std::string_view value, const std::string& file, std::size_t line);

// Text of a share field being edited: an empty text is 0, a decimal number
// with "." is its value; anything else is refused (nullopt) and the field goes
// back to its last accepted text.
std::optional<float> acceptDamageShareText(std::string_view text);

// The four labels beside the share fields (EM, thermal, kinetic, explosive):
// "what is N% of T damage in total" with N = share × 100 / total and T = total,
// both rounded to the nearest whole number, halves to even. A total of 0 gives
// "what is 0% of 0 damage in total" on every label.
std::array<std::string, 4> damageShareLabelTexts(float em, float thermal, float kinetic, float explosive);

}  // namespace zentyr
