/*
 * Holds category paths as text lines and checks every line with one shared test, whether the lines
 * come from the constructor or from parse(). parse() splits raw bytes at CR, LF or CR LF and
 * reports a bad line by its 1-based number. serialize() writes the lines back so that parse()
 * returns the same list, empty lines included. The lookups treat an index as a line position and
 * give empty results for any index outside the list.
 */
#include "core/itemdb/Categories.h"

#include <stdexcept>

#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {

namespace {

// Lets path() return a reference even for an index outside the list.
const std::string kEmpty;

// The first problem of one line, or "" when it is a valid category path.
std::string lineProblem(std::string_view line) {
    // The loop runs one step past the end so the last level is measured too: "Ships\Frigates"
    // gives levels of 5 and 8 characters. An empty line or an empty level passes.
    std::size_t levelStart = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == '\0') return "NUL character in a category";
        if (i < line.size() && (line[i] == '\r' || line[i] == '\n')) return "line break inside a category";
        if (i == line.size() || line[i] == '\\') {
            if (i - levelStart > kCategoryNameMax)
                return "category name longer than " + std::to_string(kCategoryNameMax) + " characters";
            levelStart = i + 1;
        }
    }
    return {};
}

}  // namespace

// The lines are moved in first and checked afterwards; the first bad line aborts construction,
// with its text in the message.
TCategoryList::TCategoryList(std::vector<std::string> lines) : lines_(std::move(lines)) {
    for (const auto& line : lines_) {
        std::string problem = lineProblem(line);
        if (!problem.empty()) throw std::invalid_argument(problem + ": " + line);
    }
}

TCategoryList TCategoryList::parse(std::span<const std::uint8_t> bytes, const std::string& fileName) {
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    std::size_t i = 0;
    // lines.size() + 1 is the 1-based number of the line being added. Two line ends in a row add
    // an empty category here.
    auto addLine = [&](std::size_t end) {
        std::string_view line = text.substr(start, end - start);
        std::string problem = lineProblem(line);
        if (!problem.empty()) throw FileError::atLine(fileName, lines.size() + 1, problem);
        lines.emplace_back(line);
    };
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            addLine(i);
            // CR followed by LF is one line end, and a lone CR or LF also ends a line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only text after the last line end forms a final line, so "A\r\n" gives the single line "A".
    if (start < text.size()) addLine(text.size());
    TCategoryList list;
    list.lines_ = std::move(lines);
    return list;
}

TCategoryList TCategoryList::load(const std::filesystem::path& file) {
    auto bytes = readFileBytes(file);
    return parse(bytes, displayPath(file));
}

// {"A", ""} becomes "A\r\n\r\n", which parse() splits back into "A" and an empty line.
std::string TCategoryList::serialize() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += "\r\n";
    }
    return out;
}

const std::string& TCategoryList::path(std::int32_t index) const {
    return contains(index) ? lines_[static_cast<std::size_t>(index)] : kEmpty;
}

// "A\B" gives {"A", "B"}; an empty path gives one empty name, and a trailing "\" gives a trailing
// empty name.
std::vector<std::string> TCategoryList::levels(std::int32_t index) const {
    std::vector<std::string> result;
    if (!contains(index)) return result;
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    std::size_t start = 0;
    while (true) {
        std::size_t sep = line.find('\\', start);
        result.push_back(line.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return result;
}

std::string TCategoryList::lastName(std::int32_t index) const {
    if (!contains(index)) return {};
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    std::size_t sep = line.rfind('\\');
    return sep == std::string::npos ? line : line.substr(sep + 1);
}

// Linear scan that returns the first equal line; case matters.
std::int32_t TCategoryList::find(std::string_view path) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] == path) return static_cast<std::int32_t>(i);
    return -1;
}

}  // namespace zentyr
