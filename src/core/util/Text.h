#pragma once

// 8-bit (Windows-1252) text helpers: case folding, line splitting and the
// conversions to and from UTF-8 used at the window boundary.

#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

std::string cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 code become `replacement`.
std::string utf8ToCp1252(std::string_view text, char replacement = '?');

char upperChar(char c);
std::string upperText(std::string_view text);
// Same length, then equal after upper-casing both.
bool sameTextIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);

// Lines ended strictly by CR LF. The text after the last CR LF (a final line
// without a line end) is not returned.
std::vector<std::string_view> splitCrLfLines(std::string_view text);
// Lines ended by CR LF, a lone CR or a lone LF; a final line without a line
// end is returned too.
std::vector<std::string_view> splitTextLines(std::string_view text);
// The same lines one at a time, without gathering them.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Text up to (not including) the first '='; the value up to the second '='.
struct KeyValue {
    std::string_view key;
    std::string_view value;
    bool hasEquals = false;
};
KeyValue splitKeyValue(std::string_view line);

// Splits at every `separator`; n separators give n + 1 fields.
std::vector<std::string_view> splitFields(std::string_view text, char separator);

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace zentyr
