/*
 * Tests the clipboard exchange of setups as text. ExportSetupText writes a setup as a bracketed
 * "[ship, name]" header and CR LF lines, and records the text in a TClipboardMemory.
 * CheckClipboardText turns foreign clipboard text into a ClipboardOffer only once per distinct
 * text, and never offers the program's own export. ImportSetupText builds a new setup in a
 * TSetupCache from an offer and reports each dropped or replaced line as an ImportChange. The
 * tests run these in that order: the offer from the check carries the ship, names and text that
 * the import reads, and SetupsWorld supplies the ships, modules, charges and drones the lines
 * name.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/setups/ClipboardText.h"
#include "core/setups/setups_fixture.h"

namespace zentyr {
namespace {

using test::SetupsWorld;
using test::SlotView;
using test::slotsOf;

// A Rifter setup: low [Gyrostabilizer, -, -], med [Webifier offline, -], high [Autocannon+EMP S, -, Autocannon].
TSetup* sampleSetup(SetupsWorld& w, TSetupCache& store, bool withDrones) {
    // Only places 0, 3, 5 and 7 are set; the rest keep the layout createSetup gave, which the
    // expected export shows as empty low, med and high places (3/2/3 on this ship).
    TSetup* s = store.createSetup("My Fit", w.shipNamed("Rifter"), w.keywords);
    s->slots[0] = {SlotKind::Low, ModuleState::Active, w.mod("Gyrostabilizer"), nullptr};
    s->slots[3] = {SlotKind::Medium, ModuleState::Offline, w.mod("Stasis Webifier"), nullptr};
    // Overloaded and online modules are written with no state marker; only offline ones get "
    // /OFFLINE" in the export.
    s->slots[5] = {SlotKind::High, ModuleState::Overloaded, w.mod("Autocannon"), w.ch("Phased Plasma S")};
    s->slots[7] = {SlotKind::High, ModuleState::Online, w.mod("Autocannon"), w.ch("EMP S")};
    if (withDrones) {
        // Entries are {drone, count, active}; both are exported as "name xcount" lines whether
        // active or not.
        s->drones.push_back({w.dr("Hobgoblin II"), 2, true});
        s->drones.push_back({w.dr("Warrior I"), 3, false});
    }
    return s;
}

// Each kind's places are written in order, empty ones as markers, with a blank line between kinds
// and one after the last high place; drone lines follow the final blank line.
const std::string kSampleSlots =
    "[Rifter, My Fit]\r\n"
    "Gyrostabilizer\r\n[empty low slot]\r\n[empty low slot]\r\n"
    "\r\nStasis Webifier /OFFLINE\r\n[empty med slot]\r\n"
    "\r\nAutocannon, Phased Plasma S\r\n[empty high slot]\r\nAutocannon, EMP S\r\n"
    "\r\n";

TEST(ClipboardText, ExportIsByteExact) {
    SetupsWorld w;
    TSetupCache store;
    TClipboardMemory memory;
    EXPECT_EQ(ExportSetupText(*sampleSetup(w, store, false), memory), kSampleSlots);
    EXPECT_EQ(ExportSetupText(*sampleSetup(w, store, true), memory),
              kSampleSlots + "\r\nHobgoblin II x2\r\nWarrior I x3\r\n");
    // A ship filling all 32 places gets no blank line after its last slot.
    TSetup* full = store.createSetup("F", w.shipNamed("Huge"), w.keywords);
    std::string text = ExportSetupText(*full, memory);
    // The last 20 characters are CR LF (2), "[empty med slot]" (16) and CR LF (2), so the text
    // ends right after the last medium place with no blank line and no high section.
    EXPECT_EQ(text.substr(text.size() - 20), "\r\n[empty med slot]\r\n");
}

TEST(ClipboardText, RoundTripKeepsSlotsStatesChargesAndDrones) {
    SetupsWorld w;
    TSetupCache store;
    TClipboardMemory mine;
    TSetup* original = sampleSetup(w, store, true);
    const std::string text = ExportSetupText(*original, mine);
    // Our own export is never offered back, however the clipboard returns it.
    EXPECT_FALSE(CheckClipboardText(text, mine, w.ships));
    // A trailing NUL, as the clipboard may return, is ignored, so the text still matches what this
    // memory recorded.
    EXPECT_FALSE(CheckClipboardText(text + '\0', mine, w.ships));

    TClipboardMemory other;
    // A fresh memory has recorded nothing, so the same text counts as foreign and is offered.
    auto offer = CheckClipboardText(text + '\0', other, w.ships);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->ship, &w.shipNamed("Rifter"));
    EXPECT_EQ(offer->question, "Do you want to import setup for Rifter named \"My Fit\" from the clipboard?");
    auto imported = ImportSetupText(store, *w.context, *offer);
    ASSERT_NE(imported.setup, nullptr) << imported.error;
    // sampleSetup already put "My Fit" in this store, so the import takes the next free " import
    // N" name.
    EXPECT_EQ(imported.setup->name, "My Fit import 1");
    EXPECT_TRUE(imported.setup->modified);
    // Overloaded and online modules come back active; offline stays offline.
    auto expected = slotsOf(*original);
    // slotsOf yields state codes, so the expected view is set with ModuleStateCode; slot 3
    // (offline) is left as exported.
    expected[0].state = ModuleStateCode(ModuleState::Active);
    expected[5].state = ModuleStateCode(ModuleState::Active);
    expected[7].state = ModuleStateCode(ModuleState::Active);
    EXPECT_EQ(slotsOf(*imported.setup), expected);
    ASSERT_EQ(imported.setup->drones.size(), 2u);
    auto it = imported.setup->drones.begin();
    EXPECT_EQ(it->drone, w.dr("Hobgoblin II"));
    EXPECT_EQ(it->count, 2);
    EXPECT_FALSE(it->active);  // imported drones start in the bay
    ++it;
    EXPECT_EQ(it->drone, w.dr("Warrior I"));
    EXPECT_EQ(it->count, 3);
    EXPECT_FALSE(it->active);
}

TEST(ClipboardText, EachForeignTextIsOfferedOnce) {
    SetupsWorld w;
    TClipboardMemory memory;
    const std::string a = "[Rifter, A]\r\nGyrostabilizer\r\n";
    const std::string b = "[Rifter, B]\r\nGyrostabilizer\r\n";
    EXPECT_TRUE(CheckClipboardText(a, memory, w.ships));
    EXPECT_FALSE(CheckClipboardText(a, memory, w.ships));
    // Line ends are compared without regard to CR, so the LF copy of a is the same text and is not
    // offered again.
    EXPECT_FALSE(CheckClipboardText("[Rifter, A]\nGyrostabilizer\n", memory, w.ships));  // same text, LF ends
    EXPECT_FALSE(CheckClipboardText("not a setup at all", memory, w.ships));
    // Text that is not a setup is still remembered, replacing a.
    EXPECT_EQ(memory.lastText, "not a setup at all");
    // b differs from the remembered text, so it is offered once.
    EXPECT_TRUE(CheckClipboardText(b, memory, w.ships));
    EXPECT_FALSE(CheckClipboardText("", memory, w.ships));
    // An empty read offers nothing and does not make b new again.
    EXPECT_FALSE(CheckClipboardText(b, memory, w.ships));
}

TEST(ClipboardText, HeaderForms) {
    SetupsWorld w;
    struct Case {
        std::string text;
        std::optional<std::string> setupName;  // nullopt: nothing offered
    };
    // Cases: spaces after the first comma are trimmed, leading blank lines and whitespace are
    // skipped, the ship name matches regardless of case but must match whole, the name is
    // everything after the first comma, a missing line end is accepted, and the header must be one
    // bracketed line. The last text is 21 bytes: "[Rifter, Fit]" (13), a NUL, then "garbage" (7);
    // nothing after the NUL is read.
    const std::vector<Case> cases = {
        {"[Rifter,Fit]\r\n", "Fit"},
        {"[Rifter,    Fit]\r\n", "Fit"},
        {" \t\r\n\r\n  [rifter, Fit]\t \r\nGyrostabilizer", "Fit"},
        {"[Rifter, Fit, more]\r\n", "Fit, more"},
        {"[Rifter, Fit]", "Fit"},
        {"[Rifter, Fit]\nAutocannon\n", "Fit"},
        {"[Rifter Fit]\r\n", std::nullopt},
        {"[Rifterx, Fit]\r\n", std::nullopt},
        {"[Unknown, Fit]\r\n", std::nullopt},
        {"Rifter, Fit\r\n", std::nullopt},
        {"[Rifter, Fit\r\n]", std::nullopt},
        {"[R,]", std::nullopt},
        {std::string("[Rifter, Fit]\0garbage", 21), "Fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TClipboardMemory memory;
        auto offer = CheckClipboardText(c.text, memory, w.ships);
        // The presence is asserted first, so the name is compared only when both sides hold one.
        ASSERT_EQ(offer.has_value(), c.setupName.has_value());
        if (offer) {
            EXPECT_EQ(offer->setupName, *c.setupName);
        }
    }
}

// SlotView lists kind code, module, charge and state; kind codes are 1 low, 2 med, 3 high, 4 rig,
// 5 subsystem. Fitted modules read back as state 0, offline ones as 3, and every empty place as
// {kind, "", "", 1}.
TEST(ClipboardText, ImportLineRules) {
    SetupsWorld w;
    struct Case {
        const char* label;
        const char* ship;
        std::string body;
        std::vector<SlotView> slots;
        std::vector<std::pair<std::string, int>> drones;
        std::vector<std::string> changes;  // what the import tells, in the order of the lines
    };
    // Changes come in line order. A charge is the text after the first comma, with one following
    // space dropped, so "  EMP S" reads as " EMP S": unknown, and replaced by the module's default
    // charge. An Autocannon given no charge also gets EMP S. "Smartbomb x5" names no drone and is
    // fitted as a module of that name. "[empty low slot]" takes a low place, "[empty rig slot]"
    // passes silently on a ship without rigs, and "[Empty high slot]" is no marker. On the Tengu,
    // Sub Offensive adds one low and two high places, so the third Autocannon is surplus.
    const std::vector<Case> cases = {
        {"charges and offline markers",
         "Rifter",
         "Autocannon, EMP S\r\nAutocannon,Phased Plasma S /offline\r\nAutocannon,  EMP S\r\n"
         "Stasis Webifier, No Charge, extra\r\n",
         {{1, "", "", 1}, {1, "", "", 1}, {1, "", "", 1}, {2, "Stasis Webifier", "", 0}, {2, "", "", 1},
          {3, "Autocannon", "EMP S", 0}, {3, "Autocannon", "Phased Plasma S", 3},
          {3, "Autocannon", "EMP S", 0}},  // "  EMP S" loses one space only: no charge, then the default
         {},
         {"Unknown charge \" EMP S\" of Autocannon was replaced by EMP S.",
          "Unknown charge \"No Charge\" of Stasis Webifier was left out."}},
        {"drone lines, and a drone-like line that is a module",
         "Rifter",
         "\tWarrior I x4  \r\nSmartbomb x5\r\nUnknown Drone x2\r\nHobgoblin II x1\r\n",
         {{1, "", "", 1}, {1, "", "", 1}, {1, "", "", 1}, {2, "", "", 1}, {2, "", "", 1},
          {3, "Smartbomb x5", "", 0}, {3, "", "", 1}, {3, "", "", 1}},
         {{"Warrior I", 4}, {"Hobgoblin II", 1}},
         {"Unknown drone \"Unknown Drone\" was left out."}},
        {"unknown modules, and a surplus module after an unknown one",
         "Rifter",
         "Gyrostabilizer\r\nGyrostabilizer\r\nNo Such Plate\r\nNo Such Gun, EMP S\r\nGyrostabilizer\r\n"
         "Gyrostabilizer\r\n",
         {{1, "Gyrostabilizer", "", 0}, {1, "Gyrostabilizer", "", 0}, {1, "Gyrostabilizer", "", 0},
          {2, "", "", 1}, {2, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}},
         {},
         {"Unknown module \"No Such Plate\" was left out.", "Unknown module \"No Such Gun\" was left out.",
          "\"Gyrostabilizer\" was left out: the ship has no free low slot for it."}},
        {"markers take capacity; surplus modules of a kind are dropped",
         "Rifter",
         "[empty low slot]\r\nGyrostabilizer\r\nGyrostabilizer\r\nGyrostabilizer\r\n[empty med slot]\r\n"
         "[empty rig slot]\r\n[Empty high slot]\r\n",
         {{1, "", "", 1}, {1, "Gyrostabilizer", "", 0}, {1, "Gyrostabilizer", "", 0}, {2, "", "", 1},
          {2, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}, {3, "", "", 1}},
         {},
         {"\"Gyrostabilizer\" was left out: the ship has no free low slot for it.",
          "Unknown module \"[Empty high slot]\" was left out."}},  // markers are matched in their own case
        {"subsystem modifiers add capacity",
         "Tengu",
         "Autocannon\r\nAutocannon\r\nAutocannon\r\nSub Offensive\r\nGyrostabilizer\r\n",
         {{1, "Gyrostabilizer", "", 0}, {3, "Autocannon", "EMP S", 0}, {3, "Autocannon", "EMP S", 0},
          {4, "", "", 1}, {4, "", "", 1}, {4, "", "", 1}, {5, "Sub Offensive", "", 0}, {5, "", "", 1},
          {5, "", "", 1}, {5, "", "", 1}, {5, "", "", 1}},
         {},
         {"\"Autocannon\" was left out: the ship has no free high slot for it."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case runs once with CR LF and once with every CR stripped.
        for (const char* lineEnd : {"\r\n", "\n"}) {
            SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
            // A fresh world, store and memory per run, since an already recorded text would not be
            // offered again.
            SetupsWorld local;
            TSetupCache store;
            TClipboardMemory memory;
            // The header line is always built with CR LF; the LF pass then removes its CR along
            // with the body's.
            std::string text = std::string("[") + c.ship + ", X]\r\n" + c.body;
            if (std::string(lineEnd) == "\n") {
                std::string lf;
                for (char ch : text) {
                    if (ch != '\r') lf += ch;
                }
                text = lf;
            }
            auto offer = CheckClipboardText(text, memory, local.ships);
            ASSERT_TRUE(offer);
            auto imported = ImportSetupText(store, *local.context, *offer);
            ASSERT_NE(imported.setup, nullptr) << imported.error;
            EXPECT_EQ(slotsOf(*imported.setup), c.slots);
            std::vector<std::pair<std::string, int>> drones;
            for (const auto& d : imported.setup->drones) drones.emplace_back(d.drone->name, d.count);
            EXPECT_EQ(drones, c.drones);
            std::vector<std::string> changes;
            for (const auto& change : imported.changes) changes.push_back(ImportChangeText(change));
            EXPECT_EQ(changes, c.changes);
        }
    }
}

TEST(ClipboardText, NameClashesCountUpAndBadDroneCountsImportNothing) {
    SetupsWorld w;
    TSetupCache store;
    store.createSetup("Fit", w.shipNamed("Rifter"), w.keywords);
    // The first pass finds "Fit" taken; the second also finds "Fit import 1" taken and counts up
    // to 2.
    for (const char* expected : {"Fit import 1", "Fit import 2"}) {
        TClipboardMemory memory;
        auto offer = CheckClipboardText("[Rifter, Fit]\r\n", memory, w.ships);
        ASSERT_TRUE(offer);
        EXPECT_EQ(ImportSetupText(store, *w.context, *offer).setup->name, expected);
    }
    TClipboardMemory memory;
    auto offer = CheckClipboardText("[Rifter, Bad]\r\nGyrostabilizer\r\nWarrior I xlots\r\n", memory, w.ships);
    ASSERT_TRUE(offer);
    auto result = ImportSetupText(store, *w.context, *offer);
    EXPECT_EQ(result.setup, nullptr);
    EXPECT_FALSE(result.error.empty());
    // Only "Fit" and the two imports are in the store; the refused import added nothing.
    EXPECT_EQ(store.size(), 3u);
}

// A ship with more places than a setup holds: the places go to the modules
// read before the empty places of earlier kinds, so an exported setup of that
// ship imports back with every module (found by the XML round-trip fuzzer).
TEST(ClipboardText, ModulesTakeThePlacesBeforeEmptyPlacesOfEarlierKinds) {
    SetupsWorld w;
    TSetupCache store;
    TClipboardMemory memory;
    // Huge's full layout would leave no high place, yet the two Autocannons get places: low keeps
    // 20, medium is cut to 10, and high gets 2, which makes 32 places.
    auto offer = CheckClipboardText("[Huge, Guns]\r\nGyrostabilizer\r\n\r\nAutocannon\r\nAutocannon\r\n", memory,
                                    w.ships);
    ASSERT_TRUE(offer);
    auto imported = ImportSetupText(store, *w.context, *offer);
    ASSERT_NE(imported.setup, nullptr);
    EXPECT_TRUE(imported.changes.empty());
    // Per-kind counters indexed by SlotKindIndex, one entry for each of the six kinds.
    std::array<int, 6> modules{}, places{};
    for (const auto& slot : imported.setup->slots) {
        ++places[SlotKindIndex(slot.slotKind)];
        modules[SlotKindIndex(slot.slotKind)] += slot.module != nullptr;
    }
    EXPECT_EQ(modules[SlotKindIndex(SlotKind::Low)], 1);
    EXPECT_EQ(modules[SlotKindIndex(SlotKind::High)], 2);
    EXPECT_EQ(places[SlotKindIndex(SlotKind::Low)], 20);
    EXPECT_EQ(places[SlotKindIndex(SlotKind::Medium)], 10);
    EXPECT_EQ(places[SlotKindIndex(SlotKind::High)], 2);
}

TEST(ClipboardText, AtMost32EntriesAndGarbageNeverCrashes) {
    SetupsWorld w;
    TSetupCache store;
    TClipboardMemory memory;
    std::string text = "[Huge, Many]\r\n";
    // 50 Gyrostabilizers, but Huge has only 20 low places, so 30 are surplus; the drone line and
    // the 100000-character unknown module follow them.
    for (int i = 0; i < 50; ++i) text += "Gyrostabilizer\r\n";
    text += "Warrior I x2\r\n" + std::string(100000, 'z') + "\r\n";
    auto offer = CheckClipboardText(text, memory, w.ships);
    ASSERT_TRUE(offer);
    auto imported = ImportSetupText(store, *w.context, *offer);
    ASSERT_NE(imported.setup, nullptr);
    int fitted = 0;
    for (const auto& slot : imported.setup->slots) fitted += slot.module != nullptr;
    EXPECT_EQ(fitted, 20);
    EXPECT_EQ(imported.setup->drones.size(), 1u);
    // Every Gyrostabilizer without a place is told, and the long line is cut in the message.
    ASSERT_EQ(imported.changes.size(), 31u);
    for (std::size_t i = 0; i < 30; ++i) EXPECT_EQ(imported.changes[i].kind, ImportChange::Kind::SurplusModule);
    EXPECT_EQ(ImportChangeText(imported.changes[30]),
              "Unknown module \"" + std::string(80, 'z') + "...\" was left out.");
    const ImportedSetupChanges changed{"Huge - Many", imported.changes};
    const std::string message = ImportChangesMessage(std::span(&changed, 1));
    EXPECT_EQ(message.rfind("The setup \"Huge - Many\" was imported with these changes:\n\"Gyrostabilizer\" was left "
                            "out",
                            0),
              0u)
        << message;
    // The message lists 20 of the 31 changes; 31 − 20 leaves "11 more".
    EXPECT_NE(message.find("\n... and 11 more."), std::string::npos) << message;

    // The fixed seed makes every run produce the same garbage.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255);
    static const std::string kPieces[] = {"[Rifter, G]\r\n", "\r\n", "\n", ", ", " x", " /OFFLINE", "Autocannon",
                                          "Warrior I", "[empty low slot]", "\0", "\t", " "};
    for (int round = 0; round < 200; ++round) {
        // Every round starts with a valid header so the check offers it and the import reads the
        // garbage; round r appends r pieces or raw bytes.
        std::string garbage = kPieces[0];
        for (int i = 0; i < round; ++i) {
            int b = byte(rng);
            // Values under 120 pick one of the 12 grammar pieces; the rest append the byte itself.
            garbage += b < 120 ? kPieces[b % 12] : std::string(1, static_cast<char>(b));
        }
        TClipboardMemory fresh;
        // Only the absence of a crash is checked; results are ignored.
        if (auto o = CheckClipboardText(garbage, fresh, w.ships)) ImportSetupText(store, *w.context, *o);
    }
}

TEST(ClipboardText, DroppedSubsystemAddsNoSlotsAndTheRoundTripKeepsTheSetup) {
    SetupsWorld w;
    TSetupCache store;
    TClipboardMemory memory;
    // The offer is built by hand, so the import is tested without CheckClipboardText.
    ClipboardOffer offer;
    offer.ship = &w.shipNamed("Rifter");
    offer.shipName = "Rifter";
    offer.setupName = "Sub";
    offer.text = "[Rifter, Sub]\r\nSub Defensive\r\nGyrostabilizer\r\n";
    ClipboardImport first = ImportSetupText(store, *w.context, offer);
    ASSERT_TRUE(first.setup);
    int low = 0;
    for (const auto& slot : first.setup->slots) low += slot.slotKind == SlotKind::Low;
    // Rifter has no subsystem place, so Sub Defensive is dropped and the low count stays at the
    // ship's three.
    EXPECT_EQ(low, 3);
    offer.text = ExportSetupText(*first.setup, memory);
    ClipboardImport second = ImportSetupText(store, *w.context, offer);
    ASSERT_TRUE(second.setup);
    // Exporting and importing the first result again gives the same places.
    EXPECT_EQ(slotsOf(*second.setup), slotsOf(*first.setup));
}

TEST(ClipboardText, NamesWithControlCharactersAreRefused) {
    SetupsWorld w;
    TSetupCache store;
    ClipboardOffer offer;
    offer.ship = &w.shipNamed("Rifter");
    offer.shipName = "Rifter";
    offer.setupName = "Evil\x1b";
    offer.text = "[Rifter, Evil\x1b]\r\nGyrostabilizer\r\n";
    ClipboardImport result = ImportSetupText(store, *w.context, offer);
    EXPECT_FALSE(result.setup);
    EXPECT_NE(result.error.find("control character"), std::string::npos) << result.error;
    // The refusal happens before anything is added to the store.
    EXPECT_TRUE(store.empty());
    // A name that got in some other way is written on one line.
    TClipboardMemory memory;
    TSetup* s = store.createSetup("A\rB", w.shipNamed("Rifter"), w.keywords);
    // createSetup accepts the CR; the export writes it as a space, and the 15 characters cover the
    // whole header with its CR LF.
    EXPECT_EQ(ExportSetupText(*s, memory).substr(0, 15), "[Rifter, A B]\r\n");
}

}  // namespace
}  // namespace zentyr
