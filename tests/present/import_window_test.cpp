/*
 * Tests ImportTree, the tick model of the import window. Pressing a file ticks or unticks it
 * together with all its fittings; pressing a fitting ticks the file only while all of its fittings
 * are ticked. From the ticks the tree derives the button state and captions, the ticked fittings,
 * and the deletions to perform, so the tests press nodes and read those results back. The last
 * test checks where the three buttons are placed and the least window width that keeps them apart.
 */
#include <gtest/gtest.h>

#include "present/ImportWindow.h"

namespace zentyr {
namespace {

// Builds a file under /fits; each fitting entry repeats its name in its first two fields and has 0
// as the third.
XmlFittingsFile file(const char* name, std::vector<const char*> fittings) {
    XmlFittingsFile f;
    f.path = std::filesystem::path("/fits") / name;
    f.fileName = name;
    for (const char* n : fittings) f.fittings.push_back({n, n, 0});
    return f;
}

// Start state for the tree tests: a.xml with fittings A1 and A2, and b.xml with only B1.
ImportTree twoFiles() {
    ImportTree tree;
    tree.fill({file("a.xml", {"A1", "A2"}), file("b.xml", {"B1"})});
    return tree;
}

TEST(ImportWindowTest, TickRulesAndButtonCaptions) {
    ImportTree tree = twoFiles();
    // With nothing ticked, the buttons are disabled and their captions carry no count.
    EXPECT_EQ(tree.buttons(), (ImportButtons{false, "Import", "Delete"}));

    tree.pressFile(0);  // the file and all its fittings
    EXPECT_TRUE(tree.files()[0].ticked);
    EXPECT_TRUE(tree.files()[0].fittings[1].ticked);
    // Captions count ticked fittings, not files: the two fittings of a.xml give (2).
    EXPECT_EQ(tree.buttons(), (ImportButtons{true, "Import (2)", "Delete (2)"}));

    tree.pressFitting(0, 1);  // unticking a fitting unticks its file
    EXPECT_FALSE(tree.files()[0].ticked);
    EXPECT_TRUE(tree.files()[0].fittings[0].ticked);
    EXPECT_EQ(tree.buttons().importCaption, "Import (1)");

    tree.pressFitting(0, 1);  // all fittings ticked: the file is ticked again
    EXPECT_TRUE(tree.files()[0].ticked);
    tree.pressFitting(1, 0);  // a one-fitting file follows its fitting
    EXPECT_TRUE(tree.files()[1].ticked);
    // Three fittings across two files give Delete (3).
    EXPECT_EQ(tree.buttons().deleteCaption, "Delete (3)");

    tree.pressFile(0);  // unticked with its fittings
    // Only B1 is still ticked, which tickedFittings reports with its file path and name.
    EXPECT_EQ(tree.tickedCount(), 1u);
    const auto refs = tree.tickedFittings();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].file, std::filesystem::path("/fits/b.xml"));
    EXPECT_EQ(refs[0].name, "B1");

    tree.pressFile(7);  // nodes that are not there change nothing
    tree.pressFitting(0, 9);
    tree.untickAll();
    EXPECT_EQ(tree.buttons(), (ImportButtons{false, "Import", "Delete"}));
}

TEST(ImportWindowTest, DeletionsTakeWholeFilesOrTheirTickedFittings) {
    ImportTree tree = twoFiles();
    EXPECT_TRUE(tree.deletions().empty());
    // Ticking only A1 gives a partial deletion that names just A1, and ticking b.xml as a whole
    // gives a whole-file deletion. Deletions come in file order.
    tree.pressFitting(0, 0);
    tree.pressFile(1);
    const auto d = tree.deletions();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0].wholeFile);
    ASSERT_EQ(d[0].fittings.size(), 1u);
    EXPECT_EQ(d[0].fittings[0].name, "A1");
    EXPECT_TRUE(d[1].wholeFile);
}

TEST(ImportWindowTest, ButtonPlacesKeepTheButtonsApart) {
    // For a width of 600 and buttons 90 wide: refresh ends at 200 (a third of 600), import is
    // centred at 300 - 45 = 255, and remove starts at 400 (two thirds of 600).
    const ImportButtonPlaces p = ImportButtonPlacesFor(600, 90);
    EXPECT_EQ(p.refresh + 90, 200);  // ends at one third
    EXPECT_EQ(p.import, 300 - 45);   // centred
    EXPECT_EQ(p.remove, 400);        // starts at two thirds
    // The gap between refresh and import is W/2 - w/2 - W/3, which is at least g when W is at
    // least 6g + 3w. Here 6·6 + 3·90 = 306, and at that width both gaps come out at exactly 6.
    const int least = ImportWindowMinWidthFor(90, 6);
    EXPECT_EQ(least, 306);
    const ImportButtonPlaces q = ImportButtonPlacesFor(least, 90);
    EXPECT_GE(q.import - (q.refresh + 90), 6);
    EXPECT_GE(q.remove - (q.import + 90), 6);
    // The spacing rule alone would give 6·2 + 3·20 = 72 here, but the result is 275, so a floor
    // applies to small buttons.
    EXPECT_EQ(ImportWindowMinWidthFor(20, 2), 275);
}

}  // namespace
}  // namespace zentyr
