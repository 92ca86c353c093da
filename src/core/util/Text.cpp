/*
 * Converts between 8-bit Windows-1252 text and UTF-8, upper-cases within that code page, and
 * splits text into lines, fields and key/value pairs. Both conversions rely on one 32-entry table
 * for bytes 0x80-0x9F, read in one direction by codePointOf and in the other by byteForCodePoint,
 * so a byte survives a trip through UTF-8 and back. splitTextLines pulls lines from
 * TextLineReader, which finds each line end with lineEndFrom. Every split result is a string_view
 * into the caller's text, which must outlive it.
 */
#include "core/util/Text.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentyr {

namespace {

// Unicode code points of bytes 0x80-0x9F; 0 marks the five unassigned bytes.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t codePointOf(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) {
        char32_t cp = kHigh[c - 0x80];
        // With this fallback, all 256 bytes get a code point, so cp1252ToUtf8 never loses a byte.
        return cp ? cp : c;  // unassigned bytes map to the C1 control of the same value
    }
    return c;
}


int byteForCodePoint(char32_t cp) {
    // Code points below 0x80 and from 0xA0 to 0xFF are the byte itself; only the 0x80-0x9F block
    // needs the table search.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) return 0x80 + i;
        // The inverse of the fallback in codePointOf, so an unassigned byte comes back as itself.
        if (kHigh[i] == 0 && cp == char32_t(0x80 + i)) return 0x80 + i;
    }
    return -1;
}

}  // namespace

// The byte count follows the range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// otherwise four; for example 0xE9 gives C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    // Each input byte yields at least one output byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (char c : text) appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out += replacement;
            ++i;
            continue;
        }
        // Only sequences that run past the end take this branch: "A\xC3" gives "A?" and ends the
        // loop.
        if (i + extra >= text.size() + (extra ? 0 : 1) && extra) {
            out += replacement;
            break;
        }
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible lead byte.
        if (!valid) {
            out += replacement;
            ++i;
            continue;
        }
        i += extra + 1;
        int b = byteForCodePoint(cp);
        out += b < 0 ? replacement : static_cast<char>(b);
    }
    return out;
}

char upperChar(char ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    // The 0xE0-0xFE lower-case letters sit 32 above their capitals, so 0xE9 becomes 0xC9; 0xF7 is
    // skipped because it is not a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
        case 0x9A: return static_cast<char>(0x8A);  // š
        case 0x9C: return static_cast<char>(0x8C);  // œ
        case 0x9E: return static_cast<char>(0x8E);  // ž
        case 0xFF: return static_cast<char>(0x9F);  // ÿ
        default: return ch;
    }
}

std::string upperText(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upperChar(c);
    return out;
}

bool sameTextIgnoreCase(std::string_view a, std::string_view b) {
    // Unequal lengths fail at once; no folding changes the length of the text.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    }
    return true;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && sameTextIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::vector<std::string_view> splitCrLfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        // A lone CR or LF stays inside the line; "a\r\n\r\n" gives "a" and "".
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

namespace {

// Where the line from `from` ends: the place of the first CR or LF at or
// after `from`, or the text's size.
std::size_t lineEndFrom(std::string_view text, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a mask of the bytes equal to CR or LF.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    // countr_zero of the mask is the offset of the first matching byte in the block.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(ends)));
    }
#endif
    // Eight bytes at a time up to the word holding the line end. A byte's
    // mark is exact up to the first zero byte of a word (a false one needs a
    // borrow from a zero below it), so on a little-endian machine the lowest
    // mark is the line end.
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    auto zeroBytes = [](std::uint64_t v) { return (v - kEveryByte) & ~v & kHighBits; };
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t ends = zeroBytes(word ^ (kEveryByte * '\n')) | zeroBytes(word ^ (kEveryByte * '\r'));
        if (ends != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return i + static_cast<std::size_t>(std::countr_zero(ends)) / 8;
            }
            // On a big-endian machine the lowest set bit is not the first byte, so the byte loop
            // below rescans this word from its start.
            break;
        }
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    return i;
}

}  // namespace

bool TextLineReader::next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    std::size_t i = lineEndFrom(text_, start);
    line = text_.substr(start, i - start);
    // A line end at the very end of the text sets pos_ to the size, so no empty last line follows;
    // "\n\n" gives two empty lines and "" gives none.
    if (i < text_.size()) {
        // CR LF is consumed as one line end; a lone CR or LF is one byte.
        if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
        ++i;
    }
    pos_ = i;
    return true;
}

std::vector<std::string_view> splitTextLines(std::string_view text) {
    std::vector<std::string_view> lines;
    TextLineReader reader(text);
    for (std::string_view line; reader.next(line);) lines.push_back(line);
    return lines;
}

KeyValue splitKeyValue(std::string_view line) {
    KeyValue kv;
    std::size_t eq = line.find('=');
    // With no '=' the whole line is the key and hasEquals stays false; "a=" sets hasEquals with an
    // empty value.
    if (eq == std::string_view::npos) {
        kv.key = line;
        return kv;
    }
    kv.hasEquals = true;
    kv.key = line.substr(0, eq);
    std::string_view rest = line.substr(eq + 1);
    std::size_t eq2 = rest.find('=');
    // Anything from a second '=' on is dropped: "a=b=c" gives key "a", value "b".
    kv.value = eq2 == std::string_view::npos ? rest : rest.substr(0, eq2);
    return kv;
}

std::vector<std::string_view> splitFields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        std::size_t hit = text.find(separator, start);
        // The last field is pushed here, so empty text gives one empty field and "a,,b" gives "a",
        // "", "b".
        if (hit == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, hit - start));
        start = hit + 1;
    }
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // An empty pattern would match everywhere without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return std::string(text);
    std::size_t start = 0;
    while (true) {
        std::size_t hit = text.find(from, start);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(start, hit - start));
        out.append(to);
        // Search resumes after the match, so inserted text is never searched again: "aa" with "a"
        // to "aa" gives "aaaa".
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace zentyr
