#pragma once

// A small streaming JSON writer for the calculator's output: one compact line
// per document, texts converted from the program's 8-bit text to UTF-8, and
// floats written with the fewest digits that read back as the same float.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr::cli {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void string(std::string_view cp1252Text);
    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    // Shortest round-trip text, with ".0" on whole numbers; null when not finite.
    void number(float value);
    void number(double value);
    // A value already in JSON form (for texts written many times, made once
    // with quoted()).
    void raw(std::string_view json);
    static std::string quoted(std::string_view cp1252Text);

private:
    void separate();
    void writeString(std::string_view cp1252Text);
    // Appends the quoted, escaped text. With asciiOnly a byte above 0x7F
    // undoes the append and returns false (the text needs converting first).
    static bool appendEscaped(std::string& out, std::string_view text, bool asciiOnly);

    std::string& out_;
    // Per open container: whether a value was written in it yet.
    std::vector<bool> started_;
    bool afterKey_ = false;
};

}  // namespace zentyr::cli
