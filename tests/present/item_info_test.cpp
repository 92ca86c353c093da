/*
 * Tests the text of the item info window. This covers single lines for module attributes, bonuses,
 * charge attributes and prices, and the full InfoContent for modules, ships, skills, implants,
 * boosters and charges. Each InfoContent holds parameters, requirement and affecting sections,
 * page buttons and double-click actions. The last test covers the price dialog, which stores a
 * manual price or queues a query. InfoFixture builds names, item groups and a small skill database
 * and wires them into InfoSources, which every builder reads; tests change the fixture's items
 * before they build content from them.
 */
#include <gtest/gtest.h>

#include "core/characters/SkillDatabase.h"
#include "core/itemdb/NameTable.h"
#include "core/online/PriceDatabase.h"
#include "core/options/Options.h"
#include "present/ItemInfo.h"

namespace zentyr {
namespace {

using Lines = std::vector<std::string>;

// Attributes 0 CPU, 1 POWER, 2 CANBEFITTEDON, 3 EFFECTCHANCE; groups 0 none, 1 Frigate, 2 Turret.
struct InfoFixture {
    InfoFixture() {
        for (const char* n : {"CPU", "POWER", "CANBEFITTEDON", "EFFECTCHANCE"}) names.findOrAdd(n);
        for (const char* g : {"", "Frigate", "Turret"}) groups.findOrAdd(g);
        sources.attributeNames = &names;
        sources.itemGroups = &groups;
        sources.skills = &db;
        // These hold the attribute indices 2 and 3, so the builders can pick those attributes out
        // for special handling.
        sources.canBeFittedOn = 2;
        sources.effectChance = 3;
        // Dates count in days, as the price test's 1.0 and 2.0 / 24 show.
        sources.now = 40000.0;

        db.skills.resize(3);
        db.skills[0].name = "Gunnery";
        // Gunnery changes POWER by -5% on group 2, so it counts as affecting the gun.
        db.skills[0].effects = {{.attribute = 1, .value = -5, .kind = ModifierKind::Percent, .targets = {2}}};
        db.skills[1].name = "Navigation";
        db.skills[1].effects = {{.attribute = 0, .value = 5, .kind = ModifierKind::Percent}};  // the ship's CPU
        db.skills[2].name = "Weapon Upgrades";
        db.skills[2].description = "Cuts CPU needs.|Per level.";
        db.skills[2].rank = 2;
        db.skills[2].primary = 0;
        db.skills[2].secondary = 4;
        db.skills[2].effects = {{.attribute = 0, .value = -5, .kind = ModifierKind::Percent, .targets = {2}}};
        // Weapon Upgrades needs Gunnery at level 2, which appears as "Gunnery II" in its
        // requirements.
        db.skills[2].prerequisites[0] = {&db.skills[0], 2};
        db.implants.resize(1);
        db.implants[0].name = "Gunner Implant";
        db.implants[0].slot = 7;
        // The second effect has attribute -1 and the StrongestLink kind; it prints as "PENALTY
        // -2%".
        db.implants[0].effects = {{.attribute = 0, .value = 3, .kind = ModifierKind::Percent, .targets = {2}},
                                  {.attribute = -1, .value = -2, .kind = ModifierKind::StrongestLink}};

        gun.typeId = 77;
        gun.name = "Small Gun I";
        gun.groups = {2};
        gun.categoryBits = 1;  // a market item: it can be queued
        gun.entries = {
            {.attribute = 0, .value = 25},
            {.attribute = 1, .value = 1.1f, .kind = ModifierKind::Percent, .condition = ModifierCondition::Overload}};
        // Needing Gunnery at level 4 appears as "Gunnery IV".
        gun.requirements[0] = {&db.skills[0], 4};
        ship.name = "Skiff";
        ship.typeId = 5;
        ship.description = "A small ship.";
        // A ship's CPU of 208.3125 prints as "208.31", so ship attributes keep two decimals.
        ship.attributes = {{0, 208.3125f}, {1, 50}};
    }
    TNameTable names, groups;
    TSkillDatabase db;
    InfoSources sources;
    TModule gun;
    TShip ship;

    // The attribute defaults to 0, so lines start with "CPU".
    std::optional<std::string> line(std::uint8_t kind, float value, std::uint8_t condition = 0, std::int32_t attribute = 0) {
        // Kinds and conditions as the files store them, unknown numbers included.
        return ModuleAttributeLine({.attribute = attribute, .value = value, .kind = ModifierKindFromByte(kind),
                                    .condition = ModifierConditionFromByte(condition)},
                                   sources);
    }
};

TEST(ItemInfoLines, ModuleAttributeLinesFollowTheModifierKind) {
    InfoFixture f;
    struct Case {
        std::uint8_t kind;
        float value;
        std::uint8_t condition;
        std::optional<std::string> expected;
    };
    // Kind 0 prints the value with up to seven significant digits (12.3456789 becomes 12.34568).
    // Kind 1 always shows a sign, even for 0. Kinds 2, 6 and 16 treat the value as a multiplier,
    // so 1.1 gives +10% and 1.0 gives no line, while kind 15 prints +0%. Kind 7 is already a
    // percentage, and kind 5 keeps four decimals. Kinds 3 and 18 give no line. Condition 4 adds
    // "(When overloaded)", condition 2 adds "(When inactive)", and condition 1 adds nothing.
    const Case cases[] = {
        {0, 12.3456789f, 0, "CPU 12.34568"},
        {0, 25.0f, 0, "CPU 25"},
        {1, 3.0f, 0, "CPU +3"},
        {1, 0.0f, 0, "CPU +0"},
        {1, -3.5f, 0, "CPU -3.5"},
        {2, 1.1f, 0, "CPU +10%"},
        {2, 0.9f, 0, "CPU -10%"},
        {2, 1.0f, 0, std::nullopt},
        {3, 1.0f, 0, std::nullopt},
        {14, 1.25f, 0, "CPU +25%"},
        {5, 1.123456f, 0, "CPU +12.3456%"},
        {6, 0.9f, 0, "CPU -10%"},
        {7, 12.5f, 0, "CPU +12.5%"},
        {15, 1.0f, 0, "CPU +0%"},
        {16, 0.8f, 0, "CPU -20%"},
        {17, 1.5f, 0, "CPU +50%"},
        {18, 2.0f, 0, std::nullopt},
        {2, 1.1f, 4, "CPU +10% (When overloaded)"},
        {0, 5.0f, 2, "CPU 5 (When inactive)"},
        {0, 5.0f, 1, "CPU 5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.line(c.kind, c.value, c.condition), c.expected)
            << "kind " << int(c.kind) << " value " << c.value << " condition " << int(c.condition);
    }
    // CANBEFITTEDON names the item group of the rounded value, whatever the kind.
    EXPECT_EQ(f.line(0, 0.6f, 0, 2), "CANBEFITTEDON Frigate");
    EXPECT_EQ(f.line(3, 1.0f, 4, 2), "CANBEFITTEDON Frigate (When overloaded)");
    EXPECT_EQ(f.line(0, 9.0f, 0, 2), "CANBEFITTEDON 9");  // no such group: the number
    EXPECT_EQ(f.line(0, 1.0f, 0, -1), std::nullopt);
}

TEST(ItemInfoLines, BonusAndChargeLines) {
    InfoFixture f;
    auto bonus = [&](std::uint8_t kind, float value, std::int32_t attribute = 0) {
        return BonusLine({.attribute = attribute, .value = value, .kind = ModifierKindFromByte(kind)}, &f.names);
    };
    // Plain bonuses show a sign except for 0, unlike module kind 1. Kinds 2 and 8 are already
    // percentages, and kind 7 is a fraction, so 0.05 becomes +5%. Kind 11 on attribute -1 uses the
    // PENALTY label.
    EXPECT_EQ(bonus(0, 5), "CPU +5");
    EXPECT_EQ(bonus(0, 0), "CPU 0");
    EXPECT_EQ(bonus(0, -1.5f), "CPU -1.5");
    EXPECT_EQ(bonus(2, 5), "CPU +5%");
    EXPECT_EQ(bonus(8, -10), "CPU -10%");
    EXPECT_EQ(bonus(7, 0.05f), "CPU +5%");
    EXPECT_EQ(bonus(11, -2, -1), "PENALTY -2%");
    EXPECT_EQ(bonus(11, 3, -1), "PENALTY +3%");
    EXPECT_EQ(bonus(1, 1.1f), std::nullopt);
    EXPECT_EQ(bonus(9, 1.1f), std::nullopt);

    // Plain charge values print as they are, Percent prints as a multiplier "x1.25", and
    // BonusScaling gives no line.
    EXPECT_EQ(ChargeAttributeLine({0, 7.5f, ModifierKind::Plain}, &f.names), "CPU 7.5");
    EXPECT_EQ(ChargeAttributeLine({1, 1.25f, ModifierKind::Percent}, &f.names), "POWER x1.25");
    EXPECT_EQ(ChargeAttributeLine({1, 1.25f, ModifierKind::BonusScaling}, &f.names), std::nullopt);
}

TEST(ItemInfoLines, PriceLinesGroupThePriceAndTellItsAge) {
    const double now = 40000.0;
    TPriceEntry service{.typeId = 1, .state = kPriceService, .price = 1234567,
                        .date = now - (1.0 + 2.0 / 24 + 5.0 / 86400)};
    // An age of 1 + 2/24 + 5/86400 days prints as "1d 2h 5s", leaving out the zero minutes; prices
    // are grouped with commas.
    EXPECT_EQ(PriceLines(&service, now), (Lines{"", "PRICE 1,234,567 (doubleclick to set)", "SINCELASTQUERY 1d 2h 5s"}));
    service.date = now - 3.0 / 24;
    // Without a day part there is an empty slot, so three hours prints with a double space.
    EXPECT_EQ(PriceLines(&service, now).back(), "SINCELASTQUERY  3h");
    TPriceEntry user{.typeId = 1, .state = kPriceUser, .price = 500};
    // A user price has no age line, a queried entry with no answer shows 0 and NEVER, and no entry
    // at all shows NOT SET.
    EXPECT_EQ(PriceLines(&user, now), (Lines{"", "PRICE 500 (doubleclick to set)"}));
    TPriceEntry neverAsked{.typeId = 1, .state = kPriceQueried};
    EXPECT_EQ(PriceLines(&neverAsked, now), (Lines{"", "PRICE 0 (doubleclick to set)", "SINCELASTQUERY NEVER"}));
    EXPECT_EQ(PriceLines(nullptr, now), (Lines{"", "PRICE NOT SET (doubleclick to set)", "SINCELASTQUERY NEVER"}));
}

TEST(ItemInfoContent, ModuleFromItsComputedEntries) {
    InfoFixture f;
    std::vector<TItemAttribute> computed = f.gun.entries;
    // The computed entries override the item's own: 23.75 is shown instead of 25.
    computed[0].value = 23.75f;
    const InfoContent c = BuildInfoContent(InfoRequest::Module(f.gun, computed), f.sources);
    EXPECT_EQ(c.title, "Small Gun I");
    EXPECT_FALSE(c.description.has_value());
    // The parameters end with an empty line and then the price lines.
    EXPECT_EQ(c.parameters, (Lines{"CPU 23.75", "POWER +10% (When overloaded)", "",
                                   "PRICE NOT SET (doubleclick to set)", "SINCELASTQUERY NEVER"}));
    EXPECT_EQ(c.sections[kInfoRequirements], (Lines{"Gunnery IV"}));
    // Gunnery aims at POWER of turrets, Weapon Upgrades at their CPU; Navigation at the ship.
    EXPECT_EQ(c.sections[kInfoAffectingSkills], (Lines{"Gunnery", "Weapon Upgrades"}));
    EXPECT_EQ(c.sections[kInfoAffectingImplants], (Lines{"Gunner Implant"}));

    // Without a description: "Parameters" and "Requirements", the third hidden.
    const auto buttons = InfoButtons(c);
    // Without a description, the first button is Parameters and the view opens on page 1.
    EXPECT_EQ(buttons[0].caption, "Parameters");
    EXPECT_EQ(buttons[1].caption, "Requirements");
    EXPECT_TRUE(buttons[1].visible);
    EXPECT_FALSE(buttons[2].visible);
    EXPECT_EQ(InitialInfoState(c).page, 1);
}

TEST(ItemInfoContent, ShipSkillImplantAndChargePages) {
    InfoFixture f;
    const InfoContent ship = BuildInfoContent(InfoRequest::Ship(f.ship), f.sources);
    // Navigation has no targets, so it counts as affecting the ship itself.
    EXPECT_EQ(ship.parameters, (Lines{"CPU 208.31", "POWER 50", "", "PRICE NOT SET (doubleclick to set)",
                                      "SINCELASTQUERY NEVER"}));
    EXPECT_EQ(ship.sections[kInfoAffectingSkills], (Lines{"Navigation"}));
    const auto shipButtons = InfoButtons(ship);
    // A ship has a description, so all three buttons show and the view opens on page 0.
    EXPECT_EQ(shipButtons[0].caption, "Description");
    EXPECT_TRUE(shipButtons[1].visible);
    EXPECT_TRUE(shipButtons[2].visible);
    EXPECT_EQ(InitialInfoState(ship).page, 0);

    const InfoContent skill = BuildInfoContent(InfoRequest::Skill(f.db.skills[2]), f.sources);
    // Primary 0 and secondary 4 print as INTELLIGENCE and MEMORY, and the skill's effects follow
    // as bonus lines.
    EXPECT_EQ(skill.parameters, (Lines{"RANK 2", "PRIMARY INTELLIGENCE", "SECONDARY MEMORY", "CPU -5%"}));
    // Each '|' in a stored description becomes a CRLF line break.
    EXPECT_EQ(InfoDescriptionText(*skill.description), "Cuts CPU needs.\r\nPer level.");
    EXPECT_EQ(skill.sections[kInfoRequirements], (Lines{"Gunnery II"}));

    const InfoContent implant = BuildInfoContent(InfoRequest::Implant(f.db.implants[0]), f.sources);
    // The slot comes first, then one bonus line for each effect.
    EXPECT_EQ(implant.parameters, (Lines{"SLOT 7", "CPU +3%", "PENALTY -2%"}));
    // No description and no requirement: only "Parameters".
    const auto buttons = InfoButtons(implant);
    EXPECT_TRUE(buttons[0].visible);
    EXPECT_FALSE(buttons[1].visible);
    EXPECT_FALSE(buttons[2].visible);

    // Implants of a set: each one's bonus targets the set's group, so each
    // lists every implant of the set as affecting it.
    for (const char* name : {"Set Alpha", "Set Beta"}) {
        TImplant& set = f.db.implants.emplace_back();
        set.name = name;
        set.slot = 1;
        // The groupKey 9 matches the effect targets 9, which is how the set's implants find one
        // another.
        set.groupKey = {9};
        set.effects = {{.attribute = 1, .value = 2, .kind = ModifierKind::Percent, .targets = {9}}};
    }
    const InfoContent alpha = BuildInfoContent(InfoRequest::Implant(f.db.implants[1]), f.sources);
    EXPECT_EQ(alpha.sections[kInfoAffectingImplants], (Lines{"Set Alpha", "Set Beta"}));

    // A booster: its applied bonus (kind 1) gives no line, its main bonus
    // (kind 9) and side effect (kind 10) do, the side effect's chance does not.
    TBooster booster;
    booster.name = "Tonic";
    booster.slot = 1;
    booster.effects = {{.attribute = 0, .value = 1.1f, .kind = ModifierKind::AddOrMultiply, .targets = {2}},
                       {.attribute = 0, .value = 1.1f, .kind = ModifierKind::StackedModifier},
                       {.attribute = 1, .value = 0.9f, .kind = kBoosterPenaltyKind},
                       {.attribute = 3, .value = 0.7f, .kind = ModifierKind::StackedModifier}};
    // The penalty kind puts PENALTY before the attribute name, whereas the implant's penalty on
    // attribute -1 above shows no name.
    EXPECT_EQ(BuildInfoContent(InfoRequest::Booster(booster), f.sources).parameters,
              (Lines{"SLOT 1", "CPU +10%", "PENALTY POWER -10%"}));

    TCharge charge;
    charge.name = "Slug S";
    charge.volume = 0.01f;
    charge.entries = {{0, 7, ModifierKind::Plain}, {1, 1.5f, ModifierKind::Percent}};
    const InfoContent chargeInfo = BuildInfoContent(InfoRequest::Charge(charge), f.sources);
    // The volume comes first, then the charge attribute lines.
    EXPECT_EQ(chargeInfo.parameters, (Lines{"VOLUME 0.01", "CPU 7", "POWER x1.5"}));
}

TEST(ItemInfoPages, SectionsOpenAndCloseAndLinesOpenSkillsAndImplants) {
    InfoFixture f;
    const InfoContent c = BuildInfoContent(InfoRequest::Module(f.gun), f.sources);
    InfoViewState state = InitialInfoState(c);
    state.page = 2;
    auto texts = [&] {
        Lines out;
        for (const InfoLine& l : InfoPageLines(c, state)) out.push_back(l.text);
        return out;
    };
    // Page 2 lists section headers; only the first section starts open, and it is marked
    // differently from the closed "[+]" ones.
    EXPECT_EQ(texts(), (Lines{"[\x97] REQUIREMENTS", "Gunnery IV", "[+] AFFECTING SKILLS", "[+] AFFECTING IMPLANTS"}));

    std::vector<InfoLine> lines = InfoPageLines(c, state);
    // A double click on a header only reports its section; the caller owns the open flags and
    // toggles them itself, as the next lines do.
    const InfoDoubleClick onHeader = InfoDoubleClickOn(lines[2], &f.db);
    ASSERT_EQ(onHeader.action, InfoDoubleClick::ToggleSection);
    state.open[static_cast<std::size_t>(onHeader.section)] = !state.open[static_cast<std::size_t>(onHeader.section)];
    const InfoDoubleClick closeFirst = InfoDoubleClickOn(lines[0], &f.db);
    state.open[static_cast<std::size_t>(closeFirst.section)] = !state.open[static_cast<std::size_t>(closeFirst.section)];
    EXPECT_EQ(texts(), (Lines{"[+] REQUIREMENTS", "[\x97] AFFECTING SKILLS", "Gunnery", "Weapon Upgrades",
                              "[+] AFFECTING IMPLANTS"}));

    // A skill name with a level, a bare skill name and an implant name open
    // their windows; anything else does nothing.
    auto click = [&](std::string text) { return InfoDoubleClickOn({text, InfoLineRole::Entry, 0}, &f.db); };
    // A trailing Roman-numeral level is stripped before the name lookup, so "Weapon Upgrades V"
    // finds the skill at any level.
    EXPECT_EQ(click("Gunnery IV").skill, &f.db.skills[0]);
    EXPECT_EQ(click("Weapon Upgrades").skill, &f.db.skills[2]);
    EXPECT_EQ(click("Weapon Upgrades V").skill, &f.db.skills[2]);
    EXPECT_EQ(click("Gunner Implant").action, InfoDoubleClick::OpenImplant);
    EXPECT_EQ(click("Gunner Implant").implant, &f.db.implants[0]);
    EXPECT_EQ(click("Unknown II").action, InfoDoubleClick::None);

    state.page = 1;
    const std::vector<InfoLine> parameters = InfoPageLines(c, state);
    EXPECT_EQ(InfoDoubleClickOn(parameters[3], &f.db).action, InfoDoubleClick::SetPrice);
    EXPECT_EQ(InfoDoubleClickOn(parameters[0], &f.db).action, InfoDoubleClick::None);
}

TEST(ItemInfoPrices, DialogSetsAManualPriceOrQueuesAQuery) {
    InfoFixture f;
    TOptions options;
    options.priceUpdateRate = 1;
    TPriceDatabase prices(options, 10);
    f.sources.prices = &prices;
    const InfoRequest gun = InfoRequest::Module(f.gun);

    // With no price entry, the dialog starts in query mode rather than manual mode.
    EXPECT_EQ(PriceDialogStart(prices.FindPrice(77)).manual, false);
    ASSERT_TRUE(ApplyPriceDialog(prices, gun, false, "1234567"));
    EXPECT_EQ(prices.FindPrice(77)->state, kPriceUser);
    EXPECT_EQ(BuildInfoContent(gun, f.sources).parameters.back(), "PRICE 1,234,567 (doubleclick to set)");
    const InfoPriceDialogStart start = PriceDialogStart(prices.FindPrice(77));
    EXPECT_TRUE(start.manual);
    EXPECT_EQ(start.price, 1234567.0);

    // The query keeps the shown price as a stale service price and queues the item.
    ASSERT_TRUE(ApplyPriceDialog(prices, gun, true, ""));
    // Asking for a query turns the manual price back into a service price and adds one pending
    // request.
    EXPECT_EQ(prices.FindPrice(77)->state, kPriceService);
    EXPECT_EQ(prices.FindPrice(77)->price, 1234567);
    EXPECT_EQ(prices.pendingCount(), 1u);

    // A ship never priced before gets no price from a query, only the request.
    ASSERT_TRUE(ApplyPriceDialog(prices, InfoRequest::Ship(f.ship), true, ""));
    // The ship is a new entry, so it is only marked as queried, and the pending count rises to 2.
    EXPECT_EQ(prices.FindPrice(5)->state, kPriceQueried);
    EXPECT_EQ(prices.pendingCount(), 2u);

    // Skills have no price; items without a type identifier neither.
    EXPECT_FALSE(ApplyPriceDialog(prices, InfoRequest::Skill(f.db.skills[0]), false, "5"));
    // This module has no type identifier set, so the dialog has nothing to store.
    TModule unpriced;
    EXPECT_FALSE(ApplyPriceDialog(prices, InfoRequest::Module(unpriced), false, "5"));

    // ManualPriceOf rounds halves to the even neighbour (12.5 gives 12 and 13.5 gives 14), accepts
    // a missing integer or fraction part (".6" gives 1), reads an empty text as 0, and clamps
    // overlong numbers to kMaxManualPrice.
    struct Case {
        const char* text;
        std::int64_t price;
    };
    for (const Case& c : {Case{"", 0}, Case{"12.5", 12}, Case{"13.5", 14}, Case{"7.", 7}, Case{".6", 1},
                          Case{"99999999999999999999999", kMaxManualPrice}}) {
        EXPECT_EQ(ManualPriceOf(c.text), c.price) << c.text;
    }
}

}  // namespace
}  // namespace zentyr
