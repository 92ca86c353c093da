/*
 * Turns JSON source text into expanded documents and reads typed fields from them, reporting every
 * problem through fail, which throws SourceError as "file: item: what", or "file: what" when no
 * item is set. loadSourceFile reads and parses a file; expandTemplates then copies the tree,
 * multiplying each template array element by its "each" and "cross" bindings and substituting
 * placeholders. The field helpers accept JSON numbers or arithmetic strings, which
 * ExpressionParser evaluates by recursive descent. The parser holds references to the caller's
 * Where and field name, so it lives only inside evaluateExpression.
 */
#include "JsonSource.h"

#include <charconv>
#include <cmath>

#include "Pack.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr::datapack {

void fail(const Where& where, const std::string& what) {
    std::string message = where.file;
    if (!where.item.empty()) message += ": " + where.item;
    message += ": " + what;
    throw SourceError(message);
}

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// to_chars gives the shortest text that reads back to the same double, so 3.0 is substituted as
// "3" and 1.5 as "1.5".
std::string formatNumber(double v) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Bindings keep the element's member order, which the ordered Json type preserves; booleans, null,
// arrays and objects are refused.
Vars varsOf(const Json& element, const Where& where) {
    if (!element.is_object()) fail(where, "every element of an \"each\" list must be an object");
    Vars vars;
    for (auto it = element.begin(); it != element.end(); ++it) {
        if (it.value().is_string())
            vars.emplace_back(it.key(), it.value().get<std::string>());
        else if (it.value().is_number())
            vars.emplace_back(it.key(), formatNumber(it.value().get<double>()));
        else
            fail(where, "template value \"" + it.key() + "\" must be a text or a number");
    }
    return vars;
}

void substitute(Json& value, const Vars& vars) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        if (text.find('{') == std::string::npos) return;
        // Values may name other placeholders ("{f} Frigate"): repeat until stable.
        for (int pass = 0; pass < 4; ++pass) {
            std::string before = text;
            // Bindings apply in order and a replaced placeholder is gone, so for a key bound twice
            // the earlier value wins. With f = "Heavy" and n = "{f} Frigate", "{n}" becomes "{f}
            // Frigate" on pass one, "Heavy Frigate" on pass two, and pass three stops; anything
            // still unresolved after four passes stays as text.
            for (const auto& [key, replacement] : vars) text = replaceAll(text, "{" + key + "}", replacement);
            if (text == before) break;
        }
        value = text;
    } else if (value.is_array() || value.is_object()) {
        // Only string values are rewritten; object keys keep any braces.
        for (auto& element : value) substitute(element, vars);
    }
}

}  // namespace

Json expandTemplates(const Json& value, const Where& where) {
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = expandTemplates(it.value(), where);
        return out;
    }
    // Scalars pass through unchanged; a template object that is not an array element keeps its
    // "each" member unexpanded.
    if (!value.is_array()) return value;
    Json out = Json::array();
    for (const auto& element : value) {
        if (!element.is_object() || (!element.contains("each") && !element.contains("cross"))) {
            out.push_back(expandTemplates(element, where));
            continue;
        }
        // Starts from one empty binding so "each" and every "cross" axis can each multiply the
        // list, with "each" applied first whatever the key order; two "each" entries and axes of 3
        // and 2 give 2 * 3 * 2 = 12 copies, and any empty list gives none, dropping the element.
        std::vector<Vars> combos{Vars{}};
        if (const Json* each = member(element, "each")) {
            if (!each->is_array()) fail(where, "\"each\" must be a list");
            std::vector<Vars> next;
            for (const auto& base : combos)
                for (const auto& e : *each) {
                    Vars v = base;
                    auto more = varsOf(e, where);
                    v.insert(v.end(), more.begin(), more.end());
                    next.push_back(std::move(v));
                }
            combos = std::move(next);
        }
        if (const Json* cross = member(element, "cross")) {
            if (!cross->is_array()) fail(where, "\"cross\" must be a list of lists");
            for (const auto& axis : *cross) {
                if (!axis.is_array()) fail(where, "\"cross\" must be a list of lists");
                std::vector<Vars> next;
                for (const auto& base : combos)
                    for (const auto& e : axis) {
                        Vars v = base;
                        auto more = varsOf(e, where);
                        v.insert(v.end(), more.begin(), more.end());
                        next.push_back(std::move(v));
                    }
                combos = std::move(next);
            }
        }
        for (const auto& vars : combos) {
            // Each copy loses its template keys, has its placeholders filled and is expanded
            // again, so templates nested inside it see the outer values already substituted.
            Json copy = element;
            copy.erase("each");
            copy.erase("cross");
            substitute(copy, vars);
            out.push_back(expandTemplates(copy, where));
        }
    }
    return out;
}

Json loadSourceFile(const std::filesystem::path& file, const std::string& displayName) {
    // Read and parse errors are rethrown through fail so the message names the display name
    // instead of the path.
    Where where{displayName, ""};
    std::string text;
    try {
        text = readFileText(file);
    } catch (const FileError& e) {
        fail(where, e.what());
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        fail(where, std::string("not valid JSON: ") + e.what());
    }
    return expandTemplates(doc, where);
}

namespace {

class ExpressionParser {
public:
    ExpressionParser(std::string_view text, const Where& where, const std::string& field)
        : text_(text), where_(where), field_(field) {}

    // sum is products joined by + or -, product is unaries joined by * or /, and unary is a signed
    // unary, a bracketed sum or a number; the loops make operators left-associative, so "8-2-1" is
    // 5. Trailing text is refused, and the finiteness check refuses overflowing results such as
    // "1e308*10".
    double parse() {
        double v = sum();
        skipSpaces();
        if (pos_ != text_.size()) bad();
        if (!std::isfinite(v)) fail(where_, field_ + ": \"" + std::string(text_) + "\" is not a finite number");
        return v;
    }

private:
    [[noreturn]] void bad() { fail(where_, field_ + ": \"" + std::string(text_) + "\" is not a number"); }
    // Only the space character is skipped; a tab makes the text invalid.
    void skipSpaces() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    bool take(char c) {
        skipSpaces();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    double sum() {
        double v = product();
        while (true) {
            if (take('+')) v += product();
            else if (take('-')) v -= product();
            else return v;
        }
    }
    double product() {
        double v = unary();
        while (true) {
            if (take('*')) v *= unary();
            else if (take('/')) {
                double d = unary();
                // Exactly zero is refused, so "1/0" fails with its own message instead of
                // producing infinity.
                if (d == 0) fail(where_, field_ + ": division by zero in \"" + std::string(text_) + "\"");
                v /= d;
            } else return v;
        }
    }
    double unary() {
        // Signs are taken here, recursively, so "--2" is 2 and from_chars never sees a sign.
        if (take('-')) return -unary();
        if (take('+')) return unary();
        if (take('(')) {
            double v = sum();
            if (!take(')')) bad();
            return v;
        }
        skipSpaces();
        double v = 0;
        const char* begin = text_.data() + pos_;
        // from_chars reads the longest number it can, exponents such as "1e3" included; an empty
        // or unreadable remainder fails.
        auto result = std::from_chars(begin, text_.data() + text_.size(), v);
        if (result.ec != std::errc() || result.ptr == begin) bad();
        pos_ += static_cast<std::size_t>(result.ptr - begin);
        return v;
    }

    std::string_view text_;
    const Where& where_;
    const std::string& field_;
    std::size_t pos_ = 0;
};

}  // namespace

double evaluateExpression(std::string_view text, const Where& where, const std::string& field) {
    return ExpressionParser(text, where, field).parse();
}

double numberOf(const Json& value, const Where& where, const std::string& field) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return evaluateExpression(value.get<std::string>(), where, field);
    // Any other JSON type ends here, as fail never returns.
    fail(where, field + " must be a number");
}

std::string textOf(const Json& value, const Where& where, const std::string& field) {
    if (!value.is_string()) fail(where, field + " must be a text");
    return value.get<std::string>();
}

// Returns nullptr for a non-object or a missing key; the pointer refers into object and stays
// valid only while object is unchanged.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

double numberOr(const Json& object, const char* key, double fallback, const Where& where) {
    const Json* v = member(object, key);
    // The key doubles as the field name in error messages.
    return v ? numberOf(*v, where, key) : fallback;
}

std::string textOr(const Json& object, const char* key, const std::string& fallback, const Where& where) {
    const Json* v = member(object, key);
    return v ? textOf(*v, where, key) : fallback;
}

const Json& required(const Json& object, const char* key, const Where& where) {
    const Json* v = member(object, key);
    if (!v) fail(where, std::string("missing \"") + key + "\"");
    return *v;
}

std::string to8Bit(const std::string& utf8, const Where& where, const std::string& field) {
    // '\x01' is passed as the substitute byte, and any occurrence of it in the result is refused.
    std::string converted = utf8ToCp1252(utf8, '\x01');
    if (converted.find('\x01') != std::string::npos)
        fail(where, field + " holds a character that has no 8-bit code: \"" + utf8 + "\"");
    return converted;
}

}  // namespace zentyr::datapack
