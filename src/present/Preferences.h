#pragma once

// The preferences dialog as plain data: the values it edits, filling them
// from the options, the price update rate list, and writing them back on OK.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/options/Options.h"

namespace zentyr {

inline constexpr std::string_view kEnableShortcutsHint =
    "Assigns <Ctrl+Number> shortcuts for fast fitting to first 10 search results on fitting panel";

// The group-view box: the slot groups show on every platform here.
inline constexpr std::string_view kShowSlotGroupsCaption = "Show slot groups";

// The rate list's fixed entries (days).
inline constexpr std::array<std::int32_t, 6> kPriceRateDays = {0, 1, 2, 3, 5, 7};

struct PreferencesValues {
    bool dpsIncludeReloads = false;
    bool forceHighColorIcons = false;
    bool proxyEnable = false;
    std::string proxyServer;
    std::string proxyPort;
    bool showSlotGroups = false;
    bool enableModuleColors = false;
    std::array<std::int32_t, 5> colours{};  // low, med, high, rig, subsystem
    bool enableShortcuts = false;
    std::vector<std::string> rateEntries;   // "Disabled", "1 day", ... (+ "N days" for another stored rate)
    int rateIndex = 0;
    bool disableNotification = false;
};

PreferencesValues PreferencesFromOptions(const TOptions& options);
// OK: every option takes its control's value (an added rate entry keeps the
// stored rate); Modified is set.
void ApplyPreferences(const PreferencesValues& values, TOptions& options);

// The default colour of a colour panel (0 low .. 4 subsystem).
std::int32_t DefaultSlotColour(int index);
// The colour labels in their order.
std::array<std::string_view, 5> SlotColourLabels();

// The price line of a setup window.
std::string PriceLineText(std::int64_t total);

}  // namespace zentyr
