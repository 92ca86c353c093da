#pragma once

// Every user setting of the program and its file "config.ini": one KEY=VALUE
// line per setting, 8-bit text, CR LF line ends.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/options/DamageProfiles.h"
#include "core/util/ChangeFlag.h"
#include "core/util/Files.h"

namespace zentyr {

// Colours are red + 256·green + 65536·blue.
constexpr std::int32_t rgbColour(int red, int green, int blue) { return red + 256 * green + 65536 * blue; }

inline constexpr std::int32_t kDefaultLowColor = rgbColour(190, 185, 110);
inline constexpr std::int32_t kDefaultMedColor = rgbColour(110, 185, 100);
inline constexpr std::int32_t kDefaultHighColor = rgbColour(100, 150, 185);
inline constexpr std::int32_t kDefaultRigColor = rgbColour(190, 100, 100);
inline constexpr std::int32_t kDefaultSubsystemColor = rgbColour(150, 150, 150);

// ModuleSort values.
inline constexpr std::uint8_t kModuleSortDefault = 0;
inline constexpr std::uint8_t kModuleSortName = 1;
inline constexpr std::uint8_t kModuleSortCpu = 2;
inline constexpr std::uint8_t kModuleSortPowergrid = 3;

// Longest proxy server, port and credential text kept; longer ones are cut.
inline constexpr std::size_t kOptionTextMax = 255;

struct TOptions {
    std::int32_t mainX = 200;
    std::int32_t mainY = 100;
    std::int32_t mainWidth = 770;
    std::int32_t mainHeight = 560;
    bool mainMaximized = false;

    bool browserVisible = false;
    std::int32_t browserDescHeight = 60;  // read, never written
    std::int32_t browserX = 20;
    std::int32_t browserY = 20;
    std::int32_t browserWidth = 600;
    std::int32_t browserHeight = 450;

    std::int32_t charEditorDescHeight = 60;
    std::int32_t charEditorX = 20;
    std::int32_t charEditorY = 20;
    std::int32_t charEditorWidth = 270;
    std::int32_t charEditorHeight = 500;
    bool charEditorVisible = false;

    std::int32_t fittingPanelX = 0;
    std::int32_t fittingPanelY = 0;
    std::int32_t fittingPanelWidth = 265;
    std::int32_t fittingPanelHeight = 500;
    std::int32_t fittingPanelSplitPos = 300;
    bool fittingPanelVisible = true;
    bool fittingPanelLocked = true;
    bool fittingPanelDocked = true;
    bool showMarket = true;
    bool showFavorites = true;
    bool showRecent = true;
    bool enableModuleColors = false;
    bool enableShortcuts = false;
    std::int32_t lowColor = kDefaultLowColor;
    std::int32_t medColor = kDefaultMedColor;
    std::int32_t highColor = kDefaultHighColor;
    std::int32_t rigColor = kDefaultRigColor;
    std::int32_t subsystemColor = kDefaultSubsystemColor;
    std::int32_t minSearchStringLen = 3;
    std::uint8_t moduleSort = kModuleSortDefault;
    std::int32_t shipFilter = 1023;   // bit set of ship faction bits
    std::int32_t moduleFilter = 1;    // bit set of the fitting panel's category buttons

    bool dpsIncludeReloads = false;

    bool proxyEnable = true;
    std::string proxyServer;
    std::string proxyPort;
    std::string proxyAuth;            // not stored: from the command line

    std::int32_t setupsWidth = 670;
    std::int32_t setupsHeight = 440;
    bool setupsShowSlotGroups = false;
    // Name claims the space, the others fit their text (-1). The charge
    // column too: a fixed width would cut charge names in a larger font.
    std::array<std::int32_t, 7> setupsColumnSizes{-2, -1, -1, -1, -1, -1, -1};
    bool setupsDuplicateInNew = false;
    std::string setupsImageSavePath;

    std::int32_t priceUpdateRate = 0;  // days; 0 = no price updates
    bool connectionNotification = true;
    bool forceHighColorIcons = false;

    // System colours of the last high-colour icon generation; -1 = none yet.
    std::int32_t windowR = -1;
    std::int32_t windowG = -1;
    std::int32_t windowB = -1;
    std::int32_t buttonR = -1;
    std::int32_t buttonG = -1;
    std::int32_t buttonB = -1;
    std::int32_t captionR = -1;
    std::int32_t captionG = -1;
    std::int32_t captionB = -1;

    TDamageProfileList damageProfiles;

    bool oldHints = false;             // not stored: from the command line
    bool importWindowOpen = false;     // not stored: runtime state
    std::int32_t scrollBarWidth = 0;   // not stored: taken at load
    ChangeFlag modified = false;       // not stored: "config.ini" must be written at close

    bool operator==(const TOptions&) const = default;
};

// The system's Internet proxy setting, consulted when the options enable the
// proxy but leave the server or the port empty.
struct SystemProxy {
    bool keyOpened = false;                     // the setting could be read at all
    std::optional<std::int32_t> proxyEnable;    // nullopt: the value could not be read
    std::optional<std::string> proxyServer;     // nullopt: the value could not be read
};

// The proxy setting from the environment: `http_proxy`, or when that is unset
// or empty `HTTP_PROXY`. "host:port" or "http://host:port/" (any scheme; a
// "user:password@" part and a path are dropped) gives an opened key with
// ProxyEnable 1 and ProxyServer "host:port"; no variable gives a key that did
// not open.
SystemProxy SystemProxyFromEnvironment();
// The same rule on a given variable value (nullopt: not set).
SystemProxy SystemProxyFromValue(const std::optional<std::string>& value);

// Loads the options at start-up: every default (proxyAuth and oldHints keep
// the values already in `options`), then `configFile` when it exists (Modified
// cleared) or nothing (Modified set), then the scroll bar width, then the
// system proxy when the proxy is enabled with an empty server or port.
//
// A damaged file never stops the start: one that cannot be an options file (a
// NUL byte, or not one line that starts with a known key) or that holds a
// value that cannot be converted is set aside: renamed to
// "config.ini.damaged" (then ".damaged-2", ...), the defaults load with
// Modified set, and the returned text tells the player why (for a bad value
// the line, the key and the value). Without `maySetAside` (a check, a
// read-only start) the file stays as it is, the defaults load with Modified
// clear, and the text says so. Otherwise nothing is returned. A file that is
// there but cannot be read raises FileError.
std::optional<std::string> LoadOptions(TOptions& options, const std::filesystem::path& configFile, const SystemProxy& systemProxy,
                 int scrollBarWidth, bool maySetAside = true);

// The text of "config.ini" for these options (keys in mixed case, fixed order,
// CR LF after every line). CR and LF inside text values are dropped so that a
// value can never become a line of its own.
std::string formatOptionsFile(const TOptions& options);

// How "config.ini" is written: readable by its owner only when it may hold
// a proxy server's user name and password.
FileAccess optionsFileAccess(const TOptions& options);

// Writes `configFile` atomically when options.modified is set; otherwise does
// nothing. Returns whether the file was written. A write failure raises
// FileError and leaves the old file whole.
bool SaveOptions(const TOptions& options, const std::filesystem::path& configFile);

}  // namespace zentyr
