/*
 * Tests the category list text format. Each line is one backslash-separated path, numbered from
 * zero, and find matches a path exactly. A number out of range gives an empty path, and serialize
 * gives back the parsed text unchanged. Bad bytes, over-long names and line breaks inside a name
 * are refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/itemdb/Categories.h"
#include "core/util/Error.h"

namespace zentyr {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Categories, LinesArePathsNumberedFromZeroAndRoundTrip) {
    // The text ends with a line break, yet the list has four entries rather than five, and
    // serialize must still write that final CRLF.
    std::string text = "Ship Equipment\r\nShip Equipment\\Turrets\r\nX\\B\r\nDrones\r\n";
    TCategoryList list = TCategoryList::parse(bytes(text), "Categories.dat");
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.path(1), "Ship Equipment\\Turrets");
    EXPECT_EQ(list.levels(1), (std::vector<std::string>{"Ship Equipment", "Turrets"}));
    EXPECT_EQ(list.lastName(2), "B");
    EXPECT_EQ(list.lastName(3), "Drones");
    EXPECT_EQ(list.find("Drones"), 3);
    EXPECT_EQ(list.find("drones"), -1);
    EXPECT_EQ(list.path(4), "");
    EXPECT_EQ(list.path(-1), "");
    EXPECT_EQ(list.serialize(), text);
}

TEST(Categories, LineEndsAreToleratedAndEmptyLinesKeepTheirNumbers) {
    // LF and CRLF are both accepted, the empty third line keeps number 2, and a last line with no
    // line end still counts.
    TCategoryList list = TCategoryList::parse(bytes("A\nB\r\n\r\nC"), "Categories.dat");
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.path(2), "");
    EXPECT_EQ(list.path(3), "C");
    EXPECT_EQ(TCategoryList::parse(bytes(""), "Categories.dat").count(), 0);
}

TEST(Categories, MalformedFilesAndLinesAreRefused) {
    try {
        TCategoryList::parse(bytes(std::string("A\r\nB\0C\r\n", 8)), "Categories.dat");
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("Categories.dat: line 2"), std::string::npos) << e.what();
    }
    // A 256-character level after the backslash is refused and a 255-character one is taken.
    std::string longName(256, 'x');
    EXPECT_THROW(TCategoryList::parse(bytes("A\\" + longName), "Categories.dat"), FileError);
    EXPECT_NO_THROW(TCategoryList::parse(bytes("A\\" + std::string(255, 'x')), "Categories.dat"));
    EXPECT_THROW(TCategoryList({"A\r\nB"}), std::invalid_argument);
}

}  // namespace
}  // namespace zentyr
