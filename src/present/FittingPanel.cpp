/*
 * Builds the plain data behind the fitting browser: the tree of market categories, favourite
 * groups and recent items, the item rows shown for a tree node or a search, and the state of its
 * menus, filter buttons and search box. Each row-listing function appends through add, so a row's
 * order is its position at insertion; shortcut prefixes and the default sort both rely on that
 * order. Sorting is by caption, by rounded CPU or powergrid, or back to insertion order. The
 * module filter is a bit set matched against each module's category bits, and the recent list is
 * kept most-recent-first.
 */
#include "present/FittingPanel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/options/Options.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// Values are single bits, so several buttons combine into one filter mask by OR.
constexpr std::array<FilterButton, 4> kFilterButtons = {{
    {"SpeedButton_Market", "Market", 1},
    {"SpeedButton_Faction", "Faction", 2},
    {"SpeedButton_Complex", "Complex", 4},
    {"SpeedButton_Commander", "Commander", 8},
}};

// CPU and power texts and the module icon are filled only for a module; other kinds get an icon
// from their own record and leave CPU and power empty.
FittingRow rowOf(const FittingSources& sources, const FittingItem& item, std::size_t order) {
    FittingRow row;
    row.item = item;
    row.caption = std::string(item.name());
    // The kind enum's value is written as a one-character code.
    row.kindCode = std::string(1, static_cast<char>(item.kind()));
    row.order = order;
    if (item.module) {
        row.cpu = formatTrimmed(item.module->attribute(sources.cpuId), 2);
        row.power = formatTrimmed(item.module->attribute(sources.powerId), 2);
        row.icon = static_cast<int>(item.module->iconIndex);
    } else if (item.implant) {
        row.icon = item.implant->icon;
    } else if (item.booster) {
        row.icon = item.booster->icon;
    }
    return row;
}

void add(std::vector<FittingRow>& rows, const FittingSources& sources, const FittingItem& item) {
    rows.push_back(rowOf(sources, item, rows.size()));
}

// Non-modules read as 0, though CompareFittingRows orders them apart before ever reading this.
float plainValue(const FittingRow& row, std::int32_t id) { return row.item.module ? row.item.module->attribute(id) : 0.0f; }

}  // namespace

std::span<const FilterButton> FilterButtons() { return kFilterButtons; }

// ---------------------------------------------------------------- tree

std::vector<FittingTreeNode> BuildFittingTree(const TCategoryList& categories, const std::list<TFavoriteGroup>& groups,
                                              bool showMarket, bool showFavorites, bool showRecent) {
    std::vector<FittingTreeNode> top;
    if (showMarket) {
        // Each category line is attached under the deepest run of existing Market nodes matching
        // its leading names; at the first name with no match the walk stops, so the node lands at
        // that level rather than creating the missing parents. Its value is the line index.
        for (std::int32_t line = 0; line < categories.count(); ++line) {
            const std::vector<std::string> levels = categories.levels(line);
            std::vector<FittingTreeNode>* siblings = &top;
            // Walk down the leading names as far as existing nodes match.
            for (std::size_t n = 0; n + 1 < levels.size(); ++n) {
                auto it = std::find_if(siblings->begin(), siblings->end(), [&](const FittingTreeNode& node) {
                    return node.kind == FittingNodeKind::Market && node.text == levels[n];
                });
                if (it == siblings->end()) break;
                siblings = &it->children;
            }
            FittingTreeNode node;
            node.text = levels.empty() ? std::string() : levels.back();
            node.value = line;
            siblings->push_back(std::move(node));
        }
    }
    // The favourites root and its groups are appended after the market nodes, each group's value
    // being its id; the root starts expanded.
    if (showFavorites) {
        FittingTreeNode root;
        root.kind = FittingNodeKind::FavoritesRoot;
        root.text = std::string(kFavoritesNodeText);
        root.value = kFavoritesRootValue;
        root.expanded = true;
        for (const TFavoriteGroup& group : groups) {
            FittingTreeNode child;
            child.kind = FittingNodeKind::FavoritesGroup;
            child.text = group.name;
            child.value = group.id;
            root.children.push_back(std::move(child));
        }
        top.push_back(std::move(root));
    }
    if (showRecent) {
        FittingTreeNode recent;
        recent.kind = FittingNodeKind::Recent;
        recent.text = std::string(kRecentNodeText);
        top.push_back(std::move(recent));
    }
    return top;
}

TreeMenuState FittingTreeMenuState(const FittingTreeNode* selected, bool topLevel) {
    TreeMenuState state;
    // Nothing is enabled without a selection or on the Recent node; group actions need a negative
    // value, and rename and delete are further refused at top level, so the favourites root can
    // only gain groups.
    if (!selected || selected->kind == FittingNodeKind::Recent) return state;
    const bool negative = selected->value < 0;
    state.addGroup = negative;
    state.renameGroup = negative && !topLevel;
    state.deleteGroup = negative && !topLevel;
    return state;
}

bool FavoritesDropAccepted(const FittingTreeNode* node, bool draggedIsModule) {
    // Only modules may be dropped, and only onto a negative-valued node that is not Recent.
    return draggedIsModule && node && node->kind != FittingNodeKind::Recent && node->value < 0;
}

// ---------------------------------------------------------------- rows

FittingItemKind FittingItem::kind() const {
    // Checks drone, implant and booster first and falls back to Module, so an item with no pointer
    // set also counts as a module.
    if (drone) return FittingItemKind::Drone;
    if (implant) return FittingItemKind::Implant;
    if (booster) return FittingItemKind::Booster;
    return FittingItemKind::Module;
}

std::string_view FittingItem::name() const {
    if (module) return module->name;
    if (drone) return drone->name;
    if (implant) return implant->name;
    if (booster) return booster->name;
    return {};
}

std::int64_t FittingItem::marketGroup() const {
    if (module) return module->marketGroup;
    if (drone) return drone->marketGroup;
    if (implant) return implant->marketGroup;
    if (booster) return booster->marketGroup;
    // -1 when the item points at nothing.
    return -1;
}

bool ModuleFilterAllows(std::uint8_t categoryBits, std::int32_t moduleFilter) {
    // Every bit the module has must be set in the filter; a module with no bits always passes.
    // Example: bits 2 with filter 3 passes (2 & ~3 = 0), with filter 1 fails (2 & ~1 = 2).
    return (static_cast<std::int32_t>(categoryBits) & ~moduleFilter) == 0;
}

std::vector<FittingRow> CategoryRows(const FittingSources& sources, std::int32_t value, std::int32_t moduleFilter) {
    std::vector<FittingRow> rows;
    for (const TModule& m : sources.modules.modules()) {
        // A non-negative value selects a market group; a negative one selects modules whose
        // favourites folder equals it.
        const bool inCategory = value >= 0 && m.marketGroup == static_cast<std::uint32_t>(value);
        const bool inGroup = m.favoritesFolder < 0 && m.favoritesFolder == value;
        if ((inCategory || inGroup) && ModuleFilterAllows(m.categoryBits, moduleFilter)) add(rows, sources, {.module = &m});
    }
    // A favourites group lists only modules; drones, implants and boosters are added for market
    // groups alone, and the module filter never applies to them.
    if (value < 0) return rows;
    for (const TDrone& d : sources.modules.drones())
        if (d.marketGroup == static_cast<std::uint32_t>(value)) add(rows, sources, {.drone = &d});
    for (const TImplant& i : sources.skills.implants)
        if (i.marketGroup == value) add(rows, sources, {.implant = &i});
    for (const TBooster& b : sources.skills.boosters)
        if (b.marketGroup == value) add(rows, sources, {.booster = &b});
    return rows;
}

std::vector<FittingRow> SearchRows(const FittingSources& sources, std::string_view text, std::int32_t moduleFilter) {
    std::vector<FittingRow> rows;
    // Case-insensitive substring match on the text cut to kSearchTextMax; an empty text matches
    // every name. Rows come as drones, implants, boosters, then filtered modules.
    const std::string wanted = upperText(text.substr(0, kSearchTextMax));
    auto holds = [&](std::string_view name) { return upperText(name).find(wanted) != std::string::npos; };
    for (const TDrone& d : sources.modules.drones())
        if (holds(d.name)) add(rows, sources, {.drone = &d});
    for (const TImplant& i : sources.skills.implants)
        if (holds(i.name)) add(rows, sources, {.implant = &i});
    for (const TBooster& b : sources.skills.boosters)
        if (holds(b.name)) add(rows, sources, {.booster = &b});
    for (const TModule& m : sources.modules.modules())
        if (ModuleFilterAllows(m.categoryBits, moduleFilter) && holds(m.name)) add(rows, sources, {.module = &m});
    return rows;
}

std::vector<FittingRow> RecentRows(const FittingSources& sources, std::span<const TModule* const> recent) {
    std::vector<FittingRow> rows;
    // Null entries are skipped and take no order number, so orders stay consecutive.
    for (const TModule* m : recent)
        if (m) add(rows, sources, {.module = m});
    return rows;
}

void ApplyShortcutPrefixes(std::vector<FittingRow>& rows) {
    for (FittingRow& row : rows) {
        if (row.order >= static_cast<std::size_t>(kShortcutRows)) continue;
        // Rows 0 to 8 get digits 1 to 9 and the tenth gets 0; ShortcutRowIndex maps a digit back.
        // The prefix is built from the item name, so applying it again does not stack.
        const int digit = static_cast<int>((row.order + 1) % 10);
        row.caption = std::to_string(digit) + ") " + std::string(row.item.name());
    }
}

int ShortcutRowIndex(int digit) { return digit == 0 ? 9 : digit - 1; }

int CompareFittingRows(const FittingRow& a, const FittingRow& b, std::uint8_t moduleSort, std::int32_t cpuId,
                       std::int32_t powerId) {
    // Compares the upper-cased captions, shortcut prefixes included when they were applied.
    if (moduleSort == kModuleSortName) {
        const std::string x = upperText(a.caption);
        const std::string y = upperText(b.caption);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (moduleSort == kModuleSortCpu || moduleSort == kModuleSortPowergrid) {
        const bool am = a.item.module != nullptr;
        const bool bm = b.item.module != nullptr;
        // Non-modules sort before modules, and two non-modules tie.
        if (am != bm) return am ? 1 : -1;
        if (!am) return 0;
        const std::int32_t id = moduleSort == kModuleSortCpu ? cpuId : powerId;
        const long double diff =
            static_cast<long double>(plainValue(a, id)) - static_cast<long double>(plainValue(b, id));
        // Differences are rounded to whole units, so 10.4 against 10.0 (diff 0.4) ties and the
        // stable sort keeps their earlier order.
        const long double rounded = std::nearbyint(diff);
        return rounded < 0 ? -1 : (rounded > 0 ? 1 : 0);
    }
    // Any other sort value restores insertion order.
    return a.order < b.order ? -1 : (a.order > b.order ? 1 : 0);
}

void SortFittingRows(std::vector<FittingRow>& rows, std::uint8_t moduleSort, std::int32_t cpuId, std::int32_t powerId) {
    // Stable, so ties under the chosen key keep their present relative order.
    std::stable_sort(rows.begin(), rows.end(), [&](const FittingRow& a, const FittingRow& b) {
        return CompareFittingRows(a, b, moduleSort, cpuId, powerId) < 0;
    });
}

std::uint8_t ModuleSortAfterColumnClick(std::uint8_t moduleSort, int column) {
    const std::uint8_t wanted = column == 0 ? kModuleSortName : column == 1 ? kModuleSortCpu : kModuleSortPowergrid;
    // Clicking the column already sorted by turns sorting back to the default.
    return moduleSort == wanted ? kModuleSortDefault : wanted;
}

std::optional<std::int32_t> FittingRowColour(const TOptions& options, const FittingRow& row) {
    // Colours only when module colours are enabled and the row is a module; slot kinds outside the
    // five listed get none.
    if (!options.enableModuleColors || !row.item.module) return std::nullopt;
    switch (row.item.module->slotKind) {
        case SlotKind::Low: return options.lowColor;
        case SlotKind::Medium: return options.medColor;
        case SlotKind::High: return options.highColor;
        case SlotKind::Rig: return options.rigColor;
        case SlotKind::Subsystem: return options.subsystemColor;
        default: return std::nullopt;
    }
}

std::int32_t FilterAfterClick(std::int32_t moduleFilter, std::int32_t clickedValue, bool ctrl) {
    // pressedNow is true when the clicked bit is not yet in the filter.
    const bool pressedNow = (moduleFilter & clickedValue) == 0;
    std::int32_t filter;
    if (!ctrl) filter = pressedNow ? clickedValue : 0;
    else filter = pressedNow ? (moduleFilter | clickedValue) : (moduleFilter & ~clickedValue);
    // The filter is never left empty: a plain click always yields just the clicked button, and a
    // Ctrl click that would clear the last bit keeps it. Example: filter 3, Ctrl-click 2 gives 1;
    // filter 2, Ctrl-click 2 gives 0, returned as 2.
    return filter == 0 ? clickedValue : filter;
}

SearchBoxOutcome SearchBoxChanged(std::string_view text, std::int32_t minSearchStringLen) {
    SearchBoxOutcome out;
    // The placeholder counts as empty text and is flagged for removal.
    if (text == kSearchPlaceholder) {
        out.removePlaceholder = true;
        text = {};
    }
    // Below the minimum length nothing changes; at or above it the list is cleared, and the search
    // runs only for non-empty text, so a minimum of 0 lets an empty box clear the list.
    if (static_cast<std::int64_t>(text.size()) >= minSearchStringLen) {
        out.clearList = true;
        out.runSearch = !text.empty();
        out.text = std::string(text.substr(0, kSearchTextMax));
    }
    return out;
}

RowMenuState FittingRowMenuState(const FittingRow* selected, FittingListMode mode, bool showingFavoritesGroup) {
    RowMenuState state;
    state.showInfoEnabled = selected != nullptr;
    // Offered only where rows come from mixed market groups: search results, the recent list or a
    // favourites group.
    state.openMarketGroupVisible = selected != nullptr && (mode == FittingListMode::Search ||
                                                           mode == FittingListMode::Recent || showingFavoritesGroup);
    state.removeFromFavoritesVisible =
        selected != nullptr && selected->item.module != nullptr && selected->item.module->favoritesFolder != 0;
    return state;
}

void PushRecentItem(std::vector<const TModule*>& recent, const TModule* module) {
    if (!module) return;
    // Moves an existing entry to the front instead of duplicating it, then trims to
    // kRecentItemsMax, dropping the oldest.
    std::erase(recent, module);
    recent.insert(recent.begin(), module);
    if (recent.size() > kRecentItemsMax) recent.resize(kRecentItemsMax);
}

}  // namespace zentyr
