/*
 * Decides when the autosave writes and words what it reports. The caller calls changed() on each
 * edit, polls isDue() and passes each save's outcome to saved(). It then hands that save's
 * failures and notices to AutosaveReporter::report, whose empty result means nothing to show.
 */
#include "present/Autosave.h"

#include <algorithm>

#include "present/MainWindow.h"

namespace zentyr {

void AutosaveSchedule::changed(std::int64_t now) {
    if (due_) return;
    std::int64_t at = now + delay_;
    // A pending retry wins over the normal delay. For example, a save failing at 1000 sets the
    // retry at 31000, and an edit at 5000 then waits until 31000 rather than 7000.
    if (retryAt_) at = std::max(at, *retryAt_);
    due_ = at;
}

std::optional<std::int64_t> AutosaveSchedule::due() const {
    if (!enabled_) return std::nullopt;
    return due_;
}

bool AutosaveSchedule::isDue(std::int64_t now) const {
    const auto at = due();
    return at && now >= *at;
}

void AutosaveSchedule::saved(std::int64_t now, bool failed) {
    due_.reset();
    retryAt_.reset();
    if (failed) {
        retryAt_ = now + retryDelay_;
        due_ = *retryAt_;
    }
}

std::string AutosaveReporter::report(const std::vector<std::string>& failures,
                                     const std::vector<std::string>& notices) {
    std::vector<std::string> lines;
    // An unchanged failure list adds no failure lines, so then only the notices are told, under
    // the saved header.
    if (failures != lastFailures_) {
        lines = failures;
        if (!failures.empty()) lines.push_back("Zentyr keeps these changes and tries again; closing it tries once more.");
    }
    lastFailures_ = failures;
    const bool failed = !lines.empty();
    lines.insert(lines.end(), notices.begin(), notices.end());
    return ProblemListText(failed ? "Some changes could not be saved:" : "Your changes were saved, but:", lines);
}

}  // namespace zentyr
