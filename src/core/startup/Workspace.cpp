#include "core/startup/Workspace.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kEnd = "\r\n";

std::string flag(bool on) { return on ? "1" : "0"; }

std::string decimal(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string rect(const WorkspaceRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

const char* projectedKind(WorkspaceProjected::Kind kind) {
    switch (kind) {
        case WorkspaceProjected::Kind::Module: return "module";
        case WorkspaceProjected::Kind::Drone: return "drone";
        case WorkspaceProjected::Kind::Slot: return "slot";
        case WorkspaceProjected::Kind::WindowDrone: return "windowdrone";
    }
    return "module";
}

// Reads one file, line by line, with the line number for messages.
class Reader {
public:
    Reader(std::string_view text, const std::string& fileName) : text_(text), fileName_(fileName) {}

    Workspace read() {
        Workspace w;
        enum class Section { None, Workspace, Window, Tool, Unknown } section = Section::None;
        while (nextLine()) {
            if (line_.empty()) continue;
            if (section == Section::None && line_ != "[Workspace]") fail("the file does not start with [Workspace]");
            if (line_.front() == '[') {
                if (line_.back() != ']') fail("a section line does not end with ]");
                if (line_ == "[Workspace]") {
                    if (section != Section::None) fail("a second [Workspace] section");
                    section = Section::Workspace;
                } else if (line_ == "[Window]") {
                    if (w.windows.size() >= kWorkspaceMaxWindows) fail("more than " + std::to_string(kWorkspaceMaxWindows) + " windows");
                    w.windows.emplace_back();
                    section = Section::Window;
                } else if (line_ == "[Tool]") {
                    if (w.tools.size() >= kWorkspaceMaxWindows) fail("more than " + std::to_string(kWorkspaceMaxWindows) + " tool windows");
                    w.tools.emplace_back();
                    section = Section::Tool;
                } else {
                    section = Section::Unknown;  // a later version's: skipped
                }
                continue;
            }
            const std::size_t eq = line_.find('=');
            if (eq == std::string_view::npos) fail("a line without \"=\"");
            key_ = line_.substr(0, eq);
            value_ = line_.substr(eq + 1);
            for (char c : value_)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) fail("a control character in the value");
            switch (section) {
                case Section::Workspace: workspaceKey(w); break;
                case Section::Window: windowKey(w.windows.back()); break;
                case Section::Tool: toolKey(w.tools.back()); break;
                default: break;
            }
        }
        if (section == Section::None) fail("the file does not start with [Workspace]");
        // Links name windows of the file.
        const auto count = static_cast<std::int32_t>(w.windows.size());
        auto window = [&](std::int32_t n, bool zeroAllowed) {
            if ((n == 0 && zeroAllowed) || (n >= 1 && n <= count)) return;
            lineNumber_ = 0;
            throw FileError(fileName_, "names window " + std::to_string(n) + " of " + std::to_string(count));
        };
        window(w.activeWindow, true);
        for (const auto& win : w.windows) {
            window(win.lockTarget, true);
            for (const auto& c : win.commanders)
                if (c.kind == WorkspaceCommander::Kind::Window) window(c.window, false);
            for (const auto& p : win.projected)
                if (p.kind == WorkspaceProjected::Kind::Slot || p.kind == WorkspaceProjected::Kind::WindowDrone)
                    window(p.window, false);
        }
        for (const auto& tool : w.tools) {
            for (const auto& item : tool.graphItems) window(item.window, false);
            for (std::int32_t column : tool.columns) window(column, false);
        }
        return w;
    }

private:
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

    [[noreturn]] void fail(const std::string& what) const { throw FileError::atLine(fileName_, lineNumber_, what); }

    std::int32_t integer(std::string_view text, std::int32_t low, std::int32_t high) const {
        auto v = parseInt32(text);
        if (!v || *v < low || *v > high) {
            fail("\"" + std::string(text.substr(0, 20)) + "\" is not a whole number from " + std::to_string(low) +
                 " to " + std::to_string(high));
        }
        return *v;
    }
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

    std::string name(std::string_view text) const {
        if (text.empty()) fail("an empty name");
        return std::string(text);
    }

    WorkspaceRect rectangle() const {
        const auto p = pieces(4);
        constexpr std::int32_t kFar = 1000000;
        if (p[3].find(',') != std::string_view::npos) fail("Geometry has more than four numbers");
        return {integer(p[0], -kFar, kFar), integer(p[1], -kFar, kFar), integer(p[2], 0, kFar), integer(p[3], 0, kFar)};
    }

    void workspaceKey(Workspace& w) {
        if (key_ == "Autosave") {
            w.autosave = boolean(value_);
        } else if (key_ == "Active") {
            w.activeWindow = integer(value_, 0, static_cast<std::int32_t>(kWorkspaceMaxWindows));
        } else if (key_ == "Recent") {
            if (w.recent.size() >= kWorkspaceMaxRecent) fail("more than " + std::to_string(kWorkspaceMaxRecent) + " recent setups");
            const auto p = pieces(2);
            w.recent.push_back({name(p[0]), std::string(p[1])});
        }
    }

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
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 1e9) fail("LockSignature is not a number from 0 to 1e9");
            win.lockSignature = *v;
        } else if (key_ == "Module") {
            if (win.modules.size() >= 32) fail("more than 32 module states");
            const auto p = pieces(3);
            win.modules.push_back({integer(p[0], 0, 31), integer(p[1], 0, 3), name(p[2])});
        } else if (key_ == "Booster") {
            if (win.boosters.size() >= 3) fail("more than 3 boosters");
            const auto p = pieces(3);
            WorkspaceBooster b{integer(p[0], 1, 3), name(p[2]), {}};
            if (p[1].size() > kWorkspaceMaxEntries) fail("too many side effects");
            for (char c : p[1]) {
                if (c != '0' && c != '1') fail("side effects are not written as 0 and 1");
                b.sideEffects.push_back(c == '1');
            }
            win.boosters.push_back(std::move(b));
        } else if (key_ == "Commander") {
            const auto p = pieces(3);
            WorkspaceCommander& c = win.commanders[static_cast<std::size_t>(integer(p[0], 0, 2))];
            if (p[1] == "character") {
                c = {WorkspaceCommander::Kind::Character, name(p[2]), 0};
            } else if (p[1] == "window") {
                c = {WorkspaceCommander::Kind::Window, {}, integer(p[2], 1, static_cast<std::int32_t>(kWorkspaceMaxWindows))};
            } else {
                fail("a commander is neither a character nor a window");
            }
        } else if (key_ == "Projected") {
            if (win.projected.size() >= kWorkspaceMaxEntries) fail("too many projected effects");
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
            tool.attackerTrack = integer(p[0], -10, 10);
            tool.targetTrack = integer(p[1], -10, 10);
        } else if (key_ == "Distance") {
            auto v = parseDecimal(value_);
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 1e9) fail("Distance is not a number from 0 to 1e9");
            tool.selectedDistance = *v;
        } else if (key_ == "Strike") {
            if (tool.strikes.size() >= kWorkspaceMaxStrikes) fail("too many doomsday strikes");
            const auto p = pieces(2);
            tool.strikes.push_back({integer(p[0], 0, 3), integer(p[1], 1, 5)});
        } else if (key_ == "Column") {
            if (tool.columns.size() >= kWorkspaceMaxWindows) fail("too many doomsday columns");
            tool.columns.push_back(integer(value_, 1, maxWindow));
        }
    }

    std::string_view text_;
    const std::string& fileName_;
    std::size_t pos_ = 0;
    std::size_t lineNumber_ = 0;
    std::string_view line_, key_, value_;
};

}  // namespace

std::string serializeWorkspace(const Workspace& w) {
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
    line("Active", std::to_string(w.activeWindow));
    for (const WorkspaceRecent& r : w.recent) line("Recent", r.ship + "," + r.setup);
    for (const WorkspaceWindow& win : w.windows) {
        out += "[Window]";
        out += kEnd;
        line("Ship", win.ship);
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
            line("Module", std::to_string(m.slot) + "," + std::to_string(m.state) + "," + m.module);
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

Workspace parseWorkspace(std::string_view text, const std::string& fileName) {
    return Reader(text, fileName).read();
}

WorkspaceLoad LoadWorkspace(const fs::path& file) {
    WorkspaceLoad result;
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) return result;
    try {
        result.workspace = parseWorkspace(readFileText(file, kWorkspaceMaxBytes), displayPath(file));
        return result;
    } catch (const FileError& e) {
        result.workspace = Workspace();
        try {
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
