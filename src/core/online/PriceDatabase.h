#pragma once

// Item prices (typed in by the user or fetched from the market price service),
// the fitting panel's favourites groups, and their file "Favorites.dat".
// Entries, groups and every field below are touched only on the user-interface
// thread; the pending request list is shared with the price worker and
// guarded by one mutex.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/online/Http.h"
#include "core/util/ChangeFlag.h"

namespace zentyr {

struct TModule;
struct TDrone;
struct TShip;
struct TSetup;
struct TOptions;
class TModuleDatabase;
class TShipDatabase;
class TGetPriceThread;

// Price entry states.
inline constexpr std::uint8_t kPriceQueried = 0;        // asked, no price known
inline constexpr std::uint8_t kPriceUser = 1;
inline constexpr std::uint8_t kPriceUserLarge = 2;      // user price above kPackedPriceMax
inline constexpr std::uint8_t kPriceService = 3;
inline constexpr std::uint8_t kPriceServiceLarge = 4;   // service price above kPackedPriceMax

// The largest value of the 29 value bits of a packed price.
inline constexpr std::int64_t kPackedPriceMax = 536870911;
// "No price" as a request result and as an argument of SetServicePrice.
inline constexpr std::int64_t kNoPrice = -1;

struct TPriceEntry {
    std::uint32_t typeId = 0;
    std::uint8_t state = kPriceQueried;
    std::int64_t price = 0;  // whole currency units; 0 in state 0
    double date = 0.0;       // days since 1899-12-30, local time; 0 = never asked
};

// One item to price: exactly one of the three pointers is set. The type ID is
// copied when queued, so the worker reads nothing but its own requests.
struct TPriceRequest {
    const TModule* module = nullptr;
    const TDrone* drone = nullptr;
    const TShip* ship = nullptr;
    std::uint32_t typeId = 0;
    std::int64_t result = kNoPrice;
    // Why the service gave no usable answer ("did not answer in time", ...);
    // empty when it answered, with a price or with none for this item.
    std::string problem;

    bool sameItem(const TPriceRequest& other) const {
        return module == other.module && drone == other.drone && ship == other.ship;
    }
};

struct TFavoriteGroup {
    std::string name;  // at most 255 characters
    std::int32_t id = 0;  // -2, -3, ...
};

// How a finished price update ended, handed to the caller's `finished` event
// after the database has been updated.
// The end message of an update whose requests have problems: how many items
// got no price and why; empty when every request was answered.
std::string PriceProblemsText(const std::vector<TPriceRequest>& requests);

struct TPriceUpdateEnd {
    bool pricesStored = false;  // the results were stored: refresh the prices shown
    std::string message;        // to show, empty when nothing is to be shown
};

// Calls into the user interface. `dispatch` must run the given function on
// the user-interface thread (the GUI posts it to its event loop); without it
// no worker is ever started.
struct TPriceEvents {
    std::function<void(std::function<void()>)> dispatch;
    // Status bar text, only when ConnectionNotification is on:
    // "Connecting to ..." at the start, "Terminating connection..." at close.
    std::function<void(const std::string& text)> showStatus;
    // The progress indicator: shown at a start with notification, hidden at every end.
    std::function<void(bool visible)> showProgress;
    std::function<void(const TPriceUpdateEnd& end)> finished;
};

inline constexpr std::string_view kTerminatingConnectionText = "Terminating connection...";

// Local time now as days since 1899-12-30.
double LocalTimeNowAsDays();

class TPriceDatabase {
public:
    // `options` supplies the proxy settings, PriceUpdateRate and
    // ConnectionNotification and takes the rate reset after a failure; it must
    // outlive the database.
    TPriceDatabase(TOptions& options, std::size_t capacity, TPriceEvents events = {});
    // Stops and awaits a running worker without calling any event.
    ~TPriceDatabase();
    TPriceDatabase(const TPriceDatabase&) = delete;
    TPriceDatabase& operator=(const TPriceDatabase&) = delete;

    // --- entries ---
    // Pointers stay valid for the database's life.
    TPriceEntry* FindPrice(std::uint32_t typeId);
    const TPriceEntry* FindPrice(std::uint32_t typeId) const;
    void SetServicePrice(std::uint32_t typeId, double date, std::int64_t price);
    void SetUserPrice(std::uint32_t typeId, std::int64_t price);
    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    const std::deque<TPriceEntry>& entries() const { return entries_; }
    std::size_t capacity() const { return capacity_; }

    // --- queue and worker ---
    void QueueModule(const TModule& module);
    void QueueDrone(const TDrone& drone);
    void QueueShip(const TShip& ship);
    // Starts a worker when none runs and requests are pending.
    void StartPriceUpdate();
    // The status bar's "Abort": the worker stops; its end reports the
    // termination and turns price updates off.
    void AbortPriceUpdate();
    // At close: no message, no option change; waits for the worker and
    // discards its results. Returns whether a worker was running.
    bool StopWorker();
    bool Running() const { return running_; }
    bool Closing() const { return closing_; }
    std::size_t pendingCount() const;

    // --- favourites groups ---
    const std::list<TFavoriteGroup>& FavoriteGroups() const { return groups_; }
    // Appends a group; the name is cut to 255 characters. Sets Modified.
    TFavoriteGroup& AddFavoriteGroup(std::string_view name, std::int32_t id);
    // Exact name; null when none.
    TFavoriteGroup* FindFavoriteGroup(std::string_view name);
    TFavoriteGroup* FindFavoriteGroupById(std::int32_t id);
    // Removes the group with this ID; false when none. Sets Modified.
    bool RemoveFavoriteGroup(std::int32_t id);
    // The first free ID counting down from -2.
    std::int32_t NextFavoriteGroupId() const;

    ChangeFlag modified = false;  // "Favorites.dat" must be written at close
    bool fileLoadFailed = false;  // the file did not load: it is never overwritten
    // Where prices are fetched from, and "now" for dating them; tests replace both.
    ServiceEndpoint priceService = PriceServiceEndpoint();
    std::function<double()> clock = LocalTimeNowAsDays;

    TOptions& options() { return options_; }
    const TOptions& options() const { return options_; }

private:
    friend class TGetPriceThread;
    TPriceEntry& entryFor(std::uint32_t typeId);
    void queue(TPriceRequest request);
    // The end handler, on the user-interface thread.
    void workerEnded(TGetPriceThread& worker);

    TOptions& options_;
    TPriceEvents events_;
    std::size_t capacity_ = 0;
    std::deque<TPriceEntry> entries_;
    std::unordered_map<std::uint32_t, std::size_t> index_;
    std::list<TFavoriteGroup> groups_;

    mutable std::mutex lock_;             // guards pending_
    std::vector<TPriceRequest> pending_;

    bool running_ = false;
    bool closing_ = false;
    std::shared_ptr<TGetPriceThread> worker_;
};

// Sums the price of a setup's ship, fitted modules and drone stacks (drones
// times the stack count) and queues the stale ones, then starts an update.
// Never queues an item with a user price; with PriceUpdateRate 0 nothing is
// queued. The total is the setup's price figure.
std::int64_t SetupPrice(TPriceDatabase& prices, const TSetup& setup);

// "Delete Group": the group's modules return to no group, then the group is
// removed. Sets Modified.
void DeleteFavoriteGroup(TPriceDatabase& prices, TModuleDatabase& modules, std::int32_t id);

// --- "Favorites.dat" ---

// The packed price of an entry: state in bits 31-29, the value below. States
// 2 and 4 store the price divided by 1000; prices that do not fit even then
// are stored as the largest value (536,870,911,000). Negative prices store 0.
std::uint32_t PackPrice(const TPriceEntry& entry);

// The file for this database and these tables, or nullopt when there is
// nothing to keep (no group, no entry): the file is then to be deleted.
std::optional<std::vector<std::uint8_t>> SerializeFavorites(const TPriceDatabase& prices,
                                                            const TModuleDatabase& modules,
                                                            const TShipDatabase& ships);

// Reads the file into the database and the modules' favourites groups. Type
// IDs missing from the tables are skipped; the drone and ship sections are
// optional. A malformed file raises FileError naming the file and the byte
// offset and changes nothing. Modified is cleared afterwards.
void ParseFavorites(std::span<const std::uint8_t> bytes, const std::string& fileName, TPriceDatabase& prices,
                    TModuleDatabase& modules, const TShipDatabase& ships);

// --- what the start-up and shutdown sequences call ---

// Step 11: the empty database sized for every module, drone and ship.
std::unique_ptr<TPriceDatabase> CreatePriceDatabase(TOptions& options, const TModuleDatabase& modules,
                                                    const TShipDatabase& ships, TPriceEvents events = {});
// Step 13: loads the file when it exists (a missing file leaves the database
// empty). FileError on a malformed file, with nothing changed; that file is
// then never overwritten by SaveFavoritesAndPrices.
void LoadFavoritesAndPrices(TPriceDatabase& prices, TModuleDatabase& modules, const TShipDatabase& ships,
                            const std::filesystem::path& favoritesFile);
// Shutdown step 1.
void StopPriceWorker(TPriceDatabase& prices);
// Shutdown step 5: when Modified, writes the file atomically, or deletes it
// when there is nothing to keep. Returns whether the file was touched.
bool SaveFavoritesAndPrices(const TPriceDatabase& prices, const TModuleDatabase& modules,
                            const TShipDatabase& ships, const std::filesystem::path& favoritesFile);
// Shutdown step 7 (last): frees everything; a worker still running is
// stopped and awaited without calling any event.
void FreePriceDatabase(std::unique_ptr<TPriceDatabase>& prices);

}  // namespace zentyr
