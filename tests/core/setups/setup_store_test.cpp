/*
 * Tests TSetupCache and TSetup against the small world built by SetupsWorld, then checks
 * ItemNameIndex lookups against the databases' own name scans. The store tests cover how a new
 * setup is laid out from the ship's slot-count attributes, list order and head changes when setups
 * are duplicated and deleted, drone nodes and their sums, default charge loading and unique import
 * names. Each test builds its own world and store, so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#include "core/setups/Setup.h"
#include "core/setups/setups_fixture.h"
#include "core/setups/ItemNames.h"
#include "core/util/Text.h"

namespace zentyr {
namespace {

using test::SetupsWorld;

// Collects names in the order setups() yields them, so the order assertions below rely on that
// iteration following the store's list order.
std::vector<std::string> namesOf(const TSetupCache& store) {
    std::vector<std::string> names;
    for (const auto& s : store.setups()) names.push_back(s->name);
    return names;
}

// Slots are laid out in runs of low, medium and high places from the ship's counts. Rifter's
// counts of 3, 2 and 3 give three places of code 1, two of code 2 and three of code 3.
TEST(SetupStore, CreateLaysOutTheShipsSlotRuns) {
    SetupsWorld w;
    TSetupCache store;
    TSetup* s = store.createSetup("A", w.shipNamed("Rifter"), w.keywords);
    // A new setup starts out modified and not open in any window.
    EXPECT_TRUE(s->modified);
    EXPECT_FALSE(s->openInWindow);
    std::vector<int> kinds;
    for (const auto& slot : s->slots) kinds.push_back(SlotKindCode(slot.slotKind));
    std::vector<int> expected = {1, 1, 1, 2, 2, 3, 3, 3};
    // Every place past the ship's slots keeps kind code 0, up to kSlotCount.
    expected.resize(kSlotCount, 0);
    EXPECT_EQ(kinds, expected);
    for (const auto& slot : s->slots) {
        EXPECT_EQ(slot.moduleState, ModuleState::Online);
        EXPECT_EQ(slot.module, nullptr);
    }
    // A ship with more slots than places fills the 32 places and stops.
    TSetup* huge = store.createSetup("H", w.shipNamed("Huge"), w.keywords);
    // Huge has 20 low slots, which take places 0 to 19. Only 12 of its 20 medium slots fit, in
    // places 20 to 31, and its high and rig slots get no place at all.
    EXPECT_EQ(huge->slots[19].slotKind, SlotKind::Low);
    EXPECT_EQ(huge->slots[20].slotKind, SlotKind::Medium);
    EXPECT_EQ(huge->slots[31].slotKind, SlotKind::Medium);
}

TEST(SetupStore, OrderHeadDuplicateAndDelete) {
    SetupsWorld w;
    TSetupCache store;
    const TShip& rifter = w.shipNamed("Rifter");
    const TShip& mega = w.shipNamed("Megathron");
    TSetup* a = store.createSetup("A", rifter, w.keywords);
    TSetup* b = store.createSetup("B", mega, w.keywords);
    TSetup* c = store.createSetup("C", rifter, w.keywords);
    // The first setup created becomes the head.
    EXPECT_EQ(store.head(), a);

    a->slots[0].module = w.mod("Gyrostabilizer");
    a->drones.push_back({w.dr("Warrior I"), 3, true});
    a->implants[0] = &w.skills.implants[0];
    a->implantActive[0] = true;
    // The booster is owned through a unique_ptr, so the duplicate must build its own booster
    // rather than share this one.
    a->boosters[1] = std::make_unique<TBooster>(CopyBooster(w.skills.boosters[0]));
    a->boosterActive[1] = true;
    a->modified = false;
    TSetup* copy = store.duplicateSetup(*a);
    // The copy goes directly after its source, ahead of B, and has an empty name.
    EXPECT_EQ(namesOf(store), (std::vector<std::string>{"A", "", "B", "C"}));
    EXPECT_TRUE(copy->modified);
    EXPECT_EQ(copy->ship, &rifter);
    EXPECT_EQ(copy->slots, a->slots);
    ASSERT_EQ(copy->drones.size(), 1u);
    EXPECT_EQ(copy->drones.front().count, 3);
    EXPECT_TRUE(copy->drones.front().active);
    // Implants are compared by pointer, so both setups point at the same implant entry.
    EXPECT_EQ(copy->implants[0], a->implants[0]);
    EXPECT_TRUE(copy->implantActive[0]);
    ASSERT_TRUE(copy->boosters[1]);
    // The copied booster is a separate object that still points at the same source booster.
    EXPECT_NE(copy->boosters[1].get(), a->boosters[1].get());
    EXPECT_EQ(copy->boosters[1]->source, &w.skills.boosters[0]);
    EXPECT_TRUE(copy->boosterActive[1]);
    copy->name = "A copy";

    c->modified = false;
    store.deleteSetup(a);  // the head: the next one becomes head, a sibling is marked
    EXPECT_EQ(store.head(), copy);
    EXPECT_EQ(namesOf(store), (std::vector<std::string>{"A copy", "B", "C"}));
    EXPECT_TRUE(copy->modified);
    // C is also a Rifter setup but stays unmodified, so deleting the head does not mark every
    // setup of that ship.
    EXPECT_FALSE(c->modified);

    // The Rifter setups are "A copy" and C. When the second argument is true, only setups open in
    // a window are counted.
    EXPECT_EQ(store.countSetupsOfShip(&rifter, false), 2);
    c->openInWindow = true;
    EXPECT_EQ(store.countSetupsOfShip(&rifter, true), 1);
    EXPECT_EQ(store.findSetup(&rifter, "C"), c);
    // Name matching is case-sensitive and also requires the ship to match.
    EXPECT_EQ(store.findSetup(&rifter, "c"), nullptr);
    EXPECT_EQ(store.findSetup(&mega, "C"), nullptr);

    // Filling the vector with "stale" first shows that listSetupNames clears its output before
    // listing.
    std::vector<std::string> names = {"stale"};
    // C is open in a window and is left out when no setup is given as the exception.
    store.listSetupNames(&rifter, names, nullptr);
    EXPECT_EQ(names, (std::vector<std::string>{"A copy"}));
    // Passing C as the third argument lists it even though it is open.
    store.listSetupNames(&rifter, names, c);
    EXPECT_EQ(names, (std::vector<std::string>{"A copy", "C"}));

    // Deleting every setup, in any order, leaves no head and an empty store.
    store.deleteSetup(b);
    store.deleteSetup(copy);
    store.deleteSetup(c);
    EXPECT_EQ(store.head(), nullptr);
    EXPECT_TRUE(store.empty());
}

TEST(SetupStore, DronesAndTheirSums) {
    SetupsWorld w;
    TSetupCache store;
    TSetup* s = store.createSetup("A", w.shipNamed("Rifter"), w.keywords);
    s->modified = false;
    // Any drone added this way marks the setup modified.
    TSetupDrone* hob = s->addDrones(w.dr("Hobgoblin II"), nullptr, 2, true);
    EXPECT_TRUE(s->modified);
    // Same drone as the given node: its count grows by one, the count argument is unused.
    EXPECT_EQ(s->addDrones(w.dr("Hobgoblin II"), hob, 7), hob);
    EXPECT_EQ(hob->count, 3);
    // A different drone gets a new node even when an existing node is passed in.
    TSetupDrone* warrior = s->addDrones(w.dr("Warrior I"), hob, 4, false);
    EXPECT_NE(warrior, hob);
    EXPECT_EQ(s->drones.size(), 2u);

    // Volume 5.4 rounds to 5 per drone before multiplying: 3 x 5 + 4 x 5.
    EXPECT_EQ(s->droneBayUsed(test::kVolume), 35);
    // Warrior was added inactive, so only Hobgoblin's 3 active drones count here, at 5 bandwidth
    // each, which gives 15. The bay sum above counts every node.
    EXPECT_EQ(s->bandwidthUsed(test::kBandwidth), 15);
    EXPECT_EQ(s->activeDroneCount(), 3);
    s->deactivateAllDrones();
    EXPECT_EQ(s->activeDroneCount(), 0);
    s->removeDroneNode(hob);
    EXPECT_EQ(s->drones.size(), 1u);
    EXPECT_EQ(s->drones.front().drone, w.dr("Warrior I"));
    TSetupDrone foreign;
    // Removing a node that is not in this setup's list changes nothing.
    s->removeDroneNode(&foreign);
    EXPECT_EQ(s->drones.size(), 1u);
}

// Slots 5 to 7 are Rifter's high places. The fixture gives Autocannon charge group 83 with
// capacity 1, and gives Launcher group 84 with no capacity.
TEST(SetupStore, DefaultChargesNeedChargeGroupAndCapacity) {
    SetupsWorld w;
    TSetupCache store;
    TSetup* s = store.createSetup("A", w.shipNamed("Rifter"), w.keywords);
    s->slots[5].module = w.mod("Autocannon");
    s->slots[6].module = w.mod("Launcher");  // charge group but no capacity
    s->slots[7].module = w.mod("Autocannon");
    s->slots[7].charge = w.ch("Phased Plasma S");
    s->loadDefaultCharges(w.charges, w.keywords);
    // EMP S is listed before Phased Plasma S in group 83, and the charge set on slot 7 is kept.
    EXPECT_EQ(s->slots[5].charge, w.ch("EMP S"));
    EXPECT_EQ(s->slots[6].charge, nullptr);
    EXPECT_EQ(s->slots[7].charge, w.ch("Phased Plasma S"));
}

TEST(SetupStore, UniqueImportNameCountsUp) {
    SetupsWorld w;
    TSetupCache store;
    const TShip& rifter = w.shipNamed("Rifter");
    EXPECT_EQ(UniqueImportName(store, &rifter, "Fit"), "Fit");
    store.createSetup("Fit", rifter, w.keywords);
    // A name already taken for the ship gets " import N", with N counting up from 1 until the name
    // is free.
    EXPECT_EQ(UniqueImportName(store, &rifter, "Fit"), "Fit import 1");
    store.createSetup("Fit import 1", rifter, w.keywords);
    EXPECT_EQ(UniqueImportName(store, &rifter, "Fit"), "Fit import 2");
    // Names are unique per ship, so the same name is free for Tengu.
    EXPECT_EQ(UniqueImportName(store, &w.shipNamed("Tengu"), "Fit"), "Fit");
}

}  // namespace
}  // namespace zentyr

namespace zentyr {
namespace {

// Each index lookup must give the same pointer, null included, as the linear moduleByName,
// droneByName, chargeByName or shipByName scan.
TEST(ItemNameIndex, AnswersLikeTheDatabaseScans) {
    test::SetupsWorld w;
    ItemNameIndex names(*w.context);
    // The names cover case changes, a trailing space, a truncated name, a name with digits and the
    // empty string.
    for (const char* name : {"Autocannon", "AUTOCANNON", "autocannon ", "Autocanno", "Smartbomb x5", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(names.module(name), w.modules.moduleByName(name));
    }
    EXPECT_EQ(names.drone("warrior i"), w.dr("Warrior I"));
    EXPECT_EQ(names.charge("emp s"), w.ch("EMP S"));
    EXPECT_EQ(names.ship("TENGU"), &w.shipNamed("Tengu"));
    EXPECT_EQ(names.ship("Teng"), nullptr);
    // Equal names: the first in file order wins.
    TModuleDatabase twins({test::SetupsWorld::module("Twin", SlotKind::Low, {}), test::SetupsWorld::module("TWIN", SlotKind::Medium, {}),
                           test::SetupsWorld::module("\x8A" "aber \xC9mitter Array II", SlotKind::High, {})},
                          {});
    // This index is built from separate databases instead of a context, so each small table can be
    // tested on its own.
    ItemNameIndex twinNames(w.ships, twins, w.charges);
    EXPECT_EQ(twinNames.module("twin"), &twins.modules()[0]);
    // 8-bit letters fold too, past the first eight bytes as well.
    EXPECT_EQ(twinNames.module("\x9A" "ABER \xE9MITTER array ii"), &twins.modules()[2]);
    // A query one byte shorter than the stored name finds nothing.
    EXPECT_EQ(twinNames.module("\x9A" "ABER \xE9MITTER array i"), nullptr);
    // The signs next to the letters ('@' '[' before, '`' '{' after) do not fold.
    TModuleDatabase signs({test::SetupsWorld::module("Mark `z{", SlotKind::Rig, {}),
                           test::SetupsWorld::module("Mark @Z[", SlotKind::Subsystem, {})},
                          {});
    ItemNameIndex signNames(w.ships, signs, w.charges);
    // If these signs were folded with the letters, the two names would fold alike and both queries
    // would return the first module.
    EXPECT_EQ(signNames.module("MARK `Z{"), &signs.modules()[0]);
    EXPECT_EQ(signNames.module("mark @z["), &signs.modules()[1]);
    // The same past sixteen bytes, where plain ASCII folds sixteen at a time.
    for (const char* prefix : {"", "\xE9"}) {
        SCOPED_TRACE(prefix);
        TModuleDatabase longSigns({test::SetupsWorld::module(std::string(prefix) + "Mark `z{ of the long names", SlotKind::Rig, {}),
                                   test::SetupsWorld::module(std::string(prefix) + "Mark @Z[ of the long names", SlotKind::Rig, {})},
                                  {});
        ItemNameIndex longNames(w.ships, longSigns, w.charges);
        EXPECT_EQ(longNames.module(std::string(prefix) + "MARK `Z{ OF THE LONG NAMES"), &longSigns.modules()[0]);
        EXPECT_EQ(longNames.module(std::string(prefix) + "mark @z[ of the long names"), &longSigns.modules()[1]);
        EXPECT_EQ(FoldedNameHash(std::string(prefix) + "Mark `z{ of the long names"),
                  FoldedNameHash(std::string(prefix) + "MARK `Z{ OF THE LONG NAMES"));
    }
    // Long names alike in their first forty bytes differ by their tail, as
    // written and folded; a tail off by one byte finds nothing.
    const std::string stem = "Long Named Heavy Capacitor Battery of the ";
    // The stem is 42 bytes long, so these names are still the same past their first forty bytes.
    TModuleDatabase tails({test::SetupsWorld::module(stem + "First Kind", SlotKind::Medium, {}),
                           test::SetupsWorld::module(stem + "First Kinds", SlotKind::Medium, {}),
                           test::SetupsWorld::module(stem + "Other Kind", SlotKind::Medium, {})},
                          {});
    ItemNameIndex tailNames(w.ships, tails, w.charges);
    EXPECT_EQ(tailNames.module(stem + "First Kind"), &tails.modules()[0]);
    EXPECT_EQ(tailNames.module(stem + "First Kinds"), &tails.modules()[1]);
    EXPECT_EQ(tailNames.module(upperText(stem + "Other Kind")), &tails.modules()[2]);
    // "Kine" has the same length as "Kind" and differs only in its last byte, while "Other Kin" is
    // one byte short. Neither may match.
    EXPECT_EQ(tailNames.module(stem + "First Kine"), nullptr);
    EXPECT_EQ(tailNames.module(stem + "Other Kin"), nullptr);
    // Every name of the world, as written and in either case.
    for (const TModule& m : w.modules.modules()) {
        EXPECT_EQ(names.module(m.name), w.modules.moduleByName(m.name)) << m.name;
        EXPECT_EQ(names.module(upperText(m.name)), w.modules.moduleByName(m.name)) << m.name;
    }
}

}  // namespace
}  // namespace zentyr
