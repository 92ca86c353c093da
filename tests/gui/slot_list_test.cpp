#include <gtest/gtest.h>

#include <QBrush>
#include <QPalette>
#include <QTreeWidgetItem>
#include <QCoreApplication>

#include "gui/ImageLists.h"
#include "gui/SlotList.h"

namespace zentyr {
namespace {

TSlotList::Row row(int slot, std::int32_t group, const char* caption, const char* cpu = "", const char* charge = "") {
    TSlotList::Row r;
    r.slot = slot;
    r.hasModule = cpu[0] != 0;
    r.cells.caption = caption;
    r.cells.group = group;
    r.cells.icon = group;
    r.cells.stateIcon = r.hasModule ? 4 : -1;
    r.cells.cpu = cpu;
    r.cells.charge = charge;
    return r;
}

bool greyed(const QTreeWidgetItem* item, const TSlotList& list) {
    return item->foreground(0) == list.palette().brush(QPalette::Disabled, QPalette::Text);
}

struct SlotListTest : ::testing::Test {
    ImageLists images;
    TSlotList list{images};
    std::vector<TSlotList::Row> rows{row(0, 0, "Plate", "10"), row(1, 0, "Low Slot"),
                                     row(8, 2, "Blaster", "12", "Slug S"), row(9, 2, "High Slot")};
    QTreeWidgetItem* item(int slot) const { return list.itemOfSlot(slot); }
};

// A refresh that changes cells but shows the same slots writes the rows in
// place: the selection, the current row and every changed cell, tooltip and
// greyed caption follow, and nothing else moves.
TEST_F(SlotListTest, ARefreshOfTheSameSlotsUpdatesTheRowsInPlace) {
    list.setRows(rows, false);
    list.selectSlots({1, 8});
    list.setCurrentItem(item(8), 0, QItemSelectionModel::NoUpdate);
    const std::vector<QTreeWidgetItem*> before{item(0), item(1), item(8), item(9)};

    std::vector<TSlotList::Row> changed = rows;
    changed[0] = row(0, 0, "Low Slot");                 // module removed
    changed[1] = row(1, 0, "Shield Booster", "25");     // module fitted
    changed[2].cells.cpu = "13.5";
    changed[2].cells.charge = "Slug M";
    list.setRows(changed, false);

    EXPECT_EQ((std::vector<QTreeWidgetItem*>{item(0), item(1), item(8), item(9)}), before);
    EXPECT_EQ(list.selectedSlots(), (std::vector<int>{1, 8}));
    EXPECT_EQ(TSlotList::slotOf(list.currentItem()), 8);
    EXPECT_EQ(item(0)->text(0), "Low Slot");
    EXPECT_EQ(item(0)->toolTip(0), "Low Slot");
    EXPECT_EQ(item(0)->text(1), "");
    EXPECT_TRUE(greyed(item(0), list));
    EXPECT_EQ(item(1)->text(0), "Shield Booster");
    EXPECT_EQ(item(1)->text(1), "25");
    EXPECT_FALSE(greyed(item(1), list));
    EXPECT_EQ(item(8)->text(1), "13.5");
    EXPECT_EQ(item(8)->text(5), "Slug M");
    EXPECT_EQ(item(8)->toolTip(5), "Slug M");
    EXPECT_EQ(item(8)->text(0), "Blaster");
    EXPECT_TRUE(greyed(item(9), list));

    // Back again: the same rows as a fresh list would show.
    list.setRows(rows, false);
    TSlotList fresh{images};
    fresh.setRows(rows, false);
    for (int slot : {0, 1, 8, 9})
        for (int c = 0; c < kSlotColumns; ++c) {
            EXPECT_EQ(item(slot)->text(c), fresh.itemOfSlot(slot)->text(c)) << slot << " " << c;
            EXPECT_EQ(item(slot)->toolTip(c), fresh.itemOfSlot(slot)->toolTip(c)) << slot << " " << c;
            EXPECT_EQ(item(slot)->textAlignment(c), fresh.itemOfSlot(slot)->textAlignment(c)) << slot << " " << c;
        }
    for (int slot : {0, 1, 8, 9}) EXPECT_EQ(greyed(item(slot), list), greyed(fresh.itemOfSlot(slot), fresh)) << slot;
}

// Another set of slots, another order or the group view switched rebuilds the
// rows, keeping the selection of the slots still shown; so does a list emptied
// by anything else.
TEST_F(SlotListTest, AnotherRowSetRebuildsAndKeepsTheSelection) {
    list.setRows(rows, false);
    list.selectSlots({0, 8});

    list.setRows(rows, true);
    EXPECT_TRUE(list.groupView());
    ASSERT_NE(item(8), nullptr);
    ASSERT_NE(item(8)->parent(), nullptr);
    EXPECT_EQ(item(8)->parent()->text(0), "High slots");
    EXPECT_EQ(list.selectedSlots(), (std::vector<int>{0, 8}));

    std::vector<TSlotList::Row> fewer{rows[0], rows[2], rows[3]};
    list.setRows(fewer, true);
    EXPECT_EQ(item(1), nullptr);
    EXPECT_EQ(list.selectedSlots(), (std::vector<int>{0, 8}));

    list.clear();
    list.setRows(fewer, true);
    ASSERT_NE(item(9), nullptr);
    EXPECT_EQ(item(9)->text(0), "High Slot");
}

// Rows laid out while the first column had no width (a window not sized yet)
// measure without their icons; once the columns are sized the rows are as
// high as their icons, also when later refreshes only update them in place,
// and in the group view.
TEST_F(SlotListTest, RowsTakeTheirIconsHeightOnceTheColumnsAreSized) {
    list.resize(400, 300);
    list.show();
    std::array<int, kSlotColumns> widths{};
    widths.fill(40);
    widths[0] = 0;
    list.applyColumnWidths(widths);
    list.setRows(rows, false);
    QCoreApplication::processEvents();
    widths[0] = 160;
    list.applyColumnWidths(widths);
    std::vector<TSlotList::Row> changed = rows;
    changed[2].cells.cpu = "13";
    list.setRows(changed, false);
    QCoreApplication::processEvents();
    for (int slot : {0, 1, 8, 9}) EXPECT_GE(list.visualItemRect(item(slot)).height(), list.iconSize().height()) << slot;

    // In the group view the first row is a group header, and it sets every row's height.
    list.setRows(changed, true);
    QCoreApplication::processEvents();
    for (int slot : {0, 1, 8, 9}) EXPECT_GE(list.visualItemRect(item(slot)).height(), list.iconSize().height()) << slot;
}

}  // namespace
}  // namespace zentyr
