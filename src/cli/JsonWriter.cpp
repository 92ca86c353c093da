#include "cli/JsonWriter.h"

#include <algorithm>
#include <array>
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

// Copies the bytes of `text` up to the first that needs a look (a control,
// quote, backslash or byte above 0x7F) to `to`, which has room for all of
// them, and returns how many that was.
std::size_t copyPlainRun(char* to, std::string_view text) {
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, each block stored as it is (what follows a
    // byte that needs a look is written again): as signed bytes, the
    // controls and the bytes above 0x7F are all below 0x20.
    const __m128i space = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
    auto special = [&](__m128i block) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
            _mm_cmplt_epi8(block, space), _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)))));
    };
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), block);
        if (const unsigned mask = special(block); mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    // The last bytes of a long text as one more block, overlapping the ones
    // already looked over.
    if (size >= 16 && i < size) {
        const std::size_t at = size - 16;
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), block);
        const unsigned mask = special(block) >> (i - at);
        return mask == 0 ? size : i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < size && kByteClass[static_cast<unsigned char>(bytes[i])] == 0; ++i) to[i] = bytes[i];
    return i;
}

}  // namespace

char* JsonWriter::writeEscaped(char* p, std::string_view text, bool asciiOnly) {
    static const char* const kHex = "0123456789abcdef";
    *p++ = '"';
    // Runs of bytes that need nothing, copied in blocks, between the bytes
    // that need a look.
    for (std::size_t i = 0;;) {
        const std::size_t run = copyPlainRun(p, text.substr(i));
        p += run;
        i += run;
        if (i == text.size()) break;
        const auto u = static_cast<unsigned char>(text[i++]);
        if (kByteClass[u] == 2) {
            if (asciiOnly) return nullptr;
            *p++ = static_cast<char>(u);
            continue;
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
    // Spare room comes in steps as large as the document written so far, at
    // least a kilobyte: a document's values fill it, and what is left is
    // given back at its end. (Every byte of room is zeroed by the string
    // first, so a small document takes a small step.)
    constexpr std::size_t kFirstStep = 1024;
    const std::size_t used = pos_ != nullptr ? static_cast<std::size_t>(pos_ - out_.data()) : out_.size();
    const std::size_t written = depth_ > 0 && documentStart_ <= used ? used - documentStart_ : 0;
    out_.resize(used + std::max({size, kFirstStep, written}));
    pos_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void JsonWriter::appendInteger(std::int64_t value) {
    char* p = startValue(24);
    pos_ = std::to_chars(p, p + 24, value).ptr;
}

void JsonWriter::number(float value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    pos_ = writeRoundTripNumber(startValue(kRoundTripNumberRoom), value);
}

void JsonWriter::number(double value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    pos_ = writeRoundTripNumber(startValue(kRoundTripNumberRoom), value);
}

}  // namespace zentyr::cli
