/*
 * Tests CsvWriter and readCsv together. The writer appends cells to the string given to its
 * constructor, quotes a cell only when its content needs it, and ends each row with CRLF. Numbers
 * are written so they parse back to the same float or double. readCsv takes text and a file name,
 * returns rows of cells, and throws FileError naming the file and line for broken quoting.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/util/Csv.h"
#include "core/util/Error.h"

namespace zentyr {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvTest, CellsAreQuotedOnlyWhereNeededAndReadBackUnchanged) {
    struct Case {
        std::string cell;
        std::string written;
    };
    // Commas, quotes, line breaks and blanks at either end force quoting, and a quote inside is
    // doubled; plain and empty cells are written bare.
    const std::vector<Case> cases = {
        {"Rifter", "Rifter"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {" padded ", "\" padded \""},
        {"caf\xE9", "caf\xC3\xA9"},  // 8-bit text out as UTF-8
        {"\"", "\"\"\"\""},
    };
    for (const auto& c : cases) {
        std::string out;
        CsvWriter w(out);
        w.text(c.cell);
        w.text("x");
        w.endRow();
        EXPECT_EQ(out, c.written + ",x\r\n") << c.cell;
        const Rows rows = readCsv(out, "t.csv");
        ASSERT_EQ(rows.size(), 1u) << c.cell;
        // readCsv returns the written bytes, so the 8-bit case is expected back in its converted
        // form, not as given.
        const std::string expected = c.cell == "caf\xE9" ? "caf\xC3\xA9" : c.cell;
        EXPECT_EQ(rows[0], (std::vector<std::string>{expected, "x"})) << c.cell;
    }
}

TEST(CsvTest, NumbersReadBackToTheSameValues) {
    // Includes values with long fractions, an integer past float precision, extremes, a subnormal
    // and negative zero.
    const std::vector<float> floats = {0.1f, 1.0f / 3.0f, -2.5f, 16777217.0f, 3.4e38f, 1e-40f, -0.0f, 100.0f};
    const std::vector<double> doubles = {0.1, 1.0 / 3.0, 123456789.123456789, 5e-324, 1e300};
    std::string out;
    CsvWriter w(out);
    w.header({"float", "double"});
    for (std::size_t i = 0; i < floats.size(); ++i) {
        w.number(floats[i]);
        if (i < doubles.size()) {
            w.number(doubles[i]);
        } else {
            // Rows past the five doubles get an empty second cell.
            w.empty();
        }
        w.endRow();
    }
    const Rows rows = readCsv(out, "t.csv");
    ASSERT_EQ(rows.size(), floats.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"float", "double"}));
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const auto& row = rows[i + 1];
        ASSERT_EQ(row.size(), 2u);
        float f = 0;
        ASSERT_EQ(std::from_chars(row[0].data(), row[0].data() + row[0].size(), f).ec, std::errc()) << row[0];
        EXPECT_EQ(f, floats[i]);
        // Negative zero equals zero, so its sign is checked apart.
        EXPECT_EQ(std::signbit(f), std::signbit(floats[i]));
        if (i < doubles.size()) {
            double d = 0;
            ASSERT_EQ(std::from_chars(row[1].data(), row[1].data() + row[1].size(), d).ec, std::errc()) << row[1];
            EXPECT_EQ(d, doubles[i]);
        } else {
            EXPECT_EQ(row[1], "");
        }
    }
    // Written exactly as the calculator's JSON writes numbers.
    EXPECT_EQ(rows[8][0], "100.0");
    EXPECT_EQ(rows[7][0], "-0.0");
}

// NaN and infinity become empty cells, and an endRow with no cells writes a bare CRLF.
TEST(CsvTest, NonFiniteNumbersAreEmptyCellsAndIntegersAreWhole) {
    std::string out;
    CsvWriter w(out);
    w.number(std::numeric_limits<double>::quiet_NaN());
    w.number(std::numeric_limits<float>::infinity());
    w.integer(-42);
    w.endRow();
    w.endRow();
    EXPECT_EQ(out, ",,-42\r\n\r\n");
}

TEST(CsvTest, ReaderTakesLfLinesAFinalLineWithoutEndAndRefusesBrokenQuotes) {
    // LF line ends, a quoted cell spanning an LF, and a last line with no end are all read; an
    // empty text gives no rows.
    EXPECT_EQ(readCsv("a,b\nc,\"d\ne\"\n1,2", "t.csv"), (Rows{{"a", "b"}, {"c", "d\ne"}, {"1", "2"}}));
    EXPECT_EQ(readCsv("", "t.csv"), Rows{});
    try {
        readCsv("a\r\nb,\"open\r\n", "t.csv");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "t.csv: line 2: quoted cell not closed");
    }
    // Text after a closing quote in the same cell is refused.
    EXPECT_THROW(readCsv("\"q\"x,1\r\n", "t.csv"), FileError);
}

}  // namespace
}  // namespace zentyr
