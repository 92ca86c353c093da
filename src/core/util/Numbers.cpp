#include "core/util/Numbers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace zentyr {

// rint and nearbyint round alike under the default mode (halves to even);
// rint compiles to one instruction where nearbyint is a library call.
long double roundHalfEven(long double value) { return std::rint(value); }

std::int64_t roundToInt(long double value) {
    long double r = roundHalfEven(value);
    if (!(r == r)) return 0;
    if (r >= 9.2e18L) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2e18L) return std::numeric_limits<std::int64_t>::min();
    // r is whole: llrint converts it exactly, without the rounding-mode
    // switch a cast compiles to (a pipeline stall, costly in tight loops).
    return static_cast<std::int64_t>(std::llrint(r));
}

namespace {

// 10^0 to 10^12, exact in double.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};

// Fixed notation of a value with few decimals, without the general
// conversion: the value times 10^decimals is exact in the 64-bit long double
// significand (53 bits of the double and at most 7 of 5^3), so rounding it
// to a whole number gives the same digits, exact halves to even, as the
// general conversion. Most values need not even that: their product in
// double is within half a unit in its last place of the exact one, so unless
// it lies that close to a half, the whole number nearest to it is the one
// nearest to the exact product. Writes into `buffer` (at least 32 bytes) and
// returns the end; nullptr when the value is out of this path's reach.
char* fixedFewDecimals(char* buffer, double value, int decimals) {
    static_assert(std::numeric_limits<long double>::digits >= 64);
    static constexpr long double kScale[] = {1.0L, 10.0L, 100.0L, 1000.0L};
    const double absolute = std::fabs(value);
    if (decimals < 0 || decimals > 3 || !(absolute < 1e15)) return nullptr;
    const double product = absolute * kPowersOfTen[decimals];
    // Adding 2^52 rounds to a whole number, halves to even (product < 2^51).
    const double nearest = (product + 0x1p52) - 0x1p52;
    std::uint64_t magnitude;
    if (product < 0x1p51 && std::fabs(std::fabs(product - nearest) - 0.5) > product * 0x1p-52) {
        magnitude = static_cast<std::uint64_t>(nearest);
    } else {
        const long double scaled = std::rint(static_cast<long double>(absolute) * kScale[decimals]);
        // Whole and below 2^53 it converts exactly through double, without
        // the library call of llrint.
        magnitude = scaled < 0x1p53L ? static_cast<std::uint64_t>(static_cast<double>(scaled))
                                     : static_cast<std::uint64_t>(std::llrint(scaled));
    }
    // A value that rounds to zero has no sign.
    char* p = buffer;
    if (value < 0 && magnitude != 0) *p++ = '-';
    // Divisions by constants compile to a multiplication; one by a power of
    // ten looked up at run time is a slow division instruction.
    std::uint64_t wholePart = magnitude, fraction = 0;
    switch (decimals) {
        case 1: wholePart = magnitude / 10, fraction = magnitude % 10; break;
        case 2: wholePart = magnitude / 100, fraction = magnitude % 100; break;
        case 3: wholePart = magnitude / 1000, fraction = magnitude % 1000; break;
        default: break;
    }
    p = std::to_chars(p, buffer + 32, wholePart).ptr;
    if (decimals > 0) {
        *p++ = '.';
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    return p;
}

// The general conversion, for what fixedFewDecimals does not take.
std::string fixedAnyDecimals(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // "-0.00" -> "0.00": a value that rounds to zero has no sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    char buffer[32];
    if (const char* end = fixedFewDecimals(buffer, value, decimals)) return std::string(buffer, static_cast<std::size_t>(end - buffer));
    return fixedAnyDecimals(value, decimals);
}

void appendTrimmed(std::string& out, double value, int decimals) {
    char buffer[32];
    if (const char* end = fixedFewDecimals(buffer, value, decimals)) {
        if (decimals > 0) {
            while (end[-1] == '0') --end;
            if (end[-1] == '.') --end;
        }
        // Zero's sign went with the rounding; "-0" cannot come out here.
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    std::string text = fixedAnyDecimals(value, decimals);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    out += text;
}

std::string formatTrimmed(double value, int decimals) {
    std::string text;
    appendTrimmed(text, value, decimals);
    return text;
}

std::string groupDigits(std::string_view numberText) {
    std::size_t start = (!numberText.empty() && (numberText[0] == '-' || numberText[0] == '+')) ? 1 : 0;
    std::size_t end = start;
    while (end < numberText.size() && numberText[end] >= '0' && numberText[end] <= '9') ++end;
    std::string out(numberText.substr(0, start));
    std::size_t digits = end - start;
    for (std::size_t i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) out += ',';
        out += numberText[start + i];
    }
    out.append(numberText.substr(end));
    return out;
}

std::string formatGrouped(double value, int decimals) { return groupDigits(formatFixed(value, decimals)); }

std::string formatDuration(double seconds) {
    std::string out;
    long double rest = seconds;
    long long minutes = 0;
    if (seconds >= 60) {
        minutes = static_cast<long long>(std::floor(seconds / 60));
        rest = seconds - 60.0L * minutes;
    }
    // Seconds that round up to a whole minute carry into the minutes:
    // 119.7 s is "2m", not "1m 60s".
    if (rest >= 1 && roundToInt(rest) >= 60) ++minutes, rest = 0;
    if (minutes > 0) out = std::to_string(minutes) + "m";
    if (rest >= 1) {
        if (!out.empty()) out += ' ';
        out += std::to_string(roundToInt(rest)) + "s";
    }
    return out;
}

std::string formatAge(double days) {
    if (!(days > 0)) days = 0;
    long long wholeDays = static_cast<long long>(std::floor(days));
    long long ms = roundToInt((static_cast<long double>(days) - wholeDays) * 86400000.0L);
    if (ms >= 86400000) {
        ++wholeDays;
        ms -= 86400000;
    }
    long long secondsOfDay = ms / 1000;
    long long h = secondsOfDay / 3600, m = secondsOfDay / 60 % 60, s = secondsOfDay % 60;
    std::string out;
    if (wholeDays >= 1) out = std::to_string(wholeDays) + "d";
    if (h > 0) out += " " + std::to_string(h) + "h";
    if (m > 0) out += " " + std::to_string(m) + "m";
    if (s > 0) out += " " + std::to_string(s) + "s";
    return out;
}

std::string romanNumeral(int level) {
    static const char* const kNumerals[] = {"", "I", "II", "III", "IV", "V"};
    return level >= 1 && level <= 5 ? kNumerals[level] : "";
}

namespace {

template <typename T>
std::optional<T> parseInteger(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return std::nullopt;
    // Unsigned, so that the magnitude of the most negative value fits.
    std::uint64_t value = 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative) {
        if (value == limit) return std::numeric_limits<T>::min();
        return static_cast<T>(-static_cast<std::int64_t>(value));
    }
    return static_cast<T>(value);
}

}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) { return parseInteger<std::int32_t>(text); }
std::optional<std::int64_t> parseInt64(std::string_view text) { return parseInteger<std::int64_t>(text); }

std::optional<double> parseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') i = 1;
    // Validate the shape ourselves: from_chars would accept "inf", "nan" and hex.
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::string_view body = text[0] == '+' ? text.substr(1) : text;
    double value = 0;
    auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    if (result.ec == std::errc::result_out_of_range) return std::nullopt;
    if (result.ec != std::errc() || result.ptr != body.data() + body.size()) return std::nullopt;
    return value;
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
            } else {
                if (padding) return std::nullopt;
                v[k] = value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>(n >> 16);
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

namespace {

// "00" to "99": number texts written two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes n / 10^decimals in fixed notation with exactly `decimals` decimals
// (1 to 12; whole part below 10^9) at `p` and returns the end. The length is
// known first, so the digits go straight to their places, last first, two at
// a time; the whole part and the fraction are independent chains.
char* writeScaledDecimal(char* p, bool negative, std::uint64_t n, int decimals) {
    static constexpr std::uint64_t kTens[] = {1,      10,      100,      1000,      10000,      100000,
                                              1000000, 10000000, 100000000, 1000000000, 10000000000, 100000000000,
                                              1000000000000};
    const auto pair = [](std::uint64_t twoDigits) { return &kDigitPairs[static_cast<std::size_t>(2 * twoDigits)]; };
    auto whole = static_cast<std::uint32_t>(n / kTens[decimals]);
    std::uint64_t fraction = n % kTens[decimals];
    int wholeDigits = 1;
    while (wholeDigits < 9 && whole >= kTens[wholeDigits]) ++wholeDigits;
    if (negative) *p++ = '-';
    char* const end = p + wholeDigits + 1 + decimals;
    char* q = end;
    int left = decimals;
    for (; left >= 2; left -= 2) {
        q -= 2;
        std::memcpy(q, pair(fraction % 100), 2);
        fraction /= 100;
    }
    if (left == 1) *--q = static_cast<char>('0' + fraction);
    *--q = '.';
    for (; whole >= 100; whole /= 100) {
        q -= 2;
        std::memcpy(q, pair(whole % 100), 2);
    }
    if (whole >= 10) {
        std::memcpy(q - 2, pair(whole), 2);
    } else {
        q[-1] = static_cast<char>('0' + whole);
    }
    return end;
}

// The shortest round-trip text of a float with a fraction, without the
// general conversion; nullptr where this path does not reach and the general
// conversion must answer.
//
// With k decimals the candidates are the multiples of 10^-k; the shortest
// text uses the least k for which a multiple reads back as the float, that is
// lies strictly inside the float's rounding interval, and of two such the
// nearer. Away from powers of two the interval is symmetric, so the nearest
// multiple is inside whenever any is. The float times 10^k (24 significand
// bits and at most 28 of 5^12), its distance to the nearest whole number and
// the interval's half-width times 10^k (a power of two times 10^k) are all
// exact in double, so every comparison is exact. Left to the general
// conversion, which settles them by its own rules: a multiple on the
// interval's edge or halfway between two, powers of two (whose interval is
// narrower below), and values below 0.001, whose shortest text may be in
// exponent form.
char* shortestFraction(char* p, float value) {
    constexpr int kMostDecimals = static_cast<int>(std::size(kPowersOfTen)) - 1;
    const double magnitude = std::fabs(static_cast<double>(value));
    if (!(magnitude >= 0.001 && magnitude < 16777216.0)) return nullptr;
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x7FFFFF) == 0) return nullptr;
    const std::uint32_t exponent = (bits >> 23) & 0xFF;  // normal: magnitude >= 0.001
    // Half the gap between neighbouring floats, as a double: 2^(exponent - 127 - 24).
    const std::uint64_t halfBits = static_cast<std::uint64_t>(exponent - 151 + 1023) << 52;
    double half;
    std::memcpy(&half, &halfBits, sizeof half);
    for (int k = 1; k <= kMostDecimals; ++k) {
        const double scaled = magnitude * kPowersOfTen[k];
        if (scaled >= 0x1p52) return nullptr;
        // Adding 2^52 rounds to a whole number, halves to even.
        const double nearest = (scaled + 0x1p52) - 0x1p52;
        const double off = std::fabs(nearest - scaled), bound = half * kPowersOfTen[k];
        if (off > bound) continue;
        if (off == bound || off == 0.5) return nullptr;
        // Three zeros after the point: the exponent form may be shorter.
        if (k >= 3 && nearest < kPowersOfTen[k - 3]) return nullptr;
        return writeScaledDecimal(p, value < 0, static_cast<std::uint64_t>(nearest), k);
    }
    return nullptr;
}

template <typename T>
char* writeRoundTrip(char* buffer, T value) {
    char* const end = buffer + kRoundTripNumberRoom;
    // Whole numbers (most stored values) need no shortest-digits search.
    if (value >= T(-16777216) && value <= T(16777216) && value == static_cast<T>(static_cast<std::int32_t>(value))) {
        char* p = buffer;
        if (value == 0 && std::signbit(value)) *p++ = '-';
        p = std::to_chars(p, end, static_cast<std::int32_t>(value)).ptr;
        *p++ = '.';
        *p++ = '0';
        return p;
    }
    if constexpr (std::is_same_v<T, float>) {
        if (char* p = shortestFraction(buffer, value)) return p;
    }
    char* p = std::to_chars(buffer, end, value).ptr;
    bool fractionOrExponent = false;
    for (const char* c = buffer; c != p; ++c) fractionOrExponent |= *c == '.' || *c == 'e';
    if (!fractionOrExponent) {
        *p++ = '.';
        *p++ = '0';
    }
    return p;
}

}  // namespace

char* writeRoundTripNumber(char* buffer, float value) { return writeRoundTrip(buffer, value); }
char* writeRoundTripNumber(char* buffer, double value) { return writeRoundTrip(buffer, value); }

void appendRoundTripNumber(std::string& out, float value) {
    char buffer[kRoundTripNumberRoom];
    out.append(buffer, writeRoundTrip(buffer, value));
}
void appendRoundTripNumber(std::string& out, double value) {
    char buffer[kRoundTripNumberRoom];
    out.append(buffer, writeRoundTrip(buffer, value));
}

}  // namespace zentyr
