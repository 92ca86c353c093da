#pragma once

// The price worker: one thread that fetches the pending prices one item at a
// time and hands the results to the user-interface thread when it ends.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/online/Http.h"
#include "core/online/PriceDatabase.h"

namespace zentyr {

// The price in a price service answer: the text between the first
// "<avg_sell_price>" and the first "</avg_sell_price>", as a number with "."
// rounded to whole units (halves to even). kNoPrice when the markers are
// missing, or the text is empty, "None", "0", not a number, negative or too
// large.
std::int64_t ParsePriceAnswer(std::string_view answer);

// Why an answer gave no price that is not the item's own lack of one: the
// exchange's problem (see AnswerProblem), "closed the connection" for an
// answer cut short, "answered something that is not a price list" for an
// answer without the price markers; empty when the answer is a price list
// (with a price or "None").
std::string PriceAnswerProblem(const HttpAnswer& answer);

// The body of a price query: "typeid=" and the decimal type ID.
std::string PriceQueryBody(std::uint32_t typeId);

class TGetPriceThread {
public:
    using Dispatch = std::function<void(std::function<void()>)>;

    TGetPriceThread(TPriceDatabase& prices, std::vector<TPriceRequest> requests, HttpSettings settings,
                    ServiceEndpoint service, Dispatch dispatch);
    ~TGetPriceThread();
    TGetPriceThread(const TGetPriceThread&) = delete;
    TGetPriceThread& operator=(const TGetPriceThread&) = delete;

    // Starts the thread; `self` keeps the worker alive until its end handler ran.
    static void Start(const std::shared_ptr<TGetPriceThread>& self);
    void Terminate() { stop_.store(true); }
    bool Terminated() const { return stop_.load(); }
    bool ConnectionError() const { return error_.load(); }
    // Waits for the thread (never from the thread itself).
    void WaitFor();

    // Valid once the thread has finished.
    const std::vector<TPriceRequest>& requests() const { return requests_; }

private:
    void run();
    bool takeNewRequests();

    TPriceDatabase* prices_;                 // only for its pending list, under its lock
    std::vector<TPriceRequest> requests_;    // the worker's own until it ends
    HttpSettings settings_;
    ServiceEndpoint service_;
    Dispatch dispatch_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> error_{false};
    std::thread thread_;

    friend class TPriceDatabase;
    bool handled_ = false;                   // user-interface thread only
};

}  // namespace zentyr
