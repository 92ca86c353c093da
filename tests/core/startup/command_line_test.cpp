/*
 * Checks the startup helpers that need no prepared folder: how ParseCommandLine reads switches in
 * their different forms, which paths ProgramPaths builds for data and setups, the message for a
 * launch from a ZIP archive, and how attribute keywords are looked up in frozen name tables. Each
 * test builds its inputs in place and compares the results directly.
 */
#include <gtest/gtest.h>

#include "core/itemdb/NameTable.h"
#include "core/startup/CommandLine.h"
#include "core/itemdb/Keywords.h"
#include "core/startup/ProgramPaths.h"

namespace zentyr {
namespace {

// Each row gives the arguments and the four fields the parse must produce. The empty row shows the
// defaults: a setups subfolder named "Setups" and an empty data override and proxy auth.
TEST(CommandLineTest, SwitchTable) {
    struct Case {
        std::vector<std::string> args;
        std::string setups, data, auth;
        bool oldHints;
    };
    // The rows show several rules. Switch names match in any case, and either a leading slash or a
    // leading double dash works. A double-dash switch may carry its value after an equals sign. A
    // single dash, an unknown switch or a stray word changes nothing. The proxy credentials come
    // back encoded, not as typed.
    const std::vector<Case> cases = {
        {{}, "Setups", "", "", false},
        {{"/datadir", "MyData"}, "Setups", "MyData", "", false},
        {{"/DataDir", "MyData", "/SETUPDIR", "Mine"}, "Mine", "MyData", "", false},
        {{"/SETUPDIR"}, "", "", "", false},                      // last switch takes an empty value
        {{"/setupdir", "/OLDHINTS"}, "/OLDHINTS", "", "", true},  // a value is examined as a switch too
        {{"/PROXYAUTH", "user:pass"}, "Setups", "", "dXNlcjpwYXNz", false},
        {{"--datadir", "x", "--setupdir=y", "--oldhints"}, "y", "x", "", true},
        {{"--PROXYAUTH=user:pass"}, "Setups", "", "dXNlcjpwYXNz", false},
        {{"stray", "/unknown", "-datadir", "z"}, "Setups", "", "", false},
    };
    for (const auto& c : cases) {
        // The row's index is its address minus the vector's start. It goes into the failure output
        // next to the first-argument label.
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases.data()));
        CommandLine cl = ParseCommandLine(c.args);
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(cl.setupsSubdirectory, c.setups) << label;
        EXPECT_EQ(cl.dataDirectoryOverride, c.data) << label;
        EXPECT_EQ(cl.proxyAuth, c.auth) << label;
        EXPECT_EQ(cl.oldHints, c.oldHints) << label;
    }
    // Help and version are separate flags. One call with both switches shows that both can be set
    // at once, and that the version switch also matches in any case.
    std::vector<std::string> helpArgs = {"--help", "--VERSION"};
    CommandLine cl = ParseCommandLine(helpArgs);
    EXPECT_TRUE(cl.help);
    EXPECT_TRUE(cl.version);
    // A 300-character value comes back cut to 255 characters, so the parse bounds the length of
    // the data override.
    std::vector<std::string> longArgs = {"/DATADIR", std::string(300, 'd')};
    EXPECT_EQ(ParseCommandLine(longArgs).dataDirectoryOverride.size(), 255u);
}

// The data override is taken relative to the program folder, and a backslash in it acts as a
// folder separator: "Packs\\Old" gives Packs/Old. programDataFile stays in Data even with an
// override set. An empty setups subfolder puts setups in the program folder itself.
TEST(ProgramPathsTest, DataAndSetupsFolders) {
    ProgramPaths paths;
    paths.programDirectory = "/opt/zentyr";
    EXPECT_EQ(paths.dataFile("Modules.dat"), std::filesystem::path("/opt/zentyr/Data/Modules.dat"));
    paths.dataDirectoryOverride = "MyData";
    EXPECT_EQ(paths.dataFile("Modules.dat"), std::filesystem::path("/opt/zentyr/MyData/Modules.dat"));
    paths.dataDirectoryOverride = "Packs\\Old";
    EXPECT_EQ(paths.dataFile("Ships.dat"), std::filesystem::path("/opt/zentyr/Packs/Old/Ships.dat"));
    EXPECT_EQ(paths.programDataFile("Categories.dat"), std::filesystem::path("/opt/zentyr/Data/Categories.dat"));
    EXPECT_EQ(paths.setupsDirectory(), std::filesystem::path("/opt/zentyr/Setups"));
    paths.setupsSubdirectory = "";
    EXPECT_EQ(paths.setupsDirectory(), std::filesystem::path("/opt/zentyr"));
}

// Only the last path component counts, with or without a trailing slash and in any case. A name
// that merely contains "zip", or a .zip folder higher up the path, gives no message.
TEST(ProgramPathsTest, ZipArchiveCheck) {
    EXPECT_TRUE(ZipArchiveMessage("/home/a/App.zip").has_value());
    EXPECT_TRUE(ZipArchiveMessage("/home/a/App.ZiP/").has_value());
    EXPECT_FALSE(ZipArchiveMessage("/home/a/zipper").has_value());
    EXPECT_FALSE(ZipArchiveMessage("/home/a.zip/App").has_value());
    EXPECT_EQ(*ZipArchiveMessage("/x/y.zip"),
              "Looks like Zentyr being launched directly from the ZIP archive. Archive needs to be extracted "
              "before Zentyr can be used.");
}

// A home with data overrides the executable's folder (program_paths_test has
// the cases); without a home the executable's folder is used.
TEST(ProgramPathsTest, WithoutAHomeTheExecutableFolderIsUsed) {
    EXPECT_FALSE(ResolveProgramDirectory(std::nullopt, "/usr/bin/zentyr").empty());
}

// Indexes are positions in the name table in the order the names were added, so MASS is 0 and CPU
// is 1. The lower-case "cpu" added last does not take CPU's place. ENERGY is found in the group
// table at index 1. Keywords absent from both tables stay at -1, and the keyword table's first and
// last entries are pinned.
TEST(KeywordsTest, ResolvesPresentKeywordsAndLeavesAbsentOnesAtMinusOne) {
    TNameTable names;
    for (const char* n : {"MASS", "CPU", "POWER", "ONLINELIMIT", "cpu"}) names.findOrAdd(n);
    names.freeze();
    TNameTable groups;
    groups.findOrAdd("HYBRID");
    groups.findOrAdd("ENERGY");
    groups.freeze();
    AttributeKeywords k = ResolveAttributeKeywords(names, groups);
    EXPECT_EQ(k.mass, 0);
    EXPECT_EQ(k.cpu, 1);
    EXPECT_EQ(k.power, 2);
    EXPECT_EQ(k.onlineLimit, 3);
    EXPECT_EQ(k.energyGroup, 1);
    EXPECT_EQ(k.optimal, -1);
    EXPECT_EQ(k.droneBandwidth, -1);
    EXPECT_EQ(AttributeKeywords::table().front().keyword, "OPTIMAL");
    EXPECT_EQ(AttributeKeywords::table().back().keyword, "DRONEBANDWIDTH");
}

}  // namespace
}  // namespace zentyr
