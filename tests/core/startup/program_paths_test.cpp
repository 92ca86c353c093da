/*
 * Checks the path decisions made from the file system and the environment. These cover where an
 * installed or portable program finds its data, when a ZENTYR_HOME becomes the program folder,
 * where user files go under the XDG rules, which ProgramPaths members follow the user folder, and
 * the message given when no display is available. Layouts are built in a TempDir from empty files,
 * since only the presence of files and folders matters to these functions.
 */
#include <gtest/gtest.h>

#include "core/startup/CommandLine.h"
#include "core/startup/ProgramPaths.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

namespace fs = std::filesystem;

// A bin folder whose sibling share/zentyr holds a Data folder is an installed layout and maps to
// share/zentyr. A folder holding Data itself is portable and maps to itself. A folder with
// neither, even one that does not exist, falls back to itself.
TEST(ProgramPathsTest, InstalledLayoutReadsDataFromShare) {
    test::TempDir dir;
    dir.write("prefix/bin/zentyr", "");
    dir.write("prefix/share/zentyr/Data/Ships.dat", "");
    dir.write("portable/Data/Ships.dat", "");
    dir.write("portable/zentyr", "");
    EXPECT_EQ(InstalledDataDirectory(dir / "prefix/bin"), dir / "prefix/share/zentyr");
    EXPECT_EQ(InstalledDataDirectory(dir / "portable"), dir / "portable");
    // Neither layout: the executable's folder, as before.
    EXPECT_EQ(InstalledDataDirectory(dir / "elsewhere"), dir / "elsewhere");
}

// A ZENTYR_HOME without a Data folder (a new, empty one) reads the data of
// the program's own pack; one with it reads its own.
TEST(ProgramPathsTest, AHomeWithoutDataReadsTheBundledPack) {
    test::TempDir dir;
    dir.write("full/Data/Ships.dat", "");
    fs::create_directories(dir / "empty");
    // The bundled program folder is taken once from the executable path alone. The rows below
    // compare each home that has no usable data against it.
    const fs::path bundled = ResolveProgramDirectory(std::nullopt, "/nowhere/zentyr");
    // Only a home that already holds a Data folder becomes the program folder. An empty, missing
    // or empty-string home falls back to the bundled one.
    EXPECT_EQ(ResolveProgramDirectory((dir / "full").string(), "/nowhere/zentyr"), dir / "full");
    EXPECT_EQ(ResolveProgramDirectory((dir / "empty").string(), "/nowhere/zentyr"), bundled);
    EXPECT_EQ(ResolveProgramDirectory((dir / "missing").string(), "/nowhere/zentyr"), bundled);
    EXPECT_EQ(ResolveProgramDirectory(std::string(), "/nowhere/zentyr"), bundled);
    // ResolveHomeDirectory keeps an empty folder as the home, so user files can still live there.
    // An empty string means no home at all.
    EXPECT_EQ(ResolveHomeDirectory((dir / "empty").string()), dir / "empty");
    EXPECT_EQ(ResolveHomeDirectory(std::string()), std::nullopt);
}

TEST(ProgramPathsTest, UserFilesOfAnInstalledProgramGoToXdgDataHome) {
    test::TempDir dir;
    dir.write("prefix/share/zentyr/Data/Ships.dat", "");
    dir.write("portable/Data/Ships.dat", "");
    const fs::path installed = dir / "prefix/share/zentyr";
    const fs::path portable = dir / "portable";
    // Going by the row labels, each row's inputs are whether ZENTYR_HOME is set, then
    // XDG_DATA_HOME, then HOME; the last two are optional.
    struct Case {
        const char* label;
        fs::path program;
        UserDirectoryInputs inputs;
        fs::path expected;
    };
    // An installed program with an absolute XDG_DATA_HOME uses XDG_DATA_HOME/zentyr. A relative or
    // empty XDG_DATA_HOME falls back to HOME/.local/share/zentyr. With neither set, the program
    // folder itself is returned.
    const Case cases[] = {
        {"ZENTYR_HOME keeps everything together", installed, {true, "/xdg", "/home/p"}, installed},
        {"a writable portable copy keeps its files", portable, {false, "/xdg", "/home/p"}, portable},
        {"installed: XDG_DATA_HOME", installed, {false, "/xdg", "/home/p"}, "/xdg/zentyr"},
        {"installed: relative XDG_DATA_HOME is ignored", installed, {false, "rel", "/home/p"},
         "/home/p/.local/share/zentyr"},
        {"installed: empty XDG_DATA_HOME", installed, {false, "", "/home/p"}, "/home/p/.local/share/zentyr"},
        {"installed: no HOME either", installed, {false, std::nullopt, std::nullopt}, installed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ResolveUserDirectory(c.program, c.inputs), c.expected);
        // Only an installed program without any user folder is refused: it
        // would write into its own installed data.
        EXPECT_EQ(NoUserDirectoryMessage(c.program, c.inputs).has_value(),
                  std::string_view(c.label) == "installed: no HOME either");
    }
    // A portable copy with none of the inputs is not refused, because it writes into its own
    // folder.
    EXPECT_FALSE(NoUserDirectoryMessage(portable, {false, std::nullopt, std::nullopt}));
}

// Data files, program data and true-colour icons stay under the program folder. Config,
// favourites, characters, setups, high-colour icons and userFile go to the user folder, and the
// backslash in the setups subfolder becomes a separator. Clearing userDirectory sends user files
// back to the program folder.
TEST(ProgramPathsTest, UserFilesFollowTheUserFolderAndDataFilesStay) {
    ProgramPaths paths;
    paths.programDirectory = "/usr/share/zentyr";
    paths.userDirectory = "/home/p/.local/share/zentyr";
    paths.setupsSubdirectory = "My\\Setups";
    EXPECT_EQ(paths.dataFile("Ships.dat"), fs::path("/usr/share/zentyr/Data/Ships.dat"));
    EXPECT_EQ(paths.programDataFile("Categories.dat"), fs::path("/usr/share/zentyr/Data/Categories.dat"));
    EXPECT_EQ(paths.trueColorIconsDirectory(), fs::path("/usr/share/zentyr/Icons/TrueColor"));
    EXPECT_EQ(paths.configFile(), fs::path("/home/p/.local/share/zentyr/config.ini"));
    EXPECT_EQ(paths.favoritesFile(), fs::path("/home/p/.local/share/zentyr/Favorites.dat"));
    EXPECT_EQ(paths.charactersDirectory(), fs::path("/home/p/.local/share/zentyr/Characters"));
    EXPECT_EQ(paths.setupsDirectory(), fs::path("/home/p/.local/share/zentyr/My/Setups"));
    EXPECT_EQ(paths.highColorIconsDirectory(), fs::path("/home/p/.local/share/zentyr/Icons/HighColor"));
    EXPECT_EQ(paths.userFile("APIError.txt"), fs::path("/home/p/.local/share/zentyr/APIError.txt"));
    paths.userDirectory.clear();
    EXPECT_EQ(paths.configFile(), fs::path("/usr/share/zentyr/config.ini"));
}

// Each environment holds three optional strings and an argument list. A null value and an empty
// string both count as unset: both rows with all strings unset report a missing display. Any one
// of ":0", "wayland-0", "offscreen", or "-platform offscreen" in the arguments is enough to start.
TEST(ProgramPathsTest, MissingDisplayIsOneLine) {
    struct Case {
        DisplayEnvironment environment;
        bool missing;
    };
    const Case cases[] = {
        {{std::nullopt, std::nullopt, std::nullopt, {}}, true},
        {{"", "", "", {}}, true},
        {{std::nullopt, ":0", std::nullopt, {}}, false},
        {{std::nullopt, std::nullopt, "wayland-0", {}}, false},
        {{"offscreen", std::nullopt, std::nullopt, {}}, false},
        {{std::nullopt, std::nullopt, std::nullopt, {"-platform", "offscreen"}}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string message = MissingDisplayMessage(cases[i].environment);
        // An empty message means a display was found. A non-empty one must contain exactly one
        // newline and mention zentyr-calc.
        EXPECT_EQ(!message.empty(), cases[i].missing);
        if (cases[i].missing) {
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
            EXPECT_NE(message.find("zentyr-calc"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zentyr
