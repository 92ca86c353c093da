/*
 * Tests the workspace text format by running sampleWorkspace, hand-made texts and randomly
 * generated workspaces through serializeWorkspace and parseWorkspace. Damage in the head of the
 * file makes parseWorkspace throw a FileError naming the file and line. A bad [Window] or [Tool]
 * section is dropped alone, reported through the optional told vector, and window numbers in the
 * remaining links are shifted to match. Writer and reader are checked against each other: the
 * writer reports what it leaves out, and WritableWorkspace gives the workspace expected back.
 * LoadWorkspace is run in a temporary directory on missing, good, partly bad and unreadable files,
 * and the unreadable ones are renamed aside.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/startup/Workspace.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

// Sets every field to a value off its default, including negative geometry, links to window 2 and
// a doubled strike, so a round trip that dropped, reset or reordered any field fails the equality
// check.
Workspace sampleWorkspace() {
    Workspace w;
    w.autosave = false;
    w.activeWindow = 2;
    // The second recent entry has an empty setup, which must be written and read back; the
    // bad-input test expects an empty first part ("Recent=,Brawler") to be refused instead.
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
    a.modules = {{0, ModuleState::Overloaded, "Gyrostabilizer II"}, {31, ModuleState::Offline, "Small Armor Repairer, T2"}};
    a.boosters = {{1, "Blue Pill", {true, false, true}}, {3, "Crash", {}}};
    // Commander slot 1 is left at its default between two set slots, so an unset slot must come
    // back unset rather than shifting the later one down.
    a.commanders[0] = {WorkspaceCommander::Kind::Window, {}, 2};
    a.commanders[2] = {WorkspaceCommander::Kind::Character, "Bob", 0};
    // One projected entry of each of four kinds, so the file spelling of every kind must read back
    // as the same kind.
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
    // Each row's first number names a window; 1 and 2 exist here, while the tool-section test
    // shows a row naming window 2 with only one window is dropped.
    graph.graphItems = {{2, 1}, {1, 2}, {2, 0}};
    graph.attackerTrack = -10;
    graph.targetTrack = 5;
    graph.selectedDistance = 12345.5;
    WorkspaceTool doomsday = tool("DDCalc", {5, 5, 400, 300});
    // The repeated {0, 5} row must come back twice and in place, since the comparison is on the
    // whole vector.
    doomsday.strikes = {{0, 5}, {3, 1}, {0, 5}};
    doomsday.columns = {2, 1};
    w.tools = {graph, doomsday, tool("Browser", {0, 0, 600, 450})};
    return w;
}

TEST(Workspace, RoundTripsEveryField) {
    const Workspace w = sampleWorkspace();
    const std::string text = serializeWorkspace(w);
    // rfind at position 0 checks that the text starts with the header and "Autosave=0", each ended
    // by CRLF.
    EXPECT_EQ(text.rfind("[Workspace]\r\nAutosave=0\r\n", 0), 0u) << text;
    EXPECT_EQ(parseWorkspace(text, "Workspace.ini"), w);
    // LF line ends and keys of a later version are taken too.
    std::string lf;
    // Builds an LF-only copy by dropping every CR.
    for (char c : text)
        if (c != '\r') lf += c;
    // An unknown key and an unknown section at the end must leave the parsed workspace unchanged.
    lf += "Future=1\n[Later]\nAnything=at all\n";
    EXPECT_EQ(parseWorkspace(lf, "Workspace.ini"), w);
    // A file holding only the header reads as the default workspace.
    EXPECT_EQ(parseWorkspace("[Workspace]\r\n", "W"), Workspace());
}

// Damage outside the window sections refuses the file, naming it and the line.
TEST(Workspace, BadInputIsRefusedWithFileAndLine) {
    // Each case pairs damaged text with a fragment the error must contain; values in the head such
    // as Autosave=yes or Active=201 throw instead of being dropped like window values.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "does not start"},
        {"[Window]\r\nShip=Rifter\r\n", "line 1"},
        {std::string("\0\xff\x13", 3), "line 1"},
        {"[Workspace]\r\nAutosave=yes\r\n", "line 2"},
        {"[Workspace]\r\nno equals sign\r\n", "line 2"},
        {"[Workspace]\r\n[Workspace]\r\n", "second"},
        {"[Workspace]\r\n[Window\r\n", "line 2"},
        {"[Workspace]\r\nRecent=Rifter\r\n", "too few"},
        {"[Workspace]\r\nRecent=,Brawler\r\n", "empty name"},
        {"[Workspace]\r\n[Window]\r\nShip=Rifter\r\n[Window\r\n", "line 4"},
        {"[Workspace]\r\nActive=201\r\n", "line 2"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        try {
            parseWorkspace(text, "Workspace.ini");
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            const std::string what = e.what();
            // Every message must name the file given to parseWorkspace, not just the line.
            EXPECT_NE(what.find("Workspace.ini"), std::string::npos) << what;
            EXPECT_NE(what.find(expected), std::string::npos) << what;
            EXPECT_EQ(what.find("line 0"), std::string::npos) << what;  // an empty file has no line to name
        }
    }
}

// One bad [Window] or [Tool] section costs that window only: the others are
// read, links renumbered, and what was left out is told with file and line.
TEST(Workspace, ABadToolSectionLeavesOutThatToolOnly) {
    const std::string head = "[Workspace]\r\n[Window]\r\nShip=Rifter\r\n[Tool]\r\nKind=DPSGraph\r\n";
    const std::string tail = "[Tool]\r\nKind=DDCalc\r\nColumn=1\r\n";
    struct Case {
        std::string line;  // of the first tool
        std::string told;
        bool toolKept;
    };
    // A line that cannot be read drops the whole DPSGraph tool and is told by line; a row naming a
    // window past the single window (Item=2,1, Column=3) drops only that row and is told as naming
    // that window.
    const std::vector<Case> cases = {
        {"Item=1,3\r\n", "line 6", false},   {"Item=1\r\n", "too few", false},
        {"Tracks=0,11\r\n", "line 6", false}, {"Distance=-5\r\n", "line 6", false},
        {"Distance=inf\r\n", "line 6", false}, {"Strike=4,1\r\n", "line 6", false},
        {"Strike=0,0\r\n", "line 6", false},  {"Item=2,1\r\n", "names window 2", true},
        {"Column=3\r\n", "names window 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        std::vector<std::string> told;
        const Workspace w = parseWorkspace(head + c.line + tail, "Workspace.ini", &told);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        ASSERT_EQ(w.tools.size(), c.toolKept ? 2u : 1u);
        // A kept tool loses only the row or column that named no window.
        if (c.toolKept) EXPECT_TRUE(w.tools[0].graphItems.empty() && w.tools[0].columns.empty());
        EXPECT_EQ(w.tools.back().kind, "DDCalc");
        // The DDCalc tool after the damaged one keeps its Column=1 in every case.
        EXPECT_EQ(w.tools.back().columns, std::vector<std::int32_t>{1});
    }
}

TEST(Workspace, ABadWindowSectionLeavesOutThatWindowOnly) {
    const std::string head = "[Workspace]\r\nActive=3\r\n[Window]\r\nShip=Rifter\r\n";
    const std::string tail = "[Window]\r\nShip=Tengu\r\nLockTarget=3\r\nCommander=1,window,1\r\n[Tool]\r\nKind=DDCalc\r\n";
    struct Case {
        std::string lines;  // of the first window
        std::string told;
        bool windowKept;
    };
    // The last two cases name windows that do not exist: the window stays, only that link goes,
    // and it is told as naming that window.
    const std::vector<Case> cases = {
        {"Geometry=1,2,3\r\n", "line 5", false},
        {"Geometry=1,2,3,4,5\r\n", "line 5", false},
        {"Geometry=1,2,-3,4\r\n", "line 5", false},
        {"Module=32,0,Gyro\r\n", "line 5", false},
        {"Module=1,4,Gyro\r\n", "line 5", false},
        {"Module=1,0,\r\n", "empty name", false},
        {"Booster=1,012,Pill\r\n", "line 5", false},
        {"Booster=4,1,Pill\r\n", "line 5", false},
        {"Commander=3,character,Ann\r\n", "line 5", false},
        {"Commander=0,fleet,Ann\r\n", "line 5", false},
        {"LockSignature=nan\r\n", "line 5", false},
        {"LockSignature=-1\r\n", "line 5", false},
        {"Projected=slot,1,1,40,Web\r\n", "line 5", false},
        {"Projected=slot,1,1\r\n", "too few", false},
        {"Projected=beam,1,X\r\n", "line 5", false},
        {"Ship=\r\n", "empty name", false},
        {"Character=A\tB\r\n", "control character", false},
        {"DefenceMode=99999999999\r\n", "line 5", false},
        {"no equals sign\r\n", "line 5", false},
        {"Commander=0,window,7\r\n", "names window 7", true},
        {"LockTarget=5\r\n", "names window 5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        std::vector<std::string> told;
        // A Drake window sits between Rifter and Tengu, so when Rifter is dropped the Tengu links
        // must move from 3 to 2 rather than keep a stale number.
        const Workspace w = parseWorkspace(head + c.lines + "[Window]\r\nShip=Drake\r\n" + tail, "Workspace.ini", &told);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("Workspace.ini"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        ASSERT_EQ(w.windows.size(), c.windowKept ? 3u : 2u);
        EXPECT_EQ(w.windows.back().ship, "Tengu");
        const std::int32_t tengu = c.windowKept ? 3 : 2;
        EXPECT_EQ(w.activeWindow, tengu);
        EXPECT_EQ(w.windows.back().lockTarget, tengu);
        // A link to the window left out is gone; the others follow the renumbering.
        EXPECT_EQ(w.windows.back().commanders[1].kind,
                  c.windowKept ? WorkspaceCommander::Kind::Window : WorkspaceCommander::Kind::None);
        ASSERT_EQ(w.tools.size(), 1u);
    }
    // A section with nothing the reader needs, and the windows past the bound.
    std::vector<std::string> told;
    // A [Window] with no keys and a [Tool] with only geometry are both dropped, each told once.
    const Workspace empty = parseWorkspace("[Workspace]\r\n[Window]\r\n[Tool]\r\nGeometry=1,2,3,4\r\n", "W", &told);
    EXPECT_TRUE(empty.windows.empty());
    EXPECT_TRUE(empty.tools.empty());
    EXPECT_EQ(told.size(), 2u);
    std::string many = "[Workspace]\r\n";
    // The loop runs kWorkspaceMaxWindows + 6 times; only the first kWorkspaceMaxWindows windows
    // are expected, and all the extra ones make a single report.
    for (std::size_t i = 0; i <= kWorkspaceMaxWindows + 5; ++i) many += "[Window]\r\nShip=S\r\n";
    told.clear();
    EXPECT_EQ(parseWorkspace(many, "W", &told).windows.size(), kWorkspaceMaxWindows);
    EXPECT_EQ(told.size(), 1u);
}

// The writer never writes what its reader refuses: over generated workspaces,
// with the names, counts, numbers and links the program can hold, what is
// written reads back to the writable workspace with nothing left out.
TEST(Workspace, WhatIsWrittenReadsBack) {
    // A fixed seed makes every run build the same 300 workspaces.
    std::mt19937 random(25);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Names include the empty text, tabs, commas, an equals sign, CRLF, a DEL byte, a section-like
    // name and blanks at the ends, so the writer meets text the reader would refuse.
    const std::vector<std::string> names = {"Rifter", "", "\tPilot", "Tab\tPilot", "a,b", "x=y", "Caf\xe9",
                                            "line\r\nbreak", "del\x7f", " blank ", "[Window]", "Omni"};
    auto name = [&] { return names[static_cast<std::size_t>(pick(0, static_cast<int>(names.size()) - 1))]; };
    // Numbers include NaN, infinity, negative zero and the smallest subnormal double.
    const std::vector<double> numbers = {0, 125.25, 1e9, 1e10, -1, 5e-324, 0.1, std::nan(""), INFINITY, -0.0};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Workspace w;
        w.autosave = pick(0, 1) == 1;
        // Every tenth round draws 195 to 205 windows, around the 200 windows beyond which the next
        // test expects windows dropped.
        const int count = round % 10 == 0 ? pick(195, 205) : pick(0, 6);
        // Window numbers are drawn from -1 to count + 2, so some point below the first window or
        // past the last.
        w.activeWindow = pick(-1, count + 2);
        for (int i = 0; i < count; ++i) {
            WorkspaceWindow win;
            win.ship = pick(0, 3) == 0 ? name() : "Rifter";
            win.setup = name();
            win.geometry = {pick(-2000000, 2000000), pick(-5, 5), pick(-5, 2000000), pick(0, 400)};
            win.maximized = pick(0, 1) == 1;
            if (pick(0, 1)) win.character = name();
            if (pick(0, 1)) win.damageProfile = name();
            win.defenceMode = pick(-2, 18);
            win.lockTarget = pick(-1, count + 2);
            win.lockSignature = numbers[static_cast<std::size_t>(pick(0, static_cast<int>(numbers.size()) - 1))];
            // Slots from -1 to 33 and states from -1 to 4 include values the window test shows
            // refused (slot 32, state 4), which the writer must not write.
            for (int m = pick(0, 3); m > 0; --m) win.modules.push_back({pick(-1, 33), static_cast<ModuleState>(pick(-1, 4)), name()});  // out of range too
            for (int b = pick(0, 4); b > 0; --b) win.boosters.push_back({pick(0, 4), name(), {true, false}});
            for (auto& c : win.commanders) {
                const int kind = pick(0, 2);
                if (kind == 1) c = {WorkspaceCommander::Kind::Character, name(), pick(0, 3)};
                if (kind == 2) c = {WorkspaceCommander::Kind::Window, name(), pick(-1, count + 2)};
            }
            for (int p = pick(0, 4); p > 0; --p)
                win.projected.push_back({static_cast<WorkspaceProjected::Kind>(pick(0, 3)), name(), pick(-1, count + 2),
                                         pick(-2, 33), pick(0, 1) == 1});
            w.windows.push_back(std::move(win));
        }
        // Tool kinds come from the same name list and widths may be negative.
        for (int t = pick(0, 3); t > 0; --t) w.tools.push_back({name(), {pick(-5, 5), 0, pick(-5, 5), 3}});

        std::vector<std::string> writerLeftOut, readerLeftOut;
        // The writer is given a vector to report what it leaves out, so the text it returns should
        // parse with nothing left out and no throw.
        const std::string text = serializeWorkspace(w, &writerLeftOut);
        Workspace back;
        try {
            back = parseWorkspace(text, "Workspace.ini", &readerLeftOut);
        } catch (const FileError& e) {
            FAIL() << e.what() << "\n" << text;
        }
        EXPECT_TRUE(readerLeftOut.empty()) << readerLeftOut.front() << "\n" << text;
        // What comes back must equal WritableWorkspace(w), and writing it again must give the same
        // text byte for byte.
        EXPECT_EQ(back, WritableWorkspace(w));
        EXPECT_EQ(serializeWorkspace(back), text);
        EXPECT_LE(back.windows.size(), kWorkspaceMaxWindows);
    }
}

// The cases that wrote a file its own reader refused, each told once.
TEST(Workspace, WhatTheReaderRefusesIsLeftOutAndTold) {
    // 202 windows with setups S0 to S201, so the setup tells which window a report is about.
    Workspace w;
    for (int i = 0; i < 202; ++i) {
        WorkspaceWindow win;
        win.ship = "Rifter";
        win.setup = "S" + std::to_string(i);
        w.windows.push_back(std::move(win));
    }
    w.activeWindow = 202;  // past the bound once one window is left out
    w.windows[0].character = "Tab\tPilot";
    w.windows[1].damageProfile = "";
    w.windows[2].damageProfile = "\tOmni";
    w.windows[3].ship = "";
    w.windows[4].commanders[0] = {WorkspaceCommander::Kind::Window, {}, 6};  // the window after the one left out
    w.tools = {{"", {}}, {"DPSGraph", {}}};
    std::vector<std::string> told;
    const std::string text = serializeWorkspace(w, &told);
    const Workspace back = parseWorkspace(text, "Workspace.ini");
    ASSERT_EQ(told.size(), 5u);
    EXPECT_NE(told[0].find("Tab\tPilot"), std::string::npos) << told[0];
    // The window with the empty ship, fourth in the list, is told by its setup S3.
    EXPECT_NE(told[3].find("\"S3\""), std::string::npos) << told[3];
    EXPECT_NE(told[4].find("after the first 200"), std::string::npos) << told[4];
    ASSERT_EQ(back.windows.size(), 200u);
    EXPECT_EQ(back.activeWindow, 0);
    EXPECT_FALSE(back.windows[0].character);
    EXPECT_FALSE(back.windows[1].damageProfile);
    // After that window is dropped, the one with setup S4 moves into its place.
    EXPECT_EQ(back.windows[3].setup, "S4");
    // Window 6 becomes 5 in the commander link, because one window before it was dropped.
    EXPECT_EQ(back.windows[3].commanders[0].window, 5);
    // The tool with an empty kind is dropped and only DPSGraph is kept.
    EXPECT_EQ(back.tools, (std::vector<WorkspaceTool>{{"DPSGraph", {}}}));
}

TEST(Workspace, ADamagedFileIsSetAsideAndTheDefaultsLoad) {
    test::TempDir dir;
    // A missing file gives the defaults; the next line expects no notice for it.
    EXPECT_EQ(LoadWorkspace(dir / "Workspace.ini").workspace, Workspace());  // missing: defaults, silence
    EXPECT_TRUE(LoadWorkspace(dir / "Workspace.ini").notice.empty());
    dir.write("Workspace.ini", serializeWorkspace(sampleWorkspace()));
    EXPECT_EQ(LoadWorkspace(dir / "Workspace.ini").workspace, sampleWorkspace());
    // A bad window is told and the file stays; a read-only start never renames.
    dir.write("Workspace.ini", "[Workspace]\r\n[Window]\r\nShip=Rifter\r\nMaximized=2\r\n[Window]\r\nShip=Tengu\r\n");
    WorkspaceLoad partly = LoadWorkspace(dir / "Workspace.ini");
    EXPECT_EQ(partly.workspace.windows.size(), 1u);
    EXPECT_NE(partly.notice.find("line 4"), std::string::npos) << partly.notice;
    EXPECT_TRUE(dir.exists("Workspace.ini"));
    dir.write("Workspace.ini", "garbage");
    // "garbage" has no header, so the whole file is refused and a notice is given.
    EXPECT_FALSE(LoadWorkspace(dir / "Workspace.ini", false).notice.empty());
    EXPECT_TRUE(dir.exists("Workspace.ini"));
    // Two loads of a refused file: the first renames it to .damaged, the second finds that name
    // taken and uses .damaged-2. Each time the notice names the new name, the bytes are kept there
    // and the defaults load.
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
