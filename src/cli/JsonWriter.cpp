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
    // Keys are the program's own ASCII names: nothing to escape.
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    afterKey_ = true;
}

void JsonWriter::string(std::string_view text) {
    separate();
    writeString(text);
}

void JsonWriter::writeString(std::string_view text) {
    if (!appendEscaped(out_, text, true)) appendEscaped(out_, cp1252ToUtf8(text), false);
}

bool JsonWriter::appendEscaped(std::string& out, std::string_view text, bool asciiOnly) {
    static const char* const kHex = "0123456789abcdef";
    const std::size_t mark = out.size();
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u != '"' && u != '\\' && u < 0x80) continue;
        if (u >= 0x80) {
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

void JsonWriter::raw(std::string_view json) {
    separate();
    out_ += json;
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
    // Whole numbers (most stored values) need no shortest-digits search.
    if (value >= T(-16777216) && value <= T(16777216) && value == static_cast<T>(static_cast<std::int32_t>(value))) {
        auto whole = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int32_t>(value));
        if (value == 0 && std::signbit(value)) out += '-';
        out.append(buffer, whole.ptr);
        out += ".0";
        return;
    }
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
