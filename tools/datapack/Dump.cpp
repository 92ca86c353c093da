/*
 * Turns one binary data pack file into indented JSON text, choosing the reader by the file's
 * upper-cased name. Name tables, icon names and category lines are written as plain string lists.
 * The item files are loaded through their databases, and each record becomes one JSON object. A
 * Beside value loads whichever companion tables lie in the same folder, so numeric attribute,
 * group, icon, market and skill references print as names, or as the raw number when a table is
 * absent or lacks the id. All stored text passes through cp1252ToUtf8 before it enters the JSON.
 */
#include "Dump.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "JsonSource.h"
#include "core/characters/SkillDatabase.h"
#include "core/itemdb/Categories.h"
#include "core/itemdb/Icons.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr::datapack {

namespace fs = std::filesystem;

namespace {

// The shortest decimal that reads back as the same float.
double shortest(float v) {
    // std::to_chars without a format gives the shortest decimal that round-trips the float.
    // Parsing that decimal back as a double makes the JSON print it unchanged, so 0.1f dumps as
    // 0.1 rather than as the double nearest the float (0.100000001490116...).
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    double d = 0;
    std::from_chars(buffer, r.ptr, d);
    return d;
}

// Strings in the pack are held as code page 1252 and must become UTF-8 before the JSON library
// takes them.
std::string utf8(const std::string& text) { return cp1252ToUtf8(text); }

// Companion tables read from the dumped file's folder. Each optional stays empty when its file is
// missing, and each lookup method then falls back to printing the number.
struct Beside {
    std::optional<TNameTable> attributes;
    std::optional<TNameTable> groups;
    std::optional<TSkillsFile> skills;
    std::optional<std::vector<std::string>> icons;
    std::optional<TCategoryList> categories;

    explicit Beside(const fs::path& dir, const std::string& self) {
        // The test compares case-sensitively against the dumped file's own name, so only that
        // exact spelling is skipped rather than loaded a second time.
        auto has = [&](const char* name) { return self != name && fs::exists(dir / name); };
        if (has("AttributeNames.dat")) attributes = TNameTable::load(dir / "AttributeNames.dat");
        if (has("ItemGroups.dat")) groups = TNameTable::load(dir / "ItemGroups.dat");
        if (has("Skills.dat")) skills = loadSkillsFile(dir / "Skills.dat");
        if (has("Icons.dat")) icons = loadIconNames(dir / "Icons.dat");
        if (has("Categories.dat")) categories = TCategoryList::load(dir / "Categories.dat");
    }

    // Without Skills.dat this is an empty span, so loaders and selector lookups find no skills.
    std::span<const TSkill> skillSpan() const {
        return skills ? std::span<const TSkill>(skills->skills) : std::span<const TSkill>();
    }
    Json attribute(std::int32_t id) const {
        if (attributes && attributes->contains(id)) return utf8(attributes->name(id));
        return id;
    }
    Json group(std::uint32_t id) const {
        auto i = static_cast<std::int32_t>(id);
        // Group id 0 always stays numeric, even if the table has an entry at 0. The unsigned id is
        // cast to signed only for the table lookup.
        if (groups && groups->contains(i) && id != 0) return utf8(groups->name(i));
        return id;
    }
    // A zero ends the key. kAllItems in the first slot prints as "*" and ends the list. For
    // example, {5, 12, 0, ...} becomes [name of 5, name of 12].
    Json key(const TGroupKey& k) const {
        Json out = Json::array();
        for (std::size_t i = 0; i < k.size(); ++i) {
            if (k[i] == 0) break;
            if (i == 0 && k[i] == kAllItems) {
                out.push_back("*");
                break;
            }
            out.push_back(group(k[i]));
        }
        return out;
    }
    // A negative index, or one past the end of the icon list, is written as the number itself.
    Json icon(std::int64_t index) const {
        if (icons && index >= 0 && static_cast<std::size_t>(index) < icons->size())
            return utf8((*icons)[static_cast<std::size_t>(index)]);
        return index;
    }
    Json market(std::int64_t index) const {
        if (categories && categories->contains(static_cast<std::int32_t>(index)))
            return utf8(categories->path(static_cast<std::int32_t>(index)));
        return index;
    }
    // A null skill pointer becomes JSON null. Otherwise the skill's name is written.
    Json skill(const TSkill* s, std::span<const TSkill> all) const {
        if (!s) return nullptr;
        return utf8(s->name);
    }
    template <std::size_t N>
    Json requirements(const std::array<TSkillRequirement, N>& reqs) const {
        Json out = Json::array();
        for (const auto& r : reqs)
            if (r.skill) out.push_back(Json::array({utf8(r.skill->name), r.level}));
        return out;
    }
    // A negative attribute is written as "*". The condition byte appears only when withCondition
    // is set, which the module and drone dumps pass. Targets are left out when the first target is
    // 0.
    Json entry(const TItemAttribute& e, bool withCondition) const {
        Json out = Json::object();
        out["attr"] = e.attribute < 0 ? Json("*") : attribute(e.attribute);
        out["value"] = shortest(e.value);
        out["kind"] = ToByte(e.kind);
        if (withCondition) out["cond"] = ToByte(e.condition);
        if (e.targets[0] != 0) out["targets"] = key(e.targets);
        return out;
    }
    Json entries(const std::vector<TItemAttribute>& list, bool withCondition) const {
        Json out = Json::array();
        for (const auto& e : list) out.push_back(entry(e, withCondition));
        return out;
    }
};

// Only bits 0 to 4 have names, and higher bits are dropped. For example, bits 0b00101 give
// ["activate", "limited"].
Json flags(std::uint32_t bits) {
    static const char* const names[] = {"activate", "project", "limited", "overload", "fleet"};
    Json out = Json::array();
    for (int i = 0; i < 5; ++i)
        if (bits & (1u << i)) out.push_back(names[i]);
    return out;
}

Json nameTable(const TNameTable& table) {
    Json out = Json::array();
    for (const auto& n : table.names()) out.push_back(utf8(n));
    return out;
}

}  // namespace

// Returns the JSON indented by two spaces, plus a final newline. Throws std::invalid_argument when
// the name is not recognised, or when an item file lacks Skills.dat beside it.
std::string dumpFile(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string upper = upperText(name);
    // A bare file name has an empty parent path. Using "." makes the companion lookups search the
    // current directory.
    const fs::path dir = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string shown = displayPath(file);
    Json out;

    // Names are matched upper-cased, so the dispatch ignores letter case.
    if (upper == "ATTRIBUTENAMES.DAT" || upper == "ITEMGROUPS.DAT") {
        out = nameTable(TNameTable::load(file));
    } else if (upper == "ICONS.DAT") {
        out = Json::array();
        for (const auto& n : loadIconNames(file)) out.push_back(utf8(n));
    } else if (upper == "CATEGORIES.DAT") {
        out = Json::array();
        TCategoryList categories = TCategoryList::load(file);
        for (const auto& l : categories.lines()) out.push_back(utf8(l));
    } else if (upper == "SKILLS.DAT") {
        // The companion tables name the attributes and targets in skill effects. Beside skips
        // Skills.dat itself, since this file is loaded directly below.
        Beside b(dir, name);
        TSkillsFile skills = loadSkillsFile(file);
        static const char* const training[] = {"Intelligence", "Perception", "Charisma", "Willpower", "Memory"};
        out = Json::array();
        for (const auto& s : skills.skills) {
            Json j;
            j["typeId"] = s.typeId;
            j["name"] = utf8(s.name);
            j["group"] = utf8(skills.groups.name(s.group));
            j["rank"] = s.rank;
            // Attribute indices 0 to 4 map to the training attribute names. Any other value is
            // written as its number.
            j["primary"] = s.primary < 5 ? Json(training[s.primary]) : Json(s.primary);
            j["secondary"] = s.secondary < 5 ? Json(training[s.secondary]) : Json(s.secondary);
            j["description"] = utf8(s.description);
            j["effects"] = b.entries(s.effects, false);
            j["requires"] = b.requirements(s.prerequisites);
            out.push_back(j);
        }
    } else {
        Beside b(dir, name);
        // Each of these loaders resolves skill requirements against the skill list, so Skills.dat
        // must be present.
        if ((upper == "IMPLANTS.DAT" || upper == "BOOSTERS.DAT" || upper == "MODULES.DAT" || upper == "DRONES.DAT" ||
             upper == "CHARGES.DAT" || upper == "SHIPS.DAT") &&
            !b.skills)
            throw std::invalid_argument(shown + ": Skills.dat must lie beside it (skill requirements refer to it)");
        // The context carries the skill span that the module, drone, charge and ship loaders use
        // to resolve requirement references.
        ItemLoadContext context;
        context.skills = b.skillSpan();
        out = Json::array();
        if (upper == "IMPLANTS.DAT") {
            for (const auto& i : loadImplantsFile(file, b.skillSpan())) {
                Json j;
                j["name"] = utf8(i.name);
                j["market"] = b.market(i.marketGroup);
                j["slot"] = i.slot;
                j["icon"] = b.icon(i.icon);
                j["groups"] = b.key(i.groupKey);
                j["description"] = utf8(i.description);
                j["effects"] = b.entries(i.effects, false);
                j["requires"] = b.requirements(i.requirements);
                out.push_back(j);
            }
        } else if (upper == "BOOSTERS.DAT") {
            for (const auto& x : loadBoostersFile(file, b.skillSpan())) {
                Json j;
                j["typeId"] = x.typeId;
                j["name"] = utf8(x.name);
                j["market"] = b.market(x.marketGroup);
                j["slot"] = x.slot;
                j["icon"] = b.icon(x.icon);
                j["groups"] = b.key(x.groupKey);
                j["effects"] = b.entries(x.effects, false);
                j["requires"] = b.requirements(x.requirements);
                out.push_back(j);
            }
        } else if (upper == "MODULES.DAT") {
            auto bytes = readFileBytes(file);
            static const char* const slots[] = {"none", "low", "med", "high", "rig", "subsystem"};
            // TModuleDatabase::parse takes module bytes and drone bytes together, each paired with
            // a display name for errors. Here the drone side gets four zero bytes named "no
            // drones".
            std::vector<std::uint8_t> noDrones = {0, 0, 0, 0};
            TModuleDatabase db = TModuleDatabase::parse(bytes, shown, noDrones, "no drones", context);
            for (const auto& m : db.modules()) {
                Json j;
                j["typeId"] = m.typeId;
                j["name"] = utf8(m.name);
                j["description"] = utf8(m.description);
                j["market"] = b.market(m.marketGroup);
                j["icon"] = b.icon(m.iconIndex);
                // Slot kinds up to Subsystem print through the slots table, which is indexed by
                // SlotKindIndex. Any later kind prints as its numeric code.
                j["slot"] = m.slotKind <= SlotKind::Subsystem ? Json(slots[SlotKindIndex(m.slotKind)]) : Json(SlotKindCode(m.slotKind));
                j["categories"] = m.categoryBits;
                j["flags"] = flags(m.capabilities);
                j["groups"] = b.key(m.groups);
                j["entries"] = b.entries(m.entries, true);
                j["requires"] = b.requirements(m.requirements);
                out.push_back(j);
            }
        } else if (upper == "DRONES.DAT") {
            auto bytes = readFileBytes(file);
            std::vector<std::uint8_t> noModules = {0, 0, 0, 0};
            // This mirrors the module case: the drone bytes go in the second position, and four
            // zero bytes fill the module side.
            TModuleDatabase db = TModuleDatabase::parse(noModules, "no modules", bytes, shown, context);
            for (const auto& d : db.drones()) {
                Json j;
                j["typeId"] = d.typeId;
                j["name"] = utf8(d.name);
                j["market"] = b.market(d.marketGroup);
                j["flags"] = flags(d.capabilities);
                j["groups"] = b.key(d.groups);
                j["entries"] = b.entries(d.entries, true);
                j["requires"] = b.requirements(d.requirements);
                out.push_back(j);
            }
        } else if (upper == "CHARGES.DAT") {
            TChargeDatabase db = TChargeDatabase::load(file, context);
            for (const auto& c : db.charges()) {
                Json j;
                j["name"] = utf8(c.name);
                j["volume"] = shortest(c.volume);
                j["secondValue"] = c.secondValue;
                j["chargeGroup"] = c.chargeGroup;
                // A charge's group name index refers to the charge database's own name table, not
                // to ItemGroups.dat.
                j["groupName"] = utf8(db.groupNames().name(c.groupName));
                j["groups"] = b.key(c.groups);
                Json e = Json::array();
                // Charge entries carry no condition or targets, so only attr, value and kind are
                // written.
                for (const auto& a : c.entries)
                    e.push_back(Json{
                        {"attr", b.attribute(a.attribute)}, {"value", shortest(a.value)}, {"kind", ToByte(a.kind)}});
                j["entries"] = e;
                j["requires"] = b.requirements(c.requirements);
                out.push_back(j);
            }
        } else if (upper == "SHIPS.DAT") {
            TShipDatabase db = TShipDatabase::load(file, context);
            for (const auto& s : db.ships()) {
                Json j;
                j["typeId"] = s.typeId;
                j["name"] = utf8(s.name);
                // Both class indices refer to the ship database's own class name table.
                j["class"] = utf8(db.classNames().name(s.className));
                j["secondClass"] = utf8(db.classNames().name(s.secondClassName));
                j["factionBit"] = s.factionBit;
                j["description"] = utf8(s.description);
                j["secondText"] = utf8(s.secondText);
                Json attrs = Json::object();
                Json attrList = Json::array();
                for (const auto& a : s.attributes)
                    attrList.push_back(Json{{"attr", b.attribute(a.attribute)}, {"value", shortest(a.value)}});
                j["attributes"] = attrList;
                Json bonuses = Json::array();
                for (const auto& x : s.bonuses) {
                    Json bj;
                    bj["attr"] = x.attribute < 0 ? Json("*") : b.attribute(x.attribute);
                    bj["value"] = shortest(x.value);
                    bj["kind"] = ToByte(x.kind);
                    // A negative selector means no skill and is written as null. A selector within
                    // the skill span is written as that skill's name. Any larger selector is
                    // written as the number.
                    bj["skill"] = x.selector < 0 ? Json(nullptr)
                                                 : (static_cast<std::size_t>(x.selector) < b.skillSpan().size()
                                                        ? Json(utf8(b.skillSpan()[static_cast<std::size_t>(x.selector)].name))
                                                        : Json(x.selector));
                    if (x.targets[0] != 0) bj["targets"] = b.key(x.targets);
                    bonuses.push_back(bj);
                }
                j["bonuses"] = bonuses;
                j["requires"] = b.requirements(s.requirements);
                out.push_back(j);
            }
        } else {
            // Any other name, in any case, is not a pack file this dumper reads.
            throw std::invalid_argument(shown + ": not a file of the data pack");
        }
    }
    // The trailing newline ends the text with a line break. An empty result still prints as valid
    // JSON.
    return out.dump(2) + "\n";
}

}  // namespace zentyr::datapack
