#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr::cli {

namespace {

// 1 for the bytes a JSON string cannot hold as they are (controls, quote,
// backslash), 2 for bytes above 0x7F.
constexpr std::array<std::uint8_t, 256> kByteClass = [] {
    std::array<std::uint8_t, 256> table{};
    for (int i = 0; i < 0x20; ++i) table[static_cast<std::size_t>(i)] = 1;
    table['"'] = table['\\'] = 1;
    for (int i = 0x80; i < 0x100; ++i) table[static_cast<std::size_t>(i)] = 2;
    return table;
}();

}  // namespace

char* JsonWriter::writeEscaped(char* p, std::string_view text, bool asciiOnly) {
    static const char* const kHex = "0123456789abcdef";
    *p++ = '"';
    // Most texts need nothing: one look over them and one copy.
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first that needs a look: as signed
    // bytes, the controls and the bytes above 0x7F are all below 0x20.
    const __m128i space = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(bytes, space),
                                             _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
        if (const int mask = _mm_movemask_epi8(special); mask != 0) {
            i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            break;
        }
    }
#endif
    while (i < text.size() && kByteClass[static_cast<unsigned char>(text[i])] == 0) ++i;
    std::memcpy(p, text.data(), i);
    p += i;
    for (; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        switch (kByteClass[u]) {
            case 0: *p++ = static_cast<char>(u); continue;
            case 2:
                if (asciiOnly) return nullptr;
                *p++ = static_cast<char>(u);
                continue;
            default: break;
        }
        *p++ = '\\';
        switch (u) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\r': *p++ = 'r'; break;
            case '\n': *p++ = 'n'; break;
            case '\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = kHex[u >> 4];
                *p++ = kHex[u & 15];
        }
    }
    *p++ = '"';
    return p;
}

void JsonWriter::writeString(std::string_view text) {
    if (char* end = writeEscaped(room(text.size() * 6 + 2), text, true)) {
        pos_ = end;
        return;
    }
    const std::string utf8 = cp1252ToUtf8(text);
    pos_ = writeEscaped(room(utf8.size() * 6 + 2), utf8, false);
}

std::string JsonWriter::quoted(std::string_view cp1252Text) {
    std::string out;
    JsonWriter writer(out);
    writer.writeString(cp1252Text);
    writer.commit();
    return out;
}

void JsonWriter::grow(std::size_t size) {
    // Spare room comes in steps of a few kilobytes: a document's values fill
    // it, and what is left is given back at its end.
    constexpr std::size_t kStep = 8192;
    const std::size_t used = pos_ != nullptr ? static_cast<std::size_t>(pos_ - out_.data()) : out_.size();
    out_.resize(used + (size > kStep ? size : kStep));
    pos_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void JsonWriter::appendInteger(std::int64_t value) {
    char* p = room(24);
    pos_ = std::to_chars(p, p + 24, value).ptr;
}

void JsonWriter::number(float value) {
    separate();
    if (!std::isfinite(value)) {
        put("null", 4);
        return;
    }
    char* p = room(kRoundTripNumberRoom);
    pos_ = writeRoundTripNumber(p, value);
}

void JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        put("null", 4);
        return;
    }
    char* p = room(kRoundTripNumberRoom);
    pos_ = writeRoundTripNumber(p, value);
}

}  // namespace zentyr::cli
