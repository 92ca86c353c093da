#pragma once

// The desktop program's application object. Qt cannot carry an exception
// through its event loop: one that leaves an event handler would end the
// program on the spot, with nothing saved and nothing said. Every event goes
// through notify() here, which catches what a handler let through, hands the
// text to the last-resort handler once and leaves the loop.

#include <QApplication>
#include <functional>
#include <string>

namespace zentyr {

class TZentyrApplication : public QApplication {
public:
    TZentyrApplication(int& argc, char** argv);

    // Called with the error's text, inside the event loop; the loop is asked
    // to end (exit status 3) after it returns. An exception that escapes while
    // the handler runs is swallowed: the program is on its way out already.
    std::function<void(const std::string& what)> onUncaught;

    bool notify(QObject* receiver, QEvent* event) override;

    bool failed() const { return failed_; }

private:
    void uncaught(const std::string& what);

    bool failed_ = false;
    bool handling_ = false;
};

}  // namespace zentyr
