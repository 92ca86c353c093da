/*
 * Converts between the stored options and the preferences dialog's values, in both directions, and
 * adds small helpers for the slot colour defaults, their labels and the price line.
 * PreferencesFromOptions fills the dialog. Its rate list gains an extra "N days" entry when the
 * stored rate is not one of kPriceRateDays. ApplyPreferences writes the values back and marks the
 * options modified. The two functions must stay in step field by field, with the colour array in
 * low, med, high, rig, subsystem order.
 */
#include "present/Preferences.h"

#include "core/util/Numbers.h"

namespace zentyr {

PreferencesValues PreferencesFromOptions(const TOptions& o) {
    PreferencesValues v;
    v.dpsIncludeReloads = o.dpsIncludeReloads;
    v.forceHighColorIcons = o.forceHighColorIcons;
    v.proxyEnable = o.proxyEnable;
    v.proxyServer = o.proxyServer;
    v.proxyPort = o.proxyPort;
    v.showSlotGroups = o.setupsShowSlotGroups;
    v.enableModuleColors = o.enableModuleColors;
    v.colours = {o.lowColor, o.medColor, o.highColor, o.rigColor, o.subsystemColor};
    v.enableShortcuts = o.enableShortcuts;
    v.rateEntries = {"Disabled", "1 day", "2 days", "3 days", "5 days", "7 days"};
    // Starting at -1 shows when the stored rate matches no fixed entry. For example, a stored 4
    // matches nothing, so "4 days" is appended and selected at index 6.
    v.rateIndex = -1;
    for (std::size_t i = 0; i < kPriceRateDays.size(); ++i)
        if (kPriceRateDays[i] == o.priceUpdateRate) v.rateIndex = static_cast<int>(i);
    if (v.rateIndex < 0) {
        v.rateEntries.push_back(std::to_string(o.priceUpdateRate) + " days");
        v.rateIndex = static_cast<int>(v.rateEntries.size()) - 1;
    }
    v.disableNotification = !o.connectionNotification;
    return v;
}

void ApplyPreferences(const PreferencesValues& v, TOptions& o) {
    o.dpsIncludeReloads = v.dpsIncludeReloads;
    o.forceHighColorIcons = v.forceHighColorIcons;
    o.proxyEnable = v.proxyEnable;
    // Server and port are cut to kOptionTextMax characters before they are stored.
    o.proxyServer = v.proxyServer.substr(0, kOptionTextMax);
    o.proxyPort = v.proxyPort.substr(0, kOptionTextMax);
    o.setupsShowSlotGroups = v.showSlotGroups;
    o.enableModuleColors = v.enableModuleColors;
    o.lowColor = v.colours[0];
    o.medColor = v.colours[1];
    o.highColor = v.colours[2];
    o.rigColor = v.colours[3];
    o.subsystemColor = v.colours[4];
    o.enableShortcuts = v.enableShortcuts;
    // An index outside the fixed entries, such as the appended entry at 6, leaves the stored rate
    // as it was.
    if (v.rateIndex >= 0 && v.rateIndex < static_cast<int>(kPriceRateDays.size()))
        o.priceUpdateRate = kPriceRateDays[static_cast<std::size_t>(v.rateIndex)];
    o.connectionNotification = !v.disableNotification;
    // This is set on every call, even when no value changed.
    o.modified = true;
}

std::int32_t DefaultSlotColour(int index) {
    static constexpr std::array<std::int32_t, 5> kDefaults = {kDefaultLowColor, kDefaultMedColor, kDefaultHighColor,
                                                              kDefaultRigColor, kDefaultSubsystemColor};
    // Any index outside 0..4 gives 0.
    return index >= 0 && index < 5 ? kDefaults[static_cast<std::size_t>(index)] : 0;
}

std::array<std::string_view, 5> SlotColourLabels() {
    return {"Low slot", "Med slot", "High slot", "Rig slot", "Subsystem"};
}

// The total becomes a plain decimal string before groupDigits inserts its separators.
std::string PriceLineText(std::int64_t total) { return "Price: " + groupDigits(std::to_string(total)) + " isk"; }

}  // namespace zentyr
