#include <gtest/gtest.h>

#include <string>

#include "cli/JsonWriter.h"

namespace zentyr::cli {
namespace {

// Texts are scanned and copied sixteen bytes at a time, the last bytes of a
// long text as a block overlapping the one before: a byte to escape or to
// convert at every place of texts of every length around those steps must
// come out as it does alone, and so must texts with nothing to escape.
TEST(JsonWriter, EscapesAndConvertsBytesAtEveryPlaceOfALongText) {
    struct Case {
        char byte;
        const char* json;  // the byte as the JSON text holds it
    };
    for (const Case& c : {Case{'"', "\\\""}, Case{'\\', "\\\\"}, Case{'\n', "\\n"}, Case{'\x01', "\\u0001"},
                          Case{'\x1f', "\\u001f"}, Case{'\xe9', "\xc3\xa9"}, Case{'\x80', "\xe2\x82\xac"}}) {
        for (std::size_t size = 1; size <= 40; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string text(size, 'a');
                text[at] = c.byte;
                std::string expected =
                    "\"" + std::string(at, 'a') + c.json + std::string(size - 1 - at, 'a') + "\"";
                ASSERT_EQ(JsonWriter::quoted(text), expected)
                    << int(static_cast<unsigned char>(c.byte)) << " at " << at << " of " << size;
            }
        }
    }
    // Several to escape in one text, next to each other and a block apart.
    const std::string line(20, 'x');
    EXPECT_EQ(JsonWriter::quoted(line + "\r\n" + line + "\r\n\"" + line + "\\\xe9"),
              "\"" + line + "\\r\\n" + line + "\\r\\n\\\"" + line + "\\\\\xc3\xa9\"");
    std::string plain;
    for (std::size_t size = 0; size <= 40; ++size) {
        ASSERT_EQ(JsonWriter::quoted(plain), "\"" + plain + "\"");
        plain += static_cast<char>('a' + size % 26);
    }
}

// Keys and values already in JSON form are copied by size classes: every
// size around their bounds must come out whole.
TEST(JsonWriter, KeysAndRawValuesOfEverySizeComeOutWhole) {
    std::string expected = "{";
    std::string out;
    JsonWriter w(out);
    w.beginObject();
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string name(size, static_cast<char>('a' + size % 26));
        const std::string value = std::to_string(size * 12345);
        w.key(name);
        w.raw(value);
        expected += (size > 0 ? "," : "") + ("\"" + name + "\":") + value;
    }
    w.endObject();
    EXPECT_EQ(out, expected + "}");
}

// The writer keeps spare room at the end of its text while a document is
// open; the text must hold exactly the document once it is closed, and
// writing on after the text was changed must carry on where the text ends.
TEST(JsonWriter, TheTextHoldsExactlyWhatWasWrittenWhenADocumentCloses) {
    std::string out = "before ";
    JsonWriter w(out);
    w.beginObject();
    w.key("long");
    const std::string longText(20000, 'x');  // past the spare room in one value
    w.string(longText);
    w.key("values");
    w.beginArray();
    w.number(0.1f);
    w.number(2.0);
    w.integer(-12);
    w.boolean(true);
    w.null();
    w.endArray();
    w.endObject();
    EXPECT_EQ(out, "before {\"long\":\"" + longText + "\",\"values\":[0.1,2.0,-12,true,null]}");
    out += '\n';
    w.beginArray();
    w.commit();
    EXPECT_EQ(out.back(), '[');
    out.clear();  // handed on, as the graph does pair by pair
    w.integer(1);
    w.endArray();
    EXPECT_EQ(out, "1]");
}

}  // namespace
}  // namespace zentyr::cli
