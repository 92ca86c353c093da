#include <gtest/gtest.h>

#include "present/Autosave.h"
#include "present/WorkspaceRestore.h"

namespace zentyr {
namespace {

// Every change is written at most the delay after it was made, also while the
// player keeps changing things faster than the delay.
TEST(AutosaveSchedule, AChangeIsDueTheDelayAfterTheFirstUnsavedOne) {
    AutosaveSchedule s(2000, 30000);
    EXPECT_FALSE(s.due());
    s.changed(1000);
    EXPECT_EQ(s.due(), 3000);
    s.changed(2500);  // joins the save that is already due
    EXPECT_EQ(s.due(), 3000);
    EXPECT_FALSE(s.isDue(2999));
    EXPECT_TRUE(s.isDue(3000));
    s.saved(3010, false);
    EXPECT_FALSE(s.due());
    // Steady editing every 500 ms: a save every 2 s, never postponed.
    std::vector<std::int64_t> saves;
    for (std::int64_t t = 10000; t < 16000; t += 500) {
        if (s.isDue(t)) {
            saves.push_back(t);
            s.saved(t, false);
        }
        s.changed(t);
    }
    EXPECT_EQ(saves, (std::vector<std::int64_t>{12000, 14000}));
}

TEST(AutosaveSchedule, OffNothingIsDueAndAFailureRetriesLater) {
    AutosaveSchedule s(2000, 30000);
    s.setEnabled(false);
    s.changed(0);
    EXPECT_FALSE(s.due());
    s.setEnabled(true);  // the change noticed while off is still waiting
    EXPECT_EQ(s.due(), 2000);
    s.saved(2000, true);
    EXPECT_EQ(s.due(), 32000);
    s.changed(3000);
    EXPECT_EQ(s.due(), 32000);
    s.saved(32000, false);
    s.changed(33000);
    EXPECT_EQ(s.due(), 35000);
}

TEST(AutosaveReporter, TellsAFailureOnceAndEachNotice) {
    AutosaveReporter r;
    EXPECT_EQ(r.report({}, {}), "");
    const std::string first = r.report({"Setups/Rifter.cfg: cannot write the file: No space left on device"}, {});
    EXPECT_EQ(first.rfind("Some changes could not be saved:", 0), 0u) << first;
    EXPECT_NE(first.find("Rifter.cfg"), std::string::npos);
    EXPECT_EQ(r.report({"Setups/Rifter.cfg: cannot write the file: No space left on device"}, {}), "");
    EXPECT_NE(r.report({"config.ini: cannot write the file"}, {}).find("config.ini"), std::string::npos);
    EXPECT_EQ(r.report({}, {}), "");
    const std::string notice = r.report({}, {"The setups of Stabber ... were written to Stabber.cfg.recovered"});
    EXPECT_EQ(notice.rfind("Your changes were saved, but:", 0), 0u) << notice;
}

}  // namespace
}  // namespace zentyr

namespace zentyr {
namespace {

TEST(WorkspaceLeftOutTeller, TellsEachDifferentListOnce) {
    WorkspaceLeftOutTeller teller;
    EXPECT_EQ(teller.tell({}), "");
    const std::string first = teller.tell({"the pilot \"Tab\tPilot\""});
    EXPECT_NE(first.find("Tab\tPilot"), std::string::npos);
    EXPECT_EQ(teller.tell({"the pilot \"Tab\tPilot\""}), "");  // every autosave writes; told once
    EXPECT_EQ(teller.tell({}), "");
    EXPECT_EQ(teller.tell({"the pilot \"Tab\tPilot\""}), first);  // back again: told again
}

}  // namespace
}  // namespace zentyr
