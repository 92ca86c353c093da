#pragma once

// Reading the pack's JSON source: the template expansion ("each" and "cross"
// lists), arithmetic in number fields, and error messages that name the file
// and the item.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zentyr::datapack {

using Json = nlohmann::ordered_json;

// Where a value comes from, for messages: "<file>: <item>: <what>".
struct Where {
    std::string file;
    std::string item;
};

[[noreturn]] void fail(const Where& where, const std::string& what);

// Parses a source file and expands its templates. Every array element that is
// an object with an "each" list (of objects) becomes one copy per list
// element; "cross" (a list of such lists) makes one copy per combination. In
// each copy "{key}" in every string is replaced by that element's value.
// Expansion nests.
Json loadSourceFile(const std::filesystem::path& file, const std::string& displayName);
Json expandTemplates(const Json& value, const Where& where);

// A number field: a JSON number or a text holding arithmetic of numbers,
// + - * / and parentheses ("6*1.5", "-(2+3)/4").
double numberOf(const Json& value, const Where& where, const std::string& field);
double evaluateExpression(std::string_view text, const Where& where, const std::string& field);
std::string textOf(const Json& value, const Where& where, const std::string& field);

// Optional members.
const Json* member(const Json& object, const char* key);
double numberOr(const Json& object, const char* key, double fallback, const Where& where);
std::string textOr(const Json& object, const char* key, const std::string& fallback, const Where& where);
// Required members.
const Json& required(const Json& object, const char* key, const Where& where);
// A UTF-8 source text as 8-bit (Windows-1252) text; a character without an
// 8-bit code is refused.
std::string to8Bit(const std::string& utf8, const Where& where, const std::string& field);

}  // namespace zentyr::datapack
