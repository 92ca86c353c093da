/*
 * Tests the fitting checks and the slot relayout. CanFitMessage returns the refusal text for
 * putting a module (or null, to remove one) into a target place, with an optional second place
 * that the module comes from, and returns nullopt when allowed. CanFit makes the same decision as
 * a bool and shows any refusal through a Prompter. RelayoutSlots rebuilds the runs of places of
 * each kind after a subsystem change, moving modules with their state and charge and staying
 * within 32 places.
 */
#include <gtest/gtest.h>

#include "core/setups/setups_fixture.h"
#include "core/setups/FittingRules.h"
#include "core/util/Prompter.h"

namespace zentyr {
namespace {

using test::SetupsWorld;

// Refusal texts are compared byte for byte; a class or slot list follows each heading as " - item"
// entries joined by CR LF.
const std::string kClassRefusal =
    "Can not fit this module onto this ship. It can be fitted only on following ship classes:\r\n";
const std::string kLimitRefusal =
    "You can't fit this module because of limitation on max fitted modules of this type at same time.";
const std::string kLayoutRefusal =
    "Unable to perform this action because it will change ship slot layout. Free up following slots first: \r\n";

// Records every message shown and answers no to every question, so CanFit's prompting can be
// counted.
class RecordingPrompter : public Prompter {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string&) override { return false; }
    std::vector<std::string> messages;
};

// Places a module in slot `i`, keeping the slot's kind.
void put(TSetup& s, int i, const TModule* m) { s.slots[static_cast<std::size_t>(i)].module = m; }

// One digit per place from SlotKindCode, stopping at the first None place, so it shows only the
// laid-out runs.
std::string kindsOf(const TSetup& s) {
    std::string out;
    for (const auto& slot : s.slots) {
        if (slot.slotKind == SlotKind::None) break;
        out += static_cast<char>('0' + SlotKindCode(slot.slotKind));
    }
    return out;
}

using Fitted = std::vector<std::pair<int, const char*>>;

// Pairs each index in [from, to) with the same module name.
Fitted range(int from, int to, const char* name) {
    Fitted out;
    for (int i = from; i < to; ++i) out.emplace_back(i, name);
    return out;
}

Fitted concat(Fitted a, const Fitted& b, const Fitted& c) {
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

// second is −1 when no place is vacated; expected nullopt means the fit is allowed.
struct FitCase {
    const char* label;
    const char* ship;
    std::vector<std::pair<int, const char*>> fitted;
    const char* module;  // null: removing
    int target;
    int second;
    std::optional<std::string> expected;
};

TEST(FittingRules, CanFitMessages) {
    SetupsWorld w;
    // Tengu places: 0-2 rig, 3-7 subsystem; Rifter: 0-2 low, 3-4 med, 5-7 high.
    const std::vector<FitCase> cases = {
        {"no class entry fits anywhere", "Rifter", {}, "Gyrostabilizer", 0, -1, std::nullopt},
        {"first class matches", "Rifter", {}, "Frig Only", 0, -1, std::nullopt},
        {"two classes, none matching", "Rifter", {}, "Cruiser Only", 0, -1,
         kClassRefusal + " - Cruiser\r\n - Strategic Cruiser"},
        {"second class matches (any entry kind)", "Tengu", {}, "Cruiser Only", 3, -1, std::nullopt},
        {"one of a family fits", "Rifter", {}, "Damage Control I", 0, -1, std::nullopt},
        {"a second of the family is refused", "Rifter", {{0, "Damage Control I"}}, "Damage Control II", 1, -1,
         kLimitRefusal},
        {"replacing the family member in place", "Rifter", {{0, "Damage Control I"}}, "Damage Control II", 0, -1,
         std::nullopt},
        {"moving the family member", "Rifter", {{0, "Damage Control I"}}, "Damage Control I", 2, 0, std::nullopt},
        {"replacing +2 low by +0 with one empty low", "Stabber",
         {{0, "Gyrostabilizer"}, {1, "Gyrostabilizer"}, {2, "Gyrostabilizer"}, {3, "Gyrostabilizer"},
          {4, "Gyrostabilizer"}, {18, "Sub Defensive"}},
         "Sub Zero", 18, -1, kLayoutRefusal + " - 1 low slot"},
        {"replacing +2 low by +0 with both lows empty", "Stabber",
         {{0, "Gyrostabilizer"}, {1, "Gyrostabilizer"}, {2, "Gyrostabilizer"}, {3, "Gyrostabilizer"},
          {18, "Sub Defensive"}},
         "Sub Zero", 18, -1, std::nullopt},
        {"removing a subsystem whose low and high slots are full", "Stabber",
         concat(range(0, 6, "Gyrostabilizer"), range(8, 18, "Autocannon"), {{18, "Sub Offensive"}}), nullptr, 18,
         -1, kLayoutRefusal + " - 1 low slot\r\n - 2 high slots"},
        {"removing from an empty slot", "Rifter", {}, nullptr, 0, -1, std::nullopt},
        {"slot indexes out of range name no slot", "Rifter", {{0, "Damage Control I"}}, "Damage Control II", 99, -7,
         kLimitRefusal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TSetupCache store;
        TSetup* s = store.createSetup("x", w.shipNamed(c.ship), w.keywords);
        // Stabber with a subsystem: give it room for subsystems and the extra slots they add.
        if (std::string(c.ship) == "Stabber") {
            // Places 0–5 low, 6–7 medium, 8–17 high, and 18 subsystem.
            for (int i = 0; i < 18; ++i) s->slots[static_cast<std::size_t>(i)].slotKind = i < 6 ? SlotKind::Low : i < 8 ? SlotKind::Medium : SlotKind::High;
            s->slots[18].slotKind = SlotKind::Subsystem;
        }
        for (const auto& [slot, name] : c.fitted) put(*s, slot, w.mod(name));
        const TModule* m = c.module ? w.mod(c.module) : nullptr;
        EXPECT_EQ(CanFitMessage(*s, m, c.target, c.second, w.ships.classNames(), w.keywords), c.expected);
        RecordingPrompter prompter;
        // CanFit is true exactly when no message is returned, and shows the message once when
        // refusing.
        EXPECT_EQ(CanFit(*s, m, c.target, c.second, w.ships.classNames(), w.keywords, prompter), !c.expected);
        EXPECT_EQ(prompter.messages.size(), c.expected ? 1u : 0u);
    }
}

TEST(FittingRules, RelayoutShrinksFromTheFrontOfTheRunAndKeepsOrder) {
    SetupsWorld w;
    TSetupCache store;
    // Stabber: 4 low, 4 med, 4 high, 3 rig; plus a subsystem slot holding Sub Defensive (+2 low).
    TSetup* s = store.createSetup("x", w.shipNamed("Stabber"), w.keywords);
    put(*s, 5, w.mod("Stasis Webifier"));
    put(*s, 12, w.mod("Rig A"));
    s->slots[15].slotKind = SlotKind::Subsystem;
    put(*s, 15, w.mod("Sub Defensive"));
    // Sub Defensive adds two lows: the run grows from 4 to 6 and every later module moves two
    // places along with its run.
    RelayoutSlots(*s, w.keywords);  // low grows to 6
    EXPECT_EQ(kindsOf(*s), "111111222233334445");
    EXPECT_EQ(s->slots[6].module, w.mod("Stasis Webifier"));
    EXPECT_EQ(s->slots[14].module, w.mod("Rig A"));
    EXPECT_EQ(s->slots[17].module, w.mod("Sub Defensive"));

    // Low [A, empty, B, empty, empty, empty]; the subsystem goes: low drops to 4.
    put(*s, 0, w.mod("Gyrostabilizer"));
    put(*s, 2, w.mod("Damage Control I"));
    s->slots[2].moduleState = ModuleState::Offline;
    s->slots[2].charge = w.ch("EMP S");
    put(*s, 17, nullptr);
    // The low run [A, _, B, _, _, _] shrinks to 4 by dropping its first empty places (1 and 3),
    // giving [A, B, _, _]; B keeps its offline state and charge.
    RelayoutSlots(*s, w.keywords);
    EXPECT_EQ(kindsOf(*s), "1111222233334445");
    EXPECT_EQ(s->slots[0].module, w.mod("Gyrostabilizer"));
    EXPECT_EQ(s->slots[1].module, w.mod("Damage Control I"));
    EXPECT_EQ(s->slots[1].moduleState, ModuleState::Offline);
    EXPECT_EQ(s->slots[1].charge, w.ch("EMP S"));
    EXPECT_EQ(s->slots[2].module, nullptr);
    EXPECT_EQ(s->slots[3].module, nullptr);
    EXPECT_EQ(s->slots[4].module, w.mod("Stasis Webifier"));

    // Nothing to change: nothing moves.
    auto before = s->slots;
    RelayoutSlots(*s, w.keywords);
    // A layout already matching its targets is left untouched, slot for slot.
    EXPECT_EQ(s->slots, before);
}

TEST(FittingRules, RelayoutNeverLosesModulesNorPassesThe32Places) {
    SetupsWorld w;
    TSetupCache store;
    // Huge: 20 low, 20 med, 20 high, but only 32 places. Thirty modules of
    // mixed kinds out of run order, then two places of kind 0.
    TSetup* s = store.createSetup("x", w.shipNamed("Huge"), w.keywords);
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        s->slots[i] = TSlot{};
        if (i >= 30) continue;
        // Places 0–29 cycle high, low, medium, so each kind has 10 modules out of run order;
        // places 30–31 stay default.
        s->slots[i].slotKind = i % 3 == 0 ? SlotKind::High : i % 3 == 1 ? SlotKind::Low : SlotKind::Medium;
        s->slots[i].module = w.mod(i % 3 == 0 ? "Autocannon" : i % 3 == 1 ? "Gyrostabilizer" : "Stasis Webifier");
    }
    RelayoutSlots(*s, w.keywords);
    std::array<int, 6> counts{};
    for (const auto& slot : s->slots) {
        if (slot.module != nullptr) {
            ++counts[SlotKindIndex(slot.slotKind)];
            EXPECT_EQ(slot.module->slotKind, slot.slotKind);
        }
    }
    EXPECT_EQ(counts[SlotKindIndex(SlotKind::Low)], 10);
    EXPECT_EQ(counts[SlotKindIndex(SlotKind::Medium)], 10);
    EXPECT_EQ(counts[SlotKindIndex(SlotKind::High)], 10);
    // Each module ends in a place of its own kind; the 2 spare places go to low, giving 12 + 10 +
    // 10 = 32.
    EXPECT_EQ(kindsOf(*s), std::string(12, '1') + std::string(10, '2') + std::string(10, '3'));

    // A ship whose targets exceed 32 places with no modules: clamped, runs in order.
    TSetup* empty = store.createSetup("y", w.shipNamed("Huge"), w.keywords);
    for (auto& slot : empty->slots) slot = TSlot{};
    empty->slots[0].slotKind = SlotKind::Rig;
    RelayoutSlots(*empty, w.keywords);
    // The runs are clamped to 32 in kind order: 20 low, 11 medium and the one rig place.
    EXPECT_EQ(kindsOf(*empty), std::string(20, '1') + std::string(11, '2') + "4");
}

}  // namespace
}  // namespace zentyr
