#pragma once

// Icons.dat, the fixed icon lists of the main window, and the high-colour copy
// of the icon tree: each 32-bit icon blended onto the colour it is drawn on.
// Icon names in the data files are relative paths with "\" separators; use
// relativeIconPath() to turn one into a path.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentyr {

// ---------------------------------------------------------------- Icons.dat

// No count: entries to the end of the file, each a length byte and that many
// bytes naming an icon file relative to the icons folder, without ".ico".
// Entry k is icon index k of the module icon list. Names that would leave the
// icons folder (a ".." part, a leading separator, a drive colon) are refused.
std::vector<std::string> parseIconNames(std::span<const std::uint8_t> bytes, const std::string& fileName);
std::vector<std::string> loadIconNames(const std::filesystem::path& iconsDat);
std::vector<std::uint8_t> serializeIconNames(std::span<const std::string> names);

// "Other\Ship.ico" -> Other/Ship.ico with the platform separator ("\" and "/"
// both separate). Throws std::invalid_argument for a name that would leave its
// folder. Names are 8-bit text; the path is their UTF-8 form.
std::filesystem::path relativeIconPath(std::string_view name);
bool isSafeIconName(std::string_view name);

// Icon folders below the program folder.
std::filesystem::path trueColorIconsDir(const std::filesystem::path& programDir);
std::filesystem::path highColorIconsDir(const std::filesystem::path& programDir);

// ---------------------------------------------------------------- fixed lists

// Appended to ImageList_Interface after the window's own images, in this order.
inline constexpr std::array<std::string_view, 14> kInterfaceIcons = {
    "Other\\Ship.ico",           "Other\\Character_New.ico",    "Other\\Character_Rename.ico",
    "Other\\Character_Import.ico", "Other\\Character_Delete.ico", "Other\\Setups.ico",
    "Other\\Preferences.ico",    "Other\\Information.ico",      "Other\\CharacterEditor.ico",
    "Other\\DamageProfile.ico",  "Other\\Question.ico",         "HighSlot.ico",
    "DoomsdayDevice.ico",        "Other\\DPSGraph.ico",
};

// ImageList_BigIcons (32 x 32); positions are fixed by this order.
inline constexpr std::array<std::string_view, 27> kBigIcons = {
    "Other\\Turrets.ico",        "Other\\Launchers.ico",     "Other\\Calibration.ico",
    "Other\\CPU.ico",            "Other\\Powergrid.ico",     "Other\\Dronebay.ico",
    "Other\\Shield.ico",         "Other\\Armor.ico",         "Other\\Structure.ico",
    "Other\\EMResist.ico",       "Other\\ThermalResist.ico", "Other\\KineticResist.ico",
    "Other\\ExplosiveResist.ico", "Other\\ShieldBoost.ico",  "Other\\ArmorRepair.ico",
    "Other\\Capacitor.ico",      "Other\\CapRecharge.ico",   "Other\\DPS.ico",
    "Other\\VolleyDamage.ico",   "Other\\LockRange.ico",     "Other\\ScanRes.ico",
    "Other\\TargetCount.ico",    "Other\\SensorStrength.ico", "Other\\OreYield.ico",
    "Other\\Speed.ico",          "Other\\AlignTime.ico",     "Other\\WarpSpeed.ico",
};

// High-colour group 2 (button-face colour), after the "AMMO_" entries of Icons.dat.
inline constexpr std::array<std::string_view, 34> kButtonFaceIcons = {
    "Other\\Ship.ico",           "Other\\Character_New.ico", "Other\\Character_Rename.ico",
    "Other\\Character_Import.ico", "Other\\Character_Delete.ico", "Other\\DamageProfile.ico",
    "Other\\Question.ico",       "Other\\Turrets.ico",       "Other\\Launchers.ico",
    "Other\\Calibration.ico",    "Other\\CPU.ico",           "Other\\Powergrid.ico",
    "Other\\Dronebay.ico",       "Other\\Shield.ico",        "Other\\Armor.ico",
    "Other\\Structure.ico",      "Other\\EMResist.ico",      "Other\\ThermalResist.ico",
    "Other\\KineticResist.ico",  "Other\\ExplosiveResist.ico", "Other\\ShieldBoost.ico",
    "Other\\ArmorRepair.ico",    "Other\\Capacitor.ico",     "Other\\CapRecharge.ico",
    "Other\\DPS.ico",            "Other\\VolleyDamage.ico",  "Other\\LockRange.ico",
    "Other\\ScanRes.ico",        "Other\\TargetCount.ico",   "Other\\SensorStrength.ico",
    "Other\\OreYield.ico",       "Other\\Speed.ico",         "Other\\AlignTime.ico",
    "Other\\WarpSpeed.ico",
};

// High-colour group 3 (active-caption colour): title-bar icons of child windows.
inline constexpr std::array<std::string_view, 5> kCaptionIcons = {
    "Other\\Setups.ico", "Other\\Preferences.ico", "Other\\Information.ico",
    "Other\\CharacterEditor.ico", "Other\\DPSGraph.ico",
};

// Icons.dat entries with this prefix are drawn on the button-face colour.
inline constexpr std::string_view kAmmoIconPrefix = "AMMO_";

enum class IconList { BigIcons, Interface, Modules };

struct IconFile {
    IconList list;
    std::string name;  // relative to the icons folder, "\" separators, with ".ico"
};

// Every icon file TForm_Main_LoadIcons loads, in fill order: the 27 big icons,
// the 14 interface icons, then each Icons.dat entry + ".ico".
std::vector<IconFile> iconLoadOrder(std::span<const std::string> iconNames);

// ---------------------------------------------------------------- high colour

// Blends the first image of a 32-bit icon onto (r, g, b): pixels with alpha
// below 16 are masked, every colour channel C becomes C0 + (C - C0) * A / 255.
// Icons of another bit count come back unchanged. A file too short for its
// header or for its stated width raises FileError naming `fileName`.
std::vector<std::uint8_t> ConvertIconToHighColor(std::span<const std::uint8_t> ico, std::uint8_t r, std::uint8_t g,
                                                 std::uint8_t b, const std::string& fileName = "icon");

struct IconRgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const IconRgb&, const IconRgb&) = default;
};

// The system colours the icons are drawn on.
struct IconColours {
    IconRgb window;
    IconRgb buttonFace;
    IconRgb activeCaption;
};

// The colours of the last generation, as kept in the options; -1 when never
// generated.
struct StoredIconColours {
    std::int32_t windowR = -1, windowG = -1, windowB = -1;
    std::int32_t buttonR = -1, buttonG = -1, buttonB = -1;
    std::int32_t captionR = -1, captionG = -1, captionB = -1;
    friend bool operator==(const StoredIconColours&, const StoredIconColours&) = default;
};

struct HighColorPlan {
    bool window = false;         // group 1: Icons.dat entries not starting with "AMMO_"
    bool buttonFace = false;     // group 2: "AMMO_" entries and kButtonFaceIcons
    bool activeCaption = false;  // group 3: kCaptionIcons
    StoredIconColours stored;    // the stored colours after regenerating those groups
    bool any() const { return window || buttonFace || activeCaption; }
};

// A group is regenerated when forced or when its stored colour differs from the
// current one (a stored -1 never equals a colour).
HighColorPlan planHighColorIcons(bool force, const IconColours& current, const StoredIconColours& stored);

// Writes the high-colour copies under programDir/Icons/HighColor for the groups
// planHighColorIcons() picks, creating folders, each file replaced atomically.
// `stored` is updated after each group; returns whether anything was
// regenerated (the options changed). A missing source icon raises FileError.
// `targetRoot` (empty: programDir) receives Icons/HighColor.
bool GenerateHighColorIcons(const std::filesystem::path& programDir, const std::filesystem::path& iconsDatPath,
                            bool force, const IconColours& current, StoredIconColours& stored,
                            const std::filesystem::path& targetRoot = {});

}  // namespace zentyr
