#pragma once

// A small streaming JSON writer for the calculator's output: one compact line
// per document, texts converted from the program's 8-bit text to UTF-8, and
// floats written with the fewest digits that read back as the same float.
// The calculator writes millions of values per batch, so the small calls are
// inline and nesting is tracked in a fixed array.

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentyr::cli {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Keys are the program's own ASCII names: nothing to escape.
    void key(std::string_view name) {
        separate();
        out_ += '"';
        out_.append(name);
        out_.append("\":", 2);
        afterKey_ = true;
    }

    void string(std::string_view cp1252Text) {
        separate();
        writeString(cp1252Text);
    }
    void null() {
        separate();
        out_.append("null", 4);
    }
    void boolean(bool value) {
        separate();
        if (value) {
            out_.append("true", 4);
        } else {
            out_.append("false", 5);
        }
    }
    void integer(std::int64_t value) {
        separate();
        if (value >= 0 && value < 10) {
            out_ += static_cast<char>('0' + value);
        } else {
            appendInteger(value);
        }
    }
    // Shortest round-trip text, with ".0" on whole numbers; null when not finite.
    void number(float value);
    void number(double value);
    // A value already in JSON form (for texts written many times, made once
    // with quoted()).
    void raw(std::string_view json) {
        separate();
        out_.append(json);
    }
    static std::string quoted(std::string_view cp1252Text);

private:
    // The comma before a value, unless it follows a key or opens its container.
    void separate() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (depth_ > 0) {
            if (started_[depth_ - 1]) out_ += ',';
            started_[depth_ - 1] = true;
        }
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        assert(depth_ < started_.size());
        started_[depth_++] = false;
    }
    void close(char bracket) {
        out_ += bracket;
        --depth_;
    }
    void appendInteger(std::int64_t value);
    void writeString(std::string_view cp1252Text);
    // Appends the quoted, escaped text. With asciiOnly a byte above 0x7F
    // undoes the append and returns false (the text needs converting first).
    static bool appendEscaped(std::string& out, std::string_view text, bool asciiOnly);

    std::string& out_;
    // Per open container: whether a value was written in it yet. The reports
    // nest a few levels deep.
    std::array<bool, 32> started_{};
    std::size_t depth_ = 0;
    bool afterKey_ = false;
};

}  // namespace zentyr::cli
