#include "cli/Calculator.h"

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/JsonWriter.h"
#include "core/characters/Character.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/ItemNames.h"
#include "core/setups/Setup.h"
#include "core/setups/SkillRequirements.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"
#include "present/ContextFigures.h"

namespace zentyr::cli {

// ---------------------------------------------------------------------------
// Arguments

std::string calcUsage() {
    return "Usage: zentyr-calc [--datadir DIR] [--character FILE.chr] [--fleet|--wing|--squad SPEC]\n"
           "                   [--project NAME]... [--overload SLOT]... [--online SLOT]... [--drones-active]\n"
           "                   [--profile EM,TH,KI,EX] [--lock-signature METRES] [--reloads] [--json] [--batch]\n"
           "                   [FILE|-]\n"
           "       zentyr-calc --check [/DATADIR DIR] [/SETUPDIR DIR]\n"
           "\n"
           "Reads a setup in the clipboard text format from each FILE (or standard input) and prints\n"
           "the figures of the setup window. A .chr FILE among them is the pilot, as --character.\n"
           "SPEC is a pilot's .chr file, or a setup text file optionally followed by @ and its pilot's\n"
           ".chr file. SLOT is a 0-based slot place. --batch reads many setups back to back from each\n"
           "input and writes one report (with --json one JSON line) per setup.\n";
}

namespace {

std::optional<int> slotArgument(const std::string& text) {
    auto value = parseInt32(text);
    if (!value || *value < 0 || *value >= static_cast<int>(kSlotCount)) return std::nullopt;
    return *value;
}

std::optional<TDamageProfile> profileArgument(const std::string& text) {
    std::vector<float> shares;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        auto value = parseDecimal(std::string_view(text).substr(start, comma - start));
        if (!value || !(*value >= 0) || *value > 1e30) return std::nullopt;
        shares.push_back(static_cast<float>(*value));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (shares.size() != 4 || !(shares[0] + shares[1] + shares[2] + shares[3] > 0)) return std::nullopt;
    return TDamageProfile{"Command line", shares[0], shares[1], shares[2], shares[3]};
}

}  // namespace

ParsedArguments parseCalcArguments(const std::vector<std::string>& arguments) {
    ParsedArguments parsed;
    CalcOptions& o = parsed.options;
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= arguments.size()) return nullptr;
            return &arguments[++i];
        };
        auto needsValue = [&](const char* what) { return "Option " + a + " needs " + what + "."; };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--batch") {
            o.batch = true;
        } else if (a == "--reloads") {
            o.reloads = true;
        } else if (a == "--drones-active") {
            o.dronesActive = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--datadir") {
            const std::string* v = value();
            if (v == nullptr || v->empty()) return fail(needsValue("a folder"));
            o.dataDir = std::filesystem::path(*v);
        } else if (a == "--character") {
            const std::string* v = value();
            if (v == nullptr || v->empty()) return fail(needsValue("a .chr file"));
            o.character = std::filesystem::path(*v);
        } else if (a == "--fleet" || a == "--wing" || a == "--squad") {
            const std::string* v = value();
            if (v == nullptr || v->empty()) return fail(needsValue("a .chr file or a setup file"));
            const int level = a == "--fleet" ? 0 : a == "--wing" ? 1 : 2;
            if (o.commanders[static_cast<std::size_t>(level)]) return fail("Option " + a + " is given twice.");
            o.commanders[static_cast<std::size_t>(level)] = *v;
        } else if (a == "--project") {
            const std::string* v = value();
            if (v == nullptr || v->empty()) return fail(needsValue("a module or drone name"));
            o.projected.push_back(*v);
        } else if (a == "--overload" || a == "--online") {
            const std::string* v = value();
            if (v == nullptr) return fail(needsValue("a slot place"));
            auto slot = slotArgument(*v);
            if (!slot) return fail("Option " + a + ": \"" + *v + "\" is not a slot place from 0 to 31.");
            (a == "--overload" ? o.overload : o.online).push_back(*slot);
        } else if (a == "--profile") {
            const std::string* v = value();
            if (v == nullptr) return fail(needsValue("four damage shares EM,TH,KI,EX"));
            auto profile = profileArgument(*v);
            if (!profile) {
                return fail("Option --profile: \"" + *v +
                            "\" is not four shares EM,TH,KI,EX of 0 or more with a sum above 0.");
            }
            o.profile = *profile;
        } else if (a == "--lock-signature") {
            const std::string* v = value();
            if (v == nullptr) return fail(needsValue("a signature radius in metres"));
            auto metres = parseDecimal(*v);
            if (!metres || !(*metres > 0) || *metres > 1e9) {
                return fail("Option --lock-signature: \"" + *v + "\" is not a signature radius above 0.");
            }
            o.lockSignature = *metres;
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("Unknown option " + a + ".");
        } else {
            o.inputs.push_back(a);
        }
    }
    // A pilot file among the inputs stands for --character.
    std::vector<std::string> setups;
    for (const auto& input : o.inputs) {
        if (input.size() > 4 && sameTextIgnoreCase(std::string_view(input).substr(input.size() - 4), ".chr")) {
            if (o.character) return fail("Only one pilot may be given (\"" + input + "\").");
            o.character = std::filesystem::path(input);
        } else {
            setups.push_back(input);
        }
    }
    o.inputs = std::move(setups);
    return parsed;
}

// ---------------------------------------------------------------------------
// Data

CalcData::CalcData() = default;
CalcData::~CalcData() = default;

std::unique_ptr<CalcData> CalcData::load(const std::filesystem::path& dataDir) {
    auto data = std::make_unique<CalcData>();
    auto file = [&](const char* name) { return dataDir / name; };
    if (!std::filesystem::is_directory(dataDir)) {
        throw FileError(dataDir.string(), "the data folder does not exist");
    }
    data->attributeNames = TNameTable::load(file("AttributeNames.dat").string());
    data->itemGroups = TNameTable::load(file("ItemGroups.dat").string());
    TSkillLoadContext skillContext;
    skillContext.attributeNames = &data->attributeNames;
    skillContext.itemGroups = &data->itemGroups;
    data->skills = LoadSkillDatabase(dataDir, &skillContext);
    ItemLoadContext itemContext;
    itemContext.skills = data->skills.skills;
    itemContext.attributeNames = &data->attributeNames;
    itemContext.itemGroups = &data->itemGroups;
    data->charges = TChargeDatabase::load(file("Charges.dat"), itemContext);
    data->modules = TModuleDatabase::load(file("Modules.dat"), file("Drones.dat"), itemContext);
    data->ships = TShipDatabase::load(file("Ships.dat"), itemContext);
    data->keywords = ResolveAttributeKeywords(data->attributeNames, data->itemGroups);
    data->names = std::make_unique<ItemNameIndex>(data->ships, data->modules, data->charges);
    data->setups = std::make_unique<SetupsContext>(
        SetupsContext{data->ships, data->modules, data->charges, data->skills, data->keywords, data->names.get()});
    data->engine = std::make_unique<TEngineData>(&data->skills, data->keywords, &data->attributeNames);
    data->panelKeywords = std::make_unique<TPanelKeywords>(ResolvePanelKeywords(data->attributeNames));
    for (const auto& name : data->attributeNames.names()) data->attributeJson.push_back(JsonWriter::quoted(name));
    return data;
}

// ---------------------------------------------------------------------------
// Input

namespace {

std::string_view trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

bool isHeaderLine(std::string_view line) {
    line = trimmed(line);
    return line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
           line.find(',') != std::string_view::npos;
}

// The ship name of a header line, as written.
std::string headerShipName(std::string_view text) {
    for (std::string_view line : splitTextLines(text)) {
        line = trimmed(line);
        if (line.empty()) continue;
        if (!isHeaderLine(line)) return {};
        return std::string(line.substr(1, line.find(',') - 1));
    }
    return {};
}

}  // namespace

std::vector<std::string_view> splitSetupTexts(std::string_view text) {
    std::vector<std::string_view> setups;
    std::size_t chunkStart = 0;
    bool seenHeader = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
        if (isHeaderLine(line)) {
            if (seenHeader || !trimmed(text.substr(chunkStart, pos - chunkStart)).empty()) {
                setups.push_back(text.substr(chunkStart, pos - chunkStart));
            }
            chunkStart = pos;
            seenHeader = true;
        }
        pos = next;
    }
    std::string_view last = text.substr(chunkStart);
    if (seenHeader || !trimmed(last).empty()) setups.push_back(last);
    return setups;
}

// ---------------------------------------------------------------------------
// One run

namespace {

struct CalcError {
    std::string message;
};

bool endsWithChr(std::string_view text) {
    return text.size() > 4 && sameTextIgnoreCase(text.substr(text.size() - 4), ".chr");
}

std::unique_ptr<TCharacter> loadCharacter(const CalcData& data, const std::filesystem::path& file) {
    std::string text;
    try {
        text = readFileText(file);
    } catch (const std::exception& e) {
        throw CalcError{"Cannot read the character file " + file.string() + ": " + e.what()};
    }
    auto character = std::make_unique<TCharacter>();
    character->name = file.stem().string();
    character->skillLevels.assign(data.skills.skills.size(), 0);
    readCharacterText(data.skills, text, file.string(), *character);
    return character;
}

std::string readInputFile(const std::filesystem::path& file) {
    try {
        return readFileText(file);
    } catch (const std::exception& e) {
        throw CalcError{"Cannot read " + file.string() + ": " + e.what()};
    }
}

// Imports one setup text into `store`.
TSetup* importSetup(const CalcData& data, TSetupCache& store, std::string_view text) {
    TClipboardMemory memory;
    auto offer = CheckClipboardText(text, memory, data.ships);
    if (!offer) {
        const std::string ship = headerShipName(text);
        if (!ship.empty()) throw CalcError{"Unknown ship \"" + ship + "\"."};
        throw CalcError{"The input is not a setup: its first line must be \"[Ship name, Setup name]\"."};
    }
    ClipboardImport imported = ImportSetupText(store, *data.setups, *offer);
    if (imported.setup == nullptr) throw CalcError{imported.error};
    return imported.setup;
}

// Commanders given on the command line, built once for every setup.
struct CommanderSource {
    std::unique_ptr<TCharacter> character;
    TSetupCache store;
    std::unique_ptr<TCalcContext> context;
};

std::unique_ptr<CommanderSource> loadCommander(const CalcData& data, const CalcOptions& options,
                                               const std::string& spec) {
    auto source = std::make_unique<CommanderSource>();
    std::string setupFile = spec;
    std::optional<std::string> pilotFile;
    if (endsWithChr(spec) && spec.rfind('@') == std::string::npos) {
        source->character = loadCharacter(data, spec);
        return source;
    }
    const std::size_t at = spec.rfind('@');
    if (at != std::string::npos && endsWithChr(spec.substr(at + 1))) {
        setupFile = spec.substr(0, at);
        pilotFile = spec.substr(at + 1);
    }
    const std::string text = readInputFile(setupFile);
    TSetup* setup = importSetup(data, source->store, text);
    if (pilotFile) source->character = loadCharacter(data, *pilotFile);
    source->context = std::make_unique<TCalcContext>(*data.engine, setup, source->character.get());
    source->context->dpsIncludeReloads = options.reloads;
    Recalculate(*source->context);
    return source;
}

// Everything the options give that is the same for every setup.
struct RunEnvironment {
    std::unique_ptr<TCharacter> character;
    std::array<std::unique_ptr<CommanderSource>, 3> commanders;
    std::vector<const TModule*> projectedModules;
    std::vector<const TDrone*> projectedDrones;
    std::vector<bool> projectedIsModule;
    std::optional<TDamageProfile> profile;
};

RunEnvironment prepare(const CalcData& data, const CalcOptions& options) {
    RunEnvironment env;
    if (options.character) env.character = loadCharacter(data, *options.character);
    for (std::size_t level = 0; level < 3; ++level) {
        if (options.commanders[level]) env.commanders[level] = loadCommander(data, options, *options.commanders[level]);
    }
    for (const auto& name : options.projected) {
        if (const TModule* module = findModule(*data.setups, name)) {
            env.projectedModules.push_back(module);
            env.projectedIsModule.push_back(true);
        } else if (const TDrone* drone = findDrone(*data.setups, name)) {
            env.projectedDrones.push_back(drone);
            env.projectedIsModule.push_back(false);
        } else {
            throw CalcError{"Unknown module or drone \"" + name + "\" for --project."};
        }
    }
    env.profile = options.profile;
    return env;
}

// --- output ---------------------------------------------------------------

void writeAttributeName(JsonWriter& w, const CalcData& data, std::int32_t id) {
    if (id >= 0 && static_cast<std::size_t>(id) < data.attributeJson.size()) {
        w.raw(data.attributeJson[static_cast<std::size_t>(id)]);
    } else {
        w.null();
    }
}

void writeItemEntries(JsonWriter& w, const CalcData& data, const std::vector<TItemAttribute>& entries) {
    w.beginArray();
    for (const auto& e : entries) {
        w.beginArray();
        writeAttributeName(w, data, e.attribute);
        w.integer(e.kind);
        w.integer(e.condition);
        w.number(e.value);
        w.endArray();
    }
    w.endArray();
}

void writePanelItem(JsonWriter& w, const TPanelItem& item) {
    w.key(item.name);
    w.beginObject();
    // A control with a text always reports its colour and hint too (a label
    // the pass does not colour is in the normal colour; no hint is "").
    if (item.text) {
        w.key("text");
        w.string(*item.text);
    }
    if (item.text || item.colour) {
        w.key("color");
        w.string(textColourName(item.colour.value_or(TTextColour::Normal)));
    }
    if (item.text || item.hint) {
        w.key("hint");
        w.string(item.hint.value_or(std::string()));
    }
    if (item.value) {
        w.key("value");
        w.integer(*item.value);
    }
    if (item.icon) {
        w.key("icon");
        w.integer(*item.icon);
    }
    if (item.enabled) {
        w.key("enabled");
        w.boolean(*item.enabled);
    }
    if (item.down) {
        w.key("down");
        w.boolean(*item.down);
    }
    w.endObject();
}

struct Result {
    const TCalcContext* context;
    const TSetup* setup;
    const TPanelView* panel;
    const std::string* requirements;
};

void writeJson(std::string& out, const CalcData& data, const Result& r) {
    const TCalcContext& c = *r.context;
    const TSetup& setup = *r.setup;
    const TPanelKeywords& keywords = *data.panelKeywords;
    JsonWriter w(out);
    w.beginObject();
    w.key("ship");
    w.string(setup.ship->name);
    w.key("setup");
    w.string(setup.name);
    w.key("character");
    if (c.character) {
        w.string(c.character->name);
    } else {
        w.null();
    }
    w.key("messages");
    w.beginArray();
    for (const auto& m : c.messages) w.string(m);
    w.endArray();

    w.key("ship_attributes");
    w.beginArray();
    for (const auto& a : c.shipAttributes) {
        w.beginArray();
        writeAttributeName(w, data, a.attribute);
        w.number(a.value);
        w.endArray();
    }
    w.endArray();

    w.key("slots");
    w.beginArray();
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& slot = setup.slots[static_cast<std::size_t>(i)];
        if (slot.slotKind == kSlotNone) continue;
        const TModuleCopy& module = c.moduleCopies[static_cast<std::size_t>(i)];
        const TChargeCopy& charge = c.chargeCopies[static_cast<std::size_t>(i)];
        w.beginObject();
        w.key("index");
        w.integer(i);
        w.key("kind");
        w.integer(slot.slotKind);
        w.key("state");
        w.integer(slot.moduleState);
        w.key("module");
        if (slot.module) {
            w.string(slot.module->name);
        } else {
            w.null();
        }
        w.key("charge");
        if (slot.charge) {
            w.string(slot.charge->name);
        } else {
            w.null();
        }
        w.key("heat");
        w.number(c.heat[static_cast<std::size_t>(i)]);
        w.key("entries");
        writeItemEntries(w, data, module.entries);
        w.key("charge_entries");
        w.beginArray();
        for (const auto& e : charge.entries) {
            w.beginArray();
            writeAttributeName(w, data, e.attribute);
            w.integer(e.kind);
            w.number(e.value);
            w.endArray();
        }
        w.endArray();
        const TSlotCells cells = slotCells(slotFacts(c, i, keywords));
        w.key("cells");
        w.beginObject();
        w.key("caption");
        w.string(cells.caption);
        w.key("cpu");
        w.string(cells.cpu);
        w.key("power");
        w.string(cells.power);
        w.key("cap");
        w.string(cells.cap);
        w.key("range");
        w.string(cells.range);
        w.key("charge");
        w.string(cells.charge);
        w.key("heat");
        w.string(cells.heat);
        w.endObject();
        w.endObject();
    }
    w.endArray();

    w.key("drones");
    w.beginArray();
    for (const auto& node : setup.drones) {
        if (node.drone == nullptr) continue;
        w.beginObject();
        w.key("drone");
        w.string(node.drone->name);
        w.key("count");
        w.integer(node.count);
        w.key("active");
        w.boolean(node.active);
        w.key("entries");
        const TDroneCopy* copy = c.droneCopy(node.drone);
        writeItemEntries(w, data, copy ? copy->entries : node.drone->entries);
        w.endObject();
    }
    w.endArray();

    const TCalcFigures& f = c.figures;
    w.key("figures");
    w.beginObject();
    const std::pair<const char*, float> figures[] = {
        {"dps_total", f.totalDps},           {"dps_turret", f.turretDps},
        {"dps_missile", f.missileDps},       {"dps_drone", f.droneDps},
        {"volley_turret", f.turretVolley},   {"volley_missile", f.missileVolley},
        {"volley_plain", f.plainVolley},     {"mining_total", f.miningTotal},
        {"mining_modules", f.miningModules}, {"mining_drones", f.miningDrones},
        {"cap_use", f.capUse},               {"cap_gain", f.capGain},
        {"shield_sustained", f.shieldSustained}, {"shield_peak", f.shieldPeak},
        {"armor_sustained", f.armorSustained},   {"armor_peak", f.armorPeak},
        {"hull_sustained", f.hullSustained},     {"hull_peak", f.hullPeak},
        {"sensor_strength", f.sensorStrength},
    };
    for (const auto& [name, value] : figures) {
        w.key(name);
        w.number(value);
    }
    w.key("sensor_type");
    w.integer(f.sensorType);
    w.key("jam_chance");
    w.number(f.jamChance);
    w.endObject();

    w.key("panel");
    w.beginObject();
    for (const auto& item : r.panel->items()) writePanelItem(w, item);
    w.endObject();
    w.key("requirements");
    w.string(*r.requirements);
    w.endObject();
    out += '\n';
}

// --- text output ------------------------------------------------------------

std::string panelText(const TPanelView& panel, const char* name) {
    const TPanelItem* item = panel.find(name);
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

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void writeText(std::string& out, const CalcData& data, const Result& r) {
    const TCalcContext& c = *r.context;
    const TSetup& setup = *r.setup;
    const TPanelView& p = *r.panel;
    auto t = [&](const char* name) { return panelText(p, name); };
    out += "[" + setup.ship->name + ", " + setup.name + "]  Character: " +
           (c.character ? c.character->name : std::string("[Without skills]")) + "\n\n";

    out += padded("Slot", 6) + padded("Module", 42) + padded("CPU", 8) + padded("PG", 8) + padded("Cap", 8) +
           padded("Optimal", 10) + padded("Charge", 34) + "Heat\n";
    static const char* const kStates[] = {"active", "online", "overloaded", "offline"};
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& slot = setup.slots[static_cast<std::size_t>(i)];
        if (slot.slotKind == kSlotNone) continue;
        const TSlotCells cells = slotCells(slotFacts(c, i, *data.panelKeywords));
        std::string caption = cells.caption;
        if (slot.module && slot.moduleState <= 3) caption += std::string(" (") + kStates[slot.moduleState] + ")";
        out += padded(std::to_string(i), 6) + padded(caption, 42) + padded(cells.cpu, 8) + padded(cells.power, 8) +
               padded(cells.cap, 8) + padded(cells.range, 10) + padded(cells.charge, 34) + cells.heat;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    if (!setup.drones.empty()) {
        out += "\nDrones:\n";
        for (const auto& node : setup.drones) {
            if (node.drone == nullptr) continue;
            out += "  " + node.drone->name + " x" + std::to_string(node.count) +
                   (node.active ? " (active)" : "") + "\n";
        }
    }

    out += "\nShip Resources\n";
    out += "  Turrets" + t("Label_Turrets") + "   Launchers" + t("Label_Launchers") + "   Calibration" +
           t("Label_Calibration") + "\n";
    std::string cpu = "  CPU: " + t("Label_CPU");
    if (!t("Label_CPUImp").empty()) cpu += "  (" + t("Label_CPUImp") + " implant)";
    out += cpu + "\n";
    std::string power = "  Powergrid: " + t("Label_Powergrid");
    if (!t("Label_PGImp").empty()) power += "  (" + t("Label_PGImp") + " implant)";
    out += power + "\n";
    out += "  " + t("Label_Drones") + "   Bandwidth: " + t("Label_Bandwidth") + "\n";
    out += "\n" + t("GroupBox_Hitpoints") + "\n";
    auto layer = [&](const char* caption, const char* label, const char* prefix) {
        std::string line = std::string("  ") + caption + t(label);
        if (prefix != nullptr) {
            const std::string base = prefix;
            line += "   EM " + t((base + "EM").c_str()) + "  Thermal " + t((base + "Thermal").c_str()) +
                    "  Kinetic " + t((base + "Kinetic").c_str()) + "  Explosive " +
                    t((base + "Explosive").c_str());
        }
        out += line + "\n";
    };
    layer("Shield", "Label_Shield", "Label_Shield");
    layer("Armor", "Label_Armor", "Label_Armor");
    layer("Structure", "Label_Structure", nullptr);
    out += "\n" + t("GroupBox_Capacitor") + "\n";
    out += "  Capacitor" + t("Label_Capacitor") + "   Use: " + t("Label_CapConsumption") + " /s   Recharge: " +
           t("Label_CapAddition") + " /s\n";
    out += "\n" + t("GroupBox_Firepower") + "\n";
    out += std::string("  ") + (t("GroupBox_Firepower") == "Ore Yield" ? "Yield per minute" : "DPS") +
           t("Label_DPS") + "   Volley" + t("Label_Volley") + "\n";
    if (const TPanelItem* dps = p.find("Label_DPS"); dps && dps->hint && !dps->hint->empty()) {
        out += lines(*dps->hint, "    ");
    }
    out += "\n" + t("GroupBox_Targeting") + "\n";
    out += "  Lock range" + t("Label_LockRange") + "   " +
           (t("Label_ScanResolution").find(" mm") != std::string::npos ? "Scan resolution" : "Lock time") +
           t("Label_ScanResolution") + "   Targets" + t("Label_TargetCount") + "   Sensor strength" +
           t("Label_SensorStrength") + "\n";
    const TPanelItem* defence = p.find("Image_Defence");
    const std::string defenceHint = defence && defence->hint ? *defence->hint : "";
    out += "\n" + defenceHint.substr(0, defenceHint.find(" (")) + "\n";
    out += "  Sustained" + t("Label_SustainableTank") + " hp/s   Reinforced" + t("Label_ReinforcedTank") +
           " hp/s\n";
    out += "\nMobility\n";
    out += "  Speed" + t("Label_Speed") + "   Align time" + t("Label_AlignTime") + "   Warp speed" +
           t("Label_WarpSpeed") + "\n";
    out += "  " + t("Label_Signature") + "   " + t("Label_Cargohold") + "   " + t("Label_Price") + "\n";
    out += "\n" + t("Label_FleetCom") + "\n" + t("Label_WingCom") + "\n" + t("Label_SquadCom") + "\n" +
           t("SpeedButton_ActiveDrones") + "\n";
    if (!c.messages.empty()) {
        out += "\nMessages:\n";
        for (const auto& m : c.messages) out += lines(m, "  ");
    }
    if (!r.requirements->empty()) {
        out += "\nSkill requirements not met:\n" + lines(*r.requirements, "  ");
    }
}

// Imports, runs and writes one setup; a CalcError or FileError leaves `out` untouched.
void runOne(const CalcData& data, const CalcOptions& options, const RunEnvironment& env, std::string_view text,
            std::string& out) {
    TSetupCache store;
    TSetup* setup = importSetup(data, store, text);
    for (int slot : options.online) {
        if (setup->slots[static_cast<std::size_t>(slot)].slotKind == kSlotNone) {
            throw CalcError{"--online " + std::to_string(slot) + ": the ship has no slot there."};
        }
        setup->slots[static_cast<std::size_t>(slot)].moduleState = kStateOnline;
    }
    for (int slot : options.overload) {
        if (setup->slots[static_cast<std::size_t>(slot)].slotKind == kSlotNone) {
            throw CalcError{"--overload " + std::to_string(slot) + ": the ship has no slot there."};
        }
        setup->slots[static_cast<std::size_t>(slot)].moduleState = kStateOverloaded;
    }
    if (options.dronesActive) {
        for (auto& node : setup->drones) node.active = true;
    }

    TCalcContext context(*data.engine, setup, env.character.get());
    context.dpsIncludeReloads = options.reloads;
    for (std::size_t level = 0; level < 3; ++level) {
        const CommanderSource* source = env.commanders[level].get();
        if (source == nullptr) continue;
        if (source->context) {
            context.setCommanderContext(static_cast<int>(level), source->context.get());
        } else {
            context.setCommanderCharacter(static_cast<int>(level), source->character.get());
        }
    }
    std::size_t moduleIndex = 0, droneIndex = 0;
    for (bool isModule : env.projectedIsModule) {
        if (isModule) {
            context.addProjectedModule(env.projectedModules[moduleIndex++]);
        } else {
            context.addProjectedDrone(env.projectedDrones[droneIndex++]);
        }
    }
    Recalculate(context);

    const std::string requirements = SkillRequirementsText(*setup, context.character, data.skills);
    TPanelSources sources;
    sources.keywords = data.panelKeywords.get();
    sources.skills = &data.skills;
    sources.profile = env.profile ? &*env.profile : nullptr;
    sources.lockSignature = options.lockSignature;
    sources.requirementsText = requirements;
    const TPanelView panel = BuildParametersPanel(context, sources);

    const Result result{&context, setup, &panel, &requirements};
    if (options.json) {
        writeJson(out, data, result);
    } else {
        writeText(out, data, result);
    }
    // The commanders must forget this context before it goes.
    for (int level = 0; level < 3; ++level) context.clearCommander(level);
}

void writeErrorLine(std::string& out, std::size_t index, const std::string& message) {
    JsonWriter w(out);
    w.beginObject();
    w.key("index");
    w.integer(static_cast<std::int64_t>(index));
    w.key("error");
    w.string(message);
    w.endObject();
    out += '\n';
}

}  // namespace

int runCalculatorOn(const CalcOptions& options, const CalcData& data, std::string_view input, std::ostream& out,
                    std::ostream& err) {
    RunEnvironment env;
    try {
        env = prepare(data, options);
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    } catch (const FileError& e) {
        err << "zentyr-calc: " << e.what() << "\n";
        return kExitError;
    }

    if (!options.batch) {
        std::string text;
        try {
            runOne(data, options, env, input, text);
        } catch (const CalcError& e) {
            err << "zentyr-calc: " << e.message << "\n";
            return kExitError;
        }
        out << text;
        return out.good() ? kExitOk : kExitError;
    }

    int status = kExitOk;
    std::string buffer;
    std::size_t index = 0;
    for (std::string_view text : splitSetupTexts(input)) {
        try {
            if (!options.json && index > 0) buffer += '\n';
            runOne(data, options, env, text, buffer);
        } catch (const CalcError& e) {
            err << "zentyr-calc: setup " << index << ": " << e.message << "\n";
            if (options.json) writeErrorLine(buffer, index, e.message);
            status = kExitError;
        }
        ++index;
        if (buffer.size() >= (1u << 16)) {
            out << buffer;
            buffer.clear();
        }
    }
    out << buffer;
    if (!out.good()) return kExitError;
    return status;
}

int runCalculator(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  std::ostream& err, const std::filesystem::path& defaultDataDir) {
    ParsedArguments parsed = parseCalcArguments(arguments);
    if (!parsed.error.empty()) {
        err << "zentyr-calc: " << parsed.error << "\n" << calcUsage();
        return kExitError;
    }
    const CalcOptions& options = parsed.options;
    if (options.help) {
        out << calcUsage();
        return kExitOk;
    }
    std::unique_ptr<CalcData> data;
    const std::filesystem::path dataDir = options.dataDir ? *options.dataDir : defaultDataDir;
    try {
        data = CalcData::load(dataDir);
    } catch (const std::exception& e) {
        err << "zentyr-calc: cannot load the data files of " << dataDir.string() << ": " << e.what() << "\n";
        return kExitError;
    }
    std::vector<std::string> inputs = options.inputs;
    if (inputs.empty()) inputs.push_back("-");
    int status = kExitOk;
    bool first = true;
    for (const auto& name : inputs) {
        std::string input;
        if (name == "-") {
            input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            try {
                input = readInputFile(name);
            } catch (const CalcError& e) {
                err << "zentyr-calc: " << e.message << "\n";
                status = kExitError;
                continue;
            }
        }
        // Text reports of several files are set apart by a blank line.
        std::ostringstream buffered;
        std::ostream& target = inputs.size() == 1 ? out : buffered;
        int result = kExitError;
        try {
            result = runCalculatorOn(options, *data, input, target, err);
        } catch (const std::exception& e) {
            err << "zentyr-calc: " << e.what() << "\n";
        }
        if (result != kExitOk) status = kExitError;
        if (&target == &buffered) {
            const std::string text = buffered.str();
            if (!text.empty()) {
                if (!first && !options.json) out << "\n";
                out << text;
                first = false;
            }
        }
    }
    out.flush();
    return out.good() ? status : kExitError;
}

}  // namespace zentyr::cli
