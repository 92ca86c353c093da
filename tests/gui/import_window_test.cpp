/*
 * Tests that drive the import window the way a player does: setups are exported to XML files in a
 * temporary documents folder, read back with Qt's own XML parser as an independent check, and then
 * listed, ticked, imported and deleted through the window opened from the main menu. The documents
 * folder is set on the main window before it starts, so the export paths and the window's listing
 * agree. Ticks are made by simulated presses whose x position comes from the form's own icon
 * geometry. The second test opens the window on an empty documents folder, where the fittings
 * folder does not exist yet.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "gui_fixture.h"
#include "core/setups/XmlFittings.h"
#include "gui/QtText.h"
#include "gui/SetupWindowBase.h"
#include "gui/TForm_Import.h"
#include "gui/TForm_Main.h"

namespace zentyr {
namespace {

// The fitting names of a file as a standard XML parser reads them; fails the
// test when the file is not well-formed.
QStringList parsedFittingNames(const std::string& bytes) {
    // The byte count is cast to Qt's signed size type.
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QStringList names;
    // Every fitting element adds its name in file order, at any depth, so the returned list also
    // shows the order the export wrote.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("fitting"))
            names << xml.attributes().value(QStringLiteral("name")).toString();
    }
    // The error check comes after the loop: on a parse error the reader reports atEnd and stops,
    // and the names read before the error are still returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return names;
}

// Two pixels right of the tick icon's left edge lands on the icon; the first test shows that a
// press 200 pixels right of it ticks nothing.
void pressTick(TForm_Import& form, QTreeWidgetItem* item) {
    form.TreeView_FilesMouseDown(item, form.tickIconLeft(item) + 2);
}

TEST(ImportWindowGuiTest, ExportTickImportAndDeleteAsAPlayerDoes) {
    test::ProgramFolder folder;
    test::TempDir documents;
    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    window.setDocumentsFolder(documents.path());
    ASSERT_EQ(window.TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
    window.showAsStored();
    prompter.messages.clear();
    Session& s = window.session();
    // Index 0 and index 2 of the fixture's ship list are the ships the expected texts call Rifter
    // and Ibis.
    const TShip& rifter = s.ships.ships()[0];
    const TShip& ibis = s.ships.ships()[2];

    // Exports of setups whose names XML reserves or that are not ASCII are
    // well-formed, and a standard parser reads the names back.
    const auto fittings = documents.path() / "Vastell" / "fittings";
    std::filesystem::create_directories(fittings);
    // All three names go into the same rifter.xml, and the parse below finds all three in creation
    // order, so each export adds to the existing file.
    const std::vector<std::string> names = {"Say \"hi\"", "R&D <1>", "Caf\xE9"};
    for (const auto& name : names) {
        TSetup* setup = s.setups.createSetup(name, rifter, s.keywords);
        // Slot 0 gets a turret so the import later has a module it must report as left out.
        setup->slots[0].module = s.modules.moduleByName("Small Turret I");
        ExportSetupToXml(*setup, fittings / "rifter.xml");
    }
    ExportSetupToXml(*s.setups.createSetup("Hauler", ibis, s.keywords), fittings / "ibis.xml");
    // Each name is read back prefixed with the ship name and " - "; the non-ASCII name is expected
    // as UTF-8 text.
    EXPECT_EQ(parsedFittingNames(documents.read("Vastell/fittings/rifter.xml")),
              (QStringList{"Rifter - Say \"hi\"", "Rifter - R&D <1>", QString::fromUtf8("Rifter - Caf\xC3\xA9")}));
    EXPECT_EQ(parsedFittingNames(documents.read("Vastell/fittings/ibis.xml")), QStringList{"Ibis - Hauler"});

    QAction* import = window.action(MainMenuItem::File_Import);
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    TForm_Import* form = window.importWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(s.options.importWindowOpen);
    EXPECT_EQ(form->windowTitle(), "XML Files");
    import->trigger();  // brought to the front, not opened twice
    EXPECT_EQ(window.importWindow(), form);
    EXPECT_EQ(window.workspace()->subWindowList().size(), 1);

    QTreeWidget* tree = form->TreeView_Files;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    // ibis.xml is listed first although it was written second.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "ibis.xml");
    QTreeWidgetItem* rifterFile = tree->topLevelItem(1);
    ASSERT_EQ(rifterFile->childCount(), 3);
    // A file's children follow its fitting order, so the third child is the third export.
    EXPECT_EQ(rifterFile->child(2)->text(0), QString::fromUtf8("Rifter - Caf\xC3\xA9"));
    EXPECT_FALSE(form->Button_Import->isEnabled());
    EXPECT_EQ(form->Button_Import->text(), "Import");

    // A press beside the tick does nothing; on it, the fitting is ticked.
    form->TreeView_FilesMouseDown(rifterFile->child(1), form->tickIconLeft(rifterFile->child(1)) + 200);
    EXPECT_FALSE(form->Button_Import->isEnabled());
    pressTick(*form, rifterFile->child(1));
    EXPECT_TRUE(form->Button_Import->isEnabled());
    // Both button labels carry the count of ticked items, here one fitting.
    EXPECT_EQ(form->Button_Import->text(), "Import (1)");
    EXPECT_EQ(form->Button_Delete->text(), "Delete (1)");

    form->Button_Import->click();
    ASSERT_EQ(setupForms(window).size(), 1u);
    EXPECT_EQ(setupForms(window)[0]->ship(), &rifter);
    // The imported setup keeps its name with " import 1" added.
    EXPECT_NE(s.setups.findSetup(&rifter, "R&D <1> import 1"), nullptr);
    // The fixture's Rifter has no high slot: the import tells that the turret was left out.
    EXPECT_EQ(prompter.messages, (std::vector<std::string>{
                                     "The setup \"Rifter - R&D <1> import 1\" was imported with these changes:\n"
                                     "\"Small Turret I\" was left out: the ship has no free high slot for it."}));
    prompter.messages.clear();
    // After an import the ticks are cleared: the label loses its count and Delete is disabled.
    EXPECT_EQ(form->Button_Import->text(), "Import");
    EXPECT_FALSE(form->Button_Delete->isEnabled());

    // Tick a whole file and delete it; the tree is filled again.
    pressTick(*form, tree->topLevelItem(0));
    // A ticked file counts as one item, not as its three fittings.
    EXPECT_EQ(form->Button_Delete->text(), "Delete (1)");
    form->Button_Delete->click();
    EXPECT_FALSE(documents.exists("Vastell/fittings/ibis.xml"));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // One fitting out of a file: the rest stays readable.
    pressTick(*form, tree->topLevelItem(0)->child(0));
    form->Button_Delete->click();
    EXPECT_EQ(parsedFittingNames(documents.read("Vastell/fittings/rifter.xml")),
              (QStringList{"Rifter - R&D <1>", QString::fromUtf8("Rifter - Caf\xC3\xA9")}));

    // The form's child window is closed and deferred deletions are delivered, so the checks below
    // see the state after the form is gone.
    window.importWindow()->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s.options.importWindowOpen);
    EXPECT_EQ(window.importWindow(), nullptr);
    window.close();
}

TEST(ImportWindowGuiTest, TheFittingsFolderIsCreatedWhenMissing) {
    test::ProgramFolder folder;
    test::TempDir documents;
    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    window.setDocumentsFolder(documents.path());
    ASSERT_EQ(window.TForm_Main_FormShow(folder.environment()).outcome, StartupOutcome::Ready);
    // Opening through the menu handler on a folder with no fittings folder creates it and shows an
    // empty tree.
    window.File_ImportClick();
    ASSERT_NE(window.importWindow(), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(documents.path() / "Vastell" / "fittings"));
    EXPECT_EQ(window.importWindow()->TreeView_Files->topLevelItemCount(), 0);
    window.close();
}

}  // namespace
}  // namespace zentyr
