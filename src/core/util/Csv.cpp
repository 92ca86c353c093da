/*
 * Writes spreadsheet tables into a caller-owned string and reads them back into rows of cells.
 * CsvWriter appends one cell per call; separate() uses rowStarted_ to put a comma before every
 * cell but the first of a row, and endRow resets it. header writes each name as a text cell and
 * ends the row. readCsv walks the text once with an index and a line counter, splitting cells at
 * commas and rows at CR, LF or CR LF.
 */
#include "core/util/Csv.h"

#include <charconv>
#include <cmath>

#include "core/util/Error.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

void CsvWriter::separate() {
    if (rowStarted_) out_ += ',';
    rowStarted_ = true;
}

void CsvWriter::text(std::string_view cp1252Text) {
    separate();
    // An empty text is not quoted, so it comes out as an empty cell.
    bool quote = !cp1252Text.empty() && (cp1252Text.front() == ' ' || cp1252Text.back() == ' ');
    bool ascii = true;
    for (char c : cp1252Text) {
        quote |= c == ',' || c == '"' || c == '\r' || c == '\n';
        ascii &= static_cast<unsigned char>(c) < 0x80;
    }
    // Pure ASCII is the same text in both encodings, so the conversion and its copy are skipped.
    const std::string converted = ascii ? std::string() : cp1252ToUtf8(cp1252Text);
    const std::string_view utf8 = ascii ? cp1252Text : std::string_view(converted);
    if (!quote) {
        out_.append(utf8);
        return;
    }
    out_ += '"';
    for (char c : utf8) {
        // Doubling: a"b is written as "a""b".
        if (c == '"') out_ += '"';
        out_ += c;
    }
    out_ += '"';
}

void CsvWriter::number(float value) {
    separate();
    // A non-finite value still gets its separator, so the later cells stay in their columns.
    if (std::isfinite(value)) appendRoundTripNumber(out_, value);
}

void CsvWriter::number(double value) {
    separate();
    if (std::isfinite(value)) appendRoundTripNumber(out_, value);
}

void CsvWriter::integer(std::int64_t value) {
    separate();
    // 24 bytes hold the 20 characters of the most negative value, -9223372036854775808.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
}

void CsvWriter::empty() { separate(); }

void CsvWriter::endRow() {
    out_.append("\r\n", 2);
    rowStarted_ = false;
}

void CsvWriter::header(std::initializer_list<std::string_view> names) {
    for (auto name : names) text(name);
    endRow();
}

void CsvWriter::header(const std::vector<std::string>& names) {
    for (const auto& name : names) text(name);
    endRow();
}

std::vector<std::vector<std::string>> readCsv(std::string_view text, const std::string& fileName) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = 0;
    std::size_t line = 1;
    const std::size_t n = text.size();
    // A text ending with a line end yields no extra empty row: the loop stops once i reaches n.
    while (i < n) {
        std::vector<std::string> row;
        while (true) {
            std::string cell;
            // Only a quote as the first character opens a quoted cell; a quote later in a plain
            // cell is kept as text.
            if (i < n && text[i] == '"') {
                const std::size_t openedOn = line;
                ++i;
                while (true) {
                    if (i >= n) throw FileError::atLine(fileName, openedOn, "quoted cell not closed");
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < n && text[i] == '"') {
                            cell += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    // Line ends inside quotes are counted so that later errors name the right
                    // line.
                    if (c == '\n') ++line;
                    cell += c;
                }
                // For example "ab"x raises, while "ab", and "ab" at the end of the text are
                // accepted.
                if (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    throw FileError::atLine(fileName, line, "text after a quoted cell");
                }
            } else {
                const std::size_t start = i;
                while (i < n && text[i] != ',' && text[i] != '\r' && text[i] != '\n') ++i;
                cell.assign(text.substr(start, i - start));
            }
            row.push_back(std::move(cell));
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // CR LF, a lone LF and a lone CR each end one row.
        if (i < n && text[i] == '\r') ++i;
        if (i < n && text[i] == '\n') ++i;
        ++line;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zentyr
