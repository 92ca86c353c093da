/*
 * Drives the ship browser and the name dialog through their widgets and checks what they show and
 * enable. The fixture gives the first ship two setups and the second one setup, so the tree's
 * setup counts can be checked. The faction tests map filter bits in the options to faction buttons
 * and show that cancelling still writes the filter back. The name tests step text through the edit
 * and compare the OK button with the reason label. The last test reaches the modal dialog from a
 * zero-delay timer, because its entry point blocks until the dialog closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "gui_fixture.h"
#include "core/setups/Setup.h"
#include "gui/ImageLists.h"
#include "gui/TForm_NewRename.h"
#include "gui/TForm_NewSetups.h"

namespace zentyr {
namespace {

// Returns the column-0 captions of a node's direct children, in order; a node with no children
// gives an empty list.
QStringList children(const QTreeWidgetItem* node) {
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i) out << node->child(i)->text(0);
    return out;
}

class ShipBrowserGuiTest : public ::testing::Test {
protected:
    // The counts made here (two setups for ships[0], one for ships[1]) are the ones the first
    // test's captions show, singular and plural.
    ShipBrowserGuiTest() {
        const auto& ships = items.ships.ships();
        setups.createSetup("PvP", ships[0], keywords);
        setups.createSetup("Solo", ships[0], keywords);
        setups.createSetup("Haul", ships[1], keywords);
    }
    test::ItemFixture items;
    AttributeKeywords keywords;
    TSetupCache setups;
    TOptions options;
    ImageLists images;
};

TEST_F(ShipBrowserGuiTest, TreeShowsClassesShipsAndSetupCounts) {
    TForm_NewSetups dialog(items.ships, setups, options, images);
    EXPECT_EQ(dialog.windowTitle(), "Ship Browser");
    QTreeWidget* tree = dialog.treeView();
    ASSERT_EQ(tree->topLevelItemCount(), 2);  // "Tech I" is only a second class
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Frigate");
    EXPECT_EQ(children(tree->topLevelItem(0)), (QStringList{"Rifter (2 setups)", "Slasher (1 setup)"}));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Shuttle");
    EXPECT_EQ(children(tree->topLevelItem(1)), QStringList{"Ibis"});
    EXPECT_EQ(dialog.factionButton(3)->toolTip(), "Show Ilmari Concord ships");
    // With default options every faction button starts checked.
    for (int k = 0; k < kFactionCount; ++k) EXPECT_TRUE(dialog.factionButton(k)->isChecked());

    // OK only for a ship node; the memo shows its description.
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // A class node is current, so OK stays off and the memo stays empty.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    EXPECT_TRUE(dialog.memo()->toPlainText().isEmpty());
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_EQ(dialog.memo()->toPlainText(), "A fast frigate.\n\nSecond text.");
    EXPECT_EQ(dialog.selectedShip(), &items.ships.ships()[0]);
    EXPECT_EQ(dialog.memo()->focusPolicy(), Qt::NoFocus);
}

TEST_F(ShipBrowserGuiTest, FactionButtonsFilterAndCancelStillStoresTheFilter) {
    // Button k stands for bit 1<<k, as the comments below show (button 3 is 8, button 9 is 512,
    // button 0 is 1); clearing 512 leaves button 9 unchecked.
    options.shipFilter = 1023 & ~512;  // Ibis's faction off
    TForm_NewSetups dialog(items.ships, setups, options, images);
    QTreeWidget* tree = dialog.treeView();
    EXPECT_FALSE(dialog.factionButton(9)->isChecked());
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);  // the class stays, empty

    tree->setCurrentItem(tree->topLevelItem(0)->child(1));  // Slasher
    QTest::mouseClick(dialog.factionButton(3), Qt::LeftButton);  // bit 8 off
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    // Filtering removed the current Slasher node, so no ship is selected and OK turns off.
    EXPECT_FALSE(dialog.okButton()->isEnabled());  // the selected ship went away
    QTest::mouseClick(dialog.factionButton(9), Qt::LeftButton);  // bit 512 on
    EXPECT_EQ(children(tree->topLevelItem(1)), QStringList{"Ibis"});
    QTest::mouseClick(dialog.factionButton(3), Qt::LeftButton);  // bit 8 on again
    EXPECT_EQ(children(tree->topLevelItem(0)), (QStringList{"Rifter (2 setups)", "Slasher (1 setup)"}));

    QTest::mouseClick(dialog.factionButton(0), Qt::LeftButton);  // bit 1 off
    // Clearing the flag just before reject shows that the cancel itself stored the filter.
    options.modified = false;
    dialog.reject();
    // Buttons 3 and 9 were restored, so only bit 1 is off: 1023 & ~1 = 1022.
    EXPECT_EQ(options.shipFilter, 1023 & ~1);
    EXPECT_TRUE(options.modified);
}

TEST_F(ShipBrowserGuiTest, DoubleClickOnAShipConfirmsOnAClassDoesNot) {
    TForm_NewSetups dialog(items.ships, setups, options, images);
    QTreeWidget* tree = dialog.treeView();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    tree->setCurrentItem(tree->topLevelItem(1));
    // The signal is emitted directly, so the check does not depend on where the item is drawn.
    Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(accepted.count(), 0);
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1)->child(0), 0);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The Ibis under the second class is ships[2].
    EXPECT_EQ(dialog.selectedShip(), &items.ships.ships()[2]);
    EXPECT_FALSE(options.modified);  // the filter did not change
}

TEST(NameDialogGuiTest, CharacterNamesMustBeFreeAndUsableAsFileNames) {
    // Only "Alt" counts as taken.
    const NameTaken taken = [](std::string_view n) { return n == "Alt"; };
    TForm_NewRename dialog(NameDialogFor(NameDialogUse::NewCharacter), taken);
    EXPECT_EQ(dialog.windowTitle(), "Create new character");
    EXPECT_FALSE(dialog.checkBox()->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.okButton()->isEnabled());  // empty at the start
    struct Step {
        const char* text;
        bool ok;
    };
    // Each step starts from an empty edit. "Alt" is taken, "a/b" and "Bob?" are not usable as file
    // names, the empty text is refused without a reason, and the last, non-ASCII name is accepted.
    for (const Step& s : {Step{"Alt", false}, Step{"a/b", false}, Step{"Bob", true}, Step{"Bob?", false},
                          Step{"", false}, Step{"Ren\xC3\xA9", true}}) {
        SCOPED_TRACE(s.text);
        dialog.edit()->clear();
        const QString text = QString::fromUtf8(s.text);
        // For the last step, the two UTF-8 bytes become a single Latin-1 byte, so the comparison
        // fails and the text is inserted instead of typed.
        if (text.toLatin1() == QByteArray(s.text)) QTest::keyClicks(dialog.edit(), text);
        else dialog.edit()->insert(text);  // the test's key simulation is ASCII only
        EXPECT_EQ(dialog.okButton()->isEnabled(), s.ok) << s.text;
        // The reason label is empty exactly when the text is accepted or the edit is empty.
        EXPECT_EQ(dialog.reasonLabel()->text().isEmpty(), s.ok || !*s.text) << s.text;
    }
    // The result comes back as Latin-1, so the two-byte UTF-8 sequence is now the single byte
    // 0xE9.
    EXPECT_EQ(dialog.text(), "Ren\xE9");  // 8-bit for the core
}

TEST(NameDialogGuiTest, PriceDialogAndDuplicateCheckBox) {
    NameDialogInputs inputs;
    inputs.price = 12.5;
    inputs.priceManual = false;
    TForm_NewRename price(NameDialogFor(NameDialogUse::Price, inputs), {});
    EXPECT_EQ(price.okButton()->text(), "Update");
    EXPECT_EQ(price.edit()->text(), "12.5");
    // priceManual false shows as a checked box with a disabled edit; the click below enables
    // typing.
    EXPECT_TRUE(price.checkBox()->isChecked());
    EXPECT_FALSE(price.edit()->isEnabled());  // queried, not typed
    price.checkBox()->click();
    EXPECT_TRUE(price.edit()->isEnabled());
    // A comma as the decimal mark is refused; "1250" is accepted.
    price.edit()->setText("12,5");
    EXPECT_FALSE(price.okButton()->isEnabled());
    price.edit()->setText("1250");
    EXPECT_TRUE(price.okButton()->isEnabled());

    inputs.duplicateInNew = true;
    TForm_NewRename dup(NameDialogFor(NameDialogUse::DuplicateSetup, inputs), {});
    EXPECT_TRUE(dup.checkBox()->isVisibleTo(&dup));
    EXPECT_EQ(dup.checkBox()->text(), "Open in a new window");
    EXPECT_TRUE(dup.checkBox()->isChecked());
}

TEST(NameDialogGuiTest, RenameSetupEntryPointRefusesTheCurrentName) {
    test::ItemFixture items;
    AttributeKeywords keywords;
    TSetupCache setups;
    const TShip& rifter = items.ships.ships()[0];
    setups.createSetup("PvP", rifter, keywords);
    bool okWhileExisting = true;
    // The rename entry point runs the dialog modally, so this zero-delay timer fires inside its
    // loop and finds the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TForm_NewRename*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The ship's existing setup name must leave OK disabled; adding "2" makes a free name that
        // the click accepts.
        QTest::keyClicks(dialog->edit(), "PvP");
        okWhileExisting = dialog->okButton()->isEnabled();
        QTest::keyClick(dialog->edit(), Qt::Key_2);
        dialog->okButton()->click();
    });
    const NameDialogResult result = TForm_NewRename_ShowRenameDialog(nullptr, setups, rifter);
    EXPECT_FALSE(okWhileExisting);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.text, "PvP2");
}

}  // namespace
}  // namespace zentyr
