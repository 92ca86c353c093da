/*
 * Reads and writes the workspace file, a text of one [Workspace] section followed by [Window] and
 * [Tool] sections of key=value lines. serializeWorkspace first passes the workspace through
 * WritableWorkspace, which drops, clamps or trims whatever the reader would refuse, so that every
 * line it writes reads back. parseWorkspace runs Reader, which refuses the whole file for damage
 * outside a window or tool section but leaves out only the damaged window or tool, reporting each
 * loss through leftOut. Windows link to each other by their 1-based place in the file; both
 * directions renumber those links through relinkWindows, using a place vector built while windows
 * are kept or dropped. LoadWorkspace reads the file within a size bound and, when it is refused,
 * returns an empty workspace with a notice, setting the damaged file aside when allowed.
 */
#include "core/startup/Workspace.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// Every written line ends with CR LF; nextLine strips one trailing CR, so files with bare LF
// endings read back too.
constexpr std::string_view kEnd = "\r\n";

std::string flag(bool on) { return on ? "1" : "0"; }

// std::to_chars without a precision writes the shortest text that reads back to the same double
// (0.1 gives "0.1"); if it fails, "0" is written instead.
std::string decimal(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// Writes "x,y,width,height", for example {-5,10,800,600} as "-5,10,800,600", which rectangle()
// reads back through pieces(4).
std::string rect(const WorkspaceRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// Gives the kind words that windowKey's Projected branch accepts; the return after the switch
// covers a value outside the enum.
const char* projectedKind(WorkspaceProjected::Kind kind) {
    switch (kind) {
        case WorkspaceProjected::Kind::Module: return "module";
        case WorkspaceProjected::Kind::Drone: return "drone";
        case WorkspaceProjected::Kind::Slot: return "slot";
        case WorkspaceProjected::Kind::WindowDrone: return "windowdrone";
    }
    return "module";
}

// What the reader takes as a name: not empty, no control character.
bool writableName(std::string_view text) {
    // Any byte below 0x20 or equal to 0x7f refuses the name, CR and LF among them, since they
    // would split the line; bytes from 0x80 up pass, so UTF-8 names are kept.
    if (text.empty()) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}
// Empty passes, because the reader takes values such as Setup as they stand, empty included.
bool writableValue(std::string_view text) { return text.empty() || writableName(text); }

// x and y must lie within -kFar..kFar, width and height within 0..kFar, both when read and when
// clamped for writing.
constexpr std::int32_t kFar = 1000000;  // bound of a window coordinate or size
constexpr double kMaxLockSignature = 1e9;

// Links name windows by their 1-based place in the file; `place` maps the
// places a writer or reader met to the places kept (0: the window is gone).
std::int32_t relink(std::int32_t window, const std::vector<std::int32_t>& place) {
    if (window < 1 || static_cast<std::size_t>(window) > place.size()) return 0;
    return place[static_cast<std::size_t>(window - 1)];
}

// Drops the links to windows that were left out and renumbers the others.
// `broken` hears of each link that named no window at all.
template <typename Told>
void relinkWindows(Workspace& w, const std::vector<std::int32_t>& place, Told&& broken) {
    // count is the number of windows met, kept or not. A link beyond it is reported as broken,
    // while a link to a window that was met but dropped becomes 0 through relink without a
    // message.
    const auto count = static_cast<std::int32_t>(place.size());
    auto link = [&](std::int32_t n, std::size_t owner, const char* what) {
        if (n < 1 || n > count) {
            broken(owner, std::string(what) + " names window " + std::to_string(n) + " of " + std::to_string(count));
            return 0;
        }
        return relink(n, place);
    };
    // Owner 0 stands for the [Workspace] section; windows are named by i + 1, their 1-based index
    // among the windows kept.
    if (w.activeWindow != 0) w.activeWindow = link(w.activeWindow, 0, "Active");
    for (std::size_t i = 0; i < w.windows.size(); ++i) {
        WorkspaceWindow& win = w.windows[i];
        if (win.lockTarget != 0) win.lockTarget = link(win.lockTarget, i + 1, "LockTarget");
        for (auto& c : win.commanders) {
            if (c.kind != WorkspaceCommander::Kind::Window) continue;
            c.window = link(c.window, i + 1, "Commander");
            // A commander whose window is gone is emptied, but its level stays in the array.
            if (c.window == 0) c = {};
        }
        // Only Slot and WindowDrone effects name a window; module and drone effects are kept as
        // they are.
        std::erase_if(win.projected, [&](WorkspaceProjected& p) {
            if (p.kind != WorkspaceProjected::Kind::Slot && p.kind != WorkspaceProjected::Kind::WindowDrone) return false;
            p.window = link(p.window, i + 1, "Projected");
            return p.window == 0;
        });
    }
    // Graph rows and doomsday columns name windows too; a row or column whose
    // window is gone goes with it.
    for (auto& tool : w.tools) {
        std::erase_if(tool.graphItems, [&](WorkspaceGraphItem& item) {
            item.window = link(item.window, 0, "Tool row");
            return item.window == 0;
        });
        std::erase_if(tool.columns, [&](std::int32_t& column) {
            column = link(column, 0, "Tool column");
            return column == 0;
        });
    }
}

// Reads one file, line by line, with the line number for messages. Damage
// inside one [Window] or [Tool] section costs that window only; damage
// elsewhere refuses the file.
class Reader {
public:
    // The Reader holds only views of the text and of the file name, so both must outlive it; with
    // a null leftOut, what is left out goes untold.
    Reader(std::string_view text, const std::string& fileName, std::vector<std::string>* leftOut)
        : text_(text), fileName_(fileName), leftOut_(leftOut) {}

    Workspace read() {
        Workspace w;
        // The section stays None until the [Workspace] line. Keys inside an Unknown section match
        // no case of the switch below and are ignored.
        enum class Section { None, Workspace, Window, Tool, Unknown } section = Section::None;
        // Every [Window] met, in file order: its place among those kept (0: left out).
        std::vector<std::int32_t> place;
        // Why the current window or tool section is left out (the whole
        // message; empty: told already).
        std::optional<std::string> damage;
        // The line of the current section header, so that a window without Ship or a tool without
        // Kind is reported at its header.
        std::size_t sectionLine = 0;
        auto at = [&](std::size_t line, const std::string& what) {
            return std::string(FileError::atLine(fileName_, line, what).what());
        };
        // Runs at every new header and once after the last line. It keeps or drops the pending
        // window or tool, and records a kept window's 1-based place among those kept.
        auto endSection = [&] {
            if (section == Section::Window) {
                if (!damage && w.windows.back().ship.empty()) damage = at(sectionLine, "a window without Ship");
                if (damage) {
                    w.windows.pop_back();
                    // A zero place makes relinkWindows drop every link to this window.
                    place.back() = 0;
                    leave(*damage, " (that window is left out)");
                } else {
                    place.back() = static_cast<std::int32_t>(w.windows.size());
                }
            } else if (section == Section::Tool) {
                if (!damage && w.tools.back().kind.empty()) damage = at(sectionLine, "a tool window without Kind");
                if (damage) {
                    w.tools.pop_back();
                    leave(*damage, " (that tool window is left out)");
                }
            }
            // The next section starts undamaged.
            damage.reset();
        };
        bool toldTooMany = false;
        // Only the first excess section gets a message; later ones get an empty damage text, which
        // leave() skips. With a limit of N, window N+1 is reported and windows N+2 onward are
        // dropped silently; the extra section is dropped because damage is already set.
        auto tooMany = [&](const char* what) {
            damage = toldTooMany ? std::string() : at(lineNumber_, "more than " + std::to_string(kWorkspaceMaxWindows) + what);
            toldTooMany = true;
        };
        while (nextLine()) {
            // Blank lines are skipped everywhere, even before [Workspace].
            if (line_.empty()) continue;
            if (section == Section::None && line_ != "[Workspace]") fail("the file does not start with [Workspace]");
            if (line_.front() == '[') {
                // These checks run outside the try, so a bad header refuses the whole file even
                // inside a window section.
                if (line_.back() != ']') fail("a section line does not end with ]");
                endSection();
                sectionLine = lineNumber_;
                if (line_ == "[Workspace]") {
                    // A second [Workspace] refuses the file.
                    if (section != Section::None) fail("a second [Workspace] section");
                    section = Section::Workspace;
                } else if (line_ == "[Window]") {
                    place.push_back(0);
                    w.windows.emplace_back();
                    section = Section::Window;
                    if (w.windows.size() > kWorkspaceMaxWindows) tooMany(" windows: the others");
                } else if (line_ == "[Tool]") {
                    w.tools.emplace_back();
                    section = Section::Tool;
                    if (w.tools.size() > kWorkspaceMaxWindows) tooMany(" tool windows: the others");
                } else {
                    // endSection has already settled the previous section.
                    section = Section::Unknown;  // a later version's: skipped
                }
                continue;
            }
            // Skips the rest of the section until the next header.
            if (damage) continue;  // the rest of a window already left out
            try {
                // The key runs up to the first '=', so a value may itself contain '='.
                const std::size_t eq = line_.find('=');
                if (eq == std::string_view::npos) fail("a line without \"=\"");
                key_ = line_.substr(0, eq);
                value_ = line_.substr(eq + 1);
                // This check runs in every section. In [Workspace] or in an unknown section its
                // failure is rethrown below and refuses the whole file.
                for (char c : value_)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) fail("a control character in the value");
                switch (section) {
                    case Section::Workspace: workspaceKey(w); break;
                    case Section::Window: windowKey(w.windows.back()); break;
                    case Section::Tool: toolKey(w.tools.back()); break;
                    default: break;
                }
            } catch (const FileError& e) {
                // Outside window and tool sections any fault refuses the file; inside one, the
                // message is kept and the section is dropped at its end.
                if (section != Section::Window && section != Section::Tool) throw;
                damage = e.what();
            }
        }
        endSection();
        // A text that is empty or only blank lines ends here with section None and is refused.
        if (section == Section::None) fail("the file does not start with [Workspace]");
        // Links are renumbered only after every window is known, because a link may name a later
        // window. Reports from owner 0 are prefixed "[Workspace]", the others with the window's
        // number.
        relinkWindows(w, place, [&](std::size_t window, const std::string& what) {
            leave(FileError(fileName_, (window == 0 ? std::string("[Workspace] ") : "window " + std::to_string(window) + " ") + what).what(),
                  " (the link is left out)");
        });
        return w;
    }

private:
    // Splits at LF and strips one CR. A last line without LF is still read, and a text ending in
    // LF yields no extra empty line. Example: "a\r\nb" gives "a" and then "b".
    bool nextLine() {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line_ = text_.substr(pos_, end - pos_);
        if (!line_.empty() && line_.back() == '\r') line_.remove_suffix(1);
        pos_ = end + 1;
        ++lineNumber_;
        return true;
    }

    // lineNumber_ is the line just read, so the message points at the offending line.
    [[noreturn]] void fail(const std::string& what) const { throw FileError::atLine(fileName_, lineNumber_, what); }

    // Something left out of an otherwise good file; an empty text is told already.
    void leave(const std::string& message, const char* consequence) const {
        // An empty message is one that has already been told.
        if (message.empty() || !leftOut_) return;
        leftOut_->push_back(message + consequence);
    }

    // The message quotes at most 20 characters of the offending text.
    std::int32_t integer(std::string_view text, std::int32_t low, std::int32_t high) const {
        auto v = parseInt32(text);
        if (!v || *v < low || *v > high) {
            fail("\"" + std::string(text.substr(0, 20)) + "\" is not a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high));
        }
        return *v;
    }
    // Accepts exactly the integers 0 and 1, as parseInt32 reads them.
    bool boolean(std::string_view text) const { return integer(text, 0, 1) == 1; }

    // The value split at its first `count - 1` commas (the last piece may hold commas).
    std::vector<std::string_view> pieces(std::size_t count) const {
        std::vector<std::string_view> out;
        std::string_view rest = value_;
        while (out.size() + 1 < count) {
            const std::size_t comma = rest.find(',');
            if (comma == std::string_view::npos) fail("the value of " + std::string(key_) + " has too few parts");
            out.push_back(rest.substr(0, comma));
            rest = rest.substr(comma + 1);
        }
        out.push_back(rest);
        return out;
    }

    // Only emptiness is checked here; control characters were already refused for the whole line.
    std::string name(std::string_view text) const {
        if (text.empty()) fail("an empty name");
        return std::string(text);
    }

    // pieces(4) leaves commas in the last piece, so a fifth number has to be caught explicitly.
    WorkspaceRect rectangle() const {
        const auto p = pieces(4);
        if (p[3].find(',') != std::string_view::npos) fail("Geometry has more than four numbers");
        return {integer(p[0], -kFar, kFar), integer(p[1], -kFar, kFar), integer(p[2], 0, kFar), integer(p[3], 0, kFar)};
    }

    // Unknown keys are ignored. Active 0 means no active window; a nonzero value is a file place,
    // renumbered later.
    void workspaceKey(Workspace& w) {
        if (key_ == "Autosave") {
            w.autosave = boolean(value_);
        } else if (key_ == "Active") {
            w.activeWindow = integer(value_, 0, static_cast<std::int32_t>(kWorkspaceMaxWindows));
        } else if (key_ == "Recent") {
            // Only the first comma splits Recent, so the setup may hold commas but the ship may
            // not, which WritableWorkspace enforces.
            if (w.recent.size() >= kWorkspaceMaxRecent) fail("more than " + std::to_string(kWorkspaceMaxRecent) + " recent setups");
            const auto p = pieces(2);
            w.recent.push_back({name(p[0]), std::string(p[1])});
        }
    }

    // A repeated single-valued key overwrites the earlier one; Module, Booster and Projected lines
    // append, and Commander overwrites its own level.
    void windowKey(WorkspaceWindow& win) {
        if (key_ == "Ship") win.ship = name(value_);
        else if (key_ == "Setup") win.setup = std::string(value_);
        else if (key_ == "Geometry") win.geometry = rectangle();
        else if (key_ == "Maximized") win.maximized = boolean(value_);
        else if (key_ == "Minimized") win.minimized = boolean(value_);
        else if (key_ == "Character") win.character = name(value_);
        else if (key_ == "DamageProfile") win.damageProfile = name(value_);
        else if (key_ == "DefenceMode") win.defenceMode = integer(value_, 0, 16);
        else if (key_ == "LockTarget") win.lockTarget = integer(value_, 0, static_cast<std::int32_t>(kWorkspaceMaxWindows));
        else if (key_ == "LockSignature") {
            auto v = parseDecimal(value_);
            if (!v || !std::isfinite(*v) || *v < 0 || *v > kMaxLockSignature) fail("LockSignature is not a number from 0 to 1e9");
            win.lockSignature = *v;
        } else if (key_ == "Module") {
            if (win.modules.size() >= 32) fail("more than 32 module states");
            const auto p = pieces(3);
            // The state code is checked to be 0 to 3 before ModuleStateFromCode's result is taken.
            win.modules.push_back({integer(p[0], 0, 31), *ModuleStateFromCode(static_cast<std::uint32_t>(integer(p[1], 0, 3))), name(p[2])});
        } else if (key_ == "Booster") {
            if (win.boosters.size() >= 3) fail("more than 3 boosters");
            const auto p = pieces(3);
            // The value is place 1 to 3, then a run of 0/1 side-effect flags that may be empty,
            // then the booster name. Example: "2,01,Name" gives place 2 with side effects {false,
            // true}.
            WorkspaceBooster b{integer(p[0], 1, 3), name(p[2]), {}};
            if (p[1].size() > kWorkspaceMaxEntries) fail("too many side effects");
            for (char c : p[1]) {
                if (c != '0' && c != '1') fail("side effects are not written as 0 and 1");
                b.sideEffects.push_back(c == '1');
            }
            win.boosters.push_back(std::move(b));
        } else if (key_ == "Commander") {
            const auto p = pieces(3);
            // Level 0 to 2 indexes the fixed commanders array; a repeated level replaces the
            // earlier entry.
            WorkspaceCommander& c = win.commanders[static_cast<std::size_t>(integer(p[0], 0, 2))];
            if (p[1] == "character") {
                c = {WorkspaceCommander::Kind::Character, name(p[2]), 0};
            } else if (p[1] == "window") {
                // A window commander holds a file place, renumbered by relinkWindows after the
                // whole file is read.
                c = {WorkspaceCommander::Kind::Window, {}, integer(p[2], 1, static_cast<std::int32_t>(kWorkspaceMaxWindows))};
            } else {
                fail("a commander is neither a character nor a window");
            }
        } else if (key_ == "Projected") {
            if (win.projected.size() >= kWorkspaceMaxEntries) fail("too many projected effects");
            // Kind and the on flag come first. For slot and windowdrone the value is split again
            // into more pieces, so that the name, which may hold commas, is always last. Example:
            // "slot,1,2,5,Name" gives window 2, slot 5; "module,0,A,B" gives the name "A,B".
            const auto head = pieces(3);
            WorkspaceProjected e;
            e.on = boolean(head[1]);
            const auto maxWindow = static_cast<std::int32_t>(kWorkspaceMaxWindows);
            if (head[0] == "module" || head[0] == "drone") {
                e.kind = head[0] == "module" ? WorkspaceProjected::Kind::Module : WorkspaceProjected::Kind::Drone;
                e.name = name(head[2]);
            } else if (head[0] == "slot") {
                const auto p = pieces(5);
                e.kind = WorkspaceProjected::Kind::Slot;
                e.window = integer(p[2], 1, maxWindow);
                e.slot = integer(p[3], 0, 31);
                e.name = name(p[4]);
            } else if (head[0] == "windowdrone") {
                const auto p = pieces(4);
                e.kind = WorkspaceProjected::Kind::WindowDrone;
                e.window = integer(p[2], 1, maxWindow);
                e.name = name(p[3]);
            } else {
                fail("an unknown kind of projected effect");
            }
            win.projected.push_back(std::move(e));
        }
    }

    // Unknown keys are ignored. Item and Column window numbers are file places that relinkWindows
    // renumbers or drops.
    void toolKey(WorkspaceTool& tool) {
        const auto maxWindow = static_cast<std::int32_t>(kWorkspaceMaxWindows);
        if (key_ == "Kind") {
            tool.kind = name(value_);
        } else if (key_ == "Geometry") {
            tool.geometry = rectangle();
        } else if (key_ == "Item") {
            // A window can be an attacker and a target.
            if (tool.graphItems.size() >= 2 * kWorkspaceMaxWindows) fail("too many graph rows");
            const auto p = pieces(2);
            tool.graphItems.push_back({integer(p[0], 1, maxWindow), integer(p[1], 0, 2)});
        } else if (key_ == "Tracks") {
            const auto p = pieces(2);
            // Both tracks must be from -10 to 10.
            tool.attackerTrack = integer(p[0], -10, 10);
            tool.targetTrack = integer(p[1], -10, 10);
        } else if (key_ == "Distance") {
            auto v = parseDecimal(value_);
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 1e9) fail("Distance is not a number from 0 to 1e9");
            tool.selectedDistance = *v;
        } else if (key_ == "Strike") {
            if (tool.strikes.size() >= kWorkspaceMaxStrikes) fail("too many doomsday strikes");
            const auto p = pieces(2);
            // Strike type must be 0 to 3 and level 1 to 5.
            tool.strikes.push_back({integer(p[0], 0, 3), integer(p[1], 1, 5)});
        } else if (key_ == "Column") {
            if (tool.columns.size() >= kWorkspaceMaxWindows) fail("too many doomsday columns");
            tool.columns.push_back(integer(value_, 1, maxWindow));
        }
    }

    std::string_view text_;
    const std::string& fileName_;
    std::vector<std::string>* leftOut_;
    std::size_t pos_ = 0;
    std::size_t lineNumber_ = 0;
    std::string_view line_, key_, value_;
};

}  // namespace

// Writes the writable copy, so leftOut hears what was dropped and every written line reads back.
// Character, DamageProfile, Tracks and Distance lines are written only when set or nonzero.
std::string serializeWorkspace(const Workspace& workspace, std::vector<std::string>* leftOut) {
    const Workspace w = WritableWorkspace(workspace, leftOut);
    std::string out;
    auto line = [&](std::string_view key, const std::string& value) {
        out += key;
        out += '=';
        out += value;
        out += kEnd;
    };
    out += "[Workspace]";
    out += kEnd;
    line("Autosave", flag(w.autosave));
    // This is the place after WritableWorkspace's renumbering; 0 when the active window was
    // dropped.
    line("Active", std::to_string(w.activeWindow));
    for (const WorkspaceRecent& r : w.recent) line("Recent", r.ship + "," + r.setup);
    for (const WorkspaceWindow& win : w.windows) {
        out += "[Window]";
        out += kEnd;
        line("Ship", win.ship);
        // Setup may be empty; the reader takes it as it stands.
        line("Setup", win.setup);
        line("Geometry", rect(win.geometry));
        line("Maximized", flag(win.maximized));
        line("Minimized", flag(win.minimized));
        if (win.character) line("Character", *win.character);
        if (win.damageProfile) line("DamageProfile", *win.damageProfile);
        line("DefenceMode", std::to_string(win.defenceMode));
        line("LockTarget", std::to_string(win.lockTarget));
        line("LockSignature", decimal(win.lockSignature));
        for (const auto& m : win.modules)
            line("Module", std::to_string(m.slot) + "," + std::to_string(ModuleStateCode(m.state)) + "," + m.module);
        for (const auto& b : win.boosters) {
            std::string bits;
            for (bool on : b.sideEffects) bits += on ? '1' : '0';
            line("Booster", std::to_string(b.place) + "," + bits + "," + b.booster);
        }
        for (std::size_t level = 0; level < win.commanders.size(); ++level) {
            const WorkspaceCommander& c = win.commanders[level];
            if (c.kind == WorkspaceCommander::Kind::Character)
                line("Commander", std::to_string(level) + ",character," + c.character);
            else if (c.kind == WorkspaceCommander::Kind::Window)
                line("Commander", std::to_string(level) + ",window," + std::to_string(c.window));
        }
        for (const auto& p : win.projected) {
            // Example: "slot,1,2,5,Name", "windowdrone,0,3,Name" or "module,1,Name", matching the
            // splits that windowKey makes.
            std::string v = std::string(projectedKind(p.kind)) + "," + flag(p.on) + ",";
            if (p.kind == WorkspaceProjected::Kind::Slot)
                v += std::to_string(p.window) + "," + std::to_string(p.slot) + ",";
            else if (p.kind == WorkspaceProjected::Kind::WindowDrone)
                v += std::to_string(p.window) + ",";
            line("Projected", v + p.name);
        }
    }
    for (const WorkspaceTool& tool : w.tools) {
        out += "[Tool]";
        out += kEnd;
        line("Kind", tool.kind);
        line("Geometry", rect(tool.geometry));
        for (const auto& item : tool.graphItems)
            line("Item", std::to_string(item.window) + "," + std::to_string(item.role));
        if (tool.attackerTrack != 0 || tool.targetTrack != 0)
            line("Tracks", std::to_string(tool.attackerTrack) + "," + std::to_string(tool.targetTrack));
        if (tool.selectedDistance != 0) line("Distance", decimal(tool.selectedDistance));
        for (const auto& strike : tool.strikes)
            line("Strike", std::to_string(strike.type) + "," + std::to_string(strike.level));
        for (std::int32_t column : tool.columns) line("Column", std::to_string(column));
    }
    return out;
}

// Throws FileError when the file is refused; windows and links that were left out go to leftOut.
Workspace parseWorkspace(std::string_view text, const std::string& fileName, std::vector<std::string>* leftOut) {
    return Reader(text, fileName, leftOut).read();
}

// Returns a copy that holds only what the reader accepts. Unwritable windows and tools are
// dropped, numbers are clamped or reset, lists are trimmed to the reader's limits, and window
// links are renumbered.
Workspace WritableWorkspace(const Workspace& in, std::vector<std::string>* leftOut) {
    auto tell = [&](std::string what) {
        if (leftOut) leftOut->push_back(std::move(what));
    };
    auto clampRect = [](WorkspaceRect r) {
        return WorkspaceRect{std::clamp(r.x, -kFar, kFar), std::clamp(r.y, -kFar, kFar), std::clamp(r.width, 0, kFar),
                             std::clamp(r.height, 0, kFar)};
    };
    Workspace w;
    w.autosave = in.autosave;
    w.activeWindow = in.activeWindow;
    // For each input window, its 1-based place among those kept, or 0 when dropped, as in Reader.
    std::vector<std::int32_t> place;
    bool toldTooMany = false;
    for (const WorkspaceWindow& window : in.windows) {
        place.push_back(0);
        const std::string which = "the window of the setup \"" + window.setup + "\" of " + window.ship;
        // Windows beyond the limit are dropped, and told only once.
        if (w.windows.size() >= kWorkspaceMaxWindows) {
            if (!toldTooMany) tell("the setup windows after the first " + std::to_string(kWorkspaceMaxWindows));
            toldTooMany = true;
            continue;
        }
        // A window whose ship or setup cannot be written is dropped whole, and links to it drop
        // with it.
        if (!writableName(window.ship) || !writableValue(window.setup)) {
            tell(which + " (a name holds a control character)");
            continue;
        }
        WorkspaceWindow win = window;
        // Example: width -5 becomes 0; x 2000000 becomes 1000000.
        win.geometry = clampRect(win.geometry);
        if (win.character && !writableName(*win.character)) {
            tell("the pilot \"" + *win.character + "\" of " + which + " (the name is empty or holds a control character)");
            win.character.reset();
        }
        if (win.damageProfile && !writableName(*win.damageProfile)) {
            tell("the damage profile \"" + *win.damageProfile + "\" of " + which +
                 " (the name is empty or holds a control character)");
            win.damageProfile.reset();
        }
        if (win.defenceMode < 0 || win.defenceMode > 16) win.defenceMode = 0;
        // What the reader takes back exactly, else none.
        const auto signature = parseDecimal(decimal(win.lockSignature));
        if (!signature || *signature != win.lockSignature || !(win.lockSignature >= 0) ||
            win.lockSignature > kMaxLockSignature)
            win.lockSignature = 0;
        // Drops modules with a slot outside 0..31, a state whose code gives no state back, or an
        // unwritable name, then trims the list to the reader's 32.
        std::erase_if(win.modules, [](const WorkspaceModuleState& m) {
            return m.slot < 0 || m.slot > 31 || !ModuleStateFromCode(ModuleStateCode(m.state)) || !writableName(m.module);
        });
        if (win.modules.size() > 32) win.modules.resize(32);
        std::erase_if(win.boosters, [](const WorkspaceBooster& b) {
            return b.place < 1 || b.place > 3 || !writableName(b.booster) || b.sideEffects.size() > kWorkspaceMaxEntries;
        });
        if (win.boosters.size() > 3) win.boosters.resize(3);
        for (WorkspaceCommander& c : win.commanders) {
            // A character commander with a good name keeps only the name, and a window commander
            // keeps only its number, which relinkWindows checks later; anything else is emptied.
            if (c.kind == WorkspaceCommander::Kind::Character && writableName(c.character)) c.window = 0;
            else if (c.kind == WorkspaceCommander::Kind::Window) c.character.clear();
            else c = {};
        }
        // Module and drone effects lose their window and slot, which are not written, and window
        // drones lose their slot. A slot effect with a slot outside 0..31, or any effect whose
        // name cannot be written, is dropped.
        std::erase_if(win.projected, [](WorkspaceProjected& p) {
            if (p.kind == WorkspaceProjected::Kind::Module || p.kind == WorkspaceProjected::Kind::Drone) {
                p.window = 0;
                p.slot = -1;
            } else if (p.kind == WorkspaceProjected::Kind::WindowDrone) {
                p.slot = -1;
            } else if (p.slot < 0 || p.slot > 31) {
                return true;
            }
            return !writableName(p.name);
        });
        if (win.projected.size() > kWorkspaceMaxEntries) win.projected.resize(kWorkspaceMaxEntries);
        w.windows.push_back(std::move(win));
        place.back() = static_cast<std::int32_t>(w.windows.size());
    }
    // Recent entries past the reader's limit are dropped silently.
    for (const WorkspaceRecent& r : in.recent) {
        if (w.recent.size() >= kWorkspaceMaxRecent) break;
        // The reader splits a recent line at its first comma.
        if (writableName(r.ship) && r.ship.find(',') == std::string::npos && writableValue(r.setup))
            w.recent.push_back(r);
    }
    for (const WorkspaceTool& in_tool : in.tools) {
        if (w.tools.size() >= kWorkspaceMaxWindows) break;
        // Tools beyond the limit, or without a writable Kind, are dropped without a message.
        if (!writableName(in_tool.kind)) continue;
        WorkspaceTool tool = in_tool;
        tool.geometry = clampRect(tool.geometry);
        // Only roles are checked here; relinkWindows checks the window numbers.
        std::erase_if(tool.graphItems, [](const WorkspaceGraphItem& item) { return item.role < 0 || item.role > 2; });
        if (tool.graphItems.size() > 2 * kWorkspaceMaxWindows) tool.graphItems.resize(2 * kWorkspaceMaxWindows);
        tool.attackerTrack = std::clamp(tool.attackerTrack, -10, 10);
        tool.targetTrack = std::clamp(tool.targetTrack, -10, 10);
        // The same exact round-trip check as for the lock signature.
        const auto distance = parseDecimal(decimal(tool.selectedDistance));
        if (!distance || *distance != tool.selectedDistance || !(tool.selectedDistance >= 0) ||
            tool.selectedDistance > 1e9)
            tool.selectedDistance = 0;
        // Drops strikes whose type or level falls outside the ranges the reader accepts.
        std::erase_if(tool.strikes, [](const WorkspaceStrike& strike) {
            return strike.type < 0 || strike.type > 3 || strike.level < 1 || strike.level > 5;
        });
        if (tool.strikes.size() > kWorkspaceMaxStrikes) tool.strikes.resize(kWorkspaceMaxStrikes);
        if (tool.columns.size() > kWorkspaceMaxWindows) tool.columns.resize(kWorkspaceMaxWindows);
        w.tools.push_back(std::move(tool));
    }
    // After the tools: their rows and columns name windows too.
    relinkWindows(w, place, [](std::size_t, const std::string&) {});
    return w;
}

// A missing file gives the default result with no notice. When the existence check itself fails,
// the file is not taken as missing, and the read is tried.
WorkspaceLoad LoadWorkspace(const fs::path& file, bool maySetAside) {
    WorkspaceLoad result;
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) return result;
    try {
        std::vector<std::string> leftOut;
        // Any FileError from the bounded read or from parsing falls to the catch below.
        result.workspace = parseWorkspace(readFileText(file, kWorkspaceMaxBytes), displayPath(file), &leftOut);
        // One line per thing left out, joined with CR LF.
        for (const std::string& line : leftOut) result.notice += (result.notice.empty() ? "" : "\r\n") + line;
        return result;
    } catch (const FileError& e) {
        // A refused file yields an empty workspace.
        result.workspace = Workspace();
        // Without maySetAside the damaged file stays where it is.
        if (!maySetAside) {
            result.notice = std::string(e.what()) + ". The windows of the last session could not be restored.";
            return result;
        }
        try {
            // When setting the file aside fails too, the notice carries both messages.
            const fs::path aside = setAsideDamagedFile(file);
            result.notice = std::string(e.what()) + ". The windows of the last session could not be restored; the file was renamed to " +
                            displayPath(aside) + ".";
        } catch (const FileError& asideError) {
            result.notice = std::string(e.what()) + ". The windows of the last session could not be restored (" +
                            asideError.what() + ").";
        }
    }
    return result;
}

}  // namespace zentyr
