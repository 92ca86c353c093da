// The text report: the slot list and the parameters panel as the setup
// window shows them.

#include <algorithm>
#include <array>

#include "cli/Run.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"
#include "present/PanelControls.h"

namespace zentyr::cli {

namespace {

// Returns an empty string when the panel has no item for the control, or the item has no text.
std::string panelText(const TPanelView& panel, PanelControl control) {
    const TPanelItem* item = panel.find(control);
    return item && item->text ? *item->text : std::string();
}

std::string lines(std::string_view text, std::string_view indent) {
    std::string out;
    for (std::string_view line : splitTextLines(text)) {
        out += indent;
        out += line;
        out += '\n';
    }
    return out;
}

// Only pads and never truncates, so a longer value pushes the following columns to the right.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

// Needs the panel built by runSetup, which happens for every non-JSON run. Sections appear in a
// fixed order: slots, drones, resources, the panel groups, then messages, requirements and the
// doomsday test.
void writeTextReport(std::string& out, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    const TSetup& setup = *r.setup;
    const TPanelView& p = r.panel;
    auto t = [&](PanelControl control) { return panelText(p, control); };
    out += "[" + setup.ship->name + ", " + setup.name + "]  Character: " +
           (c.character ? c.character->name : std::string("[Without skills]")) + "\n\n";

    out += padded("Slot", 6) + padded("Module", 42) + padded("CPU", 8) + padded("PG", 8) + padded("Cap", 8) +
           padded("Optimal", 10) + padded("Charge", 34) + "Heat\n";
    // Indexed by ModuleStateCode, which must give 0..3 in this order.
    static const char* const kStates[] = {"active", "online", "overloaded", "offline"};
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& slot = setup.slots[static_cast<std::size_t>(i)];
        if (slot.slotKind == SlotKind::None) continue;
        const TSlotCells cells = slotCells(slotFacts(c, i, *data.panelKeywords));
        std::string caption = cells.caption;
        // A state suffix is added only for a fitted module whose state compares at or below
        // Offline. Empty slots show just their caption.
        if (slot.module && slot.moduleState <= ModuleState::Offline)
            caption += std::string(" (") + kStates[ModuleStateCode(slot.moduleState)] + ")";
        out += padded(std::to_string(i), 6) + padded(caption, 42) + padded(cells.cpu, 8) + padded(cells.power, 8) +
               padded(cells.cap, 8) + padded(cells.range, 10) + padded(cells.charge, 34) + cells.heat;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    if (!setup.drones.empty()) {
        out += "\nDrones:\n";
        for (const auto& node : setup.drones) {
            // Drone nodes without a drone record are skipped, though the "Drones:" heading is
            // still written.
            if (node.drone == nullptr) continue;
            out += "  " + node.drone->name + " x" + std::to_string(node.count) +
                   (node.active ? " (active)" : "") + "\n";
        }
    }

    out += "\nShip Resources\n";
    out += "  Turrets" + t(controls::Label_Turrets) + "   Launchers" + t(controls::Label_Launchers) + "   Calibration" +
           t(controls::Label_Calibration) + "\n";
    std::string cpu = "  CPU: " + t(controls::Label_CPU);
    // The implant part of CPU and of powergrid appears only when the panel has text for it.
    if (!t(controls::Label_CPUImp).empty()) cpu += "  (" + t(controls::Label_CPUImp) + " implant)";
    out += cpu + "\n";
    std::string power = "  Powergrid: " + t(controls::Label_Powergrid);
    if (!t(controls::Label_PGImp).empty()) power += "  (" + t(controls::Label_PGImp) + " implant)";
    out += power + "\n";
    out += "  " + t(controls::Label_Drones) + "   Bandwidth: " + t(controls::Label_Bandwidth) + "\n";
    out += "\n" + t(controls::GroupBox_Hitpoints) + "\n";
    // Resists are read in the order EM, Thermal, Kinetic, Explosive. Structure passes null and
    // shows only its hit points.
    auto layer = [&](const char* caption, PanelControl label, const std::array<PanelControl, 4>* resists) {
        std::string line = std::string("  ") + caption + t(label);
        if (resists != nullptr) {
            const auto& r = *resists;
            line += "   EM " + t(r[0]) + "  Thermal " + t(r[1]) + "  Kinetic " + t(r[2]) + "  Explosive " + t(r[3]);
        }
        out += line + "\n";
    };
    layer("Shield", controls::Label_Shield, &controls::Label_ShieldResists);
    layer("Armor", controls::Label_Armor, &controls::Label_ArmorResists);
    layer("Structure", controls::Label_Structure, nullptr);
    out += "\n" + t(controls::GroupBox_Capacitor) + "\n";
    out += "  Capacitor" + t(controls::Label_Capacitor) + "   Use: " + t(controls::Label_CapConsumption) +
           " /s   Recharge: " + t(controls::Label_CapAddition) + " /s\n";
    out += "\n" + t(controls::GroupBox_Firepower) + "\n";
    // The caption follows firepowerShowsYield, while the value always comes from Label_DPS.
    out += std::string("  ") + (p.firepowerShowsYield ? "Yield per minute" : "DPS") +
           t(controls::Label_DPS) + "   Volley" + t(controls::Label_Volley) + "\n";
    // The DPS hint may span several lines; each is indented four spaces under the firepower line.
    if (const TPanelItem* dps = p.find(controls::Label_DPS); dps && dps->hint && !dps->hint->empty()) {
        out += lines(*dps->hint, "    ");
    }
    out += "\n" + t(controls::GroupBox_Targeting) + "\n";
    out += "  Lock range" + t(controls::Label_LockRange) + "   " +
           (p.scanShowsLockTime ? "Lock time" : "Scan resolution") +
           t(controls::Label_ScanResolution) + "   Targets" + t(controls::Label_TargetCount) + "   Sensor strength" +
           t(controls::Label_SensorStrength) + "\n";
    out += "\n" + defenceEfficiencyTitle(p.defenceLayer) + "\n";
    out += "  Sustained" + t(controls::Label_SustainableTank) + " hp/s   Reinforced" +
           t(controls::Label_ReinforcedTank) + " hp/s\n";
    out += "\nMobility\n";
    out += "  Speed" + t(controls::Label_Speed) + "   Align time" + t(controls::Label_AlignTime) + "   Warp speed" +
           t(controls::Label_WarpSpeed) + "\n";
    out += "  " + t(controls::Label_Signature) + "   " + t(controls::Label_Cargohold) + "   " +
           t(controls::Label_Price) + "\n";
    out += "\n" + t(controls::Label_FleetCom) + "\n" + t(controls::Label_WingCom) + "\n" + t(controls::Label_SquadCom) +
           "\n" + t(controls::SpeedButton_ActiveDrones) + "\n";
    // Import messages come before the engine's messages. Each message may hold several lines, all
    // indented two spaces.
    if (!r.importMessages.empty() || !c.messages.empty()) {
        out += "\nMessages:\n";
        for (const auto& m : r.importMessages) out += lines(m, "  ");
        for (const auto& m : c.messages) out += lines(m, "  ");
    }
    // An empty requirements text means nothing is listed, including for a run where requirements
    // were not computed.
    if (!r.requirements.empty()) {
        out += "\nSkill requirements not met:\n" + lines(r.requirements, "  ");
    }
    if (!r.doomsdayStrikes.empty()) {
        out += "\nDoomsday test (shield / armor / structure left)\n";
        for (std::size_t i = 0; i < r.doomsdayStrikes.size(); ++i) {
            const TDoomsdayStrike& s = r.doomsdayStrikes[i];
            // doomsdayCells parallels doomsdayStrikes by index; runSetup fills both from the same
            // option list.
            const TDoomsdayCell& cell = r.doomsdayCells[i];
            std::string event = DoomsdayCaption(s.level) + " (" + std::string(DoomsdayTypeName(s.type)) + ")";
            out += "  " + padded(event, 24);
            // A destroyed ship shows the destroyed marker in place of the three percentages.
            if (DoomsdayDestroyed(cell)) {
                out += std::string(kDoomsdayDestroyed) + "\n";
                continue;
            }
            // The three values are fractions left in shield, armor and structure. Each is
            // multiplied by 100 and written to one decimal place.
            for (std::size_t l = 0; l < 3; ++l)
                out += (l ? " / " : "") + formatTrimmed(static_cast<double>(cell[l]) * 100.0, 1) + "%";
            out += "\n";
        }
    }
}

// Column widths come from all rows, so rows of different lengths share the widest layout. A column
// without a `right` flag is left-aligned. The last left-aligned cell gets no padding. Widths count
// bytes before the UTF-8 conversion, so one 8-bit character is one column.
std::string textTable(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) line += "  ";
            const std::string pad(widths[c] - row[c].size(), ' ');
            const bool alignRight = c < right.size() && right[c];
            if (alignRight) line += pad;
            line += row[c];
            if (!alignRight && c + 1 < row.size()) line += pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += cp1252ToUtf8(line);
        out += '\n';
    }
    return out;
}

// JSON takes the fields chosen by the options; otherwise the text report is written.
void writeReport(std::string& out, const CalcData& data, const CalcOptions& options, const SetupRun& run) {
    if (options.json) {
        writeJsonReport(out, data, run, options.jsonFields);
    } else {
        writeTextReport(out, data, run);
    }
}

}  // namespace zentyr::cli
