/*
 * Turns an open setup window and its calculation context into the workspace record the file keeps,
 * and turns a record read back into a plan resolved against the session's ships, setups,
 * characters, items and damage profiles. CaptureWorkspaceWindow stores names and 1-based window
 * numbers, not pointers. PlanWorkspace makes two passes: the first keeps windows whose ship and
 * setup resolve and maps file window numbers to plan indexes, and the second resolves each kept
 * window's settings and links through that map. Whatever fails to resolve becomes one line in the
 * plan's skipped list, which WorkspaceSkippedText joins into one message; ApplyBoosterSideEffects
 * switches a booster's penalty entries from a list of flags.
 */
#include "present/WorkspaceRestore.h"

#include <algorithm>

#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/setups/ItemNames.h"
#include "core/startup/Session.h"

namespace zentyr {

namespace {

// Wraps a name in double quotes for the skipped messages, so a name with blanks still reads as one
// name.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Records everything by name, and other windows by the number the callback returns, so the record
// can be resolved again in a later session; the caller fills in geometry, damage profile, defence
// mode and lock settings.
WorkspaceWindow CaptureWorkspaceWindow(const TSetup& setup, const TCalcContext& context,
                                       const std::function<std::int32_t(const TCalcContext*)>& windowNumber) {
    WorkspaceWindow w;
    if (setup.ship) w.ship = setup.ship->name;
    w.setup = setup.name;
    if (context.character) w.character = context.character->name;
    // Only occupied slots are kept, each with its 0-based index, so a restore can check that the
    // same module still sits there.
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const TSlot& slot = setup.slots[i];
        if (slot.module) w.modules.push_back({static_cast<std::int32_t>(i), slot.moduleState, slot.module->name});
    }
    for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
        const TBooster* booster = setup.boosters[i].get();
        if (!booster) continue;
        // Places are stored 1-based: the booster at array index 0 is written as place 1, and
        // PlanWorkspace reads it back through place - 1.
        WorkspaceBooster b{static_cast<std::int32_t>(i + 1), booster->name, {}};
        for (const TItemAttribute& e : booster->effects)
            if (e.kind == kBoosterPenaltyKind) b.sideEffects.push_back(e.value != 1.0f);
        w.boosters.push_back(std::move(b));
    }
    // A commander that is another window is kept only when that window has a positive number; a
    // character commander is kept by name; a level with neither keeps its default.
    for (int level = 0; level < kCommanderLevels; ++level) {
        const TCommander& c = context.commander(level);
        WorkspaceCommander& out = w.commanders[static_cast<std::size_t>(level)];
        if (c.context) {
            if (const std::int32_t n = windowNumber(c.context); n > 0) out = {WorkspaceCommander::Kind::Window, {}, n};
        } else if (c.character) {
            out = {WorkspaceCommander::Kind::Character, c.character->name, 0};
        }
    }
    // An effect from another window needs that window's number, so one whose source window has no
    // number (0) is dropped, as is a sourced effect that is neither a slotted module nor a drone.
    for (const TProjectedEffect& e : context.projectedEffects()) {
        WorkspaceProjected p;
        p.on = e.switchedOn;
        if (e.source) {
            p.window = windowNumber(e.source);
            if (p.window <= 0) continue;
            // A module from another window keeps its slot, so a restore can check that the slot
            // still holds a module of this name.
            if (e.module && e.sourceSlot >= 0) {
                p.kind = WorkspaceProjected::Kind::Slot;
                p.slot = e.sourceSlot;
                p.name = e.module->name;
            } else if (e.drone) {
                p.kind = WorkspaceProjected::Kind::WindowDrone;
                p.name = e.drone->name;
            } else {
                continue;
            }
        } else if (e.module) {
            p.kind = WorkspaceProjected::Kind::Module;
            p.name = e.module->name;
        } else if (e.drone) {
            p.kind = WorkspaceProjected::Kind::Drone;
            p.name = e.drone->name;
        } else {
            continue;
        }
        w.projected.push_back(std::move(p));
    }
    return w;
}

// Resolves in two passes because links (lock target, commanders, projections) name other windows
// by file number, and a link can only be checked once it is known which windows survive and at
// which plan index.
WorkspacePlan PlanWorkspace(const Workspace& workspace, Session& session) {
    WorkspacePlan plan;
    const SetupsContext items{session.ships, session.modules, session.charges, session.skills, session.keywords};
    // File window (0-based) -> plan window, -1 when left out.
    std::vector<int> index(workspace.windows.size(), -1);
    // Setups already claimed by a window of this plan, so a later window naming the same setup is
    // left out rather than shown twice.
    std::vector<TSetup*> taken;
    for (std::size_t i = 0; i < workspace.windows.size(); ++i) {
        const WorkspaceWindow& w = workspace.windows[i];
        const TShip* ship = findShip(items, w.ship);
        TSetup* setup = ship ? session.setups.findSetup(ship, w.setup) : nullptr;
        if (!ship) {
            plan.skipped.push_back("the window of the ship " + quoted(w.ship) + " (no such ship)");
            continue;
        }
        // A setup that is missing, already open in a window, or claimed earlier in this file
        // leaves the whole window out; the suffix tells a missing setup from one already open.
        if (!setup || setup->openInWindow || std::find(taken.begin(), taken.end(), setup) != taken.end()) {
            plan.skipped.push_back("the window of the setup " + quoted(w.setup) + " of " + ship->name +
                                   (setup ? " (it is open already)" : " (no such setup)"));
            continue;
        }
        taken.push_back(setup);
        // Records the file-to-plan mapping: with three file windows and the second left out, index
        // becomes {0, -1, 1}.
        index[i] = static_cast<int>(plan.windows.size());
        WorkspaceWindowPlan p;
        p.setup = setup;
        p.geometry = w.geometry;
        p.maximized = w.maximized;
        p.minimized = w.minimized;
        p.defenceMode = w.defenceMode;
        p.lockSignature = w.lockSignature;
        plan.windows.push_back(std::move(p));
    }
    // Maps a 1-based file window number to its plan index, or -1 for 0, a number past the file, or
    // a left-out window; with index {0, -1, 1}, number 3 gives 1 and number 2 gives -1.
    auto windowOf = [&](std::int32_t number) { return number >= 1 && number <= static_cast<std::int32_t>(index.size()) ? index[static_cast<std::size_t>(number - 1)] : -1; };
    // Looks up a character by name and, when none matches, adds a skipped line naming where it was
    // wanted; callers store the null result as is.
    auto character = [&](const std::string& name, const std::string& where) -> const TCharacter* {
        const TCharacter* c = FindCharacter(session.skills, name);
        if (!c) plan.skipped.push_back("the character " + quoted(name) + " " + where + " (no such character)");
        return c;
    };
    for (std::size_t i = 0; i < workspace.windows.size(); ++i) {
        // Second pass: only windows kept by the first pass, found again through index.
        if (index[i] < 0) continue;
        const WorkspaceWindow& w = workspace.windows[i];
        WorkspaceWindowPlan& p = plan.windows[static_cast<std::size_t>(index[i])];
        TSetup& setup = *p.setup;
        // The window, as "the setup <name> of <ship>" reads in each message.
        const std::string where = "the setup \"" + setup.name + "\" of " + setup.ship->name;
        // setCharacter stays false only when the named pilot is gone, so the window keeps the
        // character it opens with; a window recorded without a pilot sets it true with a null
        // character.
        if (w.character) {
            p.character = character(*w.character, "flying " + where);
            p.setCharacter = p.character != nullptr;
        } else {
            p.setCharacter = true;  // no pilot
        }
        if (w.damageProfile) {
            // A profile that cannot be found stays null, which the plan reads as uniform, and is
            // reported.
            p.damageProfile = session.options.damageProfiles.FindDamageProfile(*w.damageProfile);
            if (!p.damageProfile)
                plan.skipped.push_back("the damage profile " + quoted(*w.damageProfile) + " of " + where + " (no such profile)");
        }
        // Zero or less means no lock target; a positive number that maps to a left-out window
        // leaves -1 and is reported.
        if (w.lockTarget > 0) {
            p.lockTarget = windowOf(w.lockTarget);
            if (p.lockTarget < 0) plan.skipped.push_back("the lock target of " + where + " (its window was left out)");
        }
        for (const WorkspaceModuleState& m : w.modules) {
            const TSlot& slot = setup.slots[static_cast<std::size_t>(m.slot)];
            // A stored state applies only when the same slot still holds a module of the same
            // name; otherwise it is reported and dropped.
            if (slot.module && slot.module->name == m.module) {
                p.moduleStates.emplace_back(m.slot, m.state);
            } else {
                // Slots are stored 0-based and shown 1-based, so slot 0 reads as slot 1.
                plan.skipped.push_back("the state of " + quoted(m.module) + " in slot " + std::to_string(m.slot + 1) +
                                       " of " + where + " (the module is no longer there)");
            }
        }
        for (const WorkspaceBooster& b : w.boosters) {
            const TBooster* booster = setup.boosters[static_cast<std::size_t>(b.place - 1)].get();
            // As with module states, side-effect choices apply only when the same booster still
            // sits at that place.
            if (booster && booster->name == b.booster) p.boosters.emplace_back(b.place, b.sideEffects);
            else plan.skipped.push_back("the side effects of " + quoted(b.booster) + " in " + where + " (the booster is no longer there)");
        }
        for (std::size_t level = 0; level < w.commanders.size(); ++level) {
            const WorkspaceCommander& c = w.commanders[level];
            if (c.kind == WorkspaceCommander::Kind::Character) {
                p.commanders[level].character = character(c.character, "commanding " + where);
            } else if (c.kind == WorkspaceCommander::Kind::Window) {
                p.commanders[level].window = windowOf(c.window);
                // A commander link to a left-out window, or to this same window, is cleared to -1
                // and reported.
                if (p.commanders[level].window < 0 || p.commanders[level].window == index[i]) {
                    p.commanders[level].window = -1;
                    plan.skipped.push_back("a commander of " + where + " (its window was left out)");
                }
            }
        }
        // A commander leads at one level only (choosing it at another moves
        // it): a file that names it at two keeps the highest and says so.
        for (std::size_t level = 0; level < p.commanders.size(); ++level) {
            auto& c = p.commanders[level];
            for (std::size_t higher = level + 1; higher < p.commanders.size(); ++higher) {
                const auto& h = p.commanders[higher];
                // Window -1 and a null character mean an empty level, so two empty levels never
                // match.
                const bool sameWindow = c.window >= 0 && h.window == c.window;
                const bool sameCharacter = c.character != nullptr && h.character == c.character;
                if (!sameWindow && !sameCharacter) continue;
                plan.skipped.push_back("the commander at level " + std::to_string(level + 1) + " of " + where +
                                       " (it commands at level " + std::to_string(higher + 1) +
                                       " as well, and one commander leads at one level only)");
                // The lower level is cleared and the higher kept; with the same window at levels
                // 1, 2 and 3, level 1 is cleared against level 2, then level 2 against level 3,
                // leaving only level 3.
                c.window = -1;
                c.character = nullptr;
                break;
            }
        }
        for (const WorkspaceProjected& e : w.projected) {
            WorkspaceWindowPlan::Projected out;
            out.on = e.on;
            bool found = true;
            // Free-standing modules and drones resolve by name in the session's items; slot and
            // window-drone effects must also come from a kept window other than this one.
            switch (e.kind) {
                case WorkspaceProjected::Kind::Module:
                    out.module = findModule(items, e.name);
                    found = out.module != nullptr;
                    break;
                case WorkspaceProjected::Kind::Drone:
                    out.drone = findDrone(items, e.name);
                    found = out.drone != nullptr;
                    break;
                case WorkspaceProjected::Kind::Slot: {
                    out.window = windowOf(e.window);
                    out.slot = e.slot;
                    // A slot effect stays only when its source window survived, is not this
                    // window, and the same slot there still holds a module of the recorded name.
                    const TSetup* source = out.window >= 0 ? plan.windows[static_cast<std::size_t>(out.window)].setup : nullptr;
                    const TSlot* slot = source ? &source->slots[static_cast<std::size_t>(e.slot)] : nullptr;
                    found = out.window != index[i] && slot && slot->module && slot->module->name == e.name;
                    break;
                }
                case WorkspaceProjected::Kind::WindowDrone: {
                    out.window = windowOf(e.window);
                    out.drone = findDrone(items, e.name);
                    found = out.window >= 0 && out.window != index[i] && out.drone != nullptr;
                    break;
                }
            }
            if (found) p.projected.push_back(out);
            else plan.skipped.push_back("the projected effect " + quoted(e.name) + " on " + where + " (its source is gone)");
        }
    }
    // A left-out or unrecorded active window gives -1.
    plan.activeWindow = windowOf(workspace.activeWindow);
    plan.tools = workspace.tools;
    // Graph rows and doomsday columns follow their windows; those of a window
    // left out go with it.
    auto planNumber = [&](std::int32_t number) { return windowOf(number) + 1; };
    for (WorkspaceTool& tool : plan.tools) {
        std::vector<WorkspaceGraphItem> items;
        for (WorkspaceGraphItem item : tool.graphItems)
            if ((item.window = planNumber(item.window)) > 0) items.push_back(item);
        tool.graphItems = std::move(items);
        std::vector<std::int32_t> columns;
        for (std::int32_t column : tool.columns)
            if (planNumber(column) > 0) columns.push_back(planNumber(column));
        tool.columns = std::move(columns);
    }
    return plan;
}

// Empty when nothing was skipped, so a caller shows a message only for non-empty text; each line
// is a dash item after a CR LF.
std::string WorkspaceSkippedText(const std::vector<std::string>& skipped) {
    if (skipped.empty()) return {};
    std::string text = "The windows of the last session were restored without:";
    for (const std::string& s : skipped) text += "\r\n- " + s;
    return text;
}

std::string WorkspaceLeftOutTeller::tell(const std::vector<std::string>& leftOut) {
    // Comparing with the last list told means an unchanged list is told once; the list is stored
    // even when empty, so a list that comes back after being cleared is told again.
    if (leftOut == told_) return {};
    told_ = leftOut;
    if (leftOut.empty()) return {};
    std::string text = "These cannot be kept in the workspace and will not come back at the next start:";
    for (const std::string& s : leftOut) text += "\r\n- " + s;
    return text;
}

// Walks the penalty entries of effects in order, taking the next flag for each: on restores the
// value at the same entry index in the source record (or keeps the current value when there is
// none), off writes 1.0, which CaptureWorkspaceWindow reads back as off. With flags {true, false}
// and penalties at entries 2 and 4, entry 2 takes the record's value and entry 4 becomes 1.0;
// penalties past the last flag are untouched.
void ApplyBoosterSideEffects(TBooster& booster, const std::vector<bool>& on) {
    const TBooster* record = booster.source;
    std::size_t k = 0;
    for (std::size_t i = 0; i < booster.effects.size() && k < on.size(); ++i) {
        TItemAttribute& e = booster.effects[i];
        if (e.kind != kBoosterPenaltyKind) continue;
        const float recordValue = record && i < record->effects.size() ? record->effects[i].value : e.value;
        e.value = on[k++] ? recordValue : 1.0f;
    }
}

}  // namespace zentyr
