/*
 * Keeps the options' damage profiles in a std::list so that entries never move, and turns a
 * profile into and back from the value of a "DamageProfile=" line. It also checks the text of the
 * editor's share fields and builds the labels beside them. Formatting keeps at most two decimals
 * per share, so a share read back may differ from the one written.
 */
#include "core/options/DamageProfiles.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/util/Error.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// The cut counts bytes, so a multi-byte character at the limit can be split.
std::string cutName(std::string_view name) {
    return std::string(name.substr(0, std::min(name.size(), kDamageProfileNameMax)));
}

// The check runs after narrowing to float, so a decimal finite as a double but beyond float's
// range is refused.
std::optional<float> parseShare(std::string_view text) {
    auto value = parseDecimal(text);
    if (!value) return std::nullopt;
    float share = static_cast<float>(*value);
    if (!std::isfinite(share)) return std::nullopt;
    return share;
}

// Used only in error messages; a value over 80 characters is shown cut, with "..." inside the
// quotes.
std::string quoted(std::string_view text) {
    constexpr std::size_t kMax = 80;
    if (text.size() > kMax) return "\"" + std::string(text.substr(0, kMax)) + "...\"";
    return "\"" + std::string(text) + "\"";
}

}  // namespace

TDamageProfile* TDamageProfileList::AddDamageProfile(std::string_view name, float em, float thermal, float kinetic,
                                                     float explosive) {
    profiles_.push_back(TDamageProfile{cutName(name), em, thermal, kinetic, explosive});
    return &profiles_.back();
}

TDamageProfile* TDamageProfileList::FindDamageProfile(std::string_view name) {
    for (auto& p : profiles_)
        if (p.name == name) return &p;
    return nullptr;
}

const TDamageProfile* TDamageProfileList::FindDamageProfile(std::string_view name) const {
    for (const auto& p : profiles_)
        if (p.name == name) return &p;
    return nullptr;
}

// Only addresses are compared, so an equal profile from another list, or a copy, is not found and
// nothing is removed.
bool TDamageProfileList::DeleteDamageProfile(const TDamageProfile* profile) {
    for (auto it = profiles_.begin(); it != profiles_.end(); ++it) {
        if (&*it == profile) {
            profiles_.erase(it);
            return true;
        }
    }
    return false;
}

// This walks the list from its start, so the cost grows with the index.
TDamageProfile* TDamageProfileList::at(std::size_t index) {
    if (index >= profiles_.size()) return nullptr;
    auto it = profiles_.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return &*it;
}

std::string formatDamageShare(float share) { return formatTrimmed(share, 2); }

// Commas in the name are not escaped; parsing turns them into "_". For example, name "a,b" gives
// "a,b,1,2,3,4", which reads back as "a_b".
std::string formatDamageProfileValue(const TDamageProfile& profile) {
    std::string out;
    for (char c : profile.name)
        if (c != '\r' && c != '\n') out += c;
    for (float share : {profile.em, profile.thermal, profile.kinetic, profile.explosive}) {
        out += ',';
        out += formatDamageShare(share);
    }
    return out;
}

TDamageProfile parseDamageProfileValue(std::string_view value, const std::string& file, std::size_t line) {
    std::string text(value);
    auto fields = splitFields(text, ',');
    // Only surplus commas are turned into "_", always the leftmost one. For example,
    // "x,y,z,1,2,3,4" has 7 fields, becomes "x_y,z,1,2,3,4" and then "x_y_z,1,2,3,4", with 5
    // fields.
    while (fields.size() >= 6) {
        text[text.find(',')] = '_';
        fields = splitFields(text, ',');
    }
    // After the loop there are at most 5 fields, so this rejects anything but exactly 5.
    if (fields.size() < 5) {
        throw FileError::atLine(file, line,
                                "the damage profile " + quoted(value) + " needs a name and four numbers");
    }
    float shares[4];
    for (int i = 0; i < 4; ++i) {
        auto share = parseShare(fields[static_cast<std::size_t>(i) + 1]);
        if (!share) {
            throw FileError::atLine(file, line,
                                    "the damage profile " + quoted(value) + " has the invalid number " +
                                        quoted(fields[static_cast<std::size_t>(i) + 1]));
        }
        shares[i] = *share;
    }
    return TDamageProfile{cutName(fields[0]), shares[0], shares[1], shares[2], shares[3]};
}

std::optional<float> acceptDamageShareText(std::string_view text) {
    // An empty field counts as 0, so clearing a field is accepted.
    if (text.empty()) return 0.0f;
    return parseShare(text);
}

// Shares are summed in long double. For example, 1, 1, 1, 0 gives a total of 3 and labels of 33%,
// 33%, 33% and 0% of 3. The zero-total guard also covers shares that cancel out, and avoids the
// division.
std::array<std::string, 4> damageShareLabelTexts(float em, float thermal, float kinetic, float explosive) {
    const long double shares[4] = {em, thermal, kinetic, explosive};
    const long double total = shares[0] + shares[1] + shares[2] + shares[3];
    std::array<std::string, 4> labels;
    for (int i = 0; i < 4; ++i) {
        std::int64_t percent = 0;
        std::int64_t whole = 0;
        if (total != 0) {
            percent = roundToInt(shares[i] * 100 / total);
            whole = roundToInt(total);
        }
        labels[static_cast<std::size_t>(i)] =
            "what is " + std::to_string(percent) + "% of " + std::to_string(whole) + " damage in total";
    }
    return labels;
}

}  // namespace zentyr
