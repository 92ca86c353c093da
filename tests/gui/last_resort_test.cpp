#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "core/util/Error.h"
#include "gui/ZentyrApplication.h"
#include "present/MainWindow.h"

namespace zentyr {
namespace {

// An object whose handler of user events lets an error escape, as a loader
// called from a handler would.
class Thrower : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw FileError("Data/Categories.dat", "line 1: NUL byte");
        return QObject::event(event);
    }
};

TEST(LastResortGuiTest, AnErrorLeavingAHandlerIsToldAndEndsTheLoop) {
    auto* app = dynamic_cast<TZentyrApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    std::vector<std::string> told;
    app->onUncaught = [&](const std::string& what) { told.push_back(UncaughtErrorText(what)); };
    Thrower thrower;
    QTimer::singleShot(0, &thrower, [&] {
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    });
    // Without the handler the first throw ends the process. The guard goes with
    // the test: left pending, it would end a later test's dialog five seconds on.
    QTimer::singleShot(5000, &thrower, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(app->exec(), 3);
    app->onUncaught = nullptr;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Data/Categories.dat: line 1: NUL byte"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("closes now"), std::string::npos) << told[0];
    EXPECT_TRUE(app->failed());
}

}  // namespace
}  // namespace zentyr
