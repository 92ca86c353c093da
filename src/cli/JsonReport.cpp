// The JSON report: one compact line per setup (README's "JSON shape").

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "cli/JsonWriter.h"
#include "cli/Run.h"
#include "core/characters/Character.h"
#include "core/characters/SkillDatabase.h"
#include "core/engine/CalcContext.h"

namespace zentyr::cli {

namespace {

// An id outside the quoted-name table, including a negative one, is written as null instead of
// being used as an index.
void writeAttributeName(JsonWriter& w, const CalcData& data, std::int32_t id) {
    if (id >= 0 && static_cast<std::size_t>(id) < data.attributeJson.size()) {
        w.raw(data.attributeJson[static_cast<std::size_t>(id)]);
    } else {
        w.null();
    }
}

// Writes each entry as [attribute name, kind, condition, value], with kind and condition as their
// byte codes.
void writeItemEntries(JsonWriter& w, const CalcData& data, const std::vector<TItemAttribute>& entries) {
    w.beginArray();
    for (const auto& e : entries) {
        w.beginArray();
        writeAttributeName(w, data, e.attribute);
        w.integer(ToByte(e.kind));
        w.integer(ToByte(e.condition));
        w.number(e.value);
        w.endArray();
    }
    w.endArray();
}

// Writes the item under its control's name as an object holding only the fields the item has.
void writePanelItem(JsonWriter& w, const TPanelItem& item) {
    // The colour names in JSON form, made once.
    static const std::array<std::string, 3> colourJson = {JsonWriter::quoted(textColourName(TTextColour::Normal)),
                                                          JsonWriter::quoted(textColourName(TTextColour::Red)),
                                                          JsonWriter::quoted(textColourName(TTextColour::Green))};
    w.key(panelControlNameView(item.control));
    w.beginObject();
    // A control with a text always reports its colour and hint too (a label
    // the pass does not colour is in the normal colour; no hint is "").
    if (item.text) {
        w.key("text");
        w.string(*item.text);
    }
    if (item.text || item.colour) {
        w.key("color");
        // The colour's enum value indexes colourJson, so the array's Normal, Red, Green order must
        // match the enum's. at() throws for any other value.
        w.raw(colourJson.at(static_cast<std::size_t>(item.colour.value_or(TTextColour::Normal))));
    }
    if (item.text || item.hint) {
        w.key("hint");
        w.string(item.hint ? std::string_view(*item.hint) : std::string_view());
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

// Every writer takes the same three arguments, even when it uses fewer, so that all of them fit
// the FieldWriter table below.
void writeShip(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TSetup& setup = *r.setup;
    w.string(setup.ship->name);
}

void writeSetupName(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TSetup& setup = *r.setup;
    w.string(setup.name);
}

void writeCharacter(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    if (c.character) {
        w.string(c.character->name);
    } else {
        w.null();
    }
}

void writeMessages(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    w.beginArray();
    // Import notes come first, then the calculation's own messages, all in one array.
    for (const auto& m : r.importMessages) w.string(m);
    for (const auto& m : c.messages) w.string(m);
    w.endArray();
}

void writeShipAttributes(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    w.beginArray();
    for (const auto& a : c.shipAttributes) {
        w.beginArray();
        writeAttributeName(w, data, a.attribute);
        w.number(a.value);
        w.endArray();
    }
    w.endArray();
}

void writeSlots(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    const TSetup& setup = *r.setup;
    const TPanelKeywords& keywords = *data.panelKeywords;
    // The module records lie scattered over the database and nothing before
    // has read their names: ask for them all at once, so that their cache
    // misses overlap instead of stalling slot after slot.
    for (const TSlot& slot : setup.slots) {
        if (slot.module) __builtin_prefetch(&slot.module->name);
    }
    w.beginArray();
    // An index is a position in setup.slots; the context's module copies, charge copies and heat
    // are read at the same index. Slots of kind None are left out, so the indexes in the output
    // can have gaps.
    for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
        const TSlot& slot = setup.slots[static_cast<std::size_t>(i)];
        if (slot.slotKind == SlotKind::None) continue;
        const TModuleCopy& module = c.moduleCopies[static_cast<std::size_t>(i)];
        const TChargeCopy& charge = c.chargeCopies[static_cast<std::size_t>(i)];
        w.beginObject();
        w.key("index");
        w.integer(i);
        w.key("kind");
        w.integer(SlotKindCode(slot.slotKind));
        w.key("state");
        w.integer(ModuleStateCode(slot.moduleState));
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
        // Charge entries carry no condition, so each is [attribute name, kind, value], one element
        // shorter than a module entry.
        for (const auto& e : charge.entries) {
            w.beginArray();
            writeAttributeName(w, data, e.attribute);
            w.integer(ToByte(e.kind));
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
}

void writeDrones(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    const TSetup& setup = *r.setup;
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
        // A drone with no copy in the context reports the database record's entries instead.
        const TDroneCopy* copy = c.droneCopy(node.drone);
        writeItemEntries(w, data, copy ? copy->entries : node.drone->entries);
        w.endObject();
    }
    w.endArray();
}

void writeImplants(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TSetup& setup = *r.setup;
    w.beginArray();
    for (std::size_t i = 0; i < kImplantPlaces; ++i) {
        if (setup.implants[i] == nullptr) continue;
        w.beginObject();
        w.key("slot");
        // Places are numbered from 1 in the output. Empty places are skipped, so the numbers can
        // have gaps.
        w.integer(static_cast<std::int64_t>(i + 1));
        w.key("implant");
        w.string(setup.implants[i]->name);
        w.key("active");
        w.boolean(setup.implantActive[i]);
        w.endObject();
    }
    w.endArray();
}

void writeBoosters(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TSetup& setup = *r.setup;
    // Each booster with its side effects: [attribute, the booster's value, applies].
    w.beginArray();
    for (std::size_t i = 0; i < kBoosterPlaces; ++i) {
        const TBooster* copy = setup.boosters[i].get();
        if (copy == nullptr) continue;
        // A copy linked to a source reports the source's name, and the side-effect values below
        // are taken from the source, not from the copy.
        const TBooster& record = copy->source ? *copy->source : *copy;
        w.beginObject();
        w.key("slot");
        w.integer(static_cast<std::int64_t>(i + 1));
        w.key("booster");
        w.string(record.name);
        w.key("active");
        w.boolean(setup.boosterActive[i]);
        w.key("side_effects");
        w.beginArray();
        // Entries of the copy and the record are paired by index, up to the shorter of the two
        // lists.
        for (std::size_t n = 0; n < copy->effects.size() && n < record.effects.size(); ++n) {
            if (copy->effects[n].kind != kBoosterPenaltyKind) continue;
            w.beginArray();
            writeAttributeName(w, data, copy->effects[n].attribute);
            w.number(record.effects[n].value);
            // An effect counts as applied whenever the copy's value is anything but exactly 1.0.
            w.boolean(copy->effects[n].value != 1.0f);
            w.endArray();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();
}

void writeFigures(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    const TCalcContext& c = *r.context;
    const TCalcFigures& f = c.figures;
    w.beginObject();
    // Only exported fields are written. A field with a real member pointer is written as a number;
    // otherwise its integer member is read.
    for (const TCalcFigureField& field : calcFigureFields()) {
        if (!field.exported) continue;
        w.key(field.name);
        if (field.real != nullptr) w.number(f.*field.real);
        else w.integer(f.*field.integer);
    }
    w.endObject();
}

void writePanel(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    w.beginObject();
    for (const auto& item : r.panel.items()) writePanelItem(w, item);
    w.endObject();
}

void writeRequirements(JsonWriter& w, const CalcData& data, const SetupRun& r) {
    w.string(r.requirements);
}

// The writers of the top-level fields, in kJsonFields order.
using FieldWriter = void (*)(JsonWriter& w, const CalcData& data, const SetupRun& r);
const FieldWriter kFieldWriters[] = {writeShip,           writeSetupName, writeCharacter, writeMessages,
                                     writeShipAttributes, writeSlots, writeDrones, writeImplants,
                                     writeBoosters, writeFigures, writePanel, writeRequirements};
// Only the count is checked: a writer in the wrong place would put its value under another field's
// key.
static_assert(std::size(kFieldWriters) == kJsonFields.size());

}  // namespace

// Bit i of fields selects kJsonFields[i] and its writer. For example, fields = 5 (binary 101)
// writes only the first and third, the ship and the character.
void writeJsonReport(std::string& out, const CalcData& data, const SetupRun& r, unsigned fields) {
    JsonWriter w(out);
    w.beginObject();
    for (std::size_t i = 0; i < kJsonFields.size(); ++i) {
        if ((fields & (1u << i)) == 0) continue;
        w.key(kJsonFields[i]);
        kFieldWriters[i](w, data, r);
    }
    // With --doomsday: the strikes and what is left after each.
    if (!r.doomsdayStrikes.empty()) {
        w.key("doomsday");
        w.beginObject();
        w.key("events");
        w.beginArray();
        for (const TDoomsdayStrike& s : r.doomsdayStrikes) w.string(DoomsdayCaption(s.level));
        w.endArray();
        w.key("cells");
        w.beginArray();
        // Each cell becomes one array of numbers, in the order of doomsdayCells; a non-finite
        // value is written as null by number.
        for (const TDoomsdayCell& cell : r.doomsdayCells) {
            w.beginArray();
            for (float f : cell) w.number(f);
            w.endArray();
        }
        w.endArray();
        w.endObject();
    }
    w.endObject();
    // The newline ends the report's line, so a batch gives one JSON object per line.
    out += '\n';
}

// An error is reported as its own one-line object holding only the given index and the message.
void writeJsonErrorLine(std::string& out, std::size_t index, const std::string& message) {
    JsonWriter w(out);
    w.beginObject();
    w.key("index");
    w.integer(static_cast<std::int64_t>(index));
    w.key("error");
    w.string(message);
    w.endObject();
    out += '\n';
}

}  // namespace zentyr::cli
