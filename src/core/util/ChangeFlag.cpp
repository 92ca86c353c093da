#include "core/util/ChangeFlag.h"

#include <mutex>
#include <utility>
#include <vector>

namespace zentyr {

namespace {

struct Followers {
    std::mutex mutex;
    std::vector<std::pair<int, StoreChanges::Follower>> list;
    int next = 1;
    std::atomic<std::uint64_t> count{0};
};

Followers& followers() {
    static Followers f;
    return f;
}

}  // namespace

ChangeFlag& ChangeFlag::operator=(bool on) {
    on_ = on;
    if (on) StoreChanges::changed();
    return *this;
}

int StoreChanges::follow(Follower follower) {
    Followers& f = followers();
    std::lock_guard lock(f.mutex);
    const int id = f.next++;
    f.list.emplace_back(id, std::move(follower));
    return id;
}

void StoreChanges::unfollow(int id) {
    Followers& f = followers();
    std::lock_guard lock(f.mutex);
    std::erase_if(f.list, [id](const auto& e) { return e.first == id; });
}

std::uint64_t StoreChanges::count() { return followers().count.load(std::memory_order_relaxed); }

void StoreChanges::changed() {
    Followers& f = followers();
    f.count.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(f.mutex);
    for (const auto& [id, follower] : f.list) follower();
}

}  // namespace zentyr
