/*
 * Checks the setup window's rules by calling them directly on hand-built inputs, with no window
 * involved. The rules cover captions, proposed names, picture paths, slot-list column widths and
 * the column menu. They also cover module state after a click, hardpoint counts after a drop, slot
 * menu items, charges offered for a selection, the work-area layout and the status-bar text for a
 * refused drop. Name proposals ask a NameTaken predicate, built here by takenFrom from a set, so
 * each case only lists the names already in use.
 */
#include "present/ModuleDrop.h"
#include "present/SetupWindow.h"

#include <gtest/gtest.h>

#include <set>

#include "core/itemdb/ItemDatabase.h"
#include "core/itemdb/NameTable.h"
#include "core/setups/Setup.h"

namespace zentyr {
namespace {

// Builds the NameTaken predicate the name proposals ask. The set is moved into the lambda, so the
// predicate owns its names and stays usable after the caller's set is gone.
NameTaken takenFrom(std::set<std::string> names) {
    // The set holds std::string, so each queried view is turned into a string before the lookup; a
    // count of zero means the name is free.
    return [names = std::move(names)](std::string_view n) { return names.count(std::string(n)) != 0; };
}

// Proposals skip taken names. With "New Setup 1" and "New Setup 3" taken, the first free number,
// 2, is offered; with nothing taken, numbering starts at 1.
TEST(SetupWindowRules, CaptionNamesAndQuestions) {
    // The class name arrives plural and the caption shows it singular: "Frigates" becomes
    // "Frigate".
    EXPECT_EQ(setupWindowCaption("Kestrin", "Frigates"), "Setups for Kestrin Frigate");
    EXPECT_EQ(newSetupNameProposal(takenFrom({"New Setup 1", "New Setup 3"})), "New Setup 2");
    EXPECT_EQ(newSetupNameProposal(takenFrom({})), "New Setup 1");
    // A copy of "Alpha" is numbered from 1, and "Alpha copy 1" being taken moves the proposal to
    // 2.
    EXPECT_EQ(duplicateSetupNameProposal("Alpha", takenFrom({"Alpha"})), "Alpha copy 1");
    EXPECT_EQ(duplicateSetupNameProposal("Alpha", takenFrom({"Alpha", "Alpha copy 1"})), "Alpha copy 2");
    EXPECT_EQ(deleteSetupQuestion("PvP"), "Are you sure you want to delete \"PvP\" setup ?");
    // The flag chooses between a ship whose setups are all open already and a ship with no setup
    // at all.
    EXPECT_EQ(noFreeSetupQuestion(true), "All setups for this ship are already opened. Create a new one?");
    EXPECT_EQ(noFreeSetupQuestion(false), "There are no setups for this ship. Create a new one?");
}

// The setup name becomes part of a file name, so separators and characters a file name cannot
// carry must not move the picture out of the folder.
TEST(SetupWindowRules, ImageFileNamesStayInTheirFolder) {
    const std::filesystem::path folder = "/pictures";
    EXPECT_EQ(setupImagePath(folder, "Kestrin", "Brawler"), folder / "Kestrin - Brawler.jpg");
    // A name made of parent-directory steps still gives a path whose parent is the folder itself.
    EXPECT_EQ(setupImagePath(folder, "Kestrin", "../../etc/x").parent_path(), folder);
    EXPECT_EQ(setupImagePath(folder, "Kestrin", "a/b\\c:d*e?f\"g<h>i|j").filename(),
              "Kestrin - a_b_c_d_e_f_g_h_i_j.jpg");
}

TEST(SetupWindowRules, ColumnWidthsFollowTheirModes) {
    // Setting codes as used here: -2 lets the column claim the width left over, -1 fits it to its
    // widest text, and a positive value is a fixed width, as column 5's 100 shows.
    TColumnSizing in;
    in.settings = {-2, -1, -1, -1, -1, 100, -1};
    in.widestCaption = 120;
    in.widestCell = {0, 20, 10, 30, 40, 0, 0};
    in.headerWidth = {50, 0, 0, 0, 45, 50, 30};
    in.listWidth = 500;
    in.scrollBarWidth = 17;
    // A fit-text column takes the larger of its widest cell and its header width, plus 12, so
    // column 1 gets 20 + 12 = 32.
    auto w = slotColumnWidths(in);
    // Icon headers: at least 28; text headers: at least header + 12.
    EXPECT_EQ(w[1], 32);
    // Column 2: 10 + 12 = 22 is below the icon minimum, so it gets 28.
    EXPECT_EQ(w[2], 28);
    // Column 3: cell 30 + 12 = 42.
    EXPECT_EQ(w[3], 42);
    // Column 4: its header 45 is wider than its cell 40, so it gets 45 + 12 = 57.
    EXPECT_EQ(w[4], 57);
    EXPECT_EQ(w[5], 100);
    EXPECT_EQ(w[6], 0);  // no heat figure: the column vanishes
    // The claiming column takes the rest: 500 - 4 - 259 = 237, where 259 sums the other widths and
    // the vanished column 6 counts as 0.
    EXPECT_EQ(w[0], 500 - 4 - (32 + 28 + 42 + 57 + 100));
    in.groupView = true;
    // In group view the scroll bar's 17 also comes off the claimed space.
    EXPECT_EQ(slotColumnWidths(in)[0], w[0] - 17);
    in.settings[0] = -1;
    // Switched to fit-text, column 0 no longer depends on the list width; its 164 is 120 + 44, the
    // same figure the narrow list falls back to below.
    EXPECT_EQ(slotColumnWidths(in)[0], 164);
    in.widestCell[6] = 25;
    // A heat cell of 25 brings column 6 back. Its header 30 is wider than the cell, so the width
    // is 30 + 12 = 42.
    EXPECT_EQ(slotColumnWidths(in)[6], 42);
    // Too narrow a list: the claiming column keeps its text and the list
    // scrolls sideways (the heat column is not pushed out of view).
    in.settings[0] = -2;
    in.groupView = false;
    // At 200 the fixed and fitted widths alone, 259 + 42 = 301, exceed the list, so nothing is
    // left for the claiming column to take.
    in.listWidth = 200;
    const auto narrow = slotColumnWidths(in);
    EXPECT_EQ(narrow[0], 120 + 44);
    EXPECT_EQ(narrow[6], 42);

    // The column menu: one claiming column at a time.
    std::array<int, kSlotColumns> settings{-2, -1, -1, -1, -1, 100, -1};
    const std::array<int, kSlotColumns> current{150, 30, 30, 40, 60, 100, 0};
    // Giving column 5 the claim turns the previous claimer, column 0, into a fixed column at its
    // current width 150, so a single column keeps -2.
    chooseColumnMode(settings, 5, TColumnMode::ClaimSpace, current);
    EXPECT_EQ(settings[0], 150);
    EXPECT_EQ(settings[5], -2);
    // Fixed mode freezes the column at the width it has now, 60 from current.
    chooseColumnMode(settings, 4, TColumnMode::Fixed, current);
    EXPECT_EQ(settings[4], 60);
    // Fit-text is read back through columnMode rather than as a stored number.
    chooseColumnMode(settings, 4, TColumnMode::FitText, current);
    EXPECT_EQ(columnMode(settings[4]), TColumnMode::FitText);
}

// Each row gives a module's state and capabilities, the click's two flags and the limit callback's
// answer. It then gives the expected state and the expected changed, refresh and refused flags.
TEST(SetupWindowRules, StateClicks) {
    // A module that can both activate and overload.
    const std::uint32_t active = kCanActivate | kCanOverload;
    struct Case {
        ModuleState state;
        std::uint32_t caps;
        TStateClick click;
        bool limitAllows;
        ModuleState expect;
        bool changed, refresh, refused;
    };
    const Case cases[] = {
        {ModuleState::Active, active, {true, false}, true, ModuleState::Online, true, true, false},
        {ModuleState::Online, active, {true, false}, true, ModuleState::Active, true, true, false},
        {ModuleState::Overloaded, active, {true, false}, true, ModuleState::Active, true, true, false},
        {ModuleState::Offline, active, {true, false}, true, ModuleState::Active, true, true, false},
        {ModuleState::Active, active, {false, false}, true, ModuleState::Overloaded, true, true, false},
        {ModuleState::Active, kCanActivate, {false, false}, true, ModuleState::Active, false, false, false},  // cannot overload
        {ModuleState::Online, 0, {true, true}, true, ModuleState::Offline, true, true, false},                 // Ctrl: offline
        {ModuleState::Offline, 0, {true, false}, true, ModuleState::Online, true, true, false},                // back online
        {ModuleState::Online, 0, {true, false}, true, ModuleState::Online, true, false, false},                // no refresh
        {ModuleState::Online, kCanActivate | kLimitedActive, {true, false}, false, ModuleState::Online, false, false, true},
        {ModuleState::Online, kCanActivate | kLimitedActive, {true, false}, true, ModuleState::Active, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        // The limit callback answers from the row. Only the limited-activation rows depend on it:
        // a false answer keeps the module online and sets limitRefused.
        const auto r = stateAfterClick(c.state, c.caps, c.click, [&] { return c.limitAllows; });
        EXPECT_EQ(r.state, c.expect) << int(c.state) << " caps " << c.caps;
        EXPECT_EQ(r.changed, c.changed) << int(c.state) << " caps " << c.caps;
        EXPECT_EQ(r.refresh, c.refresh) << int(c.state) << " caps " << c.caps;
        EXPECT_EQ(r.limitRefused, c.refused) << int(c.state) << " caps " << c.caps;
    }
    // A freshly fitted module with no capabilities goes online; an empty callback is passed where
    // no limit applies.
    EXPECT_EQ(fittedModuleState(0, {}), ModuleState::Online);
    // A module that can activate starts active.
    EXPECT_EQ(fittedModuleState(kCanActivate, {}), ModuleState::Active);
    // With limited activation and the limit refusing, the module starts online instead.
    EXPECT_EQ(fittedModuleState(kCanActivate | kLimitedActive, [] { return false; }), ModuleState::Online);
}

// Each call yields turret and launcher counts plus a fit verdict.
TEST(SetupWindowRules, HardpointsOfADrop) {
    // No free turret: refused over an empty slot, accepted over a slot whose turret goes.
    EXPECT_FALSE(hardpointsAfterDrop(0, 0, -1, 0, 0, 0).fit());
    EXPECT_TRUE(hardpointsAfterDrop(0, 0, -1, 0, -1, 0).fit());
    EXPECT_EQ(hardpointsAfterDrop(2, 0, 0, -1, 0, 0).launchers, -1);
    // A ship already over its launchers: a module that takes none still fits,
    // a launcher does not, even in place of another one.
    EXPECT_TRUE(hardpointsAfterDrop(1, -1, 0, 0, 0, 0).fit());
    EXPECT_TRUE(hardpointsAfterDrop(1, -1, -1, 0, 0, 0).fit());
    // The next line shows the turret count staying non-negative, so this refusal comes from the
    // launcher side.
    EXPECT_FALSE(hardpointsAfterDrop(1, -1, 0, -1, 0, -1).fit());
    EXPECT_TRUE(hardpointsAfterDrop(1, -1, 0, -1, 0, -1).turrets >= 0);
}

// The menu view is computed from flags alone: how many slots are selected and what they hold,
// whether a character is chosen and whether its skills are listed.
TEST(SetupWindowRules, SlotMenuItems) {
    TSlotMenuInputs none;
    none.hasCharacter = true;
    none.skillsListed = true;
    // With nothing selected, the info item refers to the ship and Remove is hidden.
    TSlotMenuView v = slotMenuView(none);
    EXPECT_EQ(v.infoCaption, "Show Ship Info");
    EXPECT_FALSE(v.removeVisible);
    EXPECT_TRUE(v.skillVisible && v.skillEnabled);

    TSlotMenuInputs two;
    two.selected = 2;
    two.firstHasModule = true;
    two.anyModule = true;
    // With two slots selected and the first holding a module, the info item names a module but is
    // disabled, Remove is offered and the skill item is hidden.
    v = slotMenuView(two);
    EXPECT_EQ(v.infoCaption, "Show Module Info");
    EXPECT_FALSE(v.infoEnabled);
    EXPECT_TRUE(v.removeVisible && v.removeEnabled);
    EXPECT_TRUE(v.marketVisible);
    // Market is shown but disabled for this input.
    EXPECT_FALSE(v.marketEnabled);
    EXPECT_FALSE(v.skillVisible);
}

// Charges are matched through two attribute ids from AttributeKeywords. The module's charge group
// must equal the charge's, and a charge bigger than the module's capacity is left out.
TEST(SetupWindowRules, ChargesOfferedToTheSelection) {
    AttributeKeywords k;
    // Attribute 0 holds a module's charge group and attribute 1 its capacity, matching the entries
    // given to the modules below.
    k.chargeGroup = 0;
    k.capacity = 1;
    // Charges name their group by index into this table: 0 is "Hybrid Charge" and 1 is "Scripts".
    TNameTable groups;
    groups.findOrAdd("Hybrid Charge");
    groups.findOrAdd("Scripts");
    std::vector<TCharge> list;
    list.push_back(TCharge{.name = "Iron S", .volume = 1.0f, .chargeGroup = 83, .groupName = 0});
    list.push_back(TCharge{.name = "Lead S", .volume = 1.0f, .chargeGroup = 83, .groupName = 0});
    list.push_back(TCharge{.name = "Huge S", .volume = 9.0f, .chargeGroup = 83, .groupName = 0});
    list.push_back(TCharge{.name = "Other", .volume = 1.0f, .chargeGroup = 85, .groupName = 1});
    const TChargeDatabase charges(std::move(list), std::move(groups));

    // Gun takes group 83 with capacity 4, Other gun takes group 85, and Zero takes group 83 but
    // holds nothing.
    TModule gun{.name = "Gun", .entries = {{.attribute = 0, .value = 83.0f}, {.attribute = 1, .value = 4.0f}}};
    TModule other{.name = "Other gun", .entries = {{.attribute = 0, .value = 85.0f}, {.attribute = 1, .value = 4.0f}}};
    TModule empty{.name = "Zero", .entries = {{.attribute = 0, .value = 83.0f}, {.attribute = 1, .value = 0.0f}}};

    const TModule* three[] = {&gun, &gun, &gun};
    // Three identical guns share one offer: group 83's charges under "Hybrid Charge". Huge S is
    // dropped because 9 exceeds 4, and the Other charge is excluded by its group.
    TChargeOffer offer = chargesOffered(three, false, charges, k);
    ASSERT_EQ(offer.groups.size(), 1u);
    EXPECT_EQ(offer.groups[0].name, "Hybrid Charge");
    ASSERT_EQ(offer.groups[0].charges.size(), 2u);  // the one too big for the capacity is left out
    EXPECT_FALSE(offer.offerNone);

    const TModule* mixed[] = {&gun, &other};
    // Guns of different charge groups have no common charge; with the flag set, the offer still
    // carries a None entry.
    EXPECT_TRUE(chargesOffered(mixed, true, charges, k).groups.empty());
    EXPECT_TRUE(chargesOffered(mixed, true, charges, k).offerNone);
    const TModule* zero[] = {&empty};
    // A capacity of 0 admits no charge, so no group is offered.
    EXPECT_TRUE(chargesOffered(zero, false, charges, k).groups.empty());

    // The default charge is the first fitting one in database order.
    EXPECT_EQ(defaultChargeFor(gun, charges, k)->name, "Iron S");
    TModule noCapacity{.name = "No capacity", .entries = {{.attribute = 0, .value = 83.0f}}};
    // With no capacity entry there is no default charge.
    EXPECT_EQ(defaultChargeFor(noCapacity, charges, k), nullptr);
}

TEST(SetupWindowRules, WorkAreaLayout) {
    const TWorkAreaLayout l = workAreaLayout(400);
    EXPECT_EQ(l.currentSetupWidth, 236);  // (400 - 111) / 2 + 92, halves toward zero
    EXPECT_EQ(l.setupComboWidth, 151);
    // The character box gets what the setup part leaves, minus 7: 400 - 236 - 7 = 157.
    EXPECT_EQ(l.characterWidth, 400 - 236 - 7);
    // The three buttons split the whole width: 133 and 133, which leaves 134 for the third.
    EXPECT_EQ(l.buttons[0] + l.buttons[1] + l.buttons[2], 400);
    EXPECT_EQ(l.buttons[0], 133);
    EXPECT_EQ(l.buttons[1], 133);
    // The caption shows cargo used as 0 over the given capacity.
    EXPECT_EQ(cargoholdCaption(320), "Cargohold: 0 / 320 m3");
}

}  // namespace
}  // namespace zentyr

namespace zentyr {
namespace {

// A module dragged onto a slot it cannot take: the status bar says why.
TEST(ModuleDropTest, TheRefusalNamesTheSlotKindOrTheMissingHardpoint) {
    // The arguments are the module's kind, the slot's kind and then turret and launcher balances.
    // Matching kinds with no negative balance give an empty refusal, a kind mismatch names both
    // kinds, and a negative balance names the missing hardpoint.
    EXPECT_EQ(ModuleDropRefusal(SlotKind::High, SlotKind::High, 0, 0), "");
    EXPECT_EQ(ModuleDropRefusal(SlotKind::High, SlotKind::Low, 0, 0), "The module fits a high slot, not a low slot");
    EXPECT_EQ(ModuleDropRefusal(SlotKind::High, SlotKind::High, -1, 2), "The ship has no turret hardpoint left for the module");
    EXPECT_EQ(ModuleDropRefusal(SlotKind::High, SlotKind::High, 1, -1), "The ship has no launcher hardpoint left for the module");
}

}  // namespace
}  // namespace zentyr
