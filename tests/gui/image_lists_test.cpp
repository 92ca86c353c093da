#include <gtest/gtest.h>

#include <QImage>

#include "gui_fixture.h"
#include "core/itemdb/Icons.h"
#include "core/util/Bytes.h"
#include "gui/TForm_Main.h"

namespace zentyr {
namespace {

// A 16 x 16 32-bit icon, every pixel (r 200, g 100, b 50) opaque except the
// first two stored pixels, with alpha 15 and 16.
std::vector<std::uint8_t> testIcon() {
    ByteWriter w;
    w.u16(0);
    w.u16(1);
    w.u16(1);
    w.u8(16);
    w.u8(16);
    w.u8(0);
    w.u8(0);
    w.u16(1);
    w.u16(32);
    w.u32(40 + 16 * 16 * 4 + 16 * 4);
    w.u32(22);
    w.u32(40);
    w.i32(16);
    w.i32(32);
    w.u16(1);
    w.u16(32);
    for (int i = 0; i < 6; ++i) w.u32(0);
    for (int p = 0; p < 256; ++p) {
        w.u8(50);
        w.u8(100);
        w.u8(200);
        w.u8(p == 0 ? 15 : p == 1 ? 16 : 255);
    }
    for (int i = 0; i < 16 * 4; ++i) w.u8(0);
    return w.take();
}

// Every icon the lists load. The interface list's "DoomsdayDevice.ico" is
// an Icons.dat entry too (as in the bundled pack), so that the high-colour
// generation makes it.
void writeIconTree(test::ProgramFolder& folder) {
    std::vector<std::string> names = folder.items.iconNames;
    names.push_back("DoomsdayDevice");
    folder.home.write("Data/Icons.dat", serializeIconNames(names));
    const auto icon = testIcon();
    for (const IconFile& f : iconLoadOrder(names))
        folder.home.write("Icons/TrueColor/" + relativeIconPath(f.name).generic_string(), icon);
}

QImage bottomRow(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(ImageListsGuiTest, TrueColourIconsKeepTheirAlpha) {
    test::ProgramFolder folder;
    writeIconTree(folder);
    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    StartupEnvironment env = folder.environment();
    env.screenDepth = 24;
    ASSERT_EQ(window.TForm_Main_FormShow(env).outcome, StartupOutcome::Ready);
    EXPECT_TRUE(window.startupWarnings().empty());
    EXPECT_FALSE(window.session().highColorIcons);
    EXPECT_EQ(window.imageLists().bigCount(), 27);
    EXPECT_EQ(window.imageLists().interfaceCount(), 14);
    EXPECT_EQ(window.imageLists().moduleCount(), 6);
    EXPECT_EQ(window.imageLists().big(0).pixmap(32, 32).width(), 32);
    const QImage image = bottomRow(window.imageLists().module(4));
    // Stored rows run bottom-up: the first stored pixels are on the last row.
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 15);
    EXPECT_EQ(qAlpha(image.pixel(1, 15)), 16);
    EXPECT_EQ(qAlpha(image.pixel(2, 15)), 255);
    EXPECT_FALSE(folder.home.exists("Icons/HighColor"));
}

TEST(ImageListsGuiTest, ASixteenBitScreenOrTheOptionUsesTheGeneratedHighColourIcons) {
    for (const bool byOption : {false, true}) {
        SCOPED_TRACE(byOption ? "by option" : "by colour depth");
        test::ProgramFolder folder;
        writeIconTree(folder);
        if (byOption) folder.home.write("config.ini", std::string("ForceHighColorIcons=1\r\n"));
        test::ScriptedPrompter prompter;
        TForm_Main window(prompter);
        StartupEnvironment env = folder.environment();
        env.screenDepth = byOption ? 32 : 16;
        env.colours.window = 0x000000;  // black: a blended pixel keeps a share of its colour
        ASSERT_EQ(window.TForm_Main_FormShow(env).outcome, StartupOutcome::Ready);
        EXPECT_TRUE(window.startupWarnings().empty()) << window.startupWarnings().front();
        EXPECT_TRUE(window.session().highColorIcons);
        EXPECT_TRUE(folder.home.exists("Icons/HighColor/Other/Ship.ico"));
        EXPECT_EQ(window.imageLists().moduleCount(), 6);
        // Masked below alpha 16, opaque from it on; the colour blended onto the window colour.
        const QImage image = bottomRow(window.imageLists().module(4));
        EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0);
        EXPECT_EQ(qAlpha(image.pixel(1, 15)), 255);
        EXPECT_EQ(qRed(image.pixel(1, 15)), 200 * 16 / 255);
        EXPECT_EQ(qRed(image.pixel(2, 15)), 200);
    }
}

}  // namespace
}  // namespace zentyr
