#pragma once

// The "changed since the last save" flag of the stores the program writes
// (options, favourites and prices, setups, characters). Setting it tells the
// followers of store changes, so the autosave learns of every change when it
// is made instead of looking for changes.

#include <functional>

namespace zentyr {

class ChangeFlag {
public:
    // A store made with the flag set (a new setup) is a change as well.
    ChangeFlag(bool on = false) : on_(false) { *this = on; }  // NOLINT: a flag reads and writes like a bool
    ChangeFlag(const ChangeFlag& other) : on_(false) { *this = other.on_; }
    ChangeFlag& operator=(const ChangeFlag& other) { return *this = other.on_; }
    ChangeFlag& operator=(bool on);
    operator bool() const { return on_; }  // NOLINT

private:
    bool on_;
};

// Every ChangeFlag set in the program is told to the followers,
// on the thread that set it (a follower only takes note: it must be quick,
// safe on any thread, and must not set a flag itself).
class StoreChanges {
public:
    using Follower = std::function<void()>;
    // Returns the follower's number for unfollow().
    static int follow(Follower follower);
    // After it returns, the follower is not called again.
    static void unfollow(int id);
    // Tells the followers as a flag does (a change kept outside a flag).
    static void changed();
};

}  // namespace zentyr
