/*
 * Takes pictures of a ship fitted only through the fitting panel, for a person to check by eye. It
 * copies the pack's data and true-colour icons into a temporary home and writes a config that
 * turns on panel shortcuts and module colours and sets the window size. It then starts the main
 * window, picks a ship and opens its setup window. It fills the setup from panel searches, drones,
 * implants and a booster, then grabs the main window once per secondary-list mode.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "gui_fixture.h"
#include "core/characters/SkillDatabase.h"
#include "gui/FittingPanelHost.h"
#include "gui/TForm_Main.h"
#include "gui/TForm_Setups.h"
#include "gui/TFrame_Fitting.h"
#include "gui/TSecondaryList.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

// Pictures of a ship fitted from the fitting panel alone, with the secondary
// list in each mode, for a person to look at (ZENTYR_SHOT_PACK, ZENTYR_SHOT_DIR
// as for the other pictures). Skipped otherwise.
TEST(ScreenshotsTest, FittedShipWithTheSecondaryListInEachMode) {
    const char* pack = std::getenv("ZENTYR_SHOT_PACK");
    const char* out = std::getenv("ZENTYR_SHOT_DIR");
    // With either variable missing, nothing is copied or started.
    if (!pack || !out) GTEST_SKIP() << "set ZENTYR_SHOT_PACK and ZENTYR_SHOT_DIR to take pictures";
    test::TempDir home;
    fs::copy(fs::path(pack) / "Data", home.path() / "Data", fs::copy_options::recursive);
    fs::create_directories(home.path() / "Icons");
    fs::copy(fs::path(pack) / "Icons" / "TrueColor", home.path() / "Icons" / "TrueColor", fs::copy_options::recursive);
    // The config is written before the form is shown, so startup reads these lines; entries end in
    // CRLF.
    home.write("config.ini", std::string("FittingPanel_EnableShortcuts=1\r\nFittingPanel_EnableModuleColors=1\r\n"
                                         "Main_Width=1300\r\nMain_Height=860\r\nMain_X=0\r\nMain_Y=0\r\n"));
    const QString dir = QString::fromLocal8Bit(out);
    QDir().mkpath(dir);

    test::ScriptedPrompter prompter;
    TForm_Main window(prompter);
    TFittingPanelHost* host = InstallFittingPanel(window);
    StartupEnvironment env;
    env.executable = "/nowhere/zentyr";
    env.zentyrHome = home.path().string();
    ASSERT_EQ(window.TForm_Main_FormShow(env).outcome, StartupOutcome::Ready);
    window.showAsStored();
    window.resize(1300, 860);
    Session& s = window.session();
    // The first ship with a drone bay of at least 25 and four or more high slots is taken, so
    // drones and turrets have room; the test fails if the pack has none.
    const std::int32_t bay = s.attributeNames.find("DRONEBAY");
    const TShip* ship = nullptr;
    for (const TShip& candidate : s.ships.ships())
        if (candidate.attribute(bay) >= 25 && candidate.attribute(s.keywords.hiSlots) >= 4) { ship = &candidate; break; }
    ASSERT_NE(ship, nullptr);
    window.session().setups.createSetup("Panel fit", *ship, s.keywords);
    auto* w = static_cast<TForm_Setups*>(window.openSetupWindow(*ship));
    ASSERT_NE(w, nullptr);
    w->parentWidget()->resize(980, 760);

    // Fill every slot by searching and fitting from the panel as a player would.
    TFrame_Fitting* frame = host->frame();
    // Each search refills the panel's rows, and each row holding a module is added up to four
    // times; rows without a module add nothing, because the loop condition fails at n = 0.
    for (const char* text : {"Turret", "Launcher", "Shield", "Armor", "Afterburner", "Damage", "Capacitor",
                             "Rig", "Subsystem", "Web", "Plate", "Power"}) {
        frame->search(text);
        for (const FittingRow& row : frame->rows())
            for (int n = 0; n < 4 && row.item.module; ++n) host->addItemToSetupWindow(row.item);
    }
    // The size check runs after each add, so the loop stops once the setup holds two drones.
    for (const TDrone& d : s.modules.drones()) {
        host->addItemToSetupWindow(FittingItem{.drone = &d});
        if (w->setup()->drones.size() >= 2) break;
    }
    for (std::size_t i = 0; i < s.skills.implants.size() && i < 3; ++i)
        host->addItemToSetupWindow(FittingItem{.implant = &s.skills.implants[i]});
    if (!s.skills.boosters.empty()) host->addItemToSetupWindow(FittingItem{.booster = &s.skills.boosters[0]});
    // A penalty effect's index is its offset in the effects array, e.g. the third effect gives 2.
    // The window is then told its content changed.
    if (w->setup()->boosters[0] || w->setup()->boosters[1] || w->setup()->boosters[2]) {
        for (auto& b : w->setup()->boosters)
            if (b)
                for (auto& e : b->effects)
                    if (e.kind == kBoosterPenaltyKind) ToggleBoosterPenalty(*b, static_cast<std::size_t>(&e - b->effects.data()));
        w->setupContentChanged();
    }
    // Searching again leaves armor rows on show in the panel for the pictures.
    frame->search("Armor");
    QCoreApplication::processEvents();

    const char* buttons[] = {"SpeedButton_ActiveDrones", "SpeedButton_ProjectedEffects", "SpeedButton_Boosters"};
    const char* files[] = {"/fitted_drones.png", "/fitted_projected.png", "/fitted_boosters.png"};
    for (int i = 0; i < 3; ++i) {
        auto* b = w->findChild<QPushButton*>(buttons[i]);
        ASSERT_NE(b, nullptr);
        // Clicking only an unchecked button keeps a mode from being toggled off; processEvents
        // lets the list redraw before the grab.
        if (!b->isChecked()) b->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(dir + files[i]));
    }
}

}  // namespace
}  // namespace zentyr
