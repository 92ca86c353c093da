// --info NAME, --info-slot N, --info-ship: what the item information window
// shows, for an item of the databases or for the computed ship or slot module
// of each setup read.

#include <ostream>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/engine/CalcContext.h"
#include "core/setups/ItemNames.h"
#include "core/util/Text.h"
#include "present/ItemInfo.h"

namespace zentyr::cli {

namespace {

// The calculator reads no price database: every item shows the lines of an
// item without a price.
InfoSources infoSources(const CalcData& data) {
    // Only the attribute names, item groups, skills and two keyword lists are filled in; every
    // other field keeps its default.
    InfoSources sources;
    sources.attributeNames = &data.attributeNames;
    sources.itemGroups = &data.itemGroups;
    sources.skills = &data.skills;
    sources.canBeFittedOn = data.keywords.canBeFittedOn;
    sources.effectChance = data.keywords.effectChance;
    return sources;
}

// The first item of that name in the order ship, module, charge, drone,
// skill, implant, booster.
std::optional<InfoRequest> findItem(const CalcData& data, std::string_view name) {
    // Ships, modules, charges and drones are looked up through the name index, and skills,
    // implants and boosters by name ignoring case. The first hit wins, so a name shared by a ship
    // and a module shows the ship.
    if (const TShip* ship = data.names->ship(name)) return InfoRequest::Ship(*ship);
    if (const TModule* module = data.names->module(name)) return InfoRequest::Module(*module);
    if (const TCharge* charge = data.names->charge(name)) return InfoRequest::Charge(*charge);
    if (const TDrone* drone = data.names->drone(name)) return InfoRequest::Drone(*drone);
    if (const TSkill* skill = findIgnoringCase(data.skills.skills, name)) return InfoRequest::Skill(*skill);
    if (const TImplant* implant = findIgnoringCase(data.skills.implants, name)) return InfoRequest::Implant(*implant);
    if (const TBooster* booster = findIgnoringCase(data.skills.boosters, name)) return InfoRequest::Booster(*booster);
    return std::nullopt;
}

std::vector<std::string> visibleButtons(const InfoContent& content) {
    std::vector<std::string> out;
    // Only the captions of buttons marked visible, in the order InfoButtons gives them.
    for (const InfoButton& b : InfoButtons(content))
        if (b.visible) out.push_back(b.caption);
    return out;
}

// Text: the title, the buttons, then every page with every section open.
// Written as UTF-8, as a terminal shows it.
void writeInfoText(std::string& out, const InfoContent& content) {
    // Every line is converted with cp1252ToUtf8 and ends in a newline.
    auto line = [&out](std::string_view text8) {
        out += cp1252ToUtf8(text8);
        out += '\n';
    };
    line(content.title);
    std::string buttons;
    // Joins the captions as "[A] [B]", with no space before the first.
    for (const std::string& b : visibleButtons(content)) buttons += (buttons.empty() ? "[" : " [") + b + "]";
    line(buttons);
    for (const InfoButton& b : InfoButtons(content)) {
        if (!b.visible) continue;
        out += '\n';
        line(b.caption);
        // Page 0 is the description: its text is split at each CRLF and every piece is indented by
        // two spaces. Example: "a\r\nb" gives "  a" and "  b". Text ending in CRLF gives a last
        // line of just two spaces, and empty text gives one such line.
        if (b.page == 0) {
            std::string text = InfoDescriptionText(*content.description);
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t end = text.find("\r\n", start);
                line("  " + text.substr(start, end - start));
                if (end == std::string::npos) break;
                start = end + 2;
            }
            continue;
        }
        InfoViewState state;
        state.page = b.page;
        // With every section open, each section's lines are listed.
        state.open.fill(true);
        // Empty lines stay empty instead of getting two spaces.
        for (const InfoLine& l : InfoPageLines(content, state)) line(l.text.empty() ? l.text : "  " + l.text);
    }
}

// Writes one JSON object plus a newline: the kind, the title, the visible buttons, the description
// or null, the parameters, and three of the sections as string arrays.
void writeInfoJson(std::string& out, const InfoContent& content) {
    JsonWriter json(out);
    auto list = [&json](std::string_view key, const std::vector<std::string>& lines) {
        json.key(key);
        json.beginArray();
        for (const std::string& l : lines) json.string(l);
        json.endArray();
    };
    json.beginObject();
    json.key("kind");
    json.string(InfoKindName(content.kind));
    json.key("title");
    json.string(content.title);
    list("buttons", visibleButtons(content));
    json.key("description");
    if (content.description) json.string(InfoDescriptionText(*content.description));
    else json.null();
    list("parameters", content.parameters);
    list("requirements", content.sections[kInfoRequirements]);
    list("affecting_skills", content.sections[kInfoAffectingSkills]);
    list("affecting_implants", content.sections[kInfoAffectingImplants]);
    json.endObject();
    out += '\n';
}

void writeInfo(std::string& out, const CalcOptions& options, const InfoContent& content) {
    if (options.json) writeInfoJson(out, content);
    else writeInfoText(out, content);
}

}  // namespace

int infoWhole(const CalcOptions& options, ModeStreams& streams) {
    std::unique_ptr<CalcData> data = loadCalcData(options, streams);
    if (!data) return kExitError;
    // The single name from --info is looked up in the databases, not in any setup.
    const std::optional<InfoRequest> request = findItem(*data, *options.info);
    if (!request) {
        streams.err << "zentyr-calc: No ship, module, charge, drone, skill, implant or booster is named \""
                    << *options.info << "\".\n";
        return kExitError;
    }
    std::string out;
    writeInfo(out, options, BuildInfoContent(*request, infoSources(*data)));
    streams.out << out;
    return kExitOk;
}

// Handles one input setup: calculates it, then takes the ship's info when --info-ship is given,
// otherwise the module in the --info-slot slot.
int infoEachInput(const CalcOptions& options, const CalcData& data, const RunEnvironment& env,
                  std::string_view input, std::ostream& out, std::ostream& err) {
    std::unique_ptr<SetupRun> run;
    try {
        // Only CalcError is turned into a message here; other exceptions pass to the caller.
        run = runSetup(data, options, env, input);
    } catch (const CalcError& e) {
        err << "zentyr-calc: " << e.message << "\n";
        return kExitError;
    }
    const TCalcContext& context = *run->context;
    const std::optional<InfoRequest> request =
        options.infoShip ? ShipInfoOf(context) : ModuleInfoOf(context, *options.infoSlot);
    // An empty request here means the chosen slot holds no module.
    if (!request) {
        err << "zentyr-calc: Slot " << *options.infoSlot << " of [" << run->setup->ship->name << ", "
            << run->setup->name << "] holds no module.\n";
        return kExitError;
    }
    std::string text;
    writeInfo(text, options, BuildInfoContent(*request, infoSources(data)));
    out << text;
    return kExitOk;
}

}  // namespace zentyr::cli
