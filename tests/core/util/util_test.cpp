/*
 * Tests the helpers the rest of the code builds on: little-endian binary reading and writing with
 * file and offset in every error, code page conversion, case folding and line splitting, number
 * formatting and parsing checked against std::to_chars, base64, and file writing. The file tests
 * use SetWriteFault to make a chosen stage of a write fail with a chosen errno. They check that
 * writeFileAtomic and AtomicFileBatch then leave old contents and no temporaries, that a save
 * keeps file modes and writes through symbolic links, and that removeStaleTemporaryFiles and the
 * size limit in readFileBytes work.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>

#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

TEST(ByteReaderTest, ReadsEveryEncodingBackFromTheWriter) {
    ByteWriter w;
    w.i32(-5);
    w.u32(0xFFFFFFFFu);
    w.u16(0xBEEF);
    w.u8(7);
    w.f32(1.5f);
    w.shortText("Frigates");
    w.longText("long|text");
    w.groupIds({1, 2, 3, 0, 0});
    w.skillRef({-1, 4});
    auto bytes = w.take();
    // Worked sizes: "Frigates" has 8 bytes plus a 1-byte length, making 9; "long|text" has 9 plus
    // a 4-byte length, making 13; five group ids take 4 bytes each, making 20; a skill reference
    // takes two 4-byte values.
    ASSERT_EQ(bytes.size(), 4u + 4 + 2 + 1 + 4 + 9 + 13 + 20 + 8);

    ByteReader r(bytes, "x.dat");
    EXPECT_EQ(r.i32(), -5);
    EXPECT_EQ(r.u32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.u16(), 0xBEEF);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.shortText(), "Frigates");
    EXPECT_EQ(r.longText(), "long|text");
    EXPECT_EQ(r.groupIds(), (GroupIds{1, 2, 3, 0, 0}));
    auto ref = r.skillRef();
    EXPECT_EQ(ref.index, -1);
    EXPECT_EQ(ref.level, 4);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReaderTest, LittleEndianLayout) {
    ByteWriter w;
    w.i32(0x01020304);
    // 0x01020304 is written lowest byte first.
    EXPECT_EQ(w.data(), (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

TEST(ByteReaderTest, ShortfallsNameFileAndOffset) {
    // After skipping 3 the reader sits on the byte 10 with 'a' and 'b' after it. A shortText there
    // takes 10 as its length but finds 2 bytes from offset 4, and with a limit of 5 it fails at
    // the length byte itself. A longText from 0 reads its length from the first four bytes, which
    // is far past the file. A group key needs 20 bytes and only 6 exist.
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 10, 'a', 'b'};
    struct Case {
        const char* what;
        std::size_t skip;
        std::function<void(ByteReader&)> read;
        const char* expected;
    };
    std::vector<Case> cases = {
        {"int past end", 3, [](ByteReader& r) { r.i32(); }, "t.dat: byte offset 3: unexpected end"},
        {"short text longer than file", 3, [](ByteReader& r) { r.shortText(); }, "t.dat: byte offset 4: unexpected end"},
        {"short text over its limit", 3, [](ByteReader& r) { r.shortText(5); }, "t.dat: byte offset 3: name is 10"},
        {"long text over the file", 0, [](ByteReader& r) { r.longText(); }, "t.dat: byte offset 0: text length"},
        {"group key past end", 0, [](ByteReader& r) { r.groupIds(); }, "t.dat: byte offset 0: unexpected end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteReader r(bytes, "t.dat");
        r.skip(c.skip);
        try {
            c.read(r);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const FileError& e) {
            // rfind at 0 checks that the message starts with the expected text, so the offset and
            // file come first.
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << c.what << ": " << e.what();
            EXPECT_EQ(e.file(), "t.dat");
        }
    }
}

TEST(ByteReaderTest, CountsThatCannotFitAreRefused) {
    ByteWriter w;
    w.i32(1000);
    w.i32(-1);
    auto bytes = w.take();
    ByteReader r(bytes, "c.dat");
    // After the first read 4 bytes remain, so 1000 records of 8 bytes cannot fit; in the second
    // reader a negative count is refused even with a record size of 0.
    EXPECT_THROW(r.count(r.i32(), 8, "record"), FileError);
    ByteReader r2(bytes, "c.dat");
    r2.skip(4);
    EXPECT_THROW(r2.count(r2.i32(), 0, "record"), FileError);
}

TEST(ByteWriterTest, RefusesTextsOverTheirLimit) {
    ByteWriter w;
    // The optional second argument lowers the limit; without it 255 bytes are allowed and 256
    // throw.
    EXPECT_THROW(w.shortText(std::string(31, 'x'), 30), std::length_error);
    EXPECT_THROW(w.shortText(std::string(256, 'x')), std::length_error);
    EXPECT_NO_THROW(w.shortText(std::string(255, 'x')));
}

TEST(TextTest, Windows1252RoundTrip) {
    std::string all;
    // Every byte value except 0 must survive conversion to UTF-8 and back.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
    EXPECT_EQ(cp1252ToUtf8("\x97"), "\xE2\x80\x94");  // em dash
    EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(utf8ToCp1252("\xE4\xB8\xAD"), "?");     // no code in the code page
    EXPECT_EQ(utf8ToCp1252("a\xC3"), "a?");           // cut sequence
}

TEST(TextTest, CaseFolding) {
    EXPECT_TRUE(sameTextIgnoreCase("Rifter", "rIFTER"));
    EXPECT_FALSE(sameTextIgnoreCase("Rift", "Rifter"));
    // Case folding covers 8-bit letters, not just ASCII.
    EXPECT_EQ(upperText("\xE9t\xE9 \x9A"), "\xC9T\xC9 \x8A");
    EXPECT_EQ(upperText("\xF7"), "\xF7");  // division sign has no case
}

TEST(TextTest, LineSplitting) {
    struct Case {
        std::string text;
        std::vector<std::string> crlf;
        std::vector<std::string> any;
    };
    // splitCrLfLines breaks only at CRLF and drops a last line without one, so lone CR and LF stay
    // inside a line; splitTextLines breaks at CRLF, CR or LF and keeps the last line.
    std::vector<Case> cases = {
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},
        {"a\r\nb", {"a"}, {"a", "b"}},
        {"a\nb\rc\r\n\r\nd", {"a\nb\rc", ""}, {"a", "b", "c", "", "d"}},
        {"", {}, {}},
        // Lines longer than a word, ends at any place in one; bytes near CR and LF are no line end.
        {"long line one\rsecond line!!\nthird\r\n0123456789abcdef",
         {"long line one\rsecond line!!\nthird"},
         {"long line one", "second line!!", "third", "0123456789abcdef"}},
        {"\x8D\x8A\x0B\x0C\x0E\x09 word\n", {}, {"\x8D\x8A\x0B\x0C\x0E\x09 word"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto crlf = splitCrLfLines(c.text);
        auto any = splitTextLines(c.text);
        EXPECT_EQ(std::vector<std::string>(crlf.begin(), crlf.end()), c.crlf);
        EXPECT_EQ(std::vector<std::string>(any.begin(), any.end()), c.any);
    }
}

TEST(TextTest, KeyValueSplitting) {
    // The key ends at the first '=' and, as the test expects, the value ends at the next one,
    // giving "3" here.
    auto kv = splitKeyValue("Gunnery=3=more");
    EXPECT_EQ(kv.key, "Gunnery");
    EXPECT_EQ(kv.value, "3");
    kv = splitKeyValue("NoEquals");
    // A line without '=' gives hasEquals false and an empty value.
    EXPECT_FALSE(kv.hasEquals);
    EXPECT_EQ(kv.value, "");
}

TEST(NumbersTest, TrimmedFixedNotation) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // formatTrimmed rounds ties to even at the given decimals and drops trailing zeros and a bare
    // point: 0.125 gives 0.12, 0.375 gives 0.38, 1234.5 gives 1234 and 1235.5 gives 1236. A value
    // rounding to zero loses its minus.
    for (const Case& c : std::vector<Case>{{12.5, 2, "12.5"},
                                           {3.0, 2, "3"},
                                           {0.125, 2, "0.12"},  // exact tie goes to even
                                           {0.375, 2, "0.38"},
                                           {-0.001, 2, "0"},
                                           {33.333, 2, "33.33"},
                                           {1234.5, 0, "1234"},
                                           {1235.5, 0, "1236"},
                                           {-2.5, 1, "-2.5"}}) {
        EXPECT_EQ(formatTrimmed(c.value, c.decimals), c.text) << c.value;
    }
    // formatFixed keeps the trailing zeros but, like formatTrimmed, writes a negative value that
    // rounds to zero without its minus.
    EXPECT_EQ(formatFixed(-0.001, 2), "0.00");
}

// Few decimals take a shortcut past the general conversion; its digits must be
// the general conversion's for every value: exact halves at each position,
// their neighbours one step either side, values near the shortcut's bounds and
// a spread of ordinary values, of both signs.
TEST(NumbersTest, FewDecimalsWriteTheGeneralConversionsDigits) {
    auto general = [](double value, int decimals) {
        char buffer[400];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
        std::string text(buffer, end);
        // Drops the minus from a result made only of zeros and a point, so the reference matches
        // formatFixed on values like -0.001.
        if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
        return text;
    };
    std::vector<double> values = {0.0, -0.0, 5e-324, 0.0005, 0.00049999999999999999, 999999999999999.9,
                                  1e15, 1e15 - 0.125, 123456789012.3456, 9.9995, 0.9995, 2.675, 1.005};
    for (int k = 0; k < 4096; ++k) values.push_back(k / 16.0);  // exact halves at each of the 0-3 decimals
    std::uint64_t seed = 0x9E3779B97F4A7C15u;
    for (int k = 0; k < 20000; ++k) {
        // One linear congruential step per value; its top six bits, 0 to 63, minus 20 give a scale
        // from 2^-20 to 2^43.
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const double scale = std::ldexp(1.0, static_cast<int>(seed >> 58) - 20);
        values.push_back(static_cast<double>(seed >> 11) / 9007199254740992.0 * scale);
        // Rounds to thousandths and adds 0.0005, putting a value at or near a tie for three
        // decimals.
        values.push_back(std::round(values.back() * 1000.0) / 1000.0 + 0.0005);
    }
    for (double base : values) {
        // Each value is also tried one step toward zero and one step away, then with both signs,
        // at 0 to 3 decimals.
        for (double value : {base, std::nextafter(base, 0.0), std::nextafter(base, 1e300)}) {
            for (double signedValue : {value, -value}) {
                for (int decimals = 0; decimals <= 3; ++decimals) {
                    ASSERT_EQ(formatFixed(signedValue, decimals), general(signedValue, decimals))
                        << std::hexfloat << signedValue << " " << decimals;
                }
            }
        }
    }
}

// Floats with a fraction take a shortcut past the general shortest
// conversion; the text must be the general conversion's (with ".0" on whole
// numbers) for every float: a spread over all bit patterns of both signs, the
// floats at and next to powers of two (whose gap below is half the gap
// above), and those near the shortcut's bounds.
TEST(NumbersTest, ShortestFloatTextsAreTheGeneralConversions) {
    // The reference is the shortest to_chars text, with ".0" added when it has neither point nor
    // exponent.
    auto general = [](float value) {
        char buffer[64];
        char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        std::string text(buffer, end);
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    };
    auto ours = [](float value) {
        char buffer[kRoundTripNumberRoom];
        // writeRoundTripNumber returns the end of the text it wrote into the buffer.
        return std::string(buffer, writeRoundTripNumber(buffer, value));
    };
    auto fromBits = [](std::uint32_t bits) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    std::vector<float> values = {0.001f, 0.0011f, 0.00099999f, 0.3f, 0.1f, 2.675f, 1e-3f, 16777215.5f,
                                 8388607.5f, 0.015625f, 1234.5677f, 3.4028235e38f, 1e-40f};
    // Bit patterns stepped by 2039 give a spread of positive floats.
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 2039) values.push_back(fromBits(bits));
    // For each power of two from 2^-12 to 2^24: the power, the two floats below it, the float
    // above, and 1.5 times the power.
    for (int exponent = -12; exponent <= 24; ++exponent) {
        const float power = std::ldexp(1.0f, exponent);
        for (float value = power, step = 0; step < 3; ++step) {
            values.push_back(value);
            value = std::nextafter(value, 0.0f);
        }
        values.push_back(std::nextafter(power, 1e30f));
        values.push_back(power * 1.5f);
    }
    for (float value : values) {
        for (float signedValue : {value, -value}) {
            const float whole = std::trunc(signedValue);
            // Whole numbers have their own path, with its own texts past 1e7.
            if (signedValue == whole && std::fabs(whole) >= 1e7f) continue;
            ASSERT_EQ(ours(signedValue), general(signedValue)) << std::hexfloat << signedValue;
        }
    }
}

TEST(NumbersTest, DigitGrouping) {
    // Commas go every three digits of the whole part only; the sign and fraction are left as they
    // are.
    EXPECT_EQ(groupDigits("1234567.25"), "1,234,567.25");
    EXPECT_EQ(groupDigits("-1234"), "-1,234");
    EXPECT_EQ(groupDigits("123"), "123");
    EXPECT_EQ(formatGrouped(1000000, 0), "1,000,000");
}

TEST(NumbersTest, RoundingSendsHalvesToEven) {
    // Ties go to even, including negative ones; values past the int64 range and infinities clamp
    // to its limits, and NaN gives 0.
    EXPECT_EQ(roundToInt(2.5L), 2);
    EXPECT_EQ(roundToInt(3.5L), 4);
    EXPECT_EQ(roundToInt(-2.5L), -2);
    EXPECT_EQ(roundToInt(2.6L), 3);
    // Whole values convert exactly up to the clamps; NaN gives 0.
    EXPECT_EQ(roundToInt(4611686018427387905.0L), 4611686018427387905LL);  // 2^62 + 1
    EXPECT_EQ(roundToInt(-4611686018427387905.0L), -4611686018427387905LL);
    EXPECT_EQ(roundToInt(1e19L), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundToInt(-std::numeric_limits<long double>::infinity()), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(roundToInt(std::numeric_limits<long double>::quiet_NaN()), 0);
}

TEST(NumbersTest, DurationsAgesAndNumerals) {
    // Durations under a second give an empty text, and rounding to a whole second can carry into
    // the minutes, as 59.6 does.
    EXPECT_EQ(formatDuration(125), "2m 5s");
    EXPECT_EQ(formatDuration(120), "2m");
    EXPECT_EQ(formatDuration(45), "45s");
    EXPECT_EQ(formatDuration(0.5), "");
    // Seconds that round to a minute carry.
    EXPECT_EQ(formatDuration(119.7), "2m");
    EXPECT_EQ(formatDuration(59.6), "1m");
    EXPECT_EQ(formatDuration(59.4), "59s");
    // formatAge takes days: 1 + 2/24 + 5/86400 is 1 day, 2 hours, 5 seconds. With no days the text
    // starts with a blank.
    EXPECT_EQ(formatAge(1 + 2.0 / 24 + 5.0 / 86400), "1d 2h 5s");
    EXPECT_EQ(formatAge(3.0 / 24 + 60.0 / 86400), " 3h 1m");
    EXPECT_EQ(romanNumeral(4), "IV");
    // Only 1 to 5 are expected to give a numeral; 0 and 6 give the empty text.
    EXPECT_EQ(romanNumeral(0), "");
    EXPECT_EQ(romanNumeral(6), "");
}

TEST(NumbersTest, Parsing) {
    EXPECT_EQ(parseInt32("42"), 42);
    EXPECT_EQ(parseInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
    // Parsing is strict: no blanks, no bare sign, no fraction, no hex, no word and nothing out of
    // range.
    for (const char* bad : {"", "-", "2147483648", " 1", "1 ", "1.0", "0x10", "true"}) {
        EXPECT_FALSE(parseInt32(bad).has_value()) << bad;
    }
    // Negative 64-bit values down to the smallest (found by the character API fuzzer).
    EXPECT_EQ(parseInt64("-1"), -1);
    EXPECT_EQ(parseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(parseInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    for (const char* bad : {"-9223372036854775809", "9223372036854775808", "-", "-18446744073709551616"}) {
        EXPECT_FALSE(parseInt64(bad).has_value()) << bad;
    }
    EXPECT_DOUBLE_EQ(*parseDecimal("12.5"), 12.5);
    EXPECT_DOUBLE_EQ(*parseDecimal("-3"), -3.0);
    EXPECT_DOUBLE_EQ(*parseDecimal(".5"), 0.5);
    // Only plain decimals are taken, with no exponent, comma, hex, inf or nan; a lone point has no
    // digits and is refused.
    for (const char* bad : {"", "1,5", "1.2.3", "inf", "nan", "0x1p3", "1e", "."}) {
        EXPECT_FALSE(parseDecimal(bad).has_value()) << bad;
    }
}

TEST(NumbersTest, Base64) {
    const char* pairs[][2] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"user:pass", "dXNlcjpwYXNz"}};
    for (auto& p : pairs) {
        EXPECT_EQ(base64Encode(p[0]), p[1]);
        EXPECT_EQ(base64Decode(p[1]), std::string(p[0]));
    }
    // Padding that does not fit the length, or that stands before data, is refused.
    EXPECT_FALSE(base64Decode("Zg=").has_value());
    EXPECT_FALSE(base64Decode("Z=g=").has_value());
}

TEST(FilesTest, AtomicReplaceAndErrors) {
    test::TempDir dir;
    auto file = dir / "a.txt";
    writeFileAtomic(file, std::string_view("one"));
    writeFileAtomic(file, std::string_view("two"));
    EXPECT_EQ(readFileText(file), "two");
    // Only the target file is left in the directory after the two saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left
    EXPECT_THROW(readFileBytes(dir / "missing"), FileError);
    EXPECT_THROW(writeFileAtomic(dir / "no/such/folder/x", std::string_view("x")), FileError);
    // The second argument is a size limit: 2 bytes is below the 3 of "two", so the read throws.
    EXPECT_THROW(readFileBytes(file, 2), FileError);
    removeFileIfExists(file);
    // Removing a file that is already gone is not an error.
    removeFileIfExists(file);
    EXPECT_FALSE(dir.exists("a.txt"));
}

TEST(FilesTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    using Stage = WriteFault::Stage;
    const std::vector<WriteFault> faults = {
        {Stage::Write, 0, ENOSPC, ""}, {Stage::Write, 5, ENOSPC, ".txt"}, {Stage::Flush, 0, EIO, ""},
        {Stage::Rename, 0, EACCES, "a.txt"}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(static_cast<int>(fault.stage));
        test::TempDir dir;
        writeFileAtomic(dir / "a.txt", std::string_view("old bytes"));
        SetWriteFault(fault);
        try {
            writeFileAtomic(dir / "a.txt", std::string_view("new bytes, longer"));
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("a.txt"), std::string::npos) << e.what();
            // The error must name the file and include the strerror text for the fault's errno.
            EXPECT_NE(std::string(e.what()).find(std::strerror(fault.error)), std::string::npos) << e.what();
        }
        // Another file is not touched by a fault meant for a.txt.
        if (!fault.fileNameEnd.empty()) writeFileAtomic(dir / "b.dat", std::string_view("b"));
        SetWriteFault(std::nullopt);
        EXPECT_EQ(dir.read("a.txt"), "old bytes");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                  fault.fileNameEnd.empty() ? 1 : 2);
    }
}

// A batch whose middle file fails at any stage: every file is wholly old or
// wholly new, the failing one old, the others new, nothing left behind.
TEST(FilesTest, ABatchWithAFailureInTheMiddleLeavesEveryFileWhole) {
    using Stage = WriteFault::Stage;
    for (Stage stage : {Stage::Write, Stage::Flush, Stage::Rename}) {
        SCOPED_TRACE(static_cast<int>(stage));
        test::TempDir dir;
        std::filesystem::create_directories(dir.path() / "sub");
        const std::vector<std::string> names = {"a.cfg", "b.cfg", "sub/c.cfg", "sub/d.cfg", "e.cfg"};
        for (const auto& name : names) dir.write(name, "old " + name);
        AtomicFileBatch batch;
        SetWriteFault(WriteFault{stage, 2, EIO, "c.cfg"});
        for (const auto& name : names) batch.add(dir / name, "new contents of " + name);
        // Six adds name five files, a.cfg twice; the fault on c.cfg leaves it old, so the other
        // four, a.cfg counted once, are replaced.
        batch.add(dir / "a.cfg", "newer a");  // the same file again: the later contents win
        std::vector<FileError> failures;
        const auto replaced = batch.commit(failures);
        SetWriteFault(std::nullopt);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(std::string(failures[0].what()).find("c.cfg"), std::string::npos) << failures[0].what();
        EXPECT_EQ(replaced.size(), 4u);
        EXPECT_EQ(dir.read("sub/c.cfg"), "old sub/c.cfg");
        EXPECT_EQ(dir.read("a.cfg"), "newer a");
        for (const char* name : {"b.cfg", "sub/d.cfg", "e.cfg"}) EXPECT_EQ(dir.read(name), std::string("new contents of ") + name);
        // Both directories must be free of temporary files after the partial commit.
        EXPECT_EQ(removeStaleTemporaryFiles(dir.path()) + removeStaleTemporaryFiles(dir.path() / "sub"), 0u);
    }
    // A batch dropped without commit changes nothing and leaves nothing.
    test::TempDir dir;
    dir.write("a.cfg", "old");
    {
        // The batch is destroyed at the end of this block without commit.
        AtomicFileBatch batch;
        batch.add(dir / "a.cfg", "new");
    }
    EXPECT_EQ(dir.read("a.cfg"), "old");
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 0u);
}

// What the player set on a file survives a save: its mode, and a symbolic
// link stays a link to the file it names. A credential file is its owner's only.
TEST(FilesTest, ASaveKeepsTheModeAndWritesThroughSymbolicLinks) {
    namespace fs = std::filesystem;
    auto modeOf = [](const fs::path& file) {
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
        // Keeps only the permission, set-id and sticky bits.
        return info.st_mode & 07777;
    };
    struct Case {
        mode_t before;
        FileAccess access;
        mode_t after;
    };
    // Shared keeps the old mode; Private clears the group and other bits, so 0644 becomes 0600 and
    // 0750 becomes 0700. A 0400 file is still replaced and keeps 0400.
    const std::vector<Case> cases = {{0600, FileAccess::Shared, 0600},  {0640, FileAccess::Shared, 0640},
                                     {0755, FileAccess::Shared, 0755},  {0644, FileAccess::Private, 0600},
                                     {0750, FileAccess::Private, 0700}, {0400, FileAccess::Shared, 0400}};
    for (bool batched : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.before) + (batched ? " batch" : ""));
            test::TempDir dir;
            dir.write("Pilot.chr", "APIKey=secret");
            ASSERT_EQ(::chmod((dir / "Pilot.chr").c_str(), c.before), 0);
            if (batched) {
                AtomicFileBatch batch;
                batch.add(dir / "Pilot.chr", "APIKey=new", c.access);
                std::vector<FileError> failures;
                EXPECT_EQ(batch.commit(failures).size(), 1u);
            } else {
                writeFileAtomic(dir / "Pilot.chr", std::string_view("APIKey=new"), c.access);
            }
            EXPECT_EQ(modeOf(dir / "Pilot.chr"), c.after);
            EXPECT_EQ(dir.read("Pilot.chr"), "APIKey=new");
        }
    }
    test::TempDir dir;
    // A new file saved as Private is created with mode 0600.
    writeFileAtomic(dir / "new.chr", std::string_view("APIKey=x"), FileAccess::Private);
    EXPECT_EQ(modeOf(dir / "new.chr"), 0600u);

    // Links: relative, absolute, a chain, one that names no file yet.
    dir.write("real/config.ini", "old");
    ASSERT_EQ(::chmod((dir / "real/config.ini").c_str(), 0600), 0);
    fs::create_directories(dir / "user");
    // A relative link, an absolute link to that link forming a chain, and a link whose target does
    // not yet exist.
    fs::create_symlink("../real/config.ini", dir / "user/config.ini");
    fs::create_symlink(dir / "user/config.ini", dir / "user/chain.ini");
    fs::create_symlink("later.ini", dir / "user/dangling.ini");
    writeFileAtomic(dir / "user/config.ini", std::string_view("through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "user/config.ini"));
    EXPECT_EQ(dir.read("real/config.ini"), "through the link");
    // The mode of the file behind the link is kept.
    EXPECT_EQ(modeOf(dir / "real/config.ini"), 0600u);
    AtomicFileBatch batch;
    batch.add(dir / "user/chain.ini", "through two links");
    batch.add(dir / "user/dangling.ini", "made where the link points");
    std::vector<FileError> failures;
    // commit returns the paths as they were added, the links rather than the files they point to.
    EXPECT_EQ(batch.commit(failures), (std::vector<fs::path>{dir / "user/chain.ini", dir / "user/dangling.ini"}));
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(fs::is_symlink(dir / "user/chain.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "user/dangling.ini"));
    EXPECT_EQ(dir.read("real/config.ini"), "through two links");
    // The dangling link's target is made beside the link, in user/.
    EXPECT_EQ(dir.read("user/later.ini"), "made where the link points");
    // A loop of links is an error naming the file; nothing is made.
    fs::create_symlink("loop-b", dir / "user/loop-a");
    fs::create_symlink("loop-a", dir / "user/loop-b");
    try {
        writeFileAtomic(dir / "user/loop-a", std::string_view("x"));
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("loop-a"), std::string::npos) << e.what();
    }
    EXPECT_EQ(removeStaleTemporaryFiles(dir / "user") + removeStaleTemporaryFiles(dir / "real"), 0u);
    // user/ holds config, chain, dangling, later.ini, loop-a and loop-b: 6 entries, none of them a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "user"), {}), 6);
}

TEST(FilesTest, StaleTemporaryFilesAreRemovedAndSizeIsCheckedFirst) {
    test::TempDir dir;
    // Only the two names with a leading dot, ".tmp" and exactly six digits are expected removed. A
    // name without the dot, or with five digits, seven digits or letters after ".tmp", is kept, as
    // is the plain file, leaving 5.
    for (const char* name : {".Rifter.cfg.tmp004711", ".config.ini.tmp999999", "keep.tmp123456",
                             ".short.tmp12345", ".x.tmp1234567", ".notes.tmpabcdef", "Rifter.cfg"}) {
        dir.write(name, "x");
    }
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path()), 2u);
    EXPECT_FALSE(dir.exists(".Rifter.cfg.tmp004711"));
    EXPECT_FALSE(dir.exists(".config.ini.tmp999999"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);
    // A directory that does not exist gives 0 rather than an error.
    EXPECT_EQ(removeStaleTemporaryFiles(dir / "missing"), 0u);

    // A large sparse file is refused by its size, before any byte is read.
    {
        std::ofstream big(dir / "big.dat", std::ios::binary);
        // Seeking 3 << 30 bytes before a single put makes a 3 GiB file that takes little disk
        // space.
        big.seekp(std::streamoff(3) << 30);
        big.put('x');
    }
    try {
        // The expected "larger than" error shows the size is checked before any byte is read.
        readFileBytes(dir / "big.dat");
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace zentyr
