/*
 * Holds the process-wide list of change followers and calls them when a ChangeFlag is set to true
 * or changed() is called. follow and unfollow edit the list under its mutex and mirror its length
 * in an atomic, so changed() returns without locking while nobody follows.
 */
#include "core/util/ChangeFlag.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace zentyr {

namespace {

struct Followers {
    std::mutex mutex;
    std::vector<std::pair<int, StoreChanges::Follower>> list;
    int next = 1;
    std::atomic<int> size{0};  // the programs without followers skip the lock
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
    f.size = static_cast<int>(f.list.size());
    return id;
}

void StoreChanges::unfollow(int id) {
    Followers& f = followers();
    std::lock_guard lock(f.mutex);
    std::erase_if(f.list, [id](const auto& e) { return e.first == id; });
    f.size = static_cast<int>(f.list.size());
}

void StoreChanges::changed() {
    Followers& f = followers();
    if (f.size.load() == 0) return;
    std::lock_guard lock(f.mutex);
    // Followers run with the mutex held; setting a flag here would call changed() and lock it
    // again, which is why a follower must not set one.
    for (const auto& [id, follower] : f.list) follower();
}

}  // namespace zentyr
