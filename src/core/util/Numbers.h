#pragma once

// Number texts shared by every window and file: always "." as the decimal
// separator, whatever the locale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentyr {

// Round to nearest, halves to the even neighbour.
long double roundHalfEven(long double value);
std::int64_t roundToInt(long double value);

// Fixed notation with `decimals` decimals, then trailing zeros and a bare
// decimal point removed: 12.50 -> "12.5", 3.0 -> "3". A result that is zero
// carries no minus sign.
std::string formatTrimmed(double value, int decimals);
// The same text appended to `out`.
void appendTrimmed(std::string& out, double value, int decimals);
// Fixed notation with exactly `decimals` decimals.
std::string formatFixed(double value, int decimals);
// Groups the integer digits of a number text by "," in threes from the right:
// "1234567.5" -> "1,234,567.5", "-1234" -> "-1,234".
std::string groupDigits(std::string_view numberText);
// formatFixed followed by groupDigits.
std::string formatGrouped(double value, int decimals);

// Appends the shortest text that reads back as the same value, with ".0" on
// whole numbers ("3.0", "0.1", "1e+30", "-0.0"). The value must be finite.
// Every machine-readable output (JSON, CSV) writes its numbers with these.
void appendRoundTripNumber(std::string& out, float value);
void appendRoundTripNumber(std::string& out, double value);
// The same text written at `buffer`, which has room for kRoundTripNumberRoom
// bytes; returns its end.
inline constexpr std::size_t kRoundTripNumberRoom = 40;
char* writeRoundTripNumber(char* buffer, float value);
char* writeRoundTripNumber(char* buffer, double value);

// A duration in seconds: "2m 5s", "2m", "45s", "" below one second.
std::string formatDuration(double seconds);
// An age in days: "1d 2h 5s"; an age under a day starts with a space (" 3h 1m").
std::string formatAge(double days);
// Roman numerals for skill levels: 1 "I" ... 5 "V"; anything else "".
std::string romanNumeral(int level);

// Whole decimal integers: optional sign and digits, nothing else, within range.
std::optional<std::int32_t> parseInt32(std::string_view text);
std::optional<std::int64_t> parseInt64(std::string_view text);
// Decimal numbers with "." as separator: optional sign, digits, optional
// fraction, optional exponent. No blanks, no thousands separators.
std::optional<double> parseDecimal(std::string_view text);

std::string base64Encode(std::string_view bytes);
// nullopt when the text is not valid padded Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace zentyr
