/*
 * Tests exporting setups to XML fittings files, listing the fittings in a folder, importing chosen
 * fittings as setups and deleting fittings or whole files. Each test builds items from
 * SetupsWorld, works in a TempDir and compares exact file bytes or the setups and messages that
 * come back. Export either adds a fitting block before the closing tag or replaces the hardware
 * lines of the fitting with the same whole name, and it throws FileError, leaving the file as it
 * was, when the result would not read back as the setup. Import takes refs of file, decoded name
 * and occurrence, returns one setup pointer per ref (nullptr when it fails) and reports problems
 * through the prompter.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/setups/SetupNames.h"
#include "core/setups/setups_fixture.h"
#include "core/setups/XmlFittings.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Prompter.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

using test::SetupsWorld;
using test::TempDir;

// Prompter that stores every message in the order it is shown, so tests can check the text and the
// count; any yes/no question is answered no.
class RecordingPrompter : public Prompter {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string&) override { return false; }
    std::vector<std::string> messages;
};

// Builds a Rifter setup used across the tests: setup slots 0 and 2 hold low modules and slot 5 a
// high module, and the XML labels number only filled slots of each kind, so slots 0 and 2 become
// "low slot 0" and "low slot 1".
TSetup* rifterSetup(SetupsWorld& w, TSetupCache& store, const std::string& name) {
    TSetup* s = store.createSetup(name, w.shipNamed("Rifter"), w.keywords);
    s->slots[0].module = w.mod("Gyrostabilizer");
    s->slots[2].module = w.mod("Damage Control I");
    s->slots[5].module = w.mod("Autocannon");
    s->slots[5].charge = w.ch("EMP S");
    // Neither the offline state nor the charge appears in kRifterFitting, so the XML keeps
    // neither; import later gives Active and the default charge.
    s->slots[5].moduleState = ModuleState::Offline;
    s->drones.push_back({w.dr("Hobgoblin II"), 2, false});
    return s;
}

// The exact block rifterSetup writes for the name Fit "Q": the ship name and " - " are put before
// the setup name, each quote becomes &quot; and the drone line carries its count as qty.
const std::string kRifterFitting =
    "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n"
    "\t\t\t<description value=\"\"/>\n"
    "\t\t\t<shipType value=\"Rifter\"/>\n"
    "\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\n"
    "\t\t\t<hardware slot=\"low slot 1\" type=\"Damage Control I\"/>\n"
    "\t\t\t<hardware slot=\"hi slot 0\" type=\"Autocannon\"/>\n"
    "\t\t\t<hardware qty=\"2\" slot=\"drone bay\" type=\"Hobgoblin II\"/>\n"
    "\t\t</fitting>\n";
// Expected text before the first fitting of a file the exporter creates; kTail is what follows the
// last one.
const std::string kHead = "<?xml version=\"1.0\" ?>\n\t<fittings>\n";
const std::string kTail = "\t</fittings>\n";

// A new file gets exactly head, one fitting and tail, and an upper-case ".XML" extension is
// written and returned as ".xml".
TEST(XmlExport, NewFileIsByteExact) {
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    TSetup* s = rifterSetup(w, store, "Fit \"Q\"");
    // The return value is the path actually written, which the next line shows differs from the
    // requested one only in the extension's case.
    auto written = ExportSetupToXml(*s, dir / "fits.XML");
    EXPECT_EQ(written, dir / "fits.xml");
    EXPECT_EQ(dir.read("fits.xml"), kHead + kRifterFitting + kTail);
    EXPECT_FALSE(dir.exists("fits.XML"));

    // Labels of every kind; the subsystem label has no space before its number.
    TSetup* t = store.createSetup("T", w.shipNamed("Tengu"), w.keywords);
    // Tengu setup slots 1, 4 and 6 are taken to be a rig and two subsystem slots, checked by the
    // labels below.
    t->slots[1].module = w.mod("Rig A");
    t->slots[4].module = w.mod("Sub Zero");
    t->slots[6].module = w.mod("Sub Offensive");
    // Every hardware line starts with two tabs and ends with "\n\t", so the text fits after the
    // leading tab of the line it is inserted in front of; the next line's remaining tab completes
    // its indent.
    EXPECT_EQ(xmlHardwareText(*t),
              "\t\t<hardware slot=\"rig slot 0\" type=\"Rig A\"/>\n\t"
              "\t\t<hardware slot=\"subsystem slot0\" type=\"Sub Zero\"/>\n\t"
              "\t\t<hardware slot=\"subsystem slot1\" type=\"Sub Offensive\"/>\n\t");
}

// Updating must match the whole decoded name: a fitting whose name only starts with the exported
// one is never touched.
TEST(XmlExport, UpdatesOnlyTheFittingOfTheSameWholeName) {
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    TSetup* fit = rifterSetup(w, store, "Fit \"Q\"");
    TSetup* longer = rifterSetup(w, store, "Fit \"Q\" longer");
    longer->drones.clear();
    const auto file = dir / "f.xml";
    // Exported first so that it sits before the shorter name in the file, where a prefix match
    // would find it first.
    ExportSetupToXml(*longer, file);  // a name that starts with the other one comes first
    ExportSetupToXml(*fit, file);
    const std::string longerFitting =
        "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot; longer\">\n"
        "\t\t\t<description value=\"\"/>\n"
        "\t\t\t<shipType value=\"Rifter\"/>\n"
        "\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\n"
        "\t\t\t<hardware slot=\"low slot 1\" type=\"Damage Control I\"/>\n"
        "\t\t\t<hardware slot=\"hi slot 0\" type=\"Autocannon\"/>\n"
        "\t\t</fitting>\n";
    // The second export finds no whole-name match and appends its block after the longer one.
    EXPECT_EQ(dir.read("f.xml"), kHead + longerFitting + kRifterFitting + kTail);

    // A second export of the quoted name replaces its hardware only.
    fit->slots[0].module = nullptr;
    // Removing the first low module and raising the drone count must show up in the replaced
    // hardware lines.
    fit->drones.front().count = 5;
    ExportSetupToXml(*fit, file);
    std::string updated = kRifterFitting;
    const std::string gyroLine = "\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\n";
    updated.erase(updated.find(gyroLine), gyroLine.size());
    // 10 is the length of "low slot 1" and 7 the length of qty="2", so each replace swaps exactly
    // that text.
    updated.replace(updated.find("low slot 1"), 10, "low slot 0");
    updated.replace(updated.find("qty=\"2\""), 7, "qty=\"5\"");
    EXPECT_EQ(dir.read("f.xml"), kHead + longerFitting + updated + kTail);
}

// Files that are not in the exporter's own layout must keep every byte they had, with the new or
// updated fitting added around them.
TEST(XmlExport, OddFilesKeepTheirContent) {
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    TSetup* fit = rifterSetup(w, store, "Fit \"Q\"");
    fit->drones.clear();
    // Hardware text of the setup without drones, used to build the expected result when an
    // existing fitting is updated.
    const std::string hardware = xmlHardwareText(*fit);
    struct Case {
        const char* label;
        std::string before;
        std::string after;
    };
    // In the appending cases the expected tail is xmlNewFileText with kHead and one further tab
    // cut off, after a tab written here, which amounts to the fitting block and closing tag added
    // after the old text; text that does not end in a newline gets "\n" first.
    const std::vector<Case> cases = {
        {"no closing tag: the fitting and the closing tag are appended",
         "<?xml version=\"1.0\" ?>\n\t<fittings>\n\t\t<fitting name=\"Other\">\n\t\t</fitting>\n",
         "<?xml version=\"1.0\" ?>\n\t<fittings>\n\t\t<fitting name=\"Other\">\n\t\t</fitting>\n\t" +
             std::string(xmlNewFileText(*fit)).substr(kHead.size() + 1)},
        {"matching fitting without hardware lines",
         kHead + "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n\t\t\t<description value=\"kept\"/>\n"
                 "\t\t\t<shipType value=\"Rifter\"/>\n\t\t</fitting>\n\t\t<fitting name=\"Next\">\n"
                 "\t\t\t<hardware slot=\"low slot 0\" type=\"X\"/>\n\t\t</fitting>\n" + kTail,
         kHead + "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n\t\t\t<description value=\"kept\"/>\n"
                 "\t\t\t<shipType value=\"Rifter\"/>\n\t" + hardware + "\t</fitting>\n\t\t<fitting name=\"Next\">\n"
                 "\t\t\t<hardware slot=\"low slot 0\" type=\"X\"/>\n\t\t</fitting>\n" + kTail},
        {"matching fitting cut short is left alone, a new one is added",
         kHead + "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n\t\t\t<hardware slot=\"low slot 0\" type=\"X\"/>\n",
         kHead + "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n\t\t\t<hardware slot=\"low slot 0\" type=\"X\"/>\n\t" +
             std::string(xmlNewFileText(*fit)).substr(kHead.size() + 1)},
        {"not XML at all", "just some text", "just some text\n\t" + xmlNewFileText(*fit).substr(kHead.size() + 1)},
    };
    // Each case rewrites the same file, so nothing from one case carries into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dir.write("odd.xml", c.before);
        ExportSetupToXml(*fit, dir / "odd.xml");
        EXPECT_EQ(dir.read("odd.xml"), c.after);
    }
    // An empty existing file becomes a new file; ".XML" updates an existing ".xml".
    dir.write("empty.xml", "");
    // An empty file counts as absent, so it becomes the same text a new file gets.
    ExportSetupToXml(*fit, dir / "empty.xml");
    EXPECT_EQ(dir.read("empty.xml"), xmlNewFileText(*fit));
    // The ".XML" path reaches the existing "empty.xml", whose scan afterwards lists both fittings.
    ExportSetupToXml(*rifterSetup(w, store, "Other"), dir / "empty.XML");
    EXPECT_EQ(scanXmlFittings(dir.read("empty.xml")).size(), 2u);
}

// A fitting written into a file where it would not read back as the setup:
// the export fails with the file's name and the file keeps every byte.
TEST(XmlExport, AFittingThatWouldNotReadBackLeavesTheFileUnchanged) {
    // Each case is a file that the export would have to change into one that does not read back as
    // the setup.
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    TSetup* fit = rifterSetup(w, store, "Fit \"Q\"");
    const std::string name = "\t\t<fitting name=\"Rifter - Fit &quot;Q&quot;\">\n";
    const std::string gyro = "\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\n";
    // A tag cut off at the end, a ship type after the hardware, no ship type and a different ship
    // type each make the export refuse.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"ends in a cut-off tag", kHead + "\t\t<fitting name=\"Other\">\n\t\t\t<hardware slot=\"low slot 0\" type=\"X"},
        {"ship type after the hardware",
         kHead + name + gyro + "\t\t\t<shipType value=\"Rifter\"/>\n\t\t</fitting>\n" + kTail},
        {"no ship type", kHead + name + gyro + "\t\t</fitting>\n" + kTail},
        {"another ship type", kHead + name + "\t\t\t<shipType value=\"Tengu\"/>\n" + gyro + "\t\t</fitting>\n" + kTail},
    };
    for (const auto& [label, before] : cases) {
        SCOPED_TRACE(label);
        dir.write("f.xml", before);
        try {
            ExportSetupToXml(*fit, dir / "f.xml");
            // Reached only when no exception is thrown, which the test counts as a failure and
            // reports with the file's new content.
            ADD_FAILURE() << "reported success:\n" << dir.read("f.xml");
        } catch (const FileError& e) {
            // The error text must name the file and say that it was left unchanged.
            EXPECT_NE(std::string(e.what()).find("f.xml"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("left unchanged"), std::string::npos) << e.what();
        }
        // Checked whether or not the export threw, so even a reported success must not have
        // changed the file.
        EXPECT_EQ(dir.read("f.xml"), before);
    }
}

// A fittings file as other tools write it, with the cases the import must keep apart.
const std::string kForeignFile =
    "<?xml version=\"1.0\" ?>\n\t<fittings>\n"
    "\t\t<fitting name=\"Rifter - Brawler\">\n\t\t\t<description value=\"\"/>\n\t\t\t<shipType value=\"rifter\"/>\n"
    "\t\t\t<hardware slot=\"low slot 0\" type=\"gyrostabilizer\"/>\n"
    "\t\t\t<hardware slot=\"hi slot 0\" type=\"Autocannon\"/>\n"
    "\t\t\t<hardware slot=\"hi slot 1\" type=\"Unknown Gun\"/>\n"
    "\t\t\t<hardware qty=\"3\" slot=\"drone bay\" type=\"Warrior I\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"Drones only\">\n\t\t\t<description value=\"\"/>\n\t\t\t<shipType value=\"Rifter\"/>\n"
    "\t\t\t<hardware qty=\"1\" slot=\"drone bay\" type=\"Hobgoblin II\"/>\n"
    "\t\t\t<hardware qty=\"2\" slot=\"drone bay\" type=\"Ghost Drone\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"No ship\">\n\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"Twin\">\n\t\t\t<shipType value=\"Rifter\"/>\n"
    "\t\t\t<hardware slot=\"med slot 0\" type=\"Stasis Webifier\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"Twin\">\n\t\t\t<shipType value=\"Tengu\"/>\n"
    "\t\t\t<hardware slot=\"subsystem slot0\" type=\"Sub Offensive\"/>\n"
    "\t\t\t<hardware slot=\"hi slot 0\" type=\"Autocannon\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"Say &quot;hi&quot;\">\n\t\t\t<shipType value=\"Galleon\"/>\n\t\t</fitting>\n"
    "\t\t<fitting name=\"Bad qty\">\n\t\t\t<shipType value=\"Rifter\"/>\n"
    "\t\t\t<hardware qty=\"many\" slot=\"drone bay\" type=\"Warrior I\"/>\n\t\t</fitting>\n"
    "\t</fittings>\n";

// Listing reads only regular files whose extension is .xml in either case and that contain at
// least one fitting tag.
TEST(XmlFittingsFiles, ListsFilesWithFittingsSortedByName) {
    TempDir dir;
    dir.write("b.xml", kForeignFile);
    // Upper-case extension; the fitting name has no closing quote and still lists as Lonely.
    dir.write("A.XML", "\t<fitting name=\"Lonely");  // no closing quote: the name runs to the end
    // A well-formed file without fittings is left out of the list.
    dir.write("c.xml", "<?xml version=\"1.0\" ?>\n\t<fittings>\n\t</fittings>\n");
    // Same content as b.xml, but the .txt extension keeps it out.
    dir.write("d.txt", kForeignFile);
    // The length 19 is given so the std::string keeps its embedded zero bytes, which a plain char
    // pointer would end at; despite the bytes around it, the fitting tag gets the file listed.
    dir.write("e.xml", std::string("\x00\xff\x01<fitting name=\"\x80\x00", 19));
    // A directory whose name ends in .xml is not a file and is skipped.
    std::filesystem::create_directories(dir.path() / "folder.xml");
    auto files = ListXmlFittings(dir.path());
    // Listed files are A.XML, b.xml and e.xml, in that order.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].fileName, "A.XML");
    EXPECT_EQ(files[0].fittings[0].name, "Lonely");
    EXPECT_EQ(files[1].fileName, "b.xml");
    std::vector<std::pair<std::string, std::size_t>> names;
    // Occurrence counts earlier fittings with the same name in the file, so the two Twin fittings
    // get 0 and 1 and every other name gets 0.
    for (const auto& f : files[1].fittings) names.emplace_back(f.name, f.occurrence);
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::size_t>>{{"Rifter - Brawler", 0},
                                                                        {"Drones only", 0},
                                                                        {"No ship", 0},
                                                                        {"Twin", 0},
                                                                        {"Twin", 1},
                                                                        {"Say \"hi\"", 0},
                                                                        {"Bad qty", 0}}));
    // rawName keeps the entities as written in the file, while name holds the decoded text.
    EXPECT_EQ(files[1].fittings[5].rawName, "Say &quot;hi&quot;");
    EXPECT_EQ(files[2].fileName, "e.xml");
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListXmlFittings(dir / "missing").empty());
}

// Each ref must import only its own fitting, with every problem told once and a summary of what
// was left out.
TEST(XmlFittingsFiles, ImportKeepsEachFittingToItself) {
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    dir.write("b.xml", kForeignFile);
    const auto file = dir / "b.xml";
    std::vector<XmlFittingRef> refs;
    // One ref per scanned fitting, seven in file order, followed by three extra refs: ten in all.
    for (const auto& f : scanXmlFittings(kForeignFile)) refs.push_back({file, f.name, f.occurrence});
    refs.push_back({file, "Rifter - Brawler", 0});  // imported twice
    refs.push_back({dir / "gone.xml", "Rifter - Brawler", 0});
    refs.push_back({file, "Not there", 0});
    RecordingPrompter prompter;
    auto setups = ImportXmlFittings(store, *w.context, refs, prompter);
    // The result has one entry per ref, in ref order, with nullptr where the import failed.
    ASSERT_EQ(setups.size(), refs.size());
    // The first three messages are the read errors of "No ship", Galleon and "Bad qty" in ref
    // order, and the fourth is the summary; the missing file and the missing name add no message
    // of their own.
    ASSERT_EQ(prompter.messages.size(), 4u);
    // After the last fitting, one message tells what each setup left out.
    EXPECT_EQ(prompter.messages[3],
              "The setup \"Rifter - Brawler\" was imported with these changes:\n"
              "Unknown module \"Unknown Gun\" was left out.\n\n"
              "The setup \"Rifter - Drones only\" was imported with these changes:\n"
              "Unknown drone \"Ghost Drone\" was left out.\n\n"
              "The setup \"Rifter - Brawler import 1\" was imported with these changes:\n"
              "Unknown module \"Unknown Gun\" was left out.");
    EXPECT_EQ(prompter.messages[0],
              "Cannot read the fitting \"No ship\" of " + displayPath(file) +
                  ": it names no ship type. The fitting was not imported.");
    EXPECT_EQ(prompter.messages[1], "Unknown ship type: Galleon");
    EXPECT_NE(prompter.messages[2].find("b.xml"), std::string::npos) << prompter.messages[2];
    EXPECT_NE(prompter.messages[2].find("\"Bad qty\""), std::string::npos) << prompter.messages[2];

    TSetup* brawler = setups[0];
    ASSERT_NE(brawler, nullptr);
    // The "Rifter - " prefix is stripped although the shipType line reads "rifter", and the
    // lower-case module name still finds Gyrostabilizer.
    EXPECT_EQ(brawler->name, "Brawler");  // the prefix is the ship's own name, whatever the shipType line's case
    EXPECT_EQ(brawler->ship, &w.shipNamed("Rifter"));
    EXPECT_EQ(brawler->slots[0].module, w.mod("Gyrostabilizer"));
    EXPECT_EQ(brawler->slots[0].moduleState, ModuleState::Active);
    EXPECT_EQ(brawler->slots[5].module, w.mod("Autocannon"));
    EXPECT_EQ(brawler->slots[5].charge, w.ch("EMP S"));  // default charge
    // The unknown gun leaves its high slot empty but the slot keeps its kind.
    EXPECT_EQ(brawler->slots[6].module, nullptr);
    EXPECT_EQ(brawler->slots[6].slotKind, SlotKind::High);
    ASSERT_EQ(brawler->drones.size(), 1u);
    EXPECT_EQ(brawler->drones.front().count, 3);
    EXPECT_TRUE(brawler->drones.front().active);  // XML drones start launched

    TSetup* dronesOnly = setups[1];
    ASSERT_NE(dronesOnly, nullptr);
    EXPECT_EQ(dronesOnly->name, "Drones only");
    // The next fitting in the file has a low module, so empty slots here show its hardware did not
    // leak into this setup.
    for (const auto& slot : dronesOnly->slots) EXPECT_EQ(slot.module, nullptr);  // nothing read from "No ship"
    EXPECT_EQ(dronesOnly->drones.size(), 1u);

    EXPECT_EQ(setups[2], nullptr);  // no ship type line
    ASSERT_NE(setups[3], nullptr);
    ASSERT_NE(setups[4], nullptr);
    EXPECT_EQ(setups[3]->ship, &w.shipNamed("Rifter"));
    // "med slot 0" lands in setup slot 3, the first medium slot after the Rifter's three low
    // slots.
    EXPECT_EQ(setups[3]->slots[3].module, w.mod("Stasis Webifier"));
    EXPECT_EQ(setups[4]->ship, &w.shipNamed("Tengu"));
    // Sub Offensive adds one low slot (left empty) and two high slots.
    EXPECT_EQ(setups[4]->slots[0].slotKind, SlotKind::Low);
    EXPECT_EQ(setups[4]->slots[0].module, nullptr);
    EXPECT_EQ(setups[4]->slots[1].module, w.mod("Autocannon"));
    EXPECT_EQ(setups[4]->slots[1].slotKind, SlotKind::High);
    EXPECT_EQ(setups[4]->slots[6].module, w.mod("Sub Offensive"));
    EXPECT_EQ(setups[5], nullptr);  // unknown ship Galleon
    EXPECT_EQ(setups[6], nullptr);  // bad quantity
    ASSERT_NE(setups[7], nullptr);
    // The name Brawler is already taken by setups[0], so the second import of the same fitting
    // gets " import 1" added.
    EXPECT_EQ(setups[7]->name, "Brawler import 1");
    // The ref to gone.xml fails because the file does not exist, and the next because no fitting
    // has that name.
    EXPECT_EQ(setups[8], nullptr);
    EXPECT_EQ(setups[9], nullptr);
    // Five setups were stored: Brawler, Drones only, both Twin fittings and Brawler import 1.
    EXPECT_EQ(store.size(), 5u);
}

TEST(XmlFittingsFiles, DeleteFittingsAndFiles) {
    TempDir dir;
    const auto file = dir / "b.xml";
    dir.write("b.xml", kForeignFile);
    auto fittings = scanXmlFittings(kForeignFile);
    // Remove all but the second "Twin".
    std::vector<XmlFitting> remove;
    for (const auto& f : fittings) {
        if (!(f.name == "Twin" && f.occurrence == 1)) remove.push_back(f);
    }
    DeleteXmlFittings(file, remove);
    // All removed blocks go with their lines, leaving head, the remaining fitting and tail.
    EXPECT_EQ(dir.read("b.xml"),
              "<?xml version=\"1.0\" ?>\n\t<fittings>\n"
              "\t\t<fitting name=\"Twin\">\n\t\t\t<shipType value=\"Tengu\"/>\n"
              "\t\t\t<hardware slot=\"subsystem slot0\" type=\"Sub Offensive\"/>\n"
              "\t\t\t<hardware slot=\"hi slot 0\" type=\"Autocannon\"/>\n\t\t</fitting>\n"
              "\t</fittings>\n");
    // Deleting from a file that does not exist returns without throwing.
    DeleteXmlFittings(dir / "gone.xml", remove);  // no error
    DeleteXmlFile(file);
    EXPECT_FALSE(dir.exists("b.xml"));
    // A second delete of the same file must not throw either.
    DeleteXmlFile(file);

    // Deleting the only ticked fitting of a two-fitting file written by the exporter.
    SetupsWorld w;
    TSetupCache store;
    TSetup* a = rifterSetup(w, store, "A");
    TSetup* b = rifterSetup(w, store, "B");
    // The first export creates two.xml and the second appends b, giving two fittings.
    ExportSetupToXml(*a, dir / "two.xml");
    ExportSetupToXml(*b, dir / "two.xml");
    auto two = scanXmlFittings(dir.read("two.xml"));
    ASSERT_EQ(two.size(), 2u);
    DeleteXmlFittings(dir / "two.xml", std::span(two).first(1));
    // With the first fitting removed, the file is byte for byte what a new file for b alone would
    // be.
    EXPECT_EQ(dir.read("two.xml"), xmlNewFileText(*b));
}

// Random text built from tag pieces and raw bytes goes through scan, import, export and delete;
// the only acceptable failure is a FileError from the export.
TEST(XmlFittingsFiles, GarbageNeverCrashes) {
    SetupsWorld w;
    TSetupCache store;
    TempDir dir;
    // The fixed seed makes every run produce the same sixty texts.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> byte(0, 255);
    static const std::string kPieces[] = {"<fitting name=\"", "\"", "\"/>", "</fitting>", "</fittings>",
                                          "<shipType value=\"", "<hardware slot=\"", "<hardware qty=\"", "type=\"",
                                          "Rifter", "Autocannon", "Warrior I", "\t", "\n"};
    for (int round = 0; round < 60; ++round) {
        std::string text;
        // Round r uses r*5 draws, so texts grow from empty to 295 draws.
        for (int i = 0; i < round * 5; ++i) {
            int b = byte(rng);
            // Draws below 140 pick one of the 14 pieces, each for ten values; higher draws add
            // that single byte.
            text += b < 140 ? kPieces[b % 14] : std::string(1, static_cast<char>(b));
        }
        dir.write("g.xml", text);
        std::vector<XmlFittingRef> refs;
        for (const auto& f : scanXmlFittings(text)) refs.push_back({dir / "g.xml", f.name, f.occurrence});
        RecordingPrompter prompter;
        ImportXmlFittings(store, *w.context, refs, prompter);
        TSetup* s = store.createSetup("Rifter", w.shipNamed("Rifter"), w.keywords);
        try {
            // Export may refuse this text; when it does the file must keep its bytes and the round
            // ends.
            ExportSetupToXml(*s, dir / "g.xml");
        } catch (const FileError& e) {
            EXPECT_EQ(dir.read("g.xml"), text) << e.what();  // refused, and nothing changed
            continue;
        }
        auto after = scanXmlFittings(dir.read("g.xml"));
        ASSERT_FALSE(after.empty());
        // After a successful export the file lists at least one fitting, and deleting its first
        // one must also cope with the text.
        DeleteXmlFittings(dir / "g.xml", std::span(after).first(1));
    }
}

// Files as other XML writers produce them: each must list one fitting of the
// given name that imports as a Rifter with a Gyrostabilizer and two Warrior I.
TEST(XmlFittingsFiles, ReadsWhatOtherXmlWritersProduce) {
    // Every case must import without a single message and yield the same Rifter.
    SetupsWorld w;
    TempDir dir;
    struct Case {
        const char* label;
        std::string text;
        std::string name;  // decoded, Windows-1252
    };
    // Ship, hardware and closing tags shared by several cases after their own fitting tag.
    const std::string body =
        "<shipType value=\"Rifter\"/><hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>"
        "<hardware qty=\"2\" slot=\"drone bay\" type=\"Warrior I\"/></fitting></fittings>";
    // Cases cover spacing before "/>", attribute order and line breaks, single quotes, entities
    // and character references, comments, CR LF, UTF-8 with and without a mark, and 8-bit text.
    const std::vector<Case> cases = {
        {"blank before />",
         "<?xml version=\"1.0\"?>\n<fittings>\n  <fitting name=\"Rifter - Spaced\">\n"
         "    <description value=\"\" />\n    <shipType value=\"Rifter\" />\n"
         "    <hardware slot=\"low slot 0\" type=\"Gyrostabilizer\" />\n"
         "    <hardware qty=\"2\" slot=\"drone bay\" type=\"Warrior I\"\n/>\n  </fitting>\n</fittings>\n",
         "Rifter - Spaced"},
        {"attributes in another order, spread over lines",
         "<fittings><fitting name=\"Order\"><shipType value=\"Rifter\"/>"
         "<hardware type=\"Gyrostabilizer\" slot=\"low slot 0\"/>"
         "<hardware\n\ttype = \"Warrior I\"\n\tslot=\"drone bay\"\n\tqty=\"2\"/></fitting></fittings>",
         "Order"},
        {"single quotes",
         "<?xml version='1.0' encoding='UTF-8'?>\n<fittings><fitting name='Rifter - It&apos;s \"ok\"'>"
         "<shipType value='Rifter'/><hardware slot='low slot 0' type='Gyrostabilizer'/>"
         "<hardware qty='2' slot='drone bay' type='Warrior I'/></fitting></fittings>",
         "Rifter - It's \"ok\""},
        {"named entities and character references",
         "<fittings><fitting name=\"A &amp; B &lt;C&gt; &apos;D&apos; &quot;E&quot; &#233;&#xE9;&#x20AC; &bogus; & x\">"
         "<shipType value=\"Rift&#101;r\"/><hardware slot=\"low slot 0\" type=\"Gyro&#115;tabilizer\"/>"
         "<hardware qty=\"2\" slot=\"drone bay\" type=\"Warrior&#32;I\"/></fitting></fittings>",
         "A & B <C> 'D' \"E\" \xE9\xE9\x80 &bogus; & x"},
        {"comments are skipped",
         "<fittings>\n<!-- <fitting name=\"Rifter - Old\"><shipType value=\"Rifter\"/></fitting> -->\n"
         "<fitting name=\"Kept\"><!-- <shipType value=\"Tengu\"/> -->" + body,
         "Kept"},
        {"CR LF line ends",
         "<?xml version=\"1.0\" ?>\r\n\t<fittings>\r\n\t\t<fitting name=\"Rifter - Windows\">\r\n"
         "\t\t\t<description value=\"\"/>\r\n\t\t\t<shipType value=\"Rifter\"/>\r\n"
         "\t\t\t<hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>\r\n"
         "\t\t\t<hardware qty=\"2\" slot=\"drone bay\" type=\"Warrior I\"/>\r\n\t\t</fitting>\r\n\t</fittings>\r\n",
         "Rifter - Windows"},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><fittings><fitting name=\"Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\">" + body,
         "Caf\xE9 \x80 ?"},
        {"UTF-8 without a declaration",
         "<fittings><fitting name=\"Caf\xC3\xA9\">" + body, "Caf\xE9"},
        {"8-bit bytes (declared, or not UTF-8)",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><fittings><fitting name=\"Caf\xC3\xA9\">"
         "<shipType value=\"Rifter\"/><hardware slot=\"low slot 0\" type=\"Gyrostabilizer\"/>"
         "<hardware qty=\"2\" slot=\"drone bay\" type=\"Warrior I\"/></fitting></fittings>"
         "<fittings><fitting name=\"Caf\xE9\">" + body,
         "Caf\xC3\xA9"},
    };
    // other.xml is rewritten each time and is the only file in the folder, so exactly one file
    // must be listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dir.write("other.xml", c.text);
        auto files = ListXmlFittings(dir.path());
        ASSERT_EQ(files.size(), 1u);
        // The 8-bit case holds two fittings blocks, and only the first listed fitting is checked.
        ASSERT_GE(files[0].fittings.size(), 1u);
        const XmlFitting& fitting = files[0].fittings[0];
        EXPECT_EQ(fitting.name, c.name);
        TSetupCache store;
        RecordingPrompter prompter;
        const XmlFittingRef ref{dir / "other.xml", fitting.name, fitting.occurrence};
        // The ref is made from the listed name and occurrence, so listing and import must decode
        // the name the same way.
        auto setups = ImportXmlFittings(store, *w.context, std::span(&ref, 1), prompter);
        // The streamed text is evaluated only when the expectation fails, that is when the list is
        // not empty, so front() has a message to return.
        EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front();
        ASSERT_NE(setups[0], nullptr);
        EXPECT_EQ(setups[0]->ship, &w.shipNamed("Rifter"));
        EXPECT_EQ(setups[0]->slots[0].module, w.mod("Gyrostabilizer"));
        ASSERT_EQ(setups[0]->drones.size(), 1u);
        EXPECT_EQ(setups[0]->drones.front().drone, w.dr("Warrior I"));
        EXPECT_EQ(setups[0]->drones.front().count, 2);
    }
    // The commented-out fitting is not listed at all.
    EXPECT_EQ(scanXmlFittings(cases[4].text).size(), 1u);
}

// Every fitting here fails, each with a message that names the file and the fitting.
TEST(XmlFittingsFiles, WhatCannotBeReadIsToldWithFileAndFitting) {
    SetupsWorld w;
    TempDir dir;
    // Character references put CR LF and a tab into names, one drone quantity is negative and the
    // last fitting is cut off inside an attribute.
    const std::string text =
        "<fittings><fitting name=\"Rifter - Two&#13;&#10;lines\"><shipType value=\"Rifter\"/></fitting>"
        "<fitting name=\"Tab&#9;bed\"><shipType value=\"Rifter\"/></fitting>"
        "<fitting name=\"Minus\"><shipType value=\"Rifter\"/>"
        "<hardware qty=\"-2\" slot=\"drone bay\" type=\"Warrior I\"/></fitting>"
        "<fitting name=\"Cut\"><shipType value=\"Rifter\"/><hardware slot=\"low slot 0\" type=\"Gyro";
    dir.write("x.xml", text);
    const auto fittings = scanXmlFittings(text);
    // The cut-off fitting is still listed, so the list has four entries.
    ASSERT_EQ(fittings.size(), 4u);
    // The references are decoded into real control characters in the listed name.
    EXPECT_EQ(fittings[0].name, "Rifter - Two\r\nlines");
    std::vector<XmlFittingRef> refs;
    for (const auto& f : fittings) refs.push_back({dir / "x.xml", f.name, f.occurrence});
    TSetupCache store;
    RecordingPrompter prompter;
    auto setups = ImportXmlFittings(store, *w.context, refs, prompter);
    // No ref yields a setup and nothing is added to the store.
    EXPECT_EQ(setups, (std::vector<TSetup*>{nullptr, nullptr, nullptr, nullptr}));
    EXPECT_TRUE(store.empty());
    const std::string file = displayPath(dir / "x.xml");
    ASSERT_EQ(prompter.messages.size(), 4u);
    // In the message each control character of the name shows as "?", and the reason is whatever
    // SetupNameProblem returns for the quoted character.
    EXPECT_EQ(prompter.messages[0], "Cannot import the fitting \"Rifter - Two??lines\" of " + file + ": " +
                                        SetupNameProblem("\n"));
    EXPECT_EQ(prompter.messages[1],
              "Cannot import the fitting \"Tab?bed\" of " + file + ": " + SetupNameProblem("\t"));
    // The negative quantity is reported together with the fitting's name.
    EXPECT_NE(prompter.messages[2].find("the drone quantity -2 of the fitting \"Minus\" is negative"), std::string::npos)
        << prompter.messages[2];
    // rfind with position 0 returning 0 checks that the message starts with this text.
    EXPECT_EQ(prompter.messages[3].rfind("Cannot read the fitting \"Cut\" of " + file + ": the text is cut short", 0),
              0u)
        << prompter.messages[3];
}

// Names with characters XML reserves or that are not ASCII: every export is
// ASCII with references, reads back to the same names, and a second export
// finds its fitting again.
TEST(XmlExport, ReservedAndNonAsciiCharactersRoundTrip) {
    // Names with quotes, ampersands, angle brackets and 8-bit bytes must export as pure ASCII,
    // import back unchanged and be found again by a later export.
    SetupsWorld w;
    TempDir dir;
    TSetupCache store;
    const std::vector<std::string> names = {"Say \"hi\"", "R&D <beta> > 1", "Caf\xE9 \x80", "Plain"};
    // All four setups are exported into the same file one after another.
    for (const auto& name : names) ExportSetupToXml(*rifterSetup(w, store, name), dir / "r.xml");
    const std::string text = dir.read("r.xml");
    // Checked byte by byte, so even one byte of 0x80 or above fails.
    for (char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    EXPECT_NE(text.find("<fitting name=\"Rifter - Say &quot;hi&quot;\">"), std::string::npos);
    EXPECT_NE(text.find("<fitting name=\"Rifter - R&amp;D &lt;beta&gt; &gt; 1\">"), std::string::npos);
    // Bytes above ASCII are written as decimal character references.
    EXPECT_NE(text.find("<fitting name=\"Rifter - Caf&#233; &#8364;\">"), std::string::npos);
    EXPECT_NE(text.find("<fitting name=\"Rifter - Plain\">"), std::string::npos);

    auto fittings = scanXmlFittings(text);
    ASSERT_EQ(fittings.size(), names.size());
    std::vector<XmlFittingRef> refs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Scanning decodes the references, so the listed names equal the ship prefix plus the
        // original names.
        EXPECT_EQ(fittings[i].name, "Rifter - " + names[i]);
        refs.push_back({dir / "r.xml", fittings[i].name, fittings[i].occurrence});
    }
    TSetupCache imported;
    RecordingPrompter prompter;
    auto setups = ImportXmlFittings(imported, *w.context, refs, prompter);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_NE(setups[i], nullptr);
        // Import strips the ship prefix again, giving back the original names.
        EXPECT_EQ(setups[i]->name, names[i]);
        EXPECT_EQ(setups[i]->slots[0].module, w.mod("Gyrostabilizer"));
    }
    // Exported again with other hardware: the same fittings are updated.
    for (const auto& s : store.setups()) s->drones.clear();
    for (const auto& s : store.setups()) ExportSetupToXml(*s, dir / "r.xml");
    EXPECT_EQ(scanXmlFittings(dir.read("r.xml")).size(), names.size());
    // No "drone bay" line left shows that every fitting was updated, and the unchanged count that
    // none was added.
    EXPECT_EQ(dir.read("r.xml").find("drone bay"), std::string::npos);

    // Item names are escaped the same way.
    TModule odd = *w.mod("Gyrostabilizer");
    odd.name = "Nut & Bolt <\xE9>";
    TSetup* s = store.createSetup("Odd", w.shipNamed("Rifter"), w.keywords);
    s->slots[0].module = &odd;
    EXPECT_EQ(xmlHardwareText(*s), "\t\t<hardware slot=\"low slot 0\" type=\"Nut &amp; Bolt &lt;&#233;&gt;\"/>\n\t");
}

}  // namespace
}  // namespace zentyr
