/*
 * Lists, imports, exports and deletes fittings in XML fitting files by working on the raw text
 * with a tolerant scanner rather than a full XML parser. TagScanner returns the tags in a byte
 * range. scanText uses it to record each named fitting element as a FittingSpan of byte offsets,
 * with a decoded name and an occurrence number that tells apart fittings sharing a name. Import
 * reads a span through parseFitting. Export splices new hardware into a matching span or appends a
 * fitting, then checks the result with readBackDifference. Deletion cuts spans out and copies the
 * other bytes unchanged.
 */
#include "core/setups/XmlFittings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/itemdb/ItemDatabase.h"
#include "core/setups/ImportChanges.h"
#include "core/setups/ItemNames.h"
#include "core/setups/SetupNames.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Prompter.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// fittingText and xmlHardwareText write these keys verbatim. Reading goes through TagScanner
// instead, so it accepts any attribute order and spacing.
constexpr std::string_view kFittingKey = "<fitting name=\"";
constexpr std::string_view kShipTypeKey = "<shipType value=\"";
constexpr std::string_view kHardwareSlotKey = "<hardware slot=\"";
constexpr std::string_view kHardwareQtyKey = "<hardware qty=\"";
// The header ends in a tab and fittingText starts with one, so a new file's fitting '<' lies one
// byte past the header.
constexpr std::string_view kNewFileHeader = "<?xml version=\"1.0\" ?>\n\t<fittings>\n\t";
constexpr std::string_view kFileEnd = "</fittings>\n";

constexpr std::size_t npos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// UTF-8 sequences: the code point and length of the one at text[i]; nothing
// when it is not well-formed (overlong, a surrogate, cut short).
std::optional<std::pair<char32_t, std::size_t>> utf8At(std::string_view text, std::size_t i) {
    // text[i] must exist. The lead byte gives the number of continuation bytes and the bits kept
    // from it: 5 bits for two-byte forms, 4 for three-byte forms, 3 for four-byte forms.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return std::pair{char32_t(c), std::size_t{1}};
    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3, cp = c & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    // Example: a three-byte lead with only one byte after it gives nothing.
    if (text.size() - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // least rejects overlong forms, such as a two-byte form of a code point below 0x80.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair{cp, extra + 1};
}

// Text with no byte above 0x7F counts as valid, so encodingOf reads plain ASCII as UTF-8, where
// both readings agree.
bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto at = utf8At(text, i);
        if (!at) return false;
        i += at->second;
    }
    return true;
}


// The Unicode code point of a Windows-1252 byte.
char32_t codePointOf(unsigned char byte) {
    if (byte < 0x80) return byte;
    const std::string utf8 = cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    const auto at = utf8At(utf8, 0);
    return at ? at->first : byte;
}

// The Windows-1252 byte of a code point; -1 when it has none.
int byteOf(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    std::string utf8;
    appendUtf8(utf8, cp);
    const std::string byte = utf8ToCp1252(utf8, '\0');
    return byte.size() == 1 && byte[0] != '\0' ? static_cast<unsigned char>(byte[0]) : -1;
}

// Strips spaces, tabs, CR and LF from both ends, so " 3 " reads as 3.
std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The text as an attribute value: & < > " escaped, control characters and
// everything outside ASCII (read as Windows-1252) as decimal character
// references. Plain ASCII text comes back unchanged.
std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            default: break;
        }
        if (u < 0x20 || u >= 0x7F) {
            out += "&#";
            // A non-ASCII byte is written as its Windows-1252 character's code point, which
            // decodeValue turns back into the same byte.
            out += std::to_string(static_cast<std::uint32_t>(codePointOf(u)));
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}

// ---- Reading: a tolerant scanner of the markup ----------------------------

struct Attribute {
    std::string_view name;
    std::string_view value;  // as written, between its quotes
};

// One start, end or empty-element tag. Comments, processing instructions,
// declarations and CDATA sections are stepped over and never returned.
struct Tag {
    enum Kind { Start, End, Empty };
    Kind kind = Start;
    std::string_view name;
    std::size_t begin = 0;  // its '<'
    std::size_t end = 0;    // after its '>'; where reading stopped when cut short
    bool complete = true;   // false when the text ended (or a '<' came) before '>'
    // Attributes beyond eight are dropped, as is a repeated name after its first occurrence.
    static constexpr std::size_t kMaxAttributes = 8;
    std::array<Attribute, kMaxAttributes> attributes{};
    std::size_t attributeCount = 0;

    // Linear search by exact, case-sensitive name.
    const Attribute* attribute(std::string_view key) const {
        for (std::size_t i = 0; i < attributeCount; ++i)
            if (attributes[i].name == key) return &attributes[i];
        return nullptr;
    }
};

// A tag whose '<' lies before to_ is still read up to its '>', even when that lies past to_. pos_
// moves past each tag returned.
class TagScanner {
public:
    TagScanner(std::string_view text, std::size_t from, std::size_t to)
        : text_(text), pos_(std::min(from, text.size())), to_(std::min(to, text.size())) {}

    // The next tag starting before `to`; false when there is none.
    bool next(Tag& tag) {
        while (pos_ < to_) {
            const std::size_t lt = text_.find('<', pos_);
            if (lt == npos || lt >= to_) break;
            const std::string_view rest = text_.substr(lt);
            // The longer openers are tested before "<!", which also matches them. An unclosed
            // comment, CDATA section, instruction or declaration runs to the end of the text and
            // ends the scan.
            if (rest.starts_with("<!--")) {
                pos_ = skipPast(lt + 4, "-->");
            } else if (rest.starts_with("<![CDATA[")) {
                pos_ = skipPast(lt + 9, "]]>");
            } else if (rest.starts_with("<?")) {
                pos_ = skipPast(lt + 2, "?>");
            } else if (rest.starts_with("<!")) {
                pos_ = skipPast(lt + 2, ">");
            } else if (rest.starts_with("</")) {
                // Only the end tag's name is read; anything between the name and '>' is ignored.
                tag = Tag{};
                tag.kind = Tag::End;
                tag.begin = lt;
                std::size_t i = lt + 2;
                tag.name = readName(i);
                const std::size_t gt = text_.find('>', i);
                tag.complete = gt != npos;
                tag.end = gt == npos ? text_.size() : gt + 1;
                pos_ = tag.end;
                return true;
            } else if (readStartTag(lt, tag)) {
                pos_ = tag.end;
                return true;
            } else {
                // Example: "< " or "<=" gives an empty name, so the scan moves on one byte.
                pos_ = lt + 1;  // a '<' that opens no tag
            }
        }
        pos_ = to_;
        return false;
    }

private:
    // Returns the position after close, or the end of the text when close never comes.
    std::size_t skipPast(std::size_t from, std::string_view close) const {
        const std::size_t at = text_.find(close, from);
        return at == npos ? text_.size() : at + close.size();
    }

    // Example: "a=b" splits into the name a, '=' and the value b.
    static bool endsName(char c) {
        return isBlank(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\'';
    }

    std::string_view readName(std::size_t& i) const {
        const std::size_t from = i;
        while (i < text_.size() && !endsName(text_[i])) ++i;
        return text_.substr(from, i - from);
    }

    void skipBlanks(std::size_t& i) const {
        while (i < text_.size() && isBlank(text_[i])) ++i;
    }

    // Reads attributes until '>' or "/>". A lone '/' and any character that starts no name are
    // skipped one byte at a time. A '<' inside the tag cuts the tag short at that point, so the
    // next search starts from it.
    bool readStartTag(std::size_t lt, Tag& tag) const {
        std::size_t i = lt + 1;
        const std::string_view name = readName(i);
        if (name.empty()) return false;
        tag = Tag{};
        tag.begin = lt;
        tag.name = name;
        const std::size_t n = text_.size();
        for (;;) {
            skipBlanks(i);
            if (i >= n) return cutShort(tag, n);
            const char c = text_[i];
            if (c == '>') {
                tag.end = i + 1;
                return true;
            }
            if (c == '/') {
                if (i + 1 < n && text_[i + 1] == '>') {
                    tag.kind = Tag::Empty;
                    tag.end = i + 2;
                    return true;
                }
                ++i;
                continue;
            }
            if (c == '<') return cutShort(tag, i);
            Attribute attribute;
            attribute.name = readName(i);
            if (attribute.name.empty()) {
                ++i;  // a stray character between attributes
                continue;
            }
            skipBlanks(i);
            if (i < n && text_[i] == '=') {
                ++i;
                skipBlanks(i);
                // A quoted value runs to the next quote of the same kind. An unclosed quote takes
                // the rest of the text and leaves the tag incomplete.
                if (i < n && (text_[i] == '"' || text_[i] == '\'')) {
                    const std::size_t close = text_.find(text_[i], i + 1);
                    const std::size_t valueEnd = close == npos ? n : close;
                    attribute.value = text_.substr(i + 1, valueEnd - i - 1);
                    addAttribute(tag, attribute);
                    if (close == npos) return cutShort(tag, n);
                    i = close + 1;
                } else {
                    // An unquoted value runs to a blank, '>' or '<'.
                    const std::size_t from = i;
                    while (i < n && !isBlank(text_[i]) && text_[i] != '>' && text_[i] != '<') ++i;
                    attribute.value = text_.substr(from, i - from);
                    addAttribute(tag, attribute);
                }
            } else {
                // An attribute without '=' is kept with an empty value.
                addAttribute(tag, attribute);
            }
        }
    }

    static void addAttribute(Tag& tag, const Attribute& attribute) {
        if (tag.attributeCount < Tag::kMaxAttributes && tag.attribute(attribute.name) == nullptr)
            tag.attributes[tag.attributeCount++] = attribute;
    }

    // Returns true so the caller still gets the tag, with complete set to false.
    static bool cutShort(Tag& tag, std::size_t at) {
        tag.complete = false;
        tag.end = at;
        return true;
    }

    std::string_view text_;
    std::size_t pos_;
    std::size_t to_;
};

// The code point of "&...;" at text[at] (which is '&'), with the length of
// the reference; nothing for an unknown or malformed reference.
std::optional<std::pair<char32_t, std::size_t>> readReference(std::string_view text, std::size_t at) {
    // The ';' must lie at most 12 bytes after the '&'. "&amp;" gives '&' with length 5, "&#x41;"
    // gives 'A' with length 6 and "&#65;" gives 'A' with length 5. "&nbsp;" and "&#x;" give
    // nothing.
    const std::size_t semicolon = text.find(';', at + 1);
    if (semicolon == npos || semicolon - at > 12) return std::nullopt;
    const std::string_view body = text.substr(at + 1, semicolon - at - 1);
    const std::size_t length = semicolon - at + 1;
    static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [name, cp] : kNamed)
        if (body == name) return std::pair{cp, length};
    if (body.size() < 2 || body[0] != '#') return std::nullopt;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t cp = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9') v = d - '0';
        else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
        if (v < 0) return std::nullopt;
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Checked after each digit, so a long run of digits stops before the 32-bit value can
        // wrap.
        if (cp > 0x10FFFF) return std::nullopt;
    }
    return std::pair{static_cast<char32_t>(cp), length};
}

// An attribute value as Windows-1252 text: references decoded, the bytes of a
// UTF-8 file converted. A character Windows-1252 lacks becomes '?'.
std::string decodeValue(std::string_view raw, bool utf8) {
    // When there is no '&', and in a UTF-8 file no byte above 0x7F, the bytes are already
    // Windows-1252 text.
    const bool plain = raw.find('&') == npos &&
                       (!utf8 || std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; }));
    if (plain) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    std::size_t runFrom = 0;
    // The text between references is converted from UTF-8 when the file is UTF-8. An unknown or
    // malformed reference stays in its run as written.
    auto flush = [&](std::size_t to) {
        const std::string_view run = raw.substr(runFrom, to - runFrom);
        out += utf8 ? utf8ToCp1252(run) : std::string(run);
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') continue;
        const auto reference = readReference(raw, i);
        if (!reference) continue;
        flush(i);
        // A reference to code point 0, or to a character that Windows-1252 lacks, becomes '?'.
        const int byte = reference->first == 0 ? -1 : byteOf(reference->first);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        // i moves to the ';', and the loop's increment steps past it.
        i += reference->second - 1;
        runFrom = i + 1;
    }
    flush(raw.size());
    return out;
}

// Where the markup starts (after a UTF-8 byte-order mark) and whether the
// names are UTF-8.
struct TextEncoding {
    std::size_t bodyStart = 0;
    bool utf8 = false;
};

// A byte-order mark means UTF-8 and moves the body 3 bytes on. Otherwise an encoding named in a
// leading XML declaration decides, case-insensitively: "UTF-8" or "UTF8" means UTF-8 and any other
// name means Windows-1252. If neither applies, the whole text is tested for valid UTF-8.
TextEncoding encodingOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) return {3, true};
    if (text.starts_with("<?xml")) {
        const std::size_t close = text.find("?>");
        // Only the declaration up to its "?>" is searched.
        const std::string_view declaration = text.substr(0, close == npos ? text.size() : close);
        const std::size_t at = declaration.find("encoding");
        if (at != npos) {
            // 8 is the length of "encoding"; blanks and '=' are skipped up to the opening quote.
            std::size_t i = at + 8;
            while (i < declaration.size() && (isBlank(declaration[i]) || declaration[i] == '=')) ++i;
            if (i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\'')) {
                const std::size_t end = declaration.find(declaration[i], i + 1);
                const std::string name = upperText(declaration.substr(i + 1, end == npos ? npos : end - i - 1));
                return {0, name == "UTF-8" || name == "UTF8"};
            }
        }
    }
    return {0, isValidUtf8(text)};
}

// Where one fitting lies in a text.
struct FittingSpan {
    std::size_t start = 0;         // the tab before the start tag, or the start tag
    std::size_t key = 0;           // the start tag's '<'
    std::size_t contentBegin = 0;  // after the start tag
    std::size_t contentEnd = 0;    // "</fitting>", or the end of what belongs to it
    std::size_t end = 0;           // after "</fitting>", its line end and one tab
    bool closed = false;           // whether it has its "</fitting>" (or is an empty element)
    bool emptyElement = false;     // <fitting name="..."/>
    bool complete = true;          // whether its start tag was read to its '>'
    XmlFitting fitting;
};

struct ScannedText {
    TextEncoding encoding;
    std::vector<FittingSpan> spans;
    std::size_t rootEnd = npos;  // the first "</fittings>"
};

// After `at`: an optional CR, an optional LF, then one optional tab.
std::size_t pastLineEnd(std::string_view text, std::size_t at) {
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    if (at < text.size() && text[at] == '\t') ++at;
    return at;
}

// Each fitting start tag with a name attribute opens a span, and an end tag closes the open span.
// An open span with no end tag is closed at the next fitting, at "</fittings>" (before its tab) or
// at the end of the text. seen numbers each name's fittings 0, 1, 2 in file order.
ScannedText scanText(std::string_view text) {
    ScannedText scanned;
    scanned.encoding = encodingOf(text);
    std::unordered_map<std::string, std::size_t> seen;
    std::optional<std::size_t> open;  // index of the fitting still waiting for its end tag
    std::size_t previousEnd = 0;
    auto closeOpenAt = [&](std::size_t at) {
        if (!open) return;
        FittingSpan& span = scanned.spans[*open];
        span.contentEnd = span.end = std::max(at, span.contentBegin);
        previousEnd = span.end;
        open.reset();
    };
    TagScanner scanner(text, scanned.encoding.bodyStart, text.size());
    Tag tag;
    while (scanner.next(tag)) {
        if (tag.name == "fitting" && tag.kind != Tag::End) {
            const Attribute* name = tag.attribute("name");
            // A fitting tag without a name does not become a span.
            if (name == nullptr) continue;
            const bool tabBefore = tag.begin > 0 && text[tag.begin - 1] == '\t';
            // The tab before the tag joins the span only if the previous span's pastLineEnd has
            // not already taken it, so spans never overlap.
            const std::size_t start = tabBefore && tag.begin - 1 >= previousEnd ? tag.begin - 1 : tag.begin;
            closeOpenAt(start);
            FittingSpan span;
            span.start = start;
            span.key = tag.begin;
            span.contentBegin = tag.end;
            span.complete = tag.complete;
            span.fitting.rawName = std::string(name->value);
            span.fitting.name = decodeValue(name->value, scanned.encoding.utf8);
            span.fitting.occurrence = seen[span.fitting.name]++;
            if (tag.kind == Tag::Empty) {
                span.closed = span.emptyElement = true;
                span.contentEnd = tag.end;
                // An empty element is closed at once, and its end takes the line end and tab after
                // it, as a closing tag's end does.
                span.end = previousEnd = pastLineEnd(text, tag.end);
            } else {
                open = scanned.spans.size();
            }
            scanned.spans.push_back(std::move(span));
        } else if (tag.name == "fitting" && open) {
            FittingSpan& span = scanned.spans[*open];
            span.closed = true;
            span.contentEnd = tag.begin;
            span.end = previousEnd = pastLineEnd(text, tag.end);
            open.reset();
        } else if (tag.name == "fittings" && tag.kind == Tag::End) {
            if (open) {
                const bool tabBefore = tag.begin > 0 && text[tag.begin - 1] == '\t';
                closeOpenAt(tabBefore ? tag.begin - 1 : tag.begin);
            }
            if (scanned.rootEnd == npos) scanned.rootEnd = tag.begin;
        }
        // The scan stops at the first cut-short tag, and an open fitting then runs to the end of
        // the text.
        if (!tag.complete) break;
    }
    closeOpenAt(text.size());
    return scanned;
}

// The fittings of a scanned text by name, each name's fittings in file order.
using SpanIndex = std::unordered_map<std::string_view, std::vector<const FittingSpan*>>;

// Keys are views of names inside spans, so the index is valid only while that vector is unchanged.
// A fitting's position in its list is its occurrence number.
SpanIndex indexSpans(const std::vector<FittingSpan>& spans) {
    SpanIndex index;
    for (const auto& span : spans) index[span.fitting.name].push_back(&span);
    return index;
}

// Returns null for an unknown name or an occurrence past the last.
const FittingSpan* findSpan(const SpanIndex& index, std::string_view name, std::size_t occurrence) {
    auto it = index.find(name);
    if (it == index.end() || occurrence >= it->second.size()) return nullptr;
    return it->second[occurrence];
}

// Example for ship S and setup N: a tab, then <fitting name="S - N">, then the description and
// shipType lines indented by three tabs, then the hardware lines, then </fitting> followed by a
// line break and a tab for whatever comes next. A setup without a ship gets an empty ship type.
std::string fittingText(const TSetup& setup) {
    const std::string shipName = setup.ship != nullptr ? xmlEscape(setup.ship->name) : std::string();
    std::string out = "\t";
    out += kFittingKey;
    out += shipName;
    out += " - ";
    out += xmlEscape(setup.name);
    out += "\">\n\t\t\t<description value=\"\"/>\n\t\t\t";
    out += kShipTypeKey;
    out += shipName;
    out += "\"/>\n\t";
    out += xmlHardwareText(setup);
    out += "\t</fitting>\n\t";
    return out;
}

// An error while checking counts as no file.
bool isExistingFile(const fs::path& file) {
    std::error_code ec;
    return fs::exists(file, ec);
}

// A name as it can stand in a one-line message: control characters as '?'.
std::string shownName(std::string_view name) { return ShownImportName(name); }

// A non-empty error means the fitting is refused. An empty error with a null ship means the ship
// type is unknown.
struct ParsedFitting {
    const TShip* ship = nullptr;
    std::string shipName;
    ImportedItems items;
    std::vector<TSetupDrone> drones;
    std::string error;
};

// Reads only the tags inside the span's content, and the first shipType with a value names the
// ship. A hardware tag without qty becomes a module and one with qty becomes a drone. Unknown
// items go into items, while a cut-short tag or a bad drone quantity refuses the fitting.
ParsedFitting parseFitting(std::string_view text, const FittingSpan& span, const ScannedText& scanned,
                           const SetupsContext& context, const std::string& fileName) {
    ParsedFitting parsed;
    const bool utf8 = scanned.encoding.utf8;
    const std::string where = "the fitting \"" + shownName(span.fitting.name) + "\" of " + fileName;
    auto cannotRead = [&](std::size_t at) {
        parsed.error = "Cannot read " + where + ": the text is cut short at byte offset " + std::to_string(at) +
                       ". The fitting was not imported.";
    };
    // A cut-short start tag is reported at its '<'.
    if (!span.complete) {
        cannotRead(span.key);
        return parsed;
    }
    struct Hardware {
        std::string type;
        std::optional<std::string_view> qty;  // as written; the drone lines have one
        std::size_t qtyAt = 0;
    };
    std::vector<Hardware> hardware;
    std::optional<std::string> shipName;
    TagScanner scanner(text, span.contentBegin, span.contentEnd);
    Tag tag;
    while (scanner.next(tag)) {
        if (!tag.complete) {
            cannotRead(tag.begin);
            return parsed;
        }
        if (tag.kind == Tag::End) continue;
        if (tag.name == "shipType" && !shipName) {
            if (const Attribute* value = tag.attribute("value")) shipName = decodeValue(value->value, utf8);
        } else if (tag.name == "hardware") {
            const Attribute* type = tag.attribute("type");
            if (type == nullptr) continue;  // an item without a name is an unknown item
            Hardware h{decodeValue(type->value, utf8), std::nullopt, 0};
            if (const Attribute* qty = tag.attribute("qty")) {
                h.qty = qty->value;
                // The value is a view into text, so the pointer difference is its byte offset in
                // the file.
                h.qtyAt = static_cast<std::size_t>(qty->value.data() - text.data());
            }
            hardware.push_back(std::move(h));
        }
    }
    if (!shipName) {
        parsed.error = "Cannot read " + where + ": it names no ship type. The fitting was not imported.";
        return parsed;
    }
    parsed.shipName = *shipName;
    parsed.ship = findShip(context, parsed.shipName);
    // With an unknown ship the hardware is not examined; the caller reports the ship type.
    if (parsed.ship == nullptr) return parsed;
    for (const auto& h : hardware) {
        if (!h.qty) {
            if (const TModule* module = findModule(context, h.type)) {
                parsed.items.addModule(TSlot{module->slotKind, ModuleState::Active, module, nullptr});
            } else {
                parsed.items.addUnknown(ImportChange::Kind::UnknownModule, h.type);
            }
            continue;
        }
        const TDrone* drone = findDrone(context, h.type);
        if (drone == nullptr) {
            parsed.items.addUnknown(ImportChange::Kind::UnknownDrone, h.type);
            continue;
        }
        // A count of zero is kept.
        const auto count = parseInt32(trimmedBlanks(*h.qty));
        if (!count) {
            parsed.error = FileError::atOffset(fileName, h.qtyAt,
                                               "the drone quantity \"" + shownName(h.qty->substr(0, 40)) +
                                                   "\" of the fitting \"" + shownName(span.fitting.name) +
                                                   "\" is not an integer. The fitting was not imported.")
                               .what();
            return parsed;
        }
        if (*count < 0) {
            parsed.error = FileError::atOffset(fileName, h.qtyAt,
                                               "the drone quantity " + std::to_string(*count) + " of the fitting \"" +
                                                   shownName(span.fitting.name) +
                                                   "\" is negative. The fitting was not imported.")
                               .what();
            return parsed;
        }
        // Every imported drone is active.
        parsed.drones.push_back(TSetupDrone{drone, *count, true});
    }
    return parsed;
}

}  // namespace

// Module places are numbered per kind from 0 in place order, so two modules of index 0 give "low
// slot 0" and "low slot 1". Drones come after all modules, each with qty first, and parseFitting
// tells them apart from modules only by qty.
std::string xmlHardwareText(const TSetup& setup) {
    static constexpr std::array<std::string_view, 5> kLabels = {"low slot ", "med slot ", "hi slot ", "rig slot ",
                                                                 "subsystem slot"};
    std::array<int, 5> counters{};
    std::string out;
    for (const auto& slot : setup.slots) {
        // A place without a module, or of a kind outside the module kinds, writes nothing.
        if (slot.module == nullptr || !IsModuleSlotKind(slot.slotKind)) continue;
        const std::size_t k = ModuleSlotIndex(slot.slotKind);
        out += "\t\t";
        out += kHardwareSlotKey;
        out += kLabels[k];
        out += std::to_string(counters[k]++);
        out += "\" type=\"";
        out += xmlEscape(slot.module->name);
        out += "\"/>\n\t";
    }
    for (const auto& node : setup.drones) {
        if (node.drone == nullptr) continue;
        out += "\t\t";
        out += kHardwareQtyKey;
        out += std::to_string(node.count);
        out += "\" slot=\"drone bay\" type=\"";
        out += xmlEscape(node.drone->name);
        out += "\"/>\n\t";
    }
    return out;
}

// Builds a whole file that holds only this fitting.
std::string xmlNewFileText(const TSetup& setup) {
    std::string out(kNewFileHeader);
    out += fittingText(setup);
    out += kFileEnd;
    return out;
}

namespace {

// xmlUpdatedText, with where the fitting written starts (its start tag's '<').
std::string updatedText(std::string_view existing, const TSetup& setup, std::size_t& writtenKey) {
    if (existing.empty()) {
        writtenKey = kNewFileHeader.size() + 1;
        return xmlNewFileText(setup);
    }
    const std::string name = (setup.ship != nullptr ? setup.ship->name : std::string()) + " - " + setup.name;
    const ScannedText scanned = scanText(existing);
    const FittingSpan* match = nullptr;
    for (const auto& span : scanned.spans) {
        if (span.fitting.name == name) {
            match = &span;
            break;
        }
    }
    if (match != nullptr && match->closed && !match->emptyElement && match->complete) {
        const std::size_t close = match->contentEnd;
        // The tab before "</fitting>" stays with the closing tag, and the two tabs before the
        // first hardware tag go with the old hardware. A fitting written by fittingText therefore
        // gets back exactly its own layout.
        const std::size_t tail = (close > match->contentBegin && existing[close - 1] == '\t') ? close - 1 : close;
        // Without hardware tags, the new lines go in at the tail.
        std::size_t hardware = tail;
        TagScanner scanner(existing, match->contentBegin, close);
        Tag tag;
        while (scanner.next(tag)) {
            if (tag.name == "hardware" && tag.kind != Tag::End) {
                hardware = tag.begin;
                if (hardware >= match->contentBegin + 2 && existing.substr(hardware - 2, 2) == "\t\t") hardware -= 2;
                break;
            }
        }
        // Keeps the cut from passing the tail, so no byte is written twice.
        if (hardware > tail) hardware = tail;
        writtenKey = match->key;
        std::string out(existing.substr(0, hardware));
        out += xmlHardwareText(setup);
        out += existing.substr(tail);
        return out;
    }
    std::string out;
    if (scanned.rootEnd != npos) {
        out = std::string(existing.substr(0, scanned.rootEnd));
    } else {
        // Without "</fittings>", the fitting is placed after a line break and tab. existing is not
        // empty here, so out has a last byte to look at.
        out = std::string(existing);
        if (out.ends_with("\n\t")) {
        } else if (out.back() == '\n') {
            out += '\t';
        } else {
            out += "\n\t";
        }
    }
    writtenKey = out.size() + 1;  // after fittingText's tab
    out += fittingText(setup);
    out += kFileEnd;
    return out;
}

// Why the fitting starting at `key` of `text` does not read back as the
// setup (its ship type and its hardware, in order); empty when it does.
std::string readBackDifference(std::string_view text, std::size_t key, const TSetup& setup) {
    const std::string name = (setup.ship != nullptr ? setup.ship->name : std::string()) + " - " + setup.name;
    const ScannedText scanned = scanText(text);
    const FittingSpan* span = nullptr;
    for (const auto& s : scanned.spans)
        if (s.key == key) span = &s;
    if (span == nullptr || span->fitting.name != name) return "the reader does not reach it";
    if (!span->complete || !span->closed || span->emptyElement) return "it is cut short";
    const bool utf8 = scanned.encoding.utf8;
    std::optional<std::string> shipType;
    std::vector<std::pair<std::string, std::optional<std::string>>> hardware;  // type, quantity
    TagScanner scanner(text, span->contentBegin, span->contentEnd);
    Tag tag;
    while (scanner.next(tag)) {
        if (!tag.complete) return "it is cut short";
        if (tag.kind == Tag::End) continue;
        if (tag.name == "shipType" && !shipType) {
            if (const Attribute* value = tag.attribute("value")) shipType = decodeValue(value->value, utf8);
        } else if (tag.name == "hardware") {
            const Attribute* type = tag.attribute("type");
            // An item without a type counts as a difference here, whereas parseFitting only skips
            // it.
            if (type == nullptr) return "an item has no type";
            std::optional<std::string> qty;
            if (const Attribute* q = tag.attribute("qty")) qty = std::string(trimmedBlanks(q->value));
            hardware.emplace_back(decodeValue(type->value, utf8), std::move(qty));
        }
    }
    if (setup.ship != nullptr && shipType != setup.ship->name) {
        return shipType ? "it names the ship type \"" + shownName(*shipType) + "\"" : std::string("it names no ship type");
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> expected;
    for (const auto& slot : setup.slots)
        if (slot.module != nullptr && IsModuleSlotKind(slot.slotKind))
            expected.emplace_back(slot.module->name, std::nullopt);
    for (const auto& node : setup.drones)
        if (node.drone != nullptr) expected.emplace_back(node.drone->name, std::to_string(node.count));
    if (hardware != expected) return "its modules and drones differ from the setup's";
    return {};
}

}  // namespace

// Gives the same text that ExportSetupToXml writes, without the read-back check.
std::string xmlUpdatedText(std::string_view existing, const TSetup& setup) {
    std::size_t writtenKey = 0;
    return updatedText(existing, setup, writtenKey);
}



// Returns the path written, which can differ from file in the case of its extension.
fs::path ExportSetupToXml(const TSetup& setup, const fs::path& file) {
    fs::path target = file;
    // ".XML" becomes ".xml" only for a new file; an existing ".XML" file keeps its name.
    if (!isExistingFile(target) && target.extension() == ".XML") target.replace_extension(".xml");
    if (isExistingFile(target)) {
        const std::string existing = readFileText(target);
        std::size_t writtenKey = 0;
        const std::string updated = updatedText(existing, setup, writtenKey);
        // The fitting written must read back as the setup: damaged markup
        // before it (a comment, tag or quote never closed) hides it, and a
        // fitting of the same name may keep a ship type of its own.
        const std::string difference = readBackDifference(updated, writtenKey, setup);
        if (!difference.empty()) {
            throw FileError(displayPath(target),
                            "the fitting written into the file would not read back as the setup (" + difference +
                                "; the file's text may be damaged: a comment, tag or quote never closed, or a "
                                "fitting of the same name for another ship), so the file was left unchanged");
        }
        // Reached only when the fitting written reads back as the setup.
        writeFileAtomic(target, updated);
    } else {
        writeFileAtomic(target, xmlNewFileText(setup));
    }
    return target;
}

// Fittings come in file order with their decoded names and occurrence numbers.
std::vector<XmlFitting> scanXmlFittings(std::string_view text) {
    std::vector<XmlFitting> fittings;
    for (auto& span : scanText(text).spans) fittings.push_back(std::move(span.fitting));
    return fittings;
}

// Creation errors are ignored, and the path is returned whether the folder exists or not.
fs::path PrepareXmlFittingsFolder(const fs::path& documents) {
    fs::path folder = documents / "Vastell" / "fittings";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// An unreadable folder gives an empty list. Regular files with an extension matching ".XML" in any
// case are read. Files that fail to read or hold no fitting are left out, and the rest are sorted
// by file name.
std::vector<XmlFittingsFile> ListXmlFittings(const fs::path& folder) {
    std::vector<XmlFittingsFile> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return files;
    for (const auto& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        if (upperText(entry.path().extension().string()) != ".XML") continue;
        XmlFittingsFile file;
        file.path = entry.path();
        file.fileName = entry.path().filename().string();
        try {
            file.fittings = scanXmlFittings(readFileText(file.path));
        } catch (const FileError&) {
            continue;
        }
        if (!file.fittings.empty()) files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const XmlFittingsFile& a, const XmlFittingsFile& b) { return a.fileName < b.fileName; });
    return files;
}

// result[i] is the setup made for fittings[i], or null if it was not imported. Consecutive refs to
// one file share a single read and scan. Each failure goes to the prompter and skips only that
// fitting, and all item changes are shown together at the end.
std::vector<TSetup*> ImportXmlFittings(TSetupCache& store, const SetupsContext& context,
                                       std::span<const XmlFittingRef> fittings, Prompter& prompter) {
    std::vector<TSetup*> result(fittings.size(), nullptr);
    std::vector<ImportedSetupChanges> changed;
    std::optional<ItemNameIndex> localNames;
    SetupsContext indexed = context;
    // The index is built once, and only when there is something to import.
    if (indexed.names == nullptr && !fittings.empty()) indexed.names = &localNames.emplace(context);
    std::optional<fs::path> loadedPath;
    std::optional<std::string> text;
    ScannedText scanned;
    SpanIndex index;
    for (std::size_t i = 0; i < fittings.size(); ++i) {
        const XmlFittingRef& ref = fittings[i];
        // The cache is emptied before loading, so a missing or unreadable file leaves text empty
        // and every ref to it is skipped.
        if (!loadedPath || *loadedPath != ref.file) {
            loadedPath = ref.file;
            text.reset();
            index.clear();
            scanned = ScannedText{};
            if (isExistingFile(ref.file)) {
                try {
                    text = readFileText(ref.file);
                    scanned = scanText(*text);
                    index = indexSpans(scanned.spans);
                } catch (const FileError& e) {
                    prompter.showMessage(e.what());
                }
            }
        }
        // A fitting no longer found by name and occurrence is skipped without a message.
        if (!text) continue;
        const FittingSpan* span = findSpan(index, ref.name, ref.occurrence);
        if (span == nullptr) continue;
        const std::string fileName = displayPath(ref.file);
        ParsedFitting parsed = parseFitting(*text, *span, scanned, indexed, fileName);
        if (!parsed.error.empty()) {
            prompter.showMessage(parsed.error);
            continue;
        }
        if (parsed.ship == nullptr) {
            prompter.showMessage("Unknown ship type: " + shownName(parsed.shipName));
            continue;
        }
        std::string name = span->fitting.name;
        const std::string prefix = parsed.ship->name + " - ";
        // Example: the fitting "S - N" of ship S becomes the setup "N"; a name without that prefix
        // is kept whole.
        if (name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
        if (const std::string problem = SetupNameProblem(name); !problem.empty()) {
            prompter.showMessage("Cannot import the fitting \"" + shownName(span->fitting.name) + "\" of " + fileName +
                                 ": " + problem);
            continue;
        }
        if (auto notice = ProtectedShipNotice(store, parsed.ship)) prompter.showMessage(*notice);
        TSetup* setup = store.createSetup(UniqueImportName(store, parsed.ship, name), *parsed.ship, context.keywords);
        std::vector<ImportChange> changes = parsed.items.layOut(*setup, context.charges, context.keywords);
        for (const auto& d : parsed.drones) setup->drones.push_back(d);
        if (!changes.empty()) changed.push_back({parsed.ship->name + " - " + setup->name, std::move(changes)});
        result[i] = setup;
    }
    if (!changed.empty()) prompter.showMessage(ImportChangesMessage(changed));
    return result;
}

void DeleteXmlFile(const fs::path& file) { removeFileIfExists(file); }

// Occurrence numbers refer to the file as scanned now, so they must come from a listing of the
// same content. Each removed span runs from its leading tab to past its line end, so whole lines
// go. A file with no match is not rewritten.
void DeleteXmlFittings(const fs::path& file, std::span<const XmlFitting> remove) {
    if (!isExistingFile(file)) return;
    const std::string text = readFileText(file);
    const ScannedText scanned = scanText(text);
    // Keys are views of the names in remove, which stay valid for the whole call.
    std::unordered_map<std::string_view, std::unordered_set<std::size_t>> drop;
    for (const auto& f : remove) drop[f.name].insert(f.occurrence);
    std::string out;
    out.reserve(text.size());
    std::size_t kept = 0;  // text before this position is written
    bool removed = false;
    for (const auto& span : scanned.spans) {
        auto it = drop.find(span.fitting.name);
        if (it == drop.end() || it->second.count(span.fitting.occurrence) == 0) continue;
        // Spans come in file order and never overlap, so kept only moves forward.
        out.append(text, kept, span.start - kept);
        kept = span.end;
        removed = true;
    }
    if (!removed) return;
    out.append(text, kept);
    writeFileAtomic(file, out);
}

}  // namespace zentyr
