#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr::cli {

void JsonWriter::writeString(std::string_view text) {
    if (!appendEscaped(out_, text, true)) appendEscaped(out_, cp1252ToUtf8(text), false);
}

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

bool JsonWriter::appendEscaped(std::string& out, std::string_view text, bool asciiOnly) {
    static const char* const kHex = "0123456789abcdef";
    // Most texts need nothing: one look over them and one append.
    std::size_t i = 0;
    std::uint8_t seen = 0;
    for (; i < text.size(); ++i) {
        seen = kByteClass[static_cast<unsigned char>(text[i])];
        if (seen != 0) break;
    }
    if (i == text.size()) {
        out += '"';
        out.append(text);
        out += '"';
        return true;
    }
    if (seen == 2 && asciiOnly) return false;
    const std::size_t mark = out.size();
    out += '"';
    out.append(text.data(), i);
    std::size_t run = i;
    for (; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        const std::uint8_t kind = kByteClass[u];
        if (kind == 0) continue;
        if (kind == 2) {
            if (!asciiOnly) continue;
            out.resize(mark);
            return false;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (u) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 15];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
    return true;
}

std::string JsonWriter::quoted(std::string_view cp1252Text) {
    std::string out;
    JsonWriter writer(out);
    writer.writeString(cp1252Text);
    return out;
}

void JsonWriter::appendInteger(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void JsonWriter::number(float value) {
    separate();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    appendRoundTripNumber(out_, value);
}

void JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    appendRoundTripNumber(out_, value);
}

}  // namespace zentyr::cli
