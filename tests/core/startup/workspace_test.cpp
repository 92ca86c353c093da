#include <gtest/gtest.h>

#include "core/startup/Workspace.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

Workspace sampleWorkspace() {
    Workspace w;
    w.autosave = false;
    w.activeWindow = 2;
    w.recent = {{"Rifter", "Brawler, kinetic"}, {"Tengu", ""}};
    WorkspaceWindow a;
    a.ship = "Rifter";
    a.setup = "Brawler, kinetic";  // commas and blanks stay part of names
    a.geometry = {-20, 15, 670, 440};
    a.character = "Ann";
    a.damageProfile = "Omni";
    a.defenceMode = 2;
    a.lockTarget = 2;
    a.lockSignature = 125.25;
    a.modules = {{0, 2, "Gyrostabilizer II"}, {31, 3, "Small Armor Repairer, T2"}};
    a.boosters = {{1, "Blue Pill", {true, false, true}}, {3, "Crash", {}}};
    a.commanders[0] = {WorkspaceCommander::Kind::Window, {}, 2};
    a.commanders[2] = {WorkspaceCommander::Kind::Character, "Bob", 0};
    a.projected = {{WorkspaceProjected::Kind::Module, "Stasis Webifier I", 0, -1, true},
                   {WorkspaceProjected::Kind::Drone, "Hobgoblin I", 0, -1, false},
                   {WorkspaceProjected::Kind::Slot, "Warp Disruptor I", 2, 12, true},
                   {WorkspaceProjected::Kind::WindowDrone, "Warrior I", 2, -1, true}};
    WorkspaceWindow b;
    b.ship = "Tengu";
    b.maximized = true;
    w.windows = {a, b};
    auto tool = [](const char* kind, WorkspaceRect geometry) {
        WorkspaceTool t;
        t.kind = kind;
        t.geometry = geometry;
        return t;
    };
    WorkspaceTool graph = tool("DPSGraph", {1, 2, 300, 200});
    graph.graphItems = {{2, 1}, {1, 2}, {2, 0}};
    graph.attackerTrack = -10;
    graph.targetTrack = 5;
    graph.selectedDistance = 12345.5;
    WorkspaceTool doomsday = tool("DDCalc", {5, 5, 400, 300});
    doomsday.strikes = {{0, 5}, {3, 1}, {0, 5}};
    doomsday.columns = {2, 1};
    w.tools = {graph, doomsday, tool("Browser", {0, 0, 600, 450})};
    return w;
}

TEST(Workspace, RoundTripsEveryField) {
    const Workspace w = sampleWorkspace();
    const std::string text = serializeWorkspace(w);
    EXPECT_EQ(text.rfind("[Workspace]\r\nAutosave=0\r\n", 0), 0u) << text;
    EXPECT_EQ(parseWorkspace(text, "Workspace.ini"), w);
    // LF line ends and keys of a later version are taken too.
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    lf += "Future=1\n[Later]\nAnything=at all\n";
    EXPECT_EQ(parseWorkspace(lf, "Workspace.ini"), w);
    EXPECT_EQ(parseWorkspace("[Workspace]\r\n", "W"), Workspace());
}

// Whatever the bytes, the reader refuses cleanly, naming the file and line.
TEST(Workspace, BadInputIsRefusedWithFileAndLine) {
    const std::string head = "[Workspace]\r\n[Window]\r\nShip=Rifter\r\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "does not start"},
        {"[Window]\r\nShip=Rifter\r\n", "line 1"},
        {std::string("\0\xff\x13", 3), "line 1"},
        {"[Workspace]\r\nAutosave=yes\r\n", "line 2"},
        {"[Workspace]\r\nno equals sign\r\n", "line 2"},
        {"[Workspace]\r\n[Workspace]\r\n", "second"},
        {"[Workspace]\r\n[Window\r\n", "line 2"},
        {head + "Geometry=1,2,3\r\n", "line 4"},
        {head + "Geometry=1,2,3,4,5\r\n", "line 4"},
        {head + "Geometry=1,2,-3,4\r\n", "line 4"},
        {head + "Module=32,0,Gyro\r\n", "line 4"},
        {head + "Module=1,4,Gyro\r\n", "line 4"},
        {head + "Module=1,0,\r\n", "empty name"},
        {head + "Booster=1,012,Pill\r\n", "line 4"},
        {head + "Booster=4,1,Pill\r\n", "line 4"},
        {head + "Commander=3,character,Ann\r\n", "line 4"},
        {head + "Commander=0,fleet,Ann\r\n", "line 4"},
        {head + "Commander=0,window,2\r\n", "names window 2"},
        {head + "LockTarget=5\r\n", "names window 5"},
        {head + "LockSignature=nan\r\n", "line 4"},
        {head + "LockSignature=-1\r\n", "line 4"},
        {head + "Projected=slot,1,1,40,Web\r\n", "line 4"},
        {head + "Projected=slot,1,1\r\n", "too few"},
        {head + "Projected=beam,1,X\r\n", "line 4"},
        {head + "Ship=\r\n", "empty name"},
        {head + "Character=A\tB\r\n", "control character"},
        {head + "DefenceMode=99999999999\r\n", "line 4"},
        {"[Workspace]\r\nActive=1\r\n", "names window 1"},
        {"[Workspace]\r\nRecent=Rifter\r\n", "too few"},
        {"[Workspace]\r\nRecent=,Brawler\r\n", "empty name"},
        {head + "[Tool]\r\nItem=2,1\r\n", "names window 2"},
        {head + "[Tool]\r\nItem=1,3\r\n", "line 5"},
        {head + "[Tool]\r\nItem=1\r\n", "too few"},
        {head + "[Tool]\r\nTracks=0,11\r\n", "line 5"},
        {head + "[Tool]\r\nDistance=-5\r\n", "line 5"},
        {head + "[Tool]\r\nDistance=inf\r\n", "line 5"},
        {head + "[Tool]\r\nStrike=4,1\r\n", "line 5"},
        {head + "[Tool]\r\nStrike=0,0\r\n", "line 5"},
        {head + "[Tool]\r\nColumn=3\r\n", "names window 3"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            parseWorkspace(text, "Workspace.ini");
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Workspace.ini"), std::string::npos) << what;
            EXPECT_NE(what.find(expected), std::string::npos) << what;
        }
    }
    std::string many = "[Workspace]\r\n";
    for (std::size_t i = 0; i <= kWorkspaceMaxWindows; ++i) many += "[Window]\r\nShip=S\r\n";
    EXPECT_THROW(parseWorkspace(many, "W"), FileError);
}

TEST(Workspace, ADamagedFileIsSetAsideAndTheDefaultsLoad) {
    test::TempDir dir;
    EXPECT_EQ(LoadWorkspace(dir / "Workspace.ini").workspace, Workspace());  // missing: defaults, silence
    EXPECT_TRUE(LoadWorkspace(dir / "Workspace.ini").notice.empty());
    dir.write("Workspace.ini", serializeWorkspace(sampleWorkspace()));
    EXPECT_EQ(LoadWorkspace(dir / "Workspace.ini").workspace, sampleWorkspace());
    for (const char* aside : {"Workspace.ini.damaged", "Workspace.ini.damaged-2"}) {
        dir.write("Workspace.ini", "garbage");
        const WorkspaceLoad load = LoadWorkspace(dir / "Workspace.ini");
        EXPECT_EQ(load.workspace, Workspace());
        EXPECT_NE(load.notice.find(aside), std::string::npos) << load.notice;
        EXPECT_EQ(dir.read(aside), "garbage");
        EXPECT_FALSE(dir.exists("Workspace.ini"));
    }
}

}  // namespace
}  // namespace zentyr
