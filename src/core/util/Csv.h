#pragma once

// Comma-separated tables for spreadsheets and scripts: every exported graph
// and table, and the calculator's --csv output, is written through CsvWriter.
//
// - Cells are separated by ",", rows end with CR LF, the first row is the
//   header.
// - A cell holding a comma, a double quote, CR, LF or a leading or trailing
//   blank is quoted, with its double quotes doubled; other cells are written
//   as they are.
// - Texts are the program's 8-bit text and are written as UTF-8.
// - Numbers are written as the calculator's JSON writes them (the shortest
//   text that reads back as the same value); a number that is not finite is
//   an empty cell.
//
// readCsv reads such a table back (and any table following the same quoting
// rules, with LF or CR LF line ends).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

class CsvWriter {
public:
    explicit CsvWriter(std::string& out) : out_(out) {}

    // One cell each, in the current row.
    void text(std::string_view cp1252Text);
    void number(float value);
    void number(double value);
    void integer(std::int64_t value);
    void empty();
    // Ends the current row (an empty row, when nothing was written in it).
    void endRow();

    // A whole header row.
    void header(std::initializer_list<std::string_view> names);
    void header(const std::vector<std::string>& names);

private:
    void separate();

    std::string& out_;
    bool rowStarted_ = false;
};

// The cells of each row, as UTF-8 text with the quoting undone. A final row
// without a line end is read too; a blank line is a row of one empty cell.
// FileError naming `fileName` and the line for a quoted cell that is not
// closed or is followed by anything other than a separator or a line end.
std::vector<std::vector<std::string>> readCsv(std::string_view text, const std::string& fileName);

}  // namespace zentyr
