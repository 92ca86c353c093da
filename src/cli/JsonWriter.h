#pragma once

// A small streaming JSON writer for the calculator's output: one compact line
// per document, texts converted from the program's 8-bit text to UTF-8, and
// floats written with the fewest digits that read back as the same float.
// The calculator writes millions of values per batch, so the writer keeps
// spare room at the end of `out` and writes into it directly; the small calls
// are inline and nesting is a depth and a flag for the comma.
//
// While a container is open, `out` may hold that spare room: it holds exactly
// what was written once the outermost container is closed, after commit(),
// and when the writer is destroyed. Writing may go on after any of these,
// also after `out` was changed meanwhile.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zentyr::cli {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    ~JsonWriter() { commit(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // Gives the spare room back: `out` ends with the last value written.
    void commit() {
        if (pos_ == nullptr) return;
        out_.resize(static_cast<std::size_t>(pos_ - out_.data()));
        pos_ = end_ = nullptr;
    }

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Keys are the program's own ASCII names: nothing to escape.
    void key(std::string_view name) {
        char* p = startValue(name.size() + 3);
        *p++ = '"';
        copyBytes(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        pos_ = p;
        comma_ = false;
    }

    void string(std::string_view cp1252Text) {
        separate();
        writeString(cp1252Text);
    }
    void null() { raw("null"); }
    void boolean(bool value) { raw(value ? std::string_view("true") : std::string_view("false")); }
    void integer(std::int64_t value) {
        if (value >= 0 && value < 10) {
            char* p = startValue(1);
            *p = static_cast<char>('0' + value);
            pos_ = p + 1;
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
        char* p = startValue(json.size());
        copyBytes(p, json.data(), json.size());
        pos_ = p + json.size();
    }
    static std::string quoted(std::string_view cp1252Text);

private:
    // Room for a value of `size` bytes and the comma before it where one is
    // due; returns where the value goes. The comma is written in any case and
    // kept only then, which spares a branch on most values.
    char* startValue(std::size_t size) {
        char* p = room(size + 1);
        *p = ',';
        p += comma_;
        comma_ = depth_ > 0;
        return p;
    }
    void separate() { pos_ = startValue(0); }
    void open(char bracket) {
        char* p = startValue(1);
        *p = bracket;
        if (depth_ == 0) documentStart_ = static_cast<std::size_t>(p - out_.data());
        pos_ = p + 1;
        ++depth_;
        comma_ = false;
    }
    void close(char bracket) {
        *room(1) = bracket;
        ++pos_;
        comma_ = --depth_ > 0;
        if (depth_ == 0) commit();
    }
    // At least `size` bytes of spare room at pos_.
    char* room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - pos_) < size) grow(size);
        return pos_;
    }
    void grow(std::size_t size);
    // memcpy for the short texts a report is made of: a copy of a size known
    // only at run time is a library call, while these few fixed-size moves
    // (overlapping where the size is not a power of two) are inline.
    static void copyBytes(char* to, const char* from, std::size_t size) {
        if (size > 16) {
            std::memcpy(to, from, size);
        } else if (size >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size > 0) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }
    void appendInteger(std::int64_t value);
    void writeString(std::string_view cp1252Text);
    // Writes the quoted, escaped text at `p` (room for 6 bytes per byte and
    // the quotes) and returns its end. With asciiOnly a byte above 0x7F
    // returns nullptr instead (the text needs converting first).
    static char* writeEscaped(char* p, std::string_view text, bool asciiOnly);

    std::string& out_;
    // The next byte to write and the end of the spare room in out_; null
    // while out_ holds exactly what was written.
    char* pos_ = nullptr;
    char* end_ = nullptr;
    // Open containers, and whether the next value in the innermost one
    // follows another (and so a comma).
    std::size_t depth_ = 0;
    bool comma_ = false;
    // Where in out_ the outermost open container began: spare room grows
    // with what the document has written so far.
    std::size_t documentStart_ = 0;
};

}  // namespace zentyr::cli
