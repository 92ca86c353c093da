/*
 * Keeps one price entry per item type (entries_ holds them, index_ maps a typeId to its position),
 * the favourites groups and a queue of price requests. SetupPrice sums a setup's prices and queues
 * the types that are missing or older than the update rate, then StartPriceUpdate hands the whole
 * queue to a TGetPriceThread. workerEnded then either stores the answered prices or, after a
 * connection failure or termination, switches updates off. Favorites.dat holds the groups and then
 * module, drone and ship sections; parsing gathers everything before it touches the database or
 * the modules.
 */
#include "core/online/PriceDatabase.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <ctime>
#include <system_error>

#include "core/itemdb/ItemDatabase.h"
#include "core/online/PriceThread.h"
#include "core/options/Options.h"
#include "core/setups/Setup.h"
#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"

namespace zentyr {

namespace {

// Group names are cut to this many bytes when added and when written, and reading allows no longer
// ones.
constexpr std::size_t kGroupNameMax = 255;

// User prices are never queued as stale by SetupPrice and carry date 0.
bool isUserState(std::uint8_t state) { return state == kPriceUser || state == kPriceUserLarge; }

// Only same-sign operands can overflow, so b's sign picks the bound: INT64_MAX - 1 + 5 gives
// INT64_MAX.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// On overflow, differing signs give INT64_MIN and equal signs give INT64_MAX: 2^62 times 4 gives
// INT64_MAX.
std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    return product;
}

// The date's raw IEEE bits go out as two u32 values, low half first; readDate puts them back in
// the same order.
void writeDate(ByteWriter& w, double date) {
    auto bits = std::bit_cast<std::uint64_t>(date);
    w.u32(static_cast<std::uint32_t>(bits));
    w.u32(static_cast<std::uint32_t>(bits >> 32));
}

double readDate(ByteReader& r) {
    std::uint64_t low = r.u32();
    std::uint64_t high = r.u32();
    return std::bit_cast<double>(low | (high << 32));
}

}  // namespace

// Converts local time to days, offset by 25569. The local UTC offset is added to the Unix seconds
// before dividing by 86400: 12:00 UTC on the second Unix day at UTC+2 gives 136800 / 86400 + 25569
// ≈ 25570.583.
double LocalTimeNowAsDays() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    double seconds = std::chrono::duration<double>(now.time_since_epoch()).count() + static_cast<double>(local.tm_gmtoff);
    return seconds / 86400.0 + 25569.0;
}

// --- TPriceDatabase ---

TPriceDatabase::TPriceDatabase(TOptions& options, std::size_t capacity, TPriceEvents events)
    : options_(options), events_(std::move(events)), capacity_(capacity) {
    // CreatePriceDatabase passes the count of modules, drones and ships, the most types the index
    // will usually hold.
    index_.reserve(capacity);
}

// handled_ is set before waiting, so any later workerEnded call for this worker returns at once
// and no finished event or message is sent.
TPriceDatabase::~TPriceDatabase() {
    // Quietly: the user interface may be gone already.
    closing_ = true;
    if (worker_) {
        worker_->Terminate();
        worker_->handled_ = true;
        worker_->WaitFor();
        worker_.reset();
    }
}

// index_ holds positions into entries_, not pointers; entryFor records each new entry's position
// when it appends it.
TPriceEntry* TPriceDatabase::FindPrice(std::uint32_t typeId) {
    auto it = index_.find(typeId);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const TPriceEntry* TPriceDatabase::FindPrice(std::uint32_t typeId) const {
    auto it = index_.find(typeId);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// Returns the existing entry, or appends one with only typeId set; the caller must fill in state,
// price and date.
TPriceEntry& TPriceDatabase::entryFor(std::uint32_t typeId) {
    if (TPriceEntry* existing = FindPrice(typeId)) return *existing;
    TPriceEntry& entry = entries_.emplace_back();
    entry.typeId = typeId;
    index_.emplace(typeId, entries_.size() - 1);
    return entry;
}

// A negative price means the service was asked but gave none. An existing entry with no new price
// keeps its price, and its date moves to now so it is not stale. A kPriceQueried entry stays
// queried. A new entry with no price becomes kPriceQueried with price 0. Prices above
// kPackedPriceMax take the Large state, which PackPrice stores divided by 1000.
void TPriceDatabase::SetServicePrice(std::uint32_t typeId, double date, std::int64_t price) {
    const bool noPrice = price < 0;
    TPriceEntry* existing = FindPrice(typeId);
    if (existing != nullptr) {
        if (!noPrice) {
            existing->price = price;
            existing->state = price > kPackedPriceMax ? kPriceServiceLarge : kPriceService;
        } else if (existing->state != kPriceQueried) {
            // The kept price decides the state, so that it still fits the file.
            existing->state = existing->price > kPackedPriceMax ? kPriceServiceLarge : kPriceService;
        }
        existing->date = date;
    } else {
        TPriceEntry& entry = entryFor(typeId);
        if (noPrice) {
            entry.state = kPriceQueried;
            entry.price = 0;
        } else {
            entry.state = price > kPackedPriceMax ? kPriceServiceLarge : kPriceService;
            entry.price = price;
        }
        entry.date = date;
    }
    modified = true;
}

// A user price has date 0 and replaces any service price; its state depends only on its size.
void TPriceDatabase::SetUserPrice(std::uint32_t typeId, std::int64_t price) {
    TPriceEntry& entry = entryFor(typeId);
    entry.state = price > kPackedPriceMax ? kPriceUserLarge : kPriceUser;
    entry.price = price;
    entry.date = 0.0;
    modified = true;
}

// Requests without a type and duplicates by sameItem are dropped. pending_ is only touched under
// lock_.
void TPriceDatabase::queue(TPriceRequest request) {
    if (request.typeId == kNoTypeId) return;
    std::lock_guard guard(lock_);
    for (const TPriceRequest& waiting : pending_) {
        if (waiting.sameItem(request)) return;
    }
    pending_.push_back(request);
}

void TPriceDatabase::QueueModule(const TModule& module) {
    // Only modules whose categoryBits equal 1 are ever queued.
    if (module.categoryBits != 1) return;
    TPriceRequest request;
    request.module = &module;
    request.typeId = module.typeId;
    queue(request);
}

void TPriceDatabase::QueueDrone(const TDrone& drone) {
    TPriceRequest request;
    request.drone = &drone;
    request.typeId = drone.typeId;
    queue(request);
}

void TPriceDatabase::QueueShip(const TShip& ship) {
    TPriceRequest request;
    request.ship = &ship;
    request.typeId = ship.typeId;
    queue(request);
}

std::size_t TPriceDatabase::pendingCount() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

// Nothing starts while a worker runs, while closing, or when no dispatch event is set. The whole
// queue is taken under the lock, so requests queued later wait for the next start.
void TPriceDatabase::StartPriceUpdate() {
    if (running_ || closing_ || !events_.dispatch) return;
    std::vector<TPriceRequest> taken;
    {
        std::lock_guard guard(lock_);
        if (pending_.empty()) return;
        taken.swap(pending_);
    }
    if (options_.connectionNotification) {
        if (events_.showStatus) {
            events_.showStatus("Connecting to " + std::string(kPriceServiceName) + " for updated price data...");
        }
        if (events_.showProgress) events_.showProgress(true);
    }
    running_ = true;
    worker_ = std::make_shared<TGetPriceThread>(*this, std::move(taken), HttpSettingsOf(options_), priceService,
                                                events_.dispatch);
    // When no thread can be started, the taken requests go back ahead of any queued in the
    // meantime. handled_ is set so that workerEnded ignores this worker.
    try {
        TGetPriceThread::Start(worker_);
    } catch (const std::system_error&) {
        // No thread: the requests go back to the queue for the next start.
        std::vector<TPriceRequest> back = worker_->requests();
        worker_->handled_ = true;
        worker_.reset();
        running_ = false;
        if (events_.showProgress) events_.showProgress(false);
        std::lock_guard guard(lock_);
        back.insert(back.end(), pending_.begin(), pending_.end());
        pending_.swap(back);
    }
}

// Only raises termination; when workerEnded then sees Terminated(), it stores nothing and sets
// priceUpdateRate to 0.
void TPriceDatabase::AbortPriceUpdate() {
    if (worker_) worker_->Terminate();
}

// closing_ is set first, so workerEnded stores any results but builds no message and leaves the
// update rate alone. The local shared_ptr keeps the worker alive while workerEnded resets worker_.
bool TPriceDatabase::StopWorker() {
    closing_ = true;
    if (!worker_) return false;
    if (options_.connectionNotification && events_.showStatus) {
        events_.showStatus(std::string(kTerminatingConnectionText));
    }
    std::shared_ptr<TGetPriceThread> worker = worker_;
    worker->Terminate();
    workerEnded(*worker);
    return true;
}

// Groups the failures by reason, in order of first appearance. Three requests, two of them with
// "did not answer in time", give "2 of 3 items got no price from Vastell Market: 2 because it did
// not answer in time.". The word "item" is used only when there is exactly one request.
std::string PriceProblemsText(const std::vector<TPriceRequest>& requests) {
    std::vector<std::pair<std::string, std::size_t>> reasons;  // in order of first appearance
    std::size_t failed = 0;
    for (const TPriceRequest& request : requests) {
        if (request.problem.empty()) continue;
        ++failed;
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& r) { return r.first == request.problem; });
        if (it == reasons.end()) {
            reasons.emplace_back(request.problem, 1);
        } else {
            ++it->second;
        }
    }
    if (failed == 0) return {};
    std::string text = std::to_string(failed) + " of " + std::to_string(requests.size()) +
                       (requests.size() == 1 ? " item" : " items") + " got no price from " +
                       std::string(kPriceServiceName) + ": ";
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(reasons[i].second) + " because it " + reasons[i].first;
    }
    return text + ".";
}

// handled_ makes this run once per worker, and WaitFor ends the thread before its requests are
// read.
void TPriceDatabase::workerEnded(TGetPriceThread& worker) {
    if (worker.handled_) return;
    worker.handled_ = true;
    worker.WaitFor();
    running_ = false;

    TPriceUpdateEnd end;
    if (!worker.ConnectionError() && !worker.Terminated()) {
        const double now = clock();
        // An item without an answer keeps what it had and is asked for again.
        for (const TPriceRequest& request : worker.requests()) {
            // Every answered item gets the same date, taken from clock() when the worker ended.
            if (request.problem.empty()) SetServicePrice(request.typeId, now, request.result);
        }
        end.pricesStored = true;
        if (!closing_) end.message = PriceProblemsText(worker.requests());
    } else if (!closing_) {
        const std::string tail =
            " No further attempts to query prices will be made until this function will be reenabled in the "
            "Preferences.";
        if (worker.ConnectionError()) {
            end.message = "Connection to " + std::string(kPriceServiceName) + " has failed." + tail;
        } else {
            end.message = "Connection has been terminated." + tail;
        }
        // A failed or terminated update switches price queries off; the options are marked
        // modified so that this is saved.
        options_.priceUpdateRate = 0;
        options_.modified = true;
    }
    // The posted handler keeps its own reference, so `worker` stays alive.
    if (worker_.get() == &worker) worker_.reset();
    if (events_.showProgress) events_.showProgress(false);
    if (events_.finished) events_.finished(end);
}

// --- favourites groups ---

TFavoriteGroup& TPriceDatabase::AddFavoriteGroup(std::string_view name, std::int32_t id) {
    // Neither the name nor the id is checked for duplicates.
    TFavoriteGroup& group = groups_.emplace_back();
    group.name = std::string(name.substr(0, kGroupNameMax));
    group.id = id;
    modified = true;
    return group;
}

TFavoriteGroup* TPriceDatabase::FindFavoriteGroup(std::string_view name) {
    for (TFavoriteGroup& group : groups_) {
        if (group.name == name) return &group;
    }
    return nullptr;
}

TFavoriteGroup* TPriceDatabase::FindFavoriteGroupById(std::int32_t id) {
    for (TFavoriteGroup& group : groups_) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

bool TPriceDatabase::RemoveFavoriteGroup(std::int32_t id) {
    for (auto it = groups_.begin(); it != groups_.end(); ++it) {
        if (it->id == id) {
            groups_.erase(it);
            modified = true;
            return true;
        }
    }
    return false;
}

// Group ids count down from -2 and the first unused one is returned: with -2 and -3 in use it
// gives -4, with only -3 it gives -2. ParseFavorites rejects ids above -2.
std::int32_t TPriceDatabase::NextFavoriteGroupId() const {
    for (std::int32_t id = -2;; --id) {
        bool used = false;
        for (const TFavoriteGroup& group : groups_) used = used || group.id == id;
        if (!used) return id;
    }
}

// Modules in the deleted folder go back to folder 0 first. modified is set even when no group had
// that id.
void DeleteFavoriteGroup(TPriceDatabase& prices, TModuleDatabase& modules, std::int32_t id) {
    for (TModule& module : modules.modules()) {
        if (module.favoritesFolder == id) module.favoritesFolder = 0;
    }
    prices.RemoveFavoriteGroup(id);
    prices.modified = true;
}

// --- SetupPrice ---

std::int64_t SetupPrice(TPriceDatabase& prices, const TSetup& setup) {
    // priceUpdateRate is an age in days, compared with clock() differences; 0 stops all queuing.
    const std::int32_t rate = prices.options().priceUpdateRate;
    const double now = prices.clock();
    std::int64_t total = 0;

    auto consider = [&](std::uint32_t typeId, std::int64_t count, const auto& queueItem) {
        if (typeId == kNoTypeId) return;
        const TPriceEntry* entry = prices.FindPrice(typeId);
        if (entry == nullptr) {
            if (rate >= 1) queueItem();
            return;
        }
        // With rate 7, an entry dated 8 days ago is queued again, but its old price is still
        // counted now.
        if (!isUserState(entry->state) && rate > 0 && now - entry->date > rate) queueItem();
        // A kPriceQueried entry has price 0 and adds nothing to the total. The drone count
        // multiplies the price.
        total = saturatingAdd(total, saturatingMultiply(entry->price, count));
    };

    if (setup.ship != nullptr) {
        consider(setup.ship->typeId, 1, [&] { prices.QueueShip(*setup.ship); });
    }
    for (const TSlot& slot : setup.slots) {
        if (slot.module == nullptr) continue;
        consider(slot.module->typeId, 1, [&] { prices.QueueModule(*slot.module); });
    }
    for (const TSetupDrone& stack : setup.drones) {
        if (stack.drone == nullptr) continue;
        consider(stack.drone->typeId, stack.count, [&] { prices.QueueDrone(*stack.drone); });
    }
    // The total uses the prices already known; answers to the queued requests arrive later through
    // workerEnded.
    prices.StartPriceUpdate();
    return total;
}

// --- "Favorites.dat" ---

std::uint32_t PackPrice(const TPriceEntry& entry) {
    // The state goes in the top 3 bits and the value, clamped to 0..kPackedPriceMax, in the low
    // 29. Large states store price / 1000, so 5,000,000,999 is written as 5,000,000. Any other
    // state, kPriceQueried included, packs to 0.
    std::int64_t value = 0;
    switch (entry.state) {
        case kPriceUser:
        case kPriceService: value = entry.price; break;
        case kPriceUserLarge:
        case kPriceServiceLarge: value = entry.price / 1000; break;
        default: return 0;
    }
    if (value < 0) value = 0;
    if (value > kPackedPriceMax) value = kPackedPriceMax;
    return (static_cast<std::uint32_t>(entry.state) << 29) | static_cast<std::uint32_t>(value);
}

// Returns nullopt when there are no groups and no rows, and SaveFavoritesAndPrices then removes
// the file.
std::optional<std::vector<std::uint8_t>> SerializeFavorites(const TPriceDatabase& prices,
                                                            const TModuleDatabase& modules,
                                                            const TShipDatabase& ships) {
    ByteWriter w;
    bool anything = !prices.FavoriteGroups().empty();
    w.u32(static_cast<std::uint32_t>(prices.FavoriteGroups().size()));
    for (const TFavoriteGroup& group : prices.FavoriteGroups()) {
        w.shortText(std::string_view(group.name).substr(0, kGroupNameMax));
        w.i32(group.id);
    }

    // Writes a row for each item with a price entry or a non-zero folder, in database order.
    // Drones and ships always have folder 0. A row is 20 bytes: typeId, folder, packed price and
    // two date halves.
    auto writeSection = [&](auto items, auto folderOf) {
        std::vector<std::pair<const std::decay_t<decltype(items[0])>*, const TPriceEntry*>> rows;
        for (const auto& item : items) {
            const TPriceEntry* entry = prices.FindPrice(item.typeId);
            if (entry != nullptr || folderOf(item) != 0) rows.emplace_back(&item, entry);
        }
        w.u32(static_cast<std::uint32_t>(rows.size()));
        for (const auto& [item, entry] : rows) {
            w.u32(item->typeId);
            w.i32(folderOf(*item));
            w.u32(entry != nullptr ? PackPrice(*entry) : 0u);
            writeDate(w, entry != nullptr ? entry->date : 0.0);
        }
        anything = anything || !rows.empty();
    };
    writeSection(modules.modules(), [](const TModule& m) { return m.favoritesFolder; });
    writeSection(modules.drones(), [](const TDrone&) { return std::int32_t{0}; });
    writeSection(ships.ships(), [](const TShip&) { return std::int32_t{0}; });

    if (!anything) return std::nullopt;
    return w.take();
}

void ParseFavorites(std::span<const std::uint8_t> bytes, const std::string& fileName, TPriceDatabase& prices,
                    TModuleDatabase& modules, const TShipDatabase& ships) {
    struct StagedPrice {
        std::uint32_t typeId;
        std::uint32_t packed;
        double date;
    };
    std::list<TFavoriteGroup> groups;
    std::vector<std::pair<TModule*, std::int32_t>> folders;
    std::vector<StagedPrice> staged;

    std::unordered_map<std::uint32_t, TModule*> moduleById;
    for (TModule& m : modules.modules()) moduleById.emplace(m.typeId, &m);
    std::unordered_map<std::uint32_t, const TDrone*> droneById;
    for (const TDrone& d : modules.drones()) droneById.emplace(d.typeId, &d);
    std::unordered_map<std::uint32_t, const TShip*> shipById;
    for (const TShip& s : ships.ships()) shipById.emplace(s.typeId, &s);

    ByteReader r(bytes, fileName);
    // Each group is a short text and an i32 id.
    std::uint32_t groupCount = r.count(r.u32(), 5, "favourites groups");
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        TFavoriteGroup group;
        group.name = r.shortText(kGroupNameMax, "group name");
        std::size_t at = r.offset();
        group.id = r.i32();
        // Ids above -2 are refused, matching the range NextFavoriteGroupId gives out.
        if (group.id > -2) r.failAt(at, "favourites group identifier " + std::to_string(group.id) + " out of range");
        groups.push_back(std::move(group));
    }

    auto readSection = [&](const char* what, auto&& known, bool isModule) {
        std::uint32_t n = r.count(r.u32(), 20, what);
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t typeId = r.u32();
            std::int32_t folder = r.i32();
            std::uint32_t packed = r.u32();
            double date = readDate(r);
            // Rows whose type is unknown to the databases are read and then dropped.
            if (!known(typeId)) continue;
            // at() cannot throw here, because known() has just found the id.
            if (isModule) folders.emplace_back(moduleById.at(typeId), folder);
            staged.push_back({typeId, packed, date});
        }
    };
    readSection("module entries", [&](std::uint32_t id) { return moduleById.count(id) != 0; }, true);
    // The drone and ship sections are optional: a file that ends after the module section is
    // accepted.
    if (!r.atEnd()) readSection("drone entries", [&](std::uint32_t id) { return droneById.count(id) != 0; }, false);
    if (!r.atEnd()) readSection("ship entries", [&](std::uint32_t id) { return shipById.count(id) != 0; }, false);

    // Everything read: hand it over.
    for (const TFavoriteGroup& group : groups) prices.AddFavoriteGroup(group.name, group.id);
    for (auto& [module, folder] : folders) module->favoritesFolder = folder;
    for (const StagedPrice& p : staged) {
        // Large states come back multiplied by 1000, so the last three digits of a large price are
        // lost: 5,000,000,999 returns as 5,000,000,000. Unknown states are skipped.
        const std::uint32_t state = p.packed >> 29;
        const std::int64_t value = p.packed & 0x1FFFFFFFu;
        switch (state) {
            case kPriceQueried: prices.SetServicePrice(p.typeId, p.date, kNoPrice); break;
            case kPriceUser: prices.SetUserPrice(p.typeId, value); break;
            case kPriceUserLarge: prices.SetUserPrice(p.typeId, value * 1000); break;
            case kPriceService: prices.SetServicePrice(p.typeId, p.date, value); break;
            case kPriceServiceLarge: prices.SetServicePrice(p.typeId, p.date, value * 1000); break;
            default: break;
        }
    }
    // The Set calls above mark the database modified, but it now matches the file.
    prices.modified = false;
}

// --- start-up and shutdown ---

std::unique_ptr<TPriceDatabase> CreatePriceDatabase(TOptions& options, const TModuleDatabase& modules,
                                                    const TShipDatabase& ships, TPriceEvents events) {
    std::size_t capacity = modules.modules().size() + modules.drones().size() + ships.ships().size();
    return std::make_unique<TPriceDatabase>(options, capacity, std::move(events));
}

void LoadFavoritesAndPrices(TPriceDatabase& prices, TModuleDatabase& modules, const TShipDatabase& ships,
                            const std::filesystem::path& favoritesFile) {
    std::error_code ec;
    // A missing file is not an error: nothing is loaded and there is nothing to save.
    if (!std::filesystem::exists(favoritesFile, ec)) {
        prices.modified = false;
        return;
    }
    try {
        // Files larger than 64 MiB are not read.
        std::vector<std::uint8_t> bytes = readFileBytes(favoritesFile, 64u * 1024u * 1024u);
        ParseFavorites(bytes, displayPath(favoritesFile), prices, modules, ships);
    } catch (const FileError&) {
        // Marked so that SaveFavoritesAndPrices will not overwrite a file that could not be
        // loaded; the error still goes to the caller.
        prices.fileLoadFailed = true;
        throw;
    }
}

void StopPriceWorker(TPriceDatabase& prices) { prices.StopWorker(); }

bool SaveFavoritesAndPrices(const TPriceDatabase& prices, const TModuleDatabase& modules,
                            const TShipDatabase& ships, const std::filesystem::path& favoritesFile) {
    // Returns true after writing or removing the file. modified is not cleared here.
    if (!prices.modified || prices.fileLoadFailed) return false;
    auto bytes = SerializeFavorites(prices, modules, ships);
    if (bytes) {
        writeFileAtomic(favoritesFile, *bytes);
    } else {
        removeFileIfExists(favoritesFile);
    }
    return true;
}

// The destructor stops any worker quietly, without a message or finished event.
void FreePriceDatabase(std::unique_ptr<TPriceDatabase>& prices) { prices.reset(); }

}  // namespace zentyr
