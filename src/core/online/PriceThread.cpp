/*
 * Parses the price service's answers, explains why an answer gave no price, and runs the worker
 * thread that posts one query per item. The worker owns its request list. It pulls in requests
 * queued after it started from the database's pending list, taking that list under the database's
 * lock. When it ends, it hands a function to `dispatch`, which runs the database's end handler on
 * the user-interface thread. `stop_` and `error_` are atomics, so the user-interface thread can
 * read and set them while the worker runs.
 */
#include "core/online/PriceThread.h"

#include <cmath>

#include "core/util/Numbers.h"

namespace zentyr {

// Each marker is searched for on its own from the start of the answer. The 9.0e18 bound keeps the
// value below the largest int64_t (about 9.22e18), so rounding it cannot overflow.
std::int64_t ParsePriceAnswer(std::string_view answer) {
    constexpr std::string_view open = "<avg_sell_price>";
    constexpr std::string_view close = "</avg_sell_price>";
    auto start = answer.find(open);
    auto end = answer.find(close);
    if (start == std::string_view::npos || end == std::string_view::npos) return kNoPrice;
    start += open.size();
    // A closing marker that comes before the end of the opening one leaves no text between them.
    if (end < start) return kNoPrice;
    std::string_view text = answer.substr(start, end - start);
    if (text.empty() || text == "None" || text == "0") return kNoPrice;
    auto value = parseDecimal(text);
    if (!value || !std::isfinite(*value) || *value < 0 || *value >= 9.0e18) return kNoPrice;
    return roundToInt(static_cast<long double>(*value));
}

// Exchange problems from AnswerProblem come first. Only a delivered answer is then judged by its
// markers, using the same rules as ParsePriceAnswer, so the two agree on what counts as a price.
std::string PriceAnswerProblem(const HttpAnswer& answer) {
    if (auto problem = AnswerProblem(answer)) return *problem;
    constexpr std::string_view open = "<avg_sell_price>";
    constexpr std::string_view close = "</avg_sell_price>";
    const std::string_view text(answer.text);
    const std::size_t start = text.find(open);
    const std::size_t end = text.find(close);
    const bool opened = start != std::string_view::npos;
    if (opened && end != std::string_view::npos) {
        // A price list: "None" (or nothing) is the item's own lack of a
        // price; anything else that gives no price is the service's fault.
        if (end < start + open.size()) return "answered something that is not a price list";
        const std::string_view price = text.substr(start + open.size(), end - start - open.size());
        // An empty text, "None" or "0" is the item's own lack of a price, and a parsable number is
        // a price; neither is a problem.
        if (price.empty() || price == "None" || price == "0" || ParsePriceAnswer(text) != kNoPrice) return {};
        // At most 40 characters are quoted, and control characters become '?', so the message
        // stays one short printable line.
        std::string shown(price.substr(0, 40));
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        return "answered an average price that is not a usable number (\"" + shown + "\")";
    }
    // A successful answer that stops inside its document was cut short.
    const auto status = answer.status();
    const bool success = status && *status >= 200 && *status <= 299;
    // A 2xx answer whose connection was closed is cut short when an opening marker has no closing
    // one, or when the text does not end with '>'.
    if (answer.end == HttpEnd::Closed && success && (opened || text.back() != '>')) return "closed the connection";
    return "answered something that is not a price list";
}

// For example, type ID 34 gives "typeid=34".
std::string PriceQueryBody(std::uint32_t typeId) { return "typeid=" + std::to_string(typeId); }

TGetPriceThread::TGetPriceThread(TPriceDatabase& prices, std::vector<TPriceRequest> requests, HttpSettings settings,
                                 ServiceEndpoint service, Dispatch dispatch)
    : prices_(&prices),
      requests_(std::move(requests)),
      settings_(std::move(settings)),
      service_(std::move(service)),
      dispatch_(std::move(dispatch)) {}

// Unlike WaitFor, this sets `stop_` before joining, so a worker still posting queries stops at its
// next check instead of finishing its list.
TGetPriceThread::~TGetPriceThread() {
    if (thread_.joinable()) {
        // The last reference may go away on the worker itself (a dispatcher
        // that runs the end handler at once); it cannot wait for itself.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            stop_.store(true);
            thread_.join();
        }
    }
}

// The thread and the handed-over function each hold `self`, so the worker outlives both `run` and
// the end handler. `handled_` lets the database skip an end it has already dealt with, for example
// after StopWorker.
void TGetPriceThread::Start(const std::shared_ptr<TGetPriceThread>& self) {
    self->thread_ = std::thread([self] {
        self->run();
        auto handOver = [self] {
            if (!self->handled_ && self->prices_ != nullptr) self->prices_->workerEnded(*self);
        };
        self->dispatch_(std::move(handOver));
    });
}

// This waits without asking the thread to stop; a caller that wants it to stop calls Terminate
// first.
void TGetPriceThread::WaitFor() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

// The pending list is swapped out whole, so the lock is held only for the swap. Items are compared
// by their object pointers against every request, fetched or not, and each accepted one joins
// `requests_`. A duplicate within `arrived` itself is therefore also dropped.
bool TGetPriceThread::takeNewRequests() {
    std::vector<TPriceRequest> arrived;
    {
        std::lock_guard guard(prices_->lock_);
        arrived.swap(prices_->pending_);
    }
    bool added = false;
    for (const TPriceRequest& request : arrived) {
        bool known = false;
        for (const TPriceRequest& mine : requests_) known = known || mine.sameItem(request);
        if (!known) {
            requests_.push_back(request);
            added = true;
        }
    }
    return added;
}

// `next` survives the rounds, so items that were already fetched are not asked for again when new
// requests arrive. The loop ends on stop or when a round brings nothing new.
void TGetPriceThread::run() {
    std::size_t next = 0;
    for (;;) {
        for (; next < requests_.size() && !stop_.load(); ++next) {
            TPriceRequest& request = requests_[next];
            HttpAnswer answer = HttpPost(settings_, service_, kPriceQueryPath, PriceQueryBody(request.typeId),
                                         kPriceReadTimeoutMs, &stop_);
            // Setting `stop_` ends the inner loop at its next condition check, and the outer check
            // then leaves `run`.
            if (!answer.connected) {
                // A connection cut short by an abort is no connection failure.
                if (!stop_.load()) error_.store(true);
                stop_.store(true);
                continue;
            }
            // An abort during the exchange leaves this request at kNoPrice with no problem text.
            if (stop_.load()) break;
            request.result = ParsePriceAnswer(answer.text);
            if (request.result == kNoPrice) request.problem = PriceAnswerProblem(answer);
            // Returning here skips takeNewRequests, so requests queued meanwhile stay in the
            // database's pending list.
            if (answer.end == HttpEnd::TimedOut) {
                // A service that stalled once is not waited for again this
                // run: the remaining items share its answer.
                for (std::size_t rest = next + 1; rest < requests_.size(); ++rest) {
                    requests_[rest].problem = request.problem;
                }
                return;
            }
        }
        if (stop_.load() || !takeNewRequests()) break;
    }
}

}  // namespace zentyr
