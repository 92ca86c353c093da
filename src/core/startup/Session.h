#pragma once

// The program's start-up and shutdown, shared by the desktop program and the
// command-line tools. A Session owns every database, the options and the
// character list for the program's life; windows and later subsystems join
// through the hooks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/Categories.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/Icons.h"
#include "core/itemdb/NameTable.h"
#include "core/options/Options.h"
#include "core/online/PriceDatabase.h"
#include "core/setups/Setup.h"
#include "core/setups/SetupFiles.h"
#include "core/startup/CommandLine.h"
#include "core/itemdb/Keywords.h"
#include "core/startup/ProgramPaths.h"
#include "core/util/Files.h"

namespace zentyr {

// A colour as red + 256·green + 65536·blue.
using SystemColour = std::int32_t;

// The system colours the start-up reads (the GUI takes them from its palette).
struct SystemColours {
    SystemColour window = 0xFFFFFF;
    SystemColour buttonFace = 0xF0F0F0;
    SystemColour activeCaption = 0xD1B499;
    SystemColour highlight = 0xFF9933;
    SystemColour windowFrame = 0x646464;
};

// What the platform tells the start-up.
struct StartupEnvironment {
    std::filesystem::path executable;          // argv[0]; /proc/self/exe is preferred
    std::optional<std::string> zentyrHome;     // ZENTYR_HOME
    std::optional<std::string> xdgDataHome;    // XDG_DATA_HOME (user files of an installed program)
    std::optional<std::string> home;           // HOME
    std::vector<std::string> arguments;        // arguments 1 to N
    int screenDepth = 32;                      // bits per pixel
    SystemColours colours;
    SystemProxy proxy;                         // the system proxy setting
    int scrollBarWidth = 17;
    // Only look (a check): missing user folders are not created and nothing
    // left over from earlier runs is removed.
    bool lookOnly = false;
    // The desktop program: one running copy owns the user folder (an advisory
    // lock on kUserFolderLockName); a second copy runs read-only or not at all.
    bool lockUserFolder = false;
};

class Session;

// Seams for the steps that belong to windows or to later subsystems. Empty
// hooks are skipped.
struct StartupHooks {
    // Fills the image lists from an icons folder; false when an icon failed.
    // Without it the session loads no icons (command-line tools).
    std::function<bool(Session&, const std::filesystem::path& iconsDirectory)> loadIcons;
    std::function<void(Session&)> clearIcons;
    std::function<void(Session&)> loadFavoritesAndPrices;  // after the keywords
    std::function<void(Session&)> createFittingPanel;
    std::function<void(Session&)> loadSetups;
    std::function<void(Session&)> restoreWindows;          // placement, panels, tool windows
    // Another running copy owns the user folder: true goes on read-only (no
    // file is written), false ends the start (StartupOutcome::FolderInUse).
    // Without the hook the start ends.
    std::function<bool(Session&, const std::string& message)> userFolderInUse;

    std::function<void(Session&)> stopPriceWorker;
    std::function<void(Session&)> closeSetupWindows;
    std::function<void(Session&)> storeWindowPlacement;    // may change the options
    std::function<void(Session&)> saveFavoritesAndPrices;
    std::function<void(Session&)> saveSetups;
    std::function<void(Session&)> releasePrices;
};

enum class StartupOutcome {
    Ready,       // every step ran; the program may be used
    ZipArchive,  // the program folder is inside a ZIP archive; message says so
    Help,        // --help: message holds the usage text
    Version,     // --version: message holds the version text
    Failed,      // a file could not be read; message names it; nothing may be used
    FolderInUse, // another running copy owns the user folder and the player chose to quit
    NoUserFolder,  // an installed program without HOME: message says so; nothing was read or written
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::Failed;
    std::string message;
    std::vector<std::string> warnings;  // things worth telling that did not stop the start
};

class Session {
public:
    explicit Session(StartupHooks hooks = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs the start-up sequence once. After an outcome other than Ready the
    // databases must not be used; shutdown() still saves only what loaded.
    StartupResult start(const StartupEnvironment& environment);

    // Runs the shutdown sequence once: options, then setups, then the release
    // of every database (characters are written as the skill database goes).
    // A file that cannot be written does not stop the others; the returned
    // messages name each file that failed.
    std::vector<std::string> shutdown();

    // Whether a store holds changes not written yet: options, favourites and
    // prices, setups (a modified one or a deletion), characters.
    bool hasUnsavedChanges() const;
    // Writes every store that changed since its last save, each as the
    // shutdown does (options, favourites and prices, setups, characters),
    // and clears their Modified flags for what reached the disk. A store that
    // did not load completely is never written. A failure does not stop the
    // others; what failed stays modified and is tried again next time.
    struct SaveReport {
        std::vector<std::string> failures;  // one line per file that could not be written
        std::vector<std::string> notices;   // things worth telling (a setup recovery file)
    };
    SaveReport saveChanges();
    // saveChanges in three steps, for an autosave that writes on another
    // thread: takeSnapshot (on this thread) takes the text of every file of
    // the stores that changed and marks them saved; writeSnapshot (any
    // thread; it touches only the files) writes them; finishSave (on this
    // thread) marks what could not be written changed again, so the next
    // save tries it again. A change made in between goes with the next save.
    struct SaveSnapshot {
        struct File {
            std::filesystem::path path;
            std::string text;
            FileAccess access = FileAccess::Shared;
        };
        std::optional<std::filesystem::path> userRoot;  // made before the options file
        std::optional<File> options;
        std::optional<File> favorites;
        std::optional<std::filesystem::path> removeFavorites;  // no favourite and no price left
        std::vector<File> characters;
        std::vector<const TCharacter*> characterOf;  // read on the session's thread only
        SetupsSnapshot setups;
        bool empty() const {
            return !options && !favorites && !removeFavorites && characters.empty() && setups.empty();
        }
    };
    struct SaveWritten {
        bool options = false;
        bool favorites = false;
        std::vector<bool> characters;
        std::vector<bool> setups;
        std::vector<std::string> failures;
    };
    // Failures while taking (a store that cannot be serialised) go to `report`.
    SaveSnapshot takeSnapshot(SaveReport& report);
    static void writeSnapshot(const SaveSnapshot& snapshot, SaveWritten& written);
    void finishSave(const SaveSnapshot& snapshot, const SaveWritten& written);

    bool ready() const { return ready_; }
    // Another running copy owns the user folder, or the start only looks
    // (StartupEnvironment::lookOnly): nothing is written, neither by
    // saveChanges() nor by shutdown(), and nothing damaged is set aside.
    bool readOnly() const { return readOnly_; }
    bool shutDown() const { return shutDown_; }

    // Everything below is valid from start() to shutdown().
    ProgramPaths paths;
    CommandLine commandLine;
    TOptions options;
    std::vector<std::string> iconNames;  // Icons.dat
    TNameTable attributeNames;
    TNameTable itemGroups;
    TSkillDatabase skills;               // with the characters
    TChargeDatabase charges;
    TModuleDatabase modules;
    TShipDatabase ships;
    // The market categories of the fitting panel ("Data/Categories.dat" of
    // the program folder; empty when the file is missing).
    TCategoryList categories;
    AttributeKeywords keywords;
    bool highColorIcons = false;
    std::filesystem::path iconsDirectory;
    SystemColour frameColour = 0;
    std::array<std::uint32_t, 25> recentItems{};
    // Every stored setup; loaded at step 15, written and released at shutdown.
    TSetupCache setups;
    // Prices and favourites groups; created after the ships load, released last.
    std::unique_ptr<TPriceDatabase> prices;
    // How the price worker reaches the user interface; set before start().
    TPriceEvents priceEvents;

    // Which stores loaded completely; only those are written at shutdown.
    struct Loaded {
        bool options = false;
        bool skills = false;
        bool characters = false;
        bool items = false;
        bool setups = false;
        bool prices = false;
    } loaded;

private:
    void runSteps(const StartupEnvironment& environment, StartupResult& result);
    void chooseAndLoadIcons(const StartupEnvironment& environment, StartupResult& result);
    // The saving steps of the shutdown and of saveChanges().
    // The user folder that config.ini's first write makes, if any.
    std::optional<std::filesystem::path> userFolderToMake() const;
    void saveOptionsStep(SaveReport& report);
    void savePricesStep(SaveReport& report);
    void saveSetupsStep(SaveReport& report);
    void saveCharactersStep(SaveReport& report);

    StartupHooks hooks_;
    std::unique_ptr<FolderLock> userFolderLock_;
    bool readOnly_ = false;
    bool started_ = false;
    bool ready_ = false;
    bool shutDown_ = false;
};

// The lock file of the user folder (kept there while a copy runs).
inline constexpr std::string_view kUserFolderLockName = ".zentyr.lock";

// The one line a second copy on the same user folder is told, with its question.
std::string UserFolderInUseText(const std::filesystem::path& userFolder);

// Whether the high-colour icon set is used: on a 16-bit screen, or when forced.
bool UseHighColorIcons(int screenDepth, bool forceHighColorIcons);

// The frame colour of the doomsday bars: the highlight colour, unless it
// equals the window colour; then the button face when that differs from the
// window colour, else the window frame colour.
SystemColour ChooseFrameColour(const SystemColours& colours);

// The system colours as the icon generation needs them.
IconColours IconColoursOf(const SystemColours& colours);

// The version text of --version.
std::string VersionText(const std::string& programName);

}  // namespace zentyr
