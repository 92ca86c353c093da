/*
 * Routes every event through notify(), which turns an exception escaping a handler into one call
 * of onUncaught and a request that the event loop end with status 3.
 */
#include "gui/ZentyrApplication.h"

#include <exception>

namespace zentyr {

TZentyrApplication::TZentyrApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TZentyrApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        uncaught(e.what());
    } catch (...) {
        uncaught("an error of unknown kind");
    }
    return false;
}

void TZentyrApplication::uncaught(const std::string& what) {
    // If an event dispatched while the handler runs also throws, the flag makes that second call
    // return at once, so only one report is shown.
    if (handling_) return;
    handling_ = true;
    failed_ = true;
    try {
        if (onUncaught) onUncaught(what);
    } catch (...) {
    }
    exit(3);
    handling_ = false;
}

}  // namespace zentyr
