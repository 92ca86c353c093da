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

private:
    void separate();
    void writeString(std::string_view cp1252Text);

    std::string& out_;
    // Per open container: whether a value was written in it yet.
    std::vector<bool> started_;
    bool afterKey_ = false;
};

}  // namespace zentyr::cli
