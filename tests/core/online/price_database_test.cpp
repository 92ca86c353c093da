/*
 * Exercises the price database that CreatePriceDatabase builds over a small PriceWorld of modules,
 * drones and ships. It covers how service and user prices set entry states, which items enter the
 * query queue, how SetupPrice sums a fitting and queues stale or missing prices, and how favourite
 * groups get negative IDs. The rest covers Favorites.dat, written by SaveFavoritesAndPrices and
 * read by LoadFavoritesAndPrices: the packed price word, the byte layout, round trips, optional
 * and malformed sections, and deletion when nothing is left. The fixture pins the database clock
 * to a settable `now`, so dates and staleness are fixed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "online_fixture.h"
#include "support/temp_dir.h"
#include "core/online/PriceDatabase.h"
#include "core/options/Options.h"
#include "core/setups/Setup.h"
#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {
namespace {

using test::PriceWorld;

// The database keeps reading `options` after construction: later tests change
// options.priceUpdateRate and the database follows.
class Prices : public ::testing::Test {
protected:
    Prices() {
        options.proxyEnable = false;
        db = CreatePriceDatabase(options, world.modules, world.ships);
        db->clock = [this] { return now; };
    }

    // Pending requests are taken by a worker only; without a dispatcher no
    // worker starts, so the queue can be inspected.
    std::size_t pending() const { return db->pendingCount(); }

    PriceWorld world;
    TOptions options;
    double now = 45000.0;
    std::unique_ptr<TPriceDatabase> db;
};

// Nine slots: all four modules, both drones and all three ships, including the ones without a type
// ID.
TEST_F(Prices, CapacityCoversEveryPricedItem) { EXPECT_EQ(db->capacity(), 4u + 2u + 3u); }

TEST_F(Prices, ServiceAndUserPriceStates) {
    struct Case {
        std::int64_t price;
        std::uint8_t serviceState;
        std::uint8_t userState;
    };
    // 536870911 is 2^29 - 1, the largest price that fits the 29-bit field of the packed word. One
    // more switches both kinds to their Large state.
    for (const Case& c : {Case{0, kPriceService, kPriceUser}, Case{536870911, kPriceService, kPriceUser},
                          Case{536870912, kPriceServiceLarge, kPriceUserLarge}}) {
        db->SetServicePrice(1, 7.5, c.price);
        EXPECT_EQ(db->FindPrice(1)->state, c.serviceState) << c.price;
        EXPECT_EQ(db->FindPrice(1)->price, c.price);
        EXPECT_EQ(db->FindPrice(1)->date, 7.5);
        db->SetUserPrice(2, c.price);
        EXPECT_EQ(db->FindPrice(2)->state, c.userState) << c.price;
        // User prices carry no date, unlike service prices.
        EXPECT_EQ(db->FindPrice(2)->date, 0.0);
    }
    // Keys 1 and 2 are reused by every case, so later calls overwrite earlier ones and the count
    // stays at two.
    EXPECT_EQ(db->Count(), 2);
    EXPECT_TRUE(db->modified);
}

TEST_F(Prices, NoPriceFromTheService) {
    // New entry: queried, no price.
    db->SetServicePrice(5, 10.0, kNoPrice);
    EXPECT_EQ(db->FindPrice(5)->state, kPriceQueried);
    EXPECT_EQ(db->FindPrice(5)->price, 0);
    EXPECT_EQ(db->FindPrice(5)->date, 10.0);
    // A second "no price" keeps it queried with a fresh date.
    db->SetServicePrice(5, 11.0, kNoPrice);
    EXPECT_EQ(db->FindPrice(5)->state, kPriceQueried);
    EXPECT_EQ(db->FindPrice(5)->date, 11.0);
    // An existing price is kept, and its state still matches its size.
    db->SetServicePrice(6, 1.0, 1500000000);
    db->SetServicePrice(6, 2.0, kNoPrice);
    EXPECT_EQ(db->FindPrice(6)->state, kPriceServiceLarge);
    EXPECT_EQ(db->FindPrice(6)->price, 1500000000);
    EXPECT_EQ(db->FindPrice(6)->date, 2.0);
    db->SetUserPrice(7, 12);
    // Even a user price turns into a service state when the service answers with no price, though
    // the amount 12 is kept.
    db->SetServicePrice(7, 3.0, kNoPrice);
    EXPECT_EQ(db->FindPrice(7)->state, kPriceService);
    EXPECT_EQ(db->FindPrice(7)->price, 12);
}

// Of seven calls only three enter the queue: module 100 once, drone 200 and ship 300. The
// duplicate merges, the faction module 102 is refused, and items without a type ID are skipped.
TEST_F(Prices, QueueingRules) {
    db->QueueModule(world.module(0));
    db->QueueModule(world.module(0));  // merged while pending
    db->QueueModule(world.module(2));  // not a market module
    db->QueueModule(world.module(3));  // no type ID
    db->QueueShip(world.ship(2));      // no type ID
    db->QueueDrone(world.drone(0));
    db->QueueShip(world.ship(0));
    EXPECT_EQ(pending(), 3u);
    // Without a dispatcher nothing starts and the queue stays.
    db->StartPriceUpdate();
    EXPECT_FALSE(db->Running());
    EXPECT_EQ(pending(), 3u);
}

// Ship 300 carries module 100 in slots 0 and 6, module 101 in slot 5, and a stack of five of drone
// 200. The sums below therefore count module 100 twice and the drone price five times.
class SetupPrices : public Prices {
protected:
    SetupPrices() : setup("Fit", &world.ship(0)) {
        setup.slots[0].module = &world.module(0);
        setup.slots[5].module = &world.module(1);
        setup.slots[6].module = &world.module(0);
        setup.slots[31].module = &world.module(3);  // no type ID: skipped
        setup.addDrones(&world.drone(0), nullptr, 5);
    }
    TSetup setup;
};

TEST_F(SetupPrices, SumsShipModulesAndDroneStacks) {
    db->SetUserPrice(300, 1000000);
    db->SetServicePrice(100, now, 250);
    db->SetUserPrice(101, 3);
    db->SetServicePrice(200, now, 7);
    // 1000000 for the ship, 250 for each of the two module 100 slots, 3 for module 101, and 5 * 7
    // for the drones.
    EXPECT_EQ(SetupPrice(*db, setup), 1000000 + 250 + 3 + 250 + 5 * 7);
}

TEST_F(SetupPrices, RateZeroQueuesNothingButStillSums) {
    options.priceUpdateRate = 0;
    db->SetServicePrice(100, 1.0, 40);
    // Only module 100 has a price, counted in two slots, so 2 * 40 = 80. Items without entries add
    // nothing, and at rate 0 they are not queued.
    EXPECT_EQ(SetupPrice(*db, setup), 80);
    EXPECT_EQ(pending(), 0u);
}

TEST_F(SetupPrices, StaleServicePricesAndMissingOnesAreQueuedUserPricesNever) {
    options.priceUpdateRate = 1;
    db->SetServicePrice(100, now - 2.0, 40);  // two days old with a rate of one day
    db->SetUserPrice(101, 9);
    db->SetUserPrice(300, 9);
    // Drone 200 has no entry.
    EXPECT_EQ(SetupPrice(*db, setup), 40 + 9 + 9 + 40);
    EXPECT_EQ(pending(), 2u);  // module 100 (once) and drone 200

    // A second database with a rate of three days. The two-day-old price is still fresh and the
    // drone price is dated now, so nothing is queued.
    PriceWorld other;
    TOptions otherOptions;
    otherOptions.priceUpdateRate = 3;
    TPriceDatabase fresh(otherOptions, 10);
    fresh.clock = [this] { return now; };
    fresh.SetServicePrice(100, now - 2.0, 40);
    fresh.SetUserPrice(101, 1);
    fresh.SetUserPrice(300, 1);
    fresh.SetServicePrice(200, now, 1);
    SetupPrice(fresh, setup);
    EXPECT_EQ(fresh.pendingCount(), 0u);
}

// A queried entry without a price is not queued while the rate is 0, but it is queued once the
// rate becomes 1, since its date is 0.
TEST_F(SetupPrices, QueriedEntryWithoutPriceIsQueuedOnceARateIsSet) {
    db->SetServicePrice(100, 0.0, kNoPrice);
    options.priceUpdateRate = 0;
    SetupPrice(*db, setup);
    EXPECT_EQ(pending(), 0u);
    options.priceUpdateRate = 1;
    SetupPrice(*db, setup);
    EXPECT_GE(pending(), 1u);
}

// New IDs count down from -2 and take the first unused value. With -2 and -4 taken it is -3, then
// -5, and after -4 is removed it is -4 again. Names match case-sensitively and are cut to 255
// characters.
TEST_F(Prices, FavoriteGroupIds) {
    db->AddFavoriteGroup("Tank", -2);
    db->AddFavoriteGroup("Guns", -4);
    EXPECT_EQ(db->NextFavoriteGroupId(), -3);
    db->AddFavoriteGroup("Misc", db->NextFavoriteGroupId());
    EXPECT_EQ(db->NextFavoriteGroupId(), -5);
    EXPECT_EQ(db->FindFavoriteGroup("Guns")->id, -4);
    EXPECT_EQ(db->FindFavoriteGroup("guns"), nullptr);
    EXPECT_TRUE(db->RemoveFavoriteGroup(-4));
    EXPECT_FALSE(db->RemoveFavoriteGroup(-4));
    EXPECT_EQ(db->NextFavoriteGroupId(), -4);
    EXPECT_EQ(db->AddFavoriteGroup(std::string(300, 'n'), -9).name.size(), 255u);
}

// --- Favorites.dat ---

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Reads a little-endian 32-bit word at a byte offset. The top byte is widened to uint32 before
    // shifting, so bit 31 is not shifted within a signed int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The packed word holds the state in its top three bits (queried 0, user 1, user large 2, service
// 3, service large 4 in these cases) and the price in the low 29 bits. Large states store whole
// thousands, so 1500000123 packs as 1500000.
TEST_F(Prices, PackedPrices) {
    struct Case {
        std::uint8_t state;
        std::int64_t price;
        std::uint32_t packed;
    };
    for (const Case& c : {
             Case{kPriceQueried, 0, 0u},
             Case{kPriceUser, 123, (1u << 29) | 123u},
             Case{kPriceService, 536870911, (3u << 29) | 536870911u},
             Case{kPriceServiceLarge, 1500000000, (4u << 29) | 1500000u},
             Case{kPriceServiceLarge, 1500000123, (4u << 29) | 1500000u},
             Case{kPriceUserLarge, 536870911999, (2u << 29) | 536870911u},
             // Too large even in thousands: the largest value instead of wrapping.
             Case{kPriceUserLarge, 536870912000, (2u << 29) | 536870911u},
             Case{kPriceServiceLarge, INT64_MAX, (4u << 29) | 536870911u},
             // Negative prices cannot be stored; they become 0.
             Case{kPriceUser, -5, 1u << 29},
         }) {
        TPriceEntry entry;
        entry.state = c.state;
        entry.price = c.price;
        EXPECT_EQ(PackPrice(entry), c.packed) << c.price;
    }
}

// Large states keep only thousands, so 1500000123 comes back as 1500000000 while its date survives
// exactly.
TEST_F(Prices, RoundTripThroughTheFile) {
    test::TempDir dir;
    const auto file = dir / "Favorites.dat";
    db->AddFavoriteGroup("Tank", -2);
    db->AddFavoriteGroup("Guns", -3);
    world.module(1).favoritesFolder = -3;  // favourite without a price
    world.module(2).favoritesFolder = -1;
    db->SetServicePrice(100, 44000.25, 1500000123);
    db->SetUserPrice(102, 77);
    db->SetServicePrice(201, 43000.5, kNoPrice);
    db->SetUserPrice(301, 2000000000);
    ASSERT_TRUE(SaveFavoritesAndPrices(*db, world.modules, world.ships, file));
    const std::vector<std::uint8_t> first = readFileBytes(file);

    // Layout: 2 groups, then 3 modules (100, 101, 102 in table order).
    EXPECT_EQ(u32At(first, 0), 2u);
    // The group count comes first, then each group as a length byte, the four letters of "Tank" or
    // "Guns", and a 4-byte ID.
    std::size_t modulesAt = 4 + (1 + 4 + 4) + (1 + 4 + 4);
    EXPECT_EQ(u32At(first, modulesAt), 3u);
    EXPECT_EQ(u32At(first, modulesAt + 4), 100u);
    EXPECT_EQ(u32At(first, modulesAt + 12), (4u << 29) | 1500000u);
    // Module entries are 20 bytes each: type, folder, packed price and an 8-byte date.
    EXPECT_EQ(u32At(first, modulesAt + 4 + 20), 101u);
    // The folder is stored as a signed 32-bit value, so -3 reads back as its two's-complement
    // word.
    EXPECT_EQ(u32At(first, modulesAt + 4 + 20 + 4), static_cast<std::uint32_t>(-3));
    EXPECT_EQ(u32At(first, modulesAt + 4 + 20 + 8), 0u);  // no price: packed 0, date 0
    EXPECT_EQ(u32At(first, modulesAt + 4 + 20 + 12), 0u);
    EXPECT_EQ(u32At(first, modulesAt + 4 + 20 + 16), 0u);

    // A fresh world is used because loading writes folder numbers into the module tables
    // themselves.
    PriceWorld again;
    TOptions otherOptions;
    auto loaded = CreatePriceDatabase(otherOptions, again.modules, again.ships);
    LoadFavoritesAndPrices(*loaded, again.modules, again.ships, file);
    EXPECT_FALSE(loaded->modified);
    ASSERT_EQ(loaded->FavoriteGroups().size(), 2u);
    EXPECT_EQ(loaded->FavoriteGroups().back().name, "Guns");
    EXPECT_EQ(again.module(1).favoritesFolder, -3);
    EXPECT_EQ(again.module(2).favoritesFolder, -1);
    EXPECT_EQ(again.module(0).favoritesFolder, 0);
    EXPECT_EQ(loaded->FindPrice(100)->price, 1500000000);
    EXPECT_EQ(loaded->FindPrice(100)->state, kPriceServiceLarge);
    EXPECT_EQ(loaded->FindPrice(100)->date, 44000.25);
    EXPECT_EQ(loaded->FindPrice(102)->state, kPriceUser);
    EXPECT_EQ(loaded->FindPrice(201)->state, kPriceQueried);
    EXPECT_EQ(loaded->FindPrice(201)->date, 43000.5);
    EXPECT_EQ(loaded->FindPrice(301)->price, 2000000000);
    EXPECT_EQ(loaded->FindPrice(301)->state, kPriceUserLarge);
    // The favourite without a price comes back as a queried entry dated 0.
    ASSERT_NE(loaded->FindPrice(101), nullptr);
    EXPECT_EQ(loaded->FindPrice(101)->state, kPriceQueried);
    EXPECT_EQ(loaded->FindPrice(101)->date, 0.0);

    // Nothing changed: nothing written. Once modified, the same bytes again
    // except for the new entry of module 101 (packed 0 either way).
    EXPECT_FALSE(SaveFavoritesAndPrices(*loaded, again.modules, again.ships, file));
    loaded->modified = true;
    ASSERT_TRUE(SaveFavoritesAndPrices(*loaded, again.modules, again.ships, file));
    EXPECT_EQ(readFileBytes(file), first);
}

// Builds file bytes with zero groups followed by the given words verbatim. Sections are simply
// concatenated, so each caller writes its own counts.
std::vector<std::uint8_t> favoritesFile(std::initializer_list<std::initializer_list<std::uint32_t>> sections) {
    // Each section: count, then 5 words per entry (type, folder, packed, date low, date high).
    ByteWriter w;
    w.u32(0);  // no groups
    for (const auto& section : sections) {
        for (std::uint32_t word : section) w.u32(word);
    }
    return w.take();
}

TEST_F(Prices, OptionalSectionsUnknownTypesAndOddStates) {
    test::TempDir dir;
    // Ends after the module section; an unknown module and state 6 are skipped.
    dir.write("a.dat", favoritesFile({{3, 100, 0, (3u << 29) | 5u, 0, 0, 999, -2u, 1u << 29, 0, 0, 101, 0, 6u << 29, 0, 0}}));
    // Of the three module entries, only module 100 survives, with state 3 (service) and price 5.
    LoadFavoritesAndPrices(*db, world.modules, world.ships, dir / "a.dat");
    EXPECT_EQ(db->FindPrice(100)->price, 5);
    EXPECT_EQ(db->FindPrice(999), nullptr);
    EXPECT_EQ(db->FindPrice(101), nullptr);
    EXPECT_EQ(db->Count(), 1);

    // Modules and drones, no ship section.
    TOptions o;
    auto second = CreatePriceDatabase(o, world.modules, world.ships);
    // An empty module section, then one drone entry for 200 with a user price of 8.
    dir.write("b.dat", favoritesFile({{0}, {1, 200, 0, 1u << 29 | 8u, 0, 0}}));
    LoadFavoritesAndPrices(*second, world.modules, world.ships, dir / "b.dat");
    EXPECT_EQ(second->FindPrice(200)->price, 8);

    // A missing file leaves the database empty.
    auto third = CreatePriceDatabase(o, world.modules, world.ships);
    LoadFavoritesAndPrices(*third, world.modules, world.ships, dir / "missing.dat");
    EXPECT_EQ(third->Count(), 0);
}

// Each malformed case must throw FileError and leave prices, groups and folders untouched. A later
// save must refuse, returning false and keeping the bad bytes on disk, even after SetUserPrice
// marks the database modified. Case 4 is well formed and only must not throw.
TEST_F(Prices, MalformedFilesChangeNothingAndAreNeverOverwritten) {
    test::TempDir dir;
    ByteWriter badGroup;
    badGroup.u32(1);
    badGroup.shortText("G");
    badGroup.i32(0);  // group ID 0 means "no group"
    const std::vector<std::vector<std::uint8_t>> cases = {
        {1, 0},                                                  // truncated group count
        favoritesFile({{5, 100, 0, 0, 0, 0}}),                   // count larger than the file
        favoritesFile({{1, 100, -2u, (3u << 29) | 5u, 0}}),      // entry cut in its date
        favoritesFile({{0}, {1, 200}}),                          // drone entry cut
        favoritesFile({{0}, {0}, {0}, {}}),                      // fine: trailing nothing
        badGroup.take(),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PriceWorld fresh;
        TOptions o;
        auto prices = CreatePriceDatabase(o, fresh.modules, fresh.ships);
        const std::string name = "bad" + std::to_string(i) + ".dat";
        dir.write(name, cases[i]);
        if (i == 4) {
            EXPECT_NO_THROW(LoadFavoritesAndPrices(*prices, fresh.modules, fresh.ships, dir / name));
            continue;
        }
        EXPECT_THROW(LoadFavoritesAndPrices(*prices, fresh.modules, fresh.ships, dir / name), FileError) << i;
        EXPECT_EQ(prices->Count(), 0) << i;
        EXPECT_TRUE(prices->FavoriteGroups().empty()) << i;
        EXPECT_EQ(fresh.module(0).favoritesFolder, 0) << i;
        prices->SetUserPrice(100, 1);
        EXPECT_FALSE(SaveFavoritesAndPrices(*prices, fresh.modules, fresh.ships, dir / name)) << i;
        EXPECT_EQ(readFileBytes(dir / name), cases[i]) << i;
    }
}

// Saving with no groups, no folders in use and no prices removes the file and still returns true.
// A single ship price is enough to write it again.
TEST_F(Prices, FileIsDeletedWhenNothingIsLeftToKeep) {
    test::TempDir dir;
    const auto file = dir / "Favorites.dat";
    db->AddFavoriteGroup("Only", -2);
    world.module(0).favoritesFolder = -2;
    ASSERT_TRUE(SaveFavoritesAndPrices(*db, world.modules, world.ships, file));
    EXPECT_TRUE(std::filesystem::exists(file));

    // Deleting the last group (its modules go back to no group) removes the file.
    DeleteFavoriteGroup(*db, world.modules, -2);
    EXPECT_EQ(world.module(0).favoritesFolder, 0);
    ASSERT_TRUE(SaveFavoritesAndPrices(*db, world.modules, world.ships, file));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A ship price alone keeps the file.
    db->SetUserPrice(301, 5);
    ASSERT_TRUE(SaveFavoritesAndPrices(*db, world.modules, world.ships, file));
    EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace zentyr
