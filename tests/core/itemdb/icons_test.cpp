/*
 * Tests the icon data code. It covers the icon-name list format and the order icon files are
 * loaded in. It also covers turning 32-bit icons into versions blended onto a background colour,
 * and planning and writing those versions for three colour groups. Names that would reach outside
 * the icons folder are refused both when parsing and when building a path. Conversion keeps the
 * header and size, blends each pixel and rebuilds the AND mask from alpha; other bit counts pass
 * through. Input cut short is a FileError at the byte offset where the data ran out.
 */
#include <gtest/gtest.h>

#include "core/itemdb/Icons.h"
#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Byte order matches the 32-bit pixel data in the icon, blue first and alpha last.
struct Pixel {
    std::uint8_t b, g, r, a;
};

// A one-image icon: header up to offset 62 with the width at 6 and the bit
// count at 36, then the pixels, then an AND mask of set bits.
Bytes makeIcon(std::uint8_t width, std::uint16_t bitCount, const std::vector<Pixel>& pixels) {
    // Per the ICO layout: type 1 at offset 2 and an image count of 1 at offset 4, followed by a
    // one-entry directory. The bitmap header then starts at 22, its bit count sits at 36, and the
    // pixels start at 62.
    Bytes ico(62, 0);
    ico[2] = 1;
    ico[4] = 1;
    ico[6] = width;
    ico[7] = width;
    ico[36] = static_cast<std::uint8_t>(bitCount);
    ico[37] = static_cast<std::uint8_t>(bitCount >> 8);
    for (const auto& p : pixels) ico.insert(ico.end(), {p.b, p.g, p.r, p.a});
    // Each mask row is the width rounded up to whole 32-bit words. Width 2 gives 4 bytes per row
    // and 8 in all; width 40 gives 8 per row and 320 in all.
    std::size_t maskBytes = width * ((width + 31u) / 32u * 4u);
    ico.insert(ico.end(), maskBytes, 0xFF);
    return ico;
}

TEST(IconNamesTest, RoundTripsAndRefusesNamesLeavingTheFolder) {
    const std::vector<std::string> names = {"LowSlot", "AMMO_Hybrid", "Modules\\Turret", ""};
    Bytes bytes = serializeIconNames(names);
    // Each name takes its length plus one byte, and the empty last name still takes its one byte.
    EXPECT_EQ(bytes.size(), 7u + 1 + 11 + 1 + 14 + 1 + 0 + 1);
    EXPECT_EQ(parseIconNames(bytes, "Icons.dat"), names);
    EXPECT_EQ(serializeIconNames(parseIconNames(bytes, "Icons.dat")), bytes);
    EXPECT_TRUE(parseIconNames({}, "Icons.dat").empty());

    // Cut inside an entry: an error at that entry.
    for (std::size_t length : {1u, 5u, 9u, 12u, 20u + 3u}) {
        Bytes cut(bytes.begin(), bytes.begin() + length);
        EXPECT_THROW(parseIconNames(cut, "Icons.dat"), FileError) << length;
    }
    // Parent steps, a leading backslash, a rooted slash path and a drive prefix are all refused.
    // The error points at offset 5, where the second entry starts after the 5 bytes of "Fine".
    for (const char* bad : {"..\\Secret", "Other\\..\\..\\x", "\\Root", "/etc/passwd", "C:Icon"}) {
        ByteWriter w;
        w.shortText("Fine");
        w.shortText(bad);
        try {
            parseIconNames(w.data(), "Icons.dat");
            ADD_FAILURE() << bad;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Icons.dat: byte offset 5: icon name \"") + bad +
                                                 "\" leaves the icons folder");
        }
        EXPECT_THROW(relativeIconPath(bad), std::invalid_argument);
    }
    // Backslashes separate path parts, and two dots inside a part are an ordinary name, not a
    // parent step.
    EXPECT_EQ(relativeIconPath("Other\\Ship.ico"), fs::path("Other") / "Ship.ico");
    EXPECT_EQ(relativeIconPath("a..b\\c.ico"), fs::path("a..b") / "c.ico");
}

TEST(IconNamesTest, LoadOrderIsBigThenInterfaceThenModuleIcons) {
    const std::vector<std::string> names = {"LowSlot", "Modules\\Turret"};
    auto files = iconLoadOrder(names);
    // 27 big icons, then 14 interface icons, then one file per listed name with .ico appended.
    ASSERT_EQ(files.size(), 27u + 14u + 2u);
    EXPECT_EQ(files[0].name, "Other\\Turrets.ico");
    EXPECT_EQ(files[0].list, IconList::BigIcons);
    EXPECT_EQ(files[26].name, "Other\\WarpSpeed.ico");
    EXPECT_EQ(files[27].name, "Other\\Ship.ico");
    EXPECT_EQ(files[27].list, IconList::Interface);
    EXPECT_EQ(files[27 + 11].name, "HighSlot.ico");
    EXPECT_EQ(files[27 + 13].name, "Other\\DPSGraph.ico");
    EXPECT_EQ(files[41].name, "LowSlot.ico");
    EXPECT_EQ(files[42].name, "Modules\\Turret.ico");
    EXPECT_EQ(files[42].list, IconList::Modules);
}

TEST(HighColorTest, BlendsOntoTheBackgroundAndMasksLowAlpha) {
    // Background r=10 g=20 b=30. Channel = C0 + (C - C0) * A / 255, truncated toward zero.
    const Bytes ico = makeIcon(2, 32,
                               {{200, 100, 50, 15},    // masked, still blended
                                {0, 100, 50, 16},      // opaque; blue 30 + (-30*16)/255 = 29, not 28
                                {200, 100, 50, 0},     // background exactly, masked
                                {200, 100, 50, 255}});  // unchanged
    // Worked for pixel 0: blue 30 + 170 * 15 / 255 = 40, green 20 + 80 * 15 / 255 = 24 and red 10
    // + 40 * 15 / 255 = 12. Its alpha of 15 sets its mask bit, while 16 is already opaque.
    Bytes out = ConvertIconToHighColor(ico, 10, 20, 30);
    ASSERT_EQ(out.size(), ico.size());
    const Pixel expected[] = {{40, 24, 12, 15}, {29, 25, 12, 16}, {30, 20, 10, 0}, {200, 100, 50, 255}};
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = out.data() + 62 + 4 * i;
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{expected[i].b, expected[i].g, expected[i].r, expected[i].a}))
            << "pixel " << i;
    }
    // Mask rows of 4 bytes: row 0 masks x=0, row 1 masks x=0; everything else cleared.
    EXPECT_EQ(Bytes(out.begin() + 78, out.end()), (Bytes{0x80, 0, 0, 0, 0x80, 0, 0, 0}));
    EXPECT_TRUE(std::equal(ico.begin(), ico.begin() + 62, out.begin()));  // header untouched
}

TEST(HighColorTest, OtherBitCountsAreCopiedUnchanged) {
    Bytes ico = makeIcon(2, 8, {{1, 2, 3, 4}});
    EXPECT_EQ(ConvertIconToHighColor(ico, 1, 2, 3), ico);
    // The bit count decides first: a non-32-bit header is returned as it is, even when it is far
    // shorter than its width of 32 would need.
    Bytes headerOnly(38, 0);
    headerOnly[6] = 32;
    headerOnly[36] = 4;
    EXPECT_EQ(ConvertIconToHighColor(headerOnly, 1, 2, 3), headerOnly);
}

TEST(HighColorTest, WideIconsUsePaddedMaskRows) {
    // 40 pixels need two 32-bit words per mask row.
    Bytes ico = makeIcon(40, 32, std::vector<Pixel>(40 * 40, Pixel{1, 1, 1, 0}));
    ASSERT_EQ(ico.size(), 62u + 40 * 40 * 4 + 40 * 8);
    Bytes out = ConvertIconToHighColor(ico, 0, 0, 0);
    const std::size_t mask = 62 + 40 * 40 * 4;
    for (std::size_t row = 0; row < 40; ++row) {
        EXPECT_EQ(Bytes(out.begin() + mask + row * 8, out.begin() + mask + row * 8 + 8),
                  (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}))
            << row;
    }
}

TEST(HighColorTest, EveryShortFileIsAFileError) {
    const Bytes ico = makeIcon(2, 32, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}});
    // Every prefix of the icon is tried. The detail must start with the cut length itself as the
    // byte offset, so the error names exactly where the data ran out.
    for (std::size_t length = 0; length < ico.size(); ++length) {
        Bytes cut(ico.begin(), ico.begin() + static_cast<std::ptrdiff_t>(length));
        try {
            ConvertIconToHighColor(cut, 0, 0, 0, "x.ico");
            ADD_FAILURE() << length;
        } catch (const FileError& e) {
            EXPECT_EQ(e.file(), "x.ico");
            EXPECT_EQ(e.detail().rfind("byte offset " + std::to_string(length) + ":", 0), 0u) << e.what();
        }
    }
    // A width byte larger than the data: refused, never read past the end.
    Bytes lying = ico;
    // A width of 255 claims far more pixel and mask bytes than the file holds.
    lying[6] = 255;
    EXPECT_THROW(ConvertIconToHighColor(lying, 0, 0, 0), FileError);
}

TEST(HighColorTest, OnlyGroupsWhoseColourChangedAreRegenerated) {
    // Three RGB colours for the window, button-face and active-caption groups. The stored form
    // keeps the same nine channels flat, and -1 in a channel counts as never stored.
    const IconColours current{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const StoredIconColours same{1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        const char* what;
        bool force;
        StoredIconColours stored;
        bool window, button, caption;
    };
    // Only a group whose stored colour differs from the current one, or is missing, is planned;
    // force plans all three.
    const Case cases[] = {
        {"never generated", false, StoredIconColours{}, true, true, true},
        {"nothing changed", false, same, false, false, false},
        {"forced", true, same, true, true, true},
        {"button face changed", false, {1, 2, 3, 4, 5, 0, 7, 8, 9}, false, true, false},
        {"window red changed", false, {0, 2, 3, 4, 5, 6, 7, 8, 9}, true, false, false},
        {"caption blue never stored", false, {1, 2, 3, 4, 5, 6, 7, 8, -1}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HighColorPlan plan = planHighColorIcons(c.force, current, c.stored);
        EXPECT_EQ(plan.window, c.window);
        EXPECT_EQ(plan.buttonFace, c.button);
        EXPECT_EQ(plan.activeCaption, c.caption);
        EXPECT_EQ(plan.any(), c.window || c.button || c.caption);
        EXPECT_EQ(plan.stored, same) << c.what;  // after regeneration everything matches
    }
}

class GenerateHighColorTest : public ::testing::Test {
protected:
    // Lists three module icons, one of them in a subfolder. It also writes a true-colour source
    // for each of them and for every button-face and caption icon.
    void SetUp() override {
        ByteWriter names;
        for (const char* n : {"LowSlot", "AMMO_Hybrid", "Modules\\Turret"}) names.shortText(n);
        dir.write("Data/Icons.dat", names.data());
        std::vector<std::string> sources = {"LowSlot.ico", "AMMO_Hybrid.ico", "Modules/Turret.ico"};
        for (auto n : kButtonFaceIcons) sources.push_back(relativeIconPath(n).string());
        for (auto n : kCaptionIcons) sources.push_back(relativeIconPath(n).string());
        for (const auto& s : sources) dir.write("Icons/TrueColor/" + s, icon);
    }

    bool generate(bool force) {
        // Updates stored in place and returns whether any group was written.
        return GenerateHighColorIcons(dir.path(), dir / "Data/Icons.dat", force, colours, stored);
    }
    Bytes highColor(const std::string& relative) {
        std::string text = dir.read("Icons/HighColor/" + relative);
        return Bytes(text.begin(), text.end());
    }

    test::TempDir dir;
    // A single fully transparent pixel, so each converted file comes out as its group's background
    // colour and the groups can be told apart.
    const Bytes icon = makeIcon(1, 32, {{100, 100, 100, 0}});
    IconColours colours{{10, 10, 10}, {20, 20, 20}, {30, 30, 30}};
    StoredIconColours stored;
};

TEST_F(GenerateHighColorTest, FirstRunWritesEveryGroupOntoItsColour) {
    EXPECT_TRUE(generate(false));
    // LowSlot and Modules\Turret go onto the window colour, AMMO_Hybrid and WarpSpeed onto the
    // button face, and Setups onto the caption colour.
    EXPECT_EQ(highColor("LowSlot.ico"), ConvertIconToHighColor(icon, 10, 10, 10));
    EXPECT_EQ(highColor("Modules/Turret.ico"), ConvertIconToHighColor(icon, 10, 10, 10));
    EXPECT_EQ(highColor("AMMO_Hybrid.ico"), ConvertIconToHighColor(icon, 20, 20, 20));
    EXPECT_EQ(highColor("Other/WarpSpeed.ico"), ConvertIconToHighColor(icon, 20, 20, 20));
    EXPECT_EQ(highColor("Other/Setups.ico"), ConvertIconToHighColor(icon, 30, 30, 30));
    EXPECT_EQ(stored, (StoredIconColours{10, 10, 10, 20, 20, 20, 30, 30, 30}));

    EXPECT_FALSE(generate(false));  // same colours: nothing to do
}

TEST_F(GenerateHighColorTest, ButtonFaceChangeRewritesOnlyGroupTwo) {
    ASSERT_TRUE(generate(false));
    // One output each from groups 1 and 3 is deleted; they must still be missing afterwards, which
    // shows that those groups were not rewritten.
    fs::remove(dir / "Icons/HighColor/LowSlot.ico");
    fs::remove(dir / "Icons/HighColor/Other/Setups.ico");
    colours.buttonFace = {99, 98, 97};
    EXPECT_TRUE(generate(false));
    EXPECT_EQ(highColor("AMMO_Hybrid.ico"), ConvertIconToHighColor(icon, 99, 98, 97));
    EXPECT_EQ(highColor("Other/Ship.ico"), ConvertIconToHighColor(icon, 99, 98, 97));
    EXPECT_FALSE(dir.exists("Icons/HighColor/LowSlot.ico"));
    EXPECT_FALSE(dir.exists("Icons/HighColor/Other/Setups.ico"));
    EXPECT_EQ(stored, (StoredIconColours{10, 10, 10, 99, 98, 97, 30, 30, 30}));
}

TEST_F(GenerateHighColorTest, MissingSourceIconIsAFileError) {
    // The missing icon belongs to the button-face group, so generation fails in group 2. Groups
    // are written in order, and each colour is stored only once its group is finished.
    fs::remove(dir / "Icons/TrueColor/Other/Question.ico");
    EXPECT_THROW(generate(false), FileError);
    // Group 1 finished before the failure and keeps its colour; group 2 does not.
    EXPECT_EQ(stored.windowR, 10);
    EXPECT_EQ(stored.buttonR, -1);
}

}  // namespace
}  // namespace zentyr
