#include <gtest/gtest.h>

#include "online_fixture.h"
#include "fakeservices/FakeServices.h"
#include "core/online/PriceThread.h"
#include "core/options/Options.h"

namespace zentyr {
namespace {

using test::PriceWorld;
using test::UiLoop;

TEST(PriceAnswer, PriceTextRules) {
    auto wrap = [](const std::string& text) {
        return "HTTP/1.0 200 OK<marketstat><avg_sell_price>" + text + "</avg_sell_price></marketstat>";
    };
    struct Case {
        std::string answer;
        std::int64_t price;
    };
    for (const Case& c : {
             Case{wrap("1234.49"), 1234},
             Case{wrap("1234.5"), 1234},  // halves go to the even neighbour
             Case{wrap("1235.5"), 1236},
             Case{wrap("0.5"), 0},
             Case{wrap("17"), 17},
             Case{wrap("0"), kNoPrice},
             Case{wrap("None"), kNoPrice},
             Case{wrap(""), kNoPrice},
             Case{wrap("12,5"), kNoPrice},
             Case{wrap("abc"), kNoPrice},
             Case{wrap(" 12"), kNoPrice},
             Case{wrap("-3"), kNoPrice},
             Case{wrap("1e300"), kNoPrice},
             Case{"", kNoPrice},
             Case{"<avg_sell_price>12", kNoPrice},
             Case{"</avg_sell_price>12<avg_sell_price>", kNoPrice},
             // The first pair of markers counts.
             Case{wrap("5") + wrap("9"), 5},
         }) {
        EXPECT_EQ(ParsePriceAnswer(c.answer), c.price) << c.answer;
    }
}

class PriceWorker : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        options.proxyEnable = false;
        options.priceUpdateRate = 2;
        TPriceEvents events;
        events.dispatch = [this](std::function<void()> f) { loop.post(std::move(f)); };
        events.showStatus = [this](const std::string& text) { statuses.push_back(text); };
        events.showProgress = [this](bool visible) { progress.push_back(visible); };
        events.finished = [this](const TPriceUpdateEnd& end) { ends.push_back(end); };
        db = CreatePriceDatabase(options, world.modules, world.ships, events);
        db->priceService = {"127.0.0.1", std::to_string(server.port())};
        db->clock = [] { return 46000.0; };
    }

    // Runs the event loop until the worker's end was handled.
    bool finish(int timeoutMs = 8000) {
        return loop.runUntil([this] { return !db->Running(); }, timeoutMs);
    }

    void configure(const std::function<void(FakeServicesConfig&)>& change) {
        FakeServicesConfig config;
        change(config);
        server.setConfig(config);
    }

    FakeServicesServer server;
    UiLoop loop;
    PriceWorld world;
    TOptions options;
    std::unique_ptr<TPriceDatabase> db;
    std::vector<std::string> statuses;
    std::vector<bool> progress;
    std::vector<TPriceUpdateEnd> ends;
};

TEST_F(PriceWorker, FetchesEveryItemAndStoresTheResultsOnTheUiThread) {
    configure([](FakeServicesConfig& c) {
        c.prices[100] = "1500000123.5";
        c.prices[200] = "None";
        c.prices[300] = "garbage";
    });
    db->QueueModule(world.module(0));
    db->QueueDrone(world.drone(0));
    db->QueueShip(world.ship(0));
    db->QueueShip(world.ship(1));
    db->StartPriceUpdate();
    EXPECT_TRUE(db->Running());
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], "Connecting to Vastell Market for updated price data...");
    // Nothing is stored before the end handler runs on this thread.
    EXPECT_EQ(db->Count(), 0);
    ASSERT_TRUE(finish());

    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(db->FindPrice(100)->price, 1500000124);
    EXPECT_EQ(db->FindPrice(100)->state, kPriceServiceLarge);
    EXPECT_EQ(db->FindPrice(100)->date, 46000.0);
    EXPECT_EQ(db->FindPrice(200)->state, kPriceQueried);
    // An average that is no number is the service's fault: told, and asked again next time.
    EXPECT_EQ(db->FindPrice(300), nullptr);
    EXPECT_EQ(db->FindPrice(301)->price, 302000);  // the fixed rule "301999.50", half to even
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].pricesStored);
    EXPECT_EQ(ends[0].message, "1 of 4 items got no price from Vastell Market: 1 because it answered an average "
                               "price that is not a usable number (\"garbage\").");
    EXPECT_EQ(progress, (std::vector<bool>{true, false}));
    EXPECT_EQ(options.priceUpdateRate, 2);
}

TEST_F(PriceWorker, ItemsWithoutAnAnswerAreCountedAndNamedWithTheReason) {
    struct Case {
        const char* name;
        FakeMode mode;
        std::optional<std::string> fixedAnswer;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"garbage", FakeMode::Garbage, std::nullopt, "answered something that is not a price list"},
        {"early close", FakeMode::CloseEarly, std::nullopt, "closed the connection"},
        {"reset", FakeMode::Reset, std::nullopt, "closed the connection"},
        {"error status", FakeMode::Normal, "HTTP/1.0 502 Bad Gateway\r\n\r\n",
         "answered \"HTTP/1.0 502 Bad Gateway\""},
        {"no number", FakeMode::Normal,
         "HTTP/1.0 200 OK\r\n\r\n<evec_api><avg_sell_price>n/a\x01</avg_sell_price></evec_api>",
         "answered an average price that is not a usable number (\"n/a?\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure([&](FakeServicesConfig& config) {
            config.mode = c.mode;
            config.fixedAnswer = c.fixedAnswer;
        });
        ends.clear();
        db->QueueModule(world.module(0));
        db->QueueShip(world.ship(0));
        db->StartPriceUpdate();
        ASSERT_TRUE(finish());
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].message, "2 of 2 items got no price from Vastell Market: 2 because it " + c.reason + ".");
        // Nothing was stored for them: they are asked for again next time.
        EXPECT_EQ(db->FindPrice(100), nullptr);
        EXPECT_EQ(options.priceUpdateRate, 2);
    }
}

TEST_F(PriceWorker, AStallingServiceIsWaitedForOncePerRun) {
    configure([](FakeServicesConfig& c) { c.mode = FakeMode::Silent; });
    db->QueueModule(world.module(0));
    db->QueueModule(world.module(1));
    db->QueueShip(world.ship(0));
    db->StartPriceUpdate();
    ASSERT_TRUE(finish(kPriceReadTimeoutMs + 8000));
    EXPECT_EQ(server.requestCount(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].message, "3 of 3 items got no price from Vastell Market: 3 because it did not answer in time.");
}

TEST_F(PriceWorker, NoNotificationMeansNoStatusText) {
    options.connectionNotification = false;
    db->QueueShip(world.ship(0));
    db->StartPriceUpdate();
    ASSERT_TRUE(finish());
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(progress, (std::vector<bool>{false}));
}

TEST_F(PriceWorker, RequestsArrivingDuringARunArePickedUpAndMerged) {
    configure([](FakeServicesConfig& c) { c.delayMs = 150; });
    db->QueueModule(world.module(0));
    db->QueueModule(world.module(1));
    db->StartPriceUpdate();
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    // While the worker is busy: one item it already has, one new (twice).
    db->QueueModule(world.module(1));
    db->QueueDrone(world.drone(1));
    db->QueueDrone(world.drone(1));
    EXPECT_EQ(db->pendingCount(), 2u);
    db->StartPriceUpdate();  // a worker runs: no second one
    ASSERT_TRUE(finish());

    EXPECT_EQ(server.requestCount(), 3u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NE(db->FindPrice(100), nullptr);
    EXPECT_NE(db->FindPrice(101), nullptr);
    EXPECT_NE(db->FindPrice(201), nullptr);
    EXPECT_EQ(db->pendingCount(), 0u);
}

TEST_F(PriceWorker, AbortStopsTheReadAndTurnsUpdatesOff) {
    configure([](FakeServicesConfig& c) { c.mode = FakeMode::Silent; });
    db->QueueShip(world.ship(0));
    db->QueueShip(world.ship(1));
    db->StartPriceUpdate();
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    const auto start = std::chrono::steady_clock::now();
    db->AbortPriceUpdate();
    ASSERT_TRUE(finish(3000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(db->Count(), 0);  // results discarded
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].pricesStored);
    EXPECT_EQ(ends[0].message,
              "Connection has been terminated. No further attempts to query prices will be made until this function "
              "will be reenabled in the Preferences.");
    EXPECT_EQ(options.priceUpdateRate, 0);
    EXPECT_TRUE(options.modified);
}

TEST_F(PriceWorker, RefusedConnectionEndsTheRunWithTheFailureMessage) {
    db->priceService.port = test::refusedPort();
    db->QueueShip(world.ship(0));
    db->QueueShip(world.ship(1));
    db->StartPriceUpdate();
    ASSERT_TRUE(finish());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].message,
              "Connection to Vastell Market has failed. No further attempts to query prices will be made until this "
              "function will be reenabled in the Preferences.");
    EXPECT_EQ(db->Count(), 0);
    EXPECT_EQ(options.priceUpdateRate, 0);

    // Nothing is queued with the rate at 0, so no new run starts by itself.
    EXPECT_EQ(db->pendingCount(), 0u);
}

TEST_F(PriceWorker, StoppingAtCloseWaitsQuietlyAndALatePostedEndDoesNothing) {
    configure([](FakeServicesConfig& c) { c.mode = FakeMode::Silent; });
    db->QueueShip(world.ship(0));
    db->StartPriceUpdate();
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    const auto start = std::chrono::steady_clock::now();
    StopPriceWorker(*db);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(db->Running());
    EXPECT_TRUE(db->Closing());
    EXPECT_EQ(statuses.back(), "Terminating connection...");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].message, "");
    EXPECT_EQ(options.priceUpdateRate, 2);
    EXPECT_FALSE(options.modified);

    // The worker's own hand-over may still sit in the event loop.
    loop.runUntil([] { return false; }, 100);
    EXPECT_EQ(ends.size(), 1u);
    FreePriceDatabase(db);
    loop.runUntil([] { return false; }, 50);
}

TEST_F(PriceWorker, ReleasingTheDatabaseWhileAWorkerRunsIsSafe) {
    configure([](FakeServicesConfig& c) { c.mode = FakeMode::Silent; });
    db->QueueShip(world.ship(0));
    db->StartPriceUpdate();
    ASSERT_TRUE(server.waitForRequests(1, 3000));
    FreePriceDatabase(db);
    EXPECT_EQ(db, nullptr);
    loop.runUntil([] { return false; }, 100);
}

}  // namespace
}  // namespace zentyr
