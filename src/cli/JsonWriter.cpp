#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>

#include "core/util/Text.h"

namespace zentyr::cli {

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!started_.empty()) {
        if (started_.back()) out_ += ',';
        started_.back() = true;
    }
}

void JsonWriter::beginObject() {
    separate();
    out_ += '{';
    started_.push_back(false);
}

void JsonWriter::endObject() {
    out_ += '}';
    started_.pop_back();
}

void JsonWriter::beginArray() {
    separate();
    out_ += '[';
    started_.push_back(false);
}

void JsonWriter::endArray() {
    out_ += ']';
    started_.pop_back();
}

void JsonWriter::key(std::string_view name) {
    separate();
    writeString(name);
    out_ += ':';
    afterKey_ = true;
}

void JsonWriter::string(std::string_view text) {
    separate();
    writeString(text);
}

void JsonWriter::writeString(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    out_ += '"';
    bool plain = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            plain = false;
            break;
        }
    }
    const std::string converted = plain ? std::string() : cp1252ToUtf8(text);
    const std::string_view utf8 = plain ? text : std::string_view(converted);
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\r': out_ += "\\r"; break;
            case '\n': out_ += "\\n"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (u < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[u >> 4];
                    out_ += kHex[u & 15];
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

void JsonWriter::null() {
    separate();
    out_ += "null";
}

void JsonWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
    separate();
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

namespace {

template <typename T>
void appendNumber(std::string& out, T value) {
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace

void JsonWriter::number(float value) {
    separate();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    appendNumber(out_, value);
}

void JsonWriter::number(double value) {
    separate();
    if (!std::isfinite(value)) {
        out_ += "null";
        return;
    }
    appendNumber(out_, value);
}

}  // namespace zentyr::cli
