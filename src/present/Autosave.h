#pragma once

// When the autosave writes, and what it tells the player. No clock of its
// own: times are a steady clock in milliseconds, handed in by the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentyr {

// The fixed delay between a change and its save.
inline constexpr std::int64_t kAutosaveDelayMs = 2000;
// After a save that failed (a full disk, a protected file), the next try.
inline constexpr std::int64_t kAutosaveRetryMs = 30000;

// Every change is written at the latest `delay` after it was made: the first
// change after a save starts the clock and later changes join that save. (A
// clock restarted by every change would never save during steady editing.)
// A save that failed is tried again `retryDelay` later (changes made in
// between wait for that try).
class AutosaveSchedule {
public:
    explicit AutosaveSchedule(std::int64_t delay = kAutosaveDelayMs, std::int64_t retryDelay = kAutosaveRetryMs)
        : delay_(delay), retryDelay_(retryDelay) {}

    // Off: nothing is ever due (the shutdown still writes everything).
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // An unsaved change was seen at `now`.
    void changed(std::int64_t now);
    // When the next save is due; nullopt when nothing waits (or off).
    std::optional<std::int64_t> due() const;
    bool isDue(std::int64_t now) const;
    // A save ran at `now`; `failed` when something stayed unsaved.
    void saved(std::int64_t now, bool failed);

private:
    std::int64_t delay_;
    std::int64_t retryDelay_;
    bool enabled_ = true;
    std::optional<std::int64_t> due_;
    std::optional<std::int64_t> retryAt_;  // after a failure: not before this
};

// What an autosave tells: the failures in one message the first time they
// occur (the same files failing again on the next tries say nothing, a
// different set says it again), and each notice once. Empty: nothing to tell.
class AutosaveReporter {
public:
    std::string report(const std::vector<std::string>& failures, const std::vector<std::string>& notices);

private:
    std::vector<std::string> lastFailures_;
};

// The autosave line of the preferences dialog.
inline constexpr const char* kAutosavePreferenceCaption = "Save changes automatically (2 seconds after a change)";

}  // namespace zentyr
