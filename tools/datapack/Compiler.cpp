/*
 * Compiles a folder of JSON sources into one CompiledPack holding attribute names, item groups,
 * factions, icons, market categories, skills, implants, boosters, charges, modules, drones and
 * ships. compilePack builds a Compiler whose run calls one reader per source in a fixed order,
 * because later readers resolve names against tables that earlier ones filled: ship classes
 * precede groups, skills precede everything with requirements, charges and tiers precede modules,
 * and modules precede drones. Every problem goes to fail with a Where naming the shown source path
 * and the item. finalChecks then enforces rules spanning several tables: faction icons, required
 * icon files and their sizes, and charges for modules.
 */
#include "Compiler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "JsonSource.h"
#include "core/itemdb/Icons.h"
#include "core/util/Text.h"

namespace zentyr::datapack {

namespace fs = std::filesystem;

// Computes a 32-bit FNV-1a hash over the kind, a colon and the upper-cased name. Names differing
// only in case therefore get the same id. The modulo maps the hash into 100000 to 0x7FFFFFFF. For
// example, h = 0x80000000 gives 100000 + (2147483648 mod 2147383648) = 200000.
std::uint32_t defaultTypeId(std::string_view kind, std::string_view name) {
    std::uint32_t h = 2166136261u;
    auto mix = [&](std::string_view text) {
        for (char c : text) {
            h ^= static_cast<std::uint8_t>(c);
            h *= 16777619u;
        }
    };
    mix(kind);
    mix(":");
    mix(upperText(name));
    return 100000u + h % (0x80000000u - 100000u);
}

namespace {

// Says how a tier changes an entry's value when a module variant is built; scaled applies it.
enum class Scale { Fixed, Up, Down, Cost, Bonus };

// An entry whose value stays a double until scaled for a variant, so it is rounded to float only
// once. The entry part carries the attribute, kind, condition and targets.
struct SourceEntry {
    TItemAttribute entry;
    double value = 0;
    Scale scale = Scale::Fixed;
};

// One named tier from variants.json. The suffix extends a family's base name, category is a single
// category bit, up scales Up, Down and Bonus values, and cost scales Cost values.
struct Tier {
    std::string suffix;
    std::uint8_t category = 1;
    double up = 1.0;
    double cost = 1.0;
    std::int32_t level = 0;  // raises the level of the first requirement when above it
};

// Wraps a name in single quotes for error messages.
std::string q(const std::string& s) { return "'" + s + "'"; }

// The files of one source folder, sorted by name.
std::vector<fs::path> sourceFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    // A missing folder yields no files rather than an error.
    if (!fs::is_directory(dir)) return files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    // Sorting makes the load order independent of directory iteration order. Skill indices, class
    // order and module order all follow from this load order.
    std::sort(files.begin(), files.end());
    return files;
}

// Holds the tables that readers share while one pack is compiled. run moves pack_ out at the end,
// so each Compiler produces one pack.
class Compiler {
public:
    explicit Compiler(fs::path root) : root_(std::move(root)) {}

    // The order matters. readShipClasses must fill classOrder_ before readGroups interns it.
    // readSkills must size the skill list before any requirements point into it. readCharges must
    // register charge groups before modules name them. readModules must fill modules_ and
    // moduleNames_ before readDrones uses both.
    CompiledPack run() {
        readAttributes();
        readFactions();
        readIcons();
        readMarket();
        readShipClasses();
        readGroups();
        readTiers();
        readSkills();
        readImplants();
        readBoosters();
        readCharges();
        readModules();
        readDrones();
        readShips();
        finalChecks();
        return std::move(pack_);
    }

private:
    // ------------------------------------------------------------ files

    Json load(const fs::path& relative) {
        fs::path file = root_ / relative;
        // A missing file is reported with the file and no item.
        if (!fs::exists(file)) fail(Where{display(relative), ""}, "missing source file");
        return loadSourceFile(file, display(relative));
    }
    // Message paths always read "data/" plus the forward-slash relative path, whatever root was
    // given.
    std::string display(const fs::path& relative) const { return "data/" + relative.generic_string(); }
    // Parses every .json file of a subfolder in sorted order and pairs each document with the path
    // shown in messages.
    std::vector<std::pair<std::string, Json>> loadFolder(const std::string& folder) {
        std::vector<std::pair<std::string, Json>> docs;
        for (const auto& file : sourceFiles(root_ / folder)) {
            std::string shown = display(fs::path(folder) / file.filename());
            docs.emplace_back(shown, loadSourceFile(file, shown));
        }
        return docs;
    }
    // Returns a required member that must be a JSON array.
    static const Json& listOf(const Json& doc, const char* key, const Where& where) {
        const Json& list = required(doc, key, where);
        if (!list.is_array()) fail(where, std::string("\"") + key + "\" must be a list");
        return list;
    }

    // ------------------------------------------------------------ names

    std::string name8(const Json& item, const char* key, std::size_t maxLength, const Where& where) {
        // Reads a required name, converts it to 8-bit text, and rejects an empty name or one
        // longer than maxLength.
        std::string name = to8Bit(textOf(required(item, key, where), where, key), where, key);
        if (name.empty()) fail(where, std::string(key) + " is empty");
        if (name.size() > maxLength)
            fail(where, std::string(key) + " " + q(name) + " is longer than " + std::to_string(maxLength) +
                            " characters");
        return name;
    }
    // Reads an optional text; an absent key gives an empty string.
    std::string text8(const Json& item, const char* key, const Where& where) {
        const Json* v = member(item, key);
        return v ? to8Bit(textOf(*v, where, key), where, key) : std::string();
    }
    static void unique(std::set<std::string>& seen, const std::string& name, const Where& where,
                       const std::string& what) {
        // Compares upper-cased names, so "Laser" and "LASER" count as duplicates.
        if (!seen.insert(upperText(name)).second) fail(where, "duplicate " + what + " " + q(name));
    }

    std::int32_t attribute(const std::string& name, const Where& where) {
        // "*" is accepted as the wildcard attribute -1 without a lookup.
        if (name == "*") return -1;
        std::int32_t id = pack_.attributeNames.find(name);
        if (id < 0) fail(where, "unknown attribute " + q(name));
        return id;
    }
    std::uint32_t group(const std::string& name, const Where& where) {
        std::int32_t id = pack_.itemGroups.find(name);
        if (id < 0) fail(where, "unknown item group " + q(name));
        // Id 0 is refused because unused slots in a group key are 0.
        if (id == 0) fail(where, "item group " + q(name) + " has identifier 0, which means no group");
        return static_cast<std::uint32_t>(id);
    }
    // Builds a key of up to five group ids. Unused slots stay 0, and "*" becomes kAllItems in slot
    // 0. An empty name is skipped without taking a slot, so ["", "Guns"] puts Guns in slot 0.
    // Empty names still count toward the limit of five.
    TGroupKey groupKey(const Json* list, const Where& where, bool targets) {
        TGroupKey key{};
        if (!list) return key;
        if (!list->is_array()) fail(where, "a group list must be a list of names");
        if (list->size() > 5) fail(where, "more than five groups in one group key");
        std::size_t i = 0;
        for (const auto& g : *list) {
            std::string name = textOf(g, where, "group");
            if (name.empty()) continue;  // lets a template leave a place unused
            if (name == "*") {
                // The wildcard is allowed only in a target list, and only as its single element.
                if (!targets || list->size() != 1) fail(where, "\"*\" (every item) must be the only target");
                key[0] = kAllItems;
            } else {
                key[i] = group(name, where);
            }
            ++i;
        }
        return key;
    }
    std::uint32_t market(const Json& item, const Where& where) {
        // Market paths may use "/"; they are turned into the backslash form stored in the category
        // list. The returned id is the path's line in that list.
        std::string path = replaceAll(to8Bit(textOf(required(item, "market", where), where, "market"), where, "market"),
                                      "/", "\\");
        std::int32_t line = pack_.categories.find(path);
        if (line < 0) fail(where, "unknown market category " + q(path));
        return static_cast<std::uint32_t>(line);
    }
    // An explicit typeId must be a whole number from 0 to 0xFFFFFFFF. Without one, the id is
    // hashed from kind and name.
    std::uint32_t typeId(const Json& item, std::string_view kind, const std::string& name, const Where& where) {
        if (const Json* v = member(item, "typeId")) {
            double id = numberOf(*v, where, "typeId");
            if (id < 0 || id > 0xFFFFFFFFu || id != std::floor(id)) fail(where, "typeId out of range");
            return static_cast<std::uint32_t>(id);
        }
        return defaultTypeId(kind, name);
    }
    void uniqueTypeId(std::map<std::uint32_t, std::string>& seen, std::uint32_t id, const std::string& name,
                      const Where& where) {
        // Ids equal to kNoTypeId skip the duplicate check.
        if (id == kNoTypeId) return;
        auto [it, added] = seen.emplace(id, name);
        if (!added) fail(where, "type identifier " + std::to_string(id) + " is already used by " + q(it->second));
    }

    // Looks up the exact, case-sensitive name recorded in readSkills' first pass.
    std::int32_t skillIndex(const std::string& name, const Where& where) {
        auto it = skillIndex_.find(name);
        if (it == skillIndex_.end()) fail(where, "unknown skill " + q(name));
        return it->second;
    }
    template <std::size_t N>
    std::array<TSkillRequirement, N> requirements(const Json& item, const Where& where) {
        std::array<TSkillRequirement, N> reqs{};
        const Json* list = member(item, "requires");
        if (!list) return reqs;
        if (!list->is_array()) fail(where, "\"requires\" must be a list of [skill, level] pairs");
        if (list->size() > N) fail(where, "more than " + std::to_string(N) + " required skills");
        std::size_t i = 0;
        for (const auto& r : *list) {
            if (!r.is_array() || r.size() != 2) fail(where, "a requirement must be a [skill, level] pair");
            std::string name = to8Bit(textOf(r[0], where, "required skill"), where, "required skill");
            double level = numberOf(r[1], where, "required level");
            if (level < 1 || level > 5 || level != std::floor(level))
                fail(where, "required level of " + q(name) + " must be 1 to 5");
            reqs[i].skill = &pack_.skills.skills[static_cast<std::size_t>(skillIndex(name, where))];
            reqs[i].level = static_cast<std::int32_t>(level);
            ++i;
        }
        return reqs;
    }

    std::uint32_t icon(const Json& item, const Where& where) {
        const Json& v = required(item, "icon", where);
        // An object defines an icon inline. A string must name a module icon that already exists.
        // Interface icons are never added to iconIndex_, so items cannot name them.
        if (v.is_object()) {
            // The same inline icon may appear in several families.
            IconDefinition def = iconDefinition(v, where, 16);
            auto it = iconIndex_.find(def.name);
            if (it != iconIndex_.end()) {
                // moduleIconFile_ is needed because iconNames and iconFiles diverge: interface
                // icons go into iconFiles only.
                const IconArt& known = pack_.iconFiles[moduleIconFile_.at(def.name)].art;
                // An inline icon reused under the same name must have the same shape, text, fill
                // and ink, compared channel by channel.
                if (known.shape != def.art.shape || known.text != def.art.text || known.fill.r != def.art.fill.r ||
                    known.fill.g != def.art.fill.g || known.fill.b != def.art.fill.b || known.ink.r != def.art.ink.r ||
                    known.ink.g != def.art.ink.g || known.ink.b != def.art.ink.b)
                    fail(where, "icon " + q(def.name) + " is defined twice with different drawings");
                return it->second;
            }
            return addModuleIcon(v, where);
        }
        // Named icons use backslashes, like the inline names built in iconDefinition.
        std::string name = replaceAll(to8Bit(textOf(v, where, "icon"), where, "icon"), "/", "\\");
        auto it = iconIndex_.find(name);
        if (it == iconIndex_.end()) fail(where, "unknown icon " + q(name));
        return it->second;
    }

    // ------------------------------------------------------------ entries

    static ModifierCondition conditionOf(const Json& v, const Where& where) {
        // A condition may be given by name or as its number from 0 to 4.
        if (v.is_string()) {
            static const std::map<std::string, ModifierCondition> names = {
                {"online", ModifierCondition::Online},       {"active", ModifierCondition::Active},
                {"inactive", ModifierCondition::Inactive},   {"projected", ModifierCondition::Projected},
                {"overloaded", ModifierCondition::Overload}};
            auto it = names.find(v.get<std::string>());
            if (it == names.end()) fail(where, "unknown condition " + q(v.get<std::string>()));
            return it->second;
        }
        double c = numberOf(v, where, "cond");
        if (c < 0 || c > 4 || c != std::floor(c)) fail(where, "condition must be 0 to 4");
        return ModifierConditionFromByte(static_cast<std::uint8_t>(c));
    }
    static Scale scaleOf(const std::string& name, const Where& where) {
        // Maps the words usable as a scaling in an entry to Scale values.
        static const std::map<std::string, Scale> names = {
            {"fixed", Scale::Fixed}, {"up", Scale::Up}, {"down", Scale::Down}, {"cost", Scale::Cost}, {"bonus", Scale::Bonus}};
        auto it = names.find(name);
        if (it == names.end()) fail(where, "unknown scaling " + q(name));
        return it->second;
    }

    // "ATTR value [scale]" or {"attr", "value", "kind", "cond", "targets", "scale"}.
    SourceEntry entry(const Json& e, const Where& where, bool allowCondition, bool allowTargets) {
        SourceEntry out;
        if (e.is_string()) {
            std::vector<std::string> words;
            std::string text = e.get<std::string>();
            std::size_t start = 0;
            while (start < text.size()) {
                // Splits on single spaces and drops empty pieces, so "CPU  12 up" gives the three
                // words CPU, 12 and up.
                std::size_t end = text.find(' ', start);
                if (end == std::string::npos) end = text.size();
                if (end > start) words.push_back(text.substr(start, end - start));
                start = end + 1;
            }
            if (words.size() < 2 || words.size() > 3) fail(where, "entry \"" + text + "\" must be ATTRIBUTE VALUE [SCALING]");
            out.entry.attribute = attribute(words[0], where);
            // The value text goes through evaluateExpression, with the attribute name used in its
            // messages.
            out.value = evaluateExpression(words[1], where, words[0]);
            if (words.size() == 3) out.scale = scaleOf(words[2], where);
            return out;
        }
        if (!e.is_object()) fail(where, "an entry must be a text or an object");
        std::string attr = textOf(required(e, "attr", where), where, "attr");
        out.entry.attribute = attribute(attr, where);
        out.value = numberOf(required(e, "value", where), where, attr);
        // kind defaults to 0 and must be a whole number from 0 to 17.
        double kind = numberOr(e, "kind", 0, where);
        if (kind < 0 || kind > 17 || kind != std::floor(kind)) fail(where, attr + ": kind must be 0 to 17");
        out.entry.kind = ModifierKindFromByte(static_cast<std::uint8_t>(kind));
        // Conditions and targets are rejected when the caller's kind of item does not allow them.
        if (const Json* c = member(e, "cond")) {
            if (!allowCondition) fail(where, attr + ": this kind of item has no conditions");
            out.entry.condition = conditionOf(*c, where);
        }
        if (const Json* t = member(e, "targets")) {
            if (!allowTargets) fail(where, attr + ": this kind of item has no targets");
            out.entry.targets = groupKey(t, where, true);
        }
        if (const Json* s = member(e, "scale")) out.scale = scaleOf(textOf(*s, where, "scale"), where);
        // Any key outside the six known fields is an error, so a misspelt field cannot be silently
        // ignored.
        for (auto it = e.begin(); it != e.end(); ++it) {
            static const std::set<std::string> known = {"attr", "value", "kind", "cond", "targets", "scale"};
            if (!known.count(it.key())) fail(where, attr + ": unknown field " + q(it.key()));
        }
        return out;
    }
    // Parses an optional list of entries; an absent key gives an empty list.
    std::vector<SourceEntry> entries(const Json& item, const char* key, const Where& where, bool allowCondition,
                                     bool allowTargets) {
        std::vector<SourceEntry> out;
        const Json* list = member(item, key);
        if (!list) return out;
        if (!list->is_array()) fail(where, std::string("\"") + key + "\" must be a list");
        for (const auto& e : *list) out.push_back(entry(e, where, allowCondition, allowTargets));
        return out;
    }
    // Scales a value for one tier. With up = 2, Up turns 10 into 20 and Down turns 10 into 5.
    // Bonus scales only the distance from 1, so 1.1 becomes 1 + 0.1 × 2 = 1.2. Cost multiplies by
    // tier.cost instead.
    static float scaled(const SourceEntry& e, const Tier& tier, const Where& where) {
        double v = e.value;
        switch (e.scale) {
            case Scale::Fixed: break;
            case Scale::Up: v *= tier.up; break;
            case Scale::Down: v /= tier.up; break;
            case Scale::Cost: v *= tier.cost; break;
            case Scale::Bonus: v = 1.0 + (v - 1.0) * tier.up; break;
        }
        return toFloat(v, where);
    }
    static float toFloat(double v, const Where& where) {
        // Rejects NaN, infinities and magnitudes a float cannot hold.
        if (!std::isfinite(v) || std::abs(v) > std::numeric_limits<float>::max()) fail(where, "value out of range");
        return static_cast<float>(v);
    }
    // Converts entries for items without tiers; any scale word is ignored and the value is used as
    // written.
    std::vector<TItemAttribute> plainEntries(const std::vector<SourceEntry>& source, const Where& where) {
        std::vector<TItemAttribute> out;
        for (const auto& e : source) {
            TItemAttribute a = e.entry;
            a.value = toFloat(e.value, where);
            out.push_back(a);
        }
        return out;
    }

    // ------------------------------------------------------------ attribute names, groups

    void readAttributes() {
        Json doc = load("attributes.json");
        Where where{display("attributes.json"), ""};
        std::set<std::string> seen;
        // Attributes get their ids by findOrAdd in file order.
        for (const auto& a : listOf(doc, "attributes", where)) {
            std::string name = to8Bit(textOf(a, where, "attribute"), where, "attribute");
            Where w{where.file, "attribute " + q(name)};
            if (name.empty() || name.size() > 255) fail(w, "attribute names are 1 to 255 characters");
            if (pack_.attributeNames.find(name) >= 0) fail(w, "duplicate attribute");
            pack_.attributeNames.findOrAdd(name);
        }
        // Freezing follows the last name; every later lookup uses find only.
        pack_.attributeNames.freeze();
    }

    void readGroups() {
        // Ship classes come first, in the order the ship loader interns them,
        // so that a CANBEFITTEDON value names the same class in both tables.
        for (const auto& name : classOrder_) pack_.itemGroups.findOrAdd(name);
        Json doc = load("groups.json");
        Where where{display("groups.json"), ""};
        for (const auto& g : listOf(doc, "groups", where)) {
            std::string name = to8Bit(textOf(g, where, "group"), where, "group");
            Where w{where.file, "group " + q(name)};
            if (name.empty() || name.size() > 255) fail(w, "group names are 1 to 255 characters");
            // Ship classes were interned just above, so a group repeating a class name is refused.
            if (pack_.itemGroups.find(name) >= 0) fail(w, "duplicate group (ship classes are groups already)");
            pack_.itemGroups.findOrAdd(name);
        }
        pack_.itemGroups.freeze();
    }

    // ------------------------------------------------------------ factions, icons, market

    void readFactions() {
        // The document is kept because readShips later reads each faction's "style" object from
        // it.
        factionsDoc_ = load("factions.json");
        Where where{display("factions.json"), ""};
        const Json& list = listOf(factionsDoc_, "factions", where);
        // Bits follow file order: the first faction gets bit 1 and the tenth gets 1 << 9 = 512.
        if (list.size() != 10) fail(where, "there must be exactly ten factions, one per faction bit");
        std::set<std::string> seen;
        int k = 0;
        for (const auto& f : list) {
            Faction faction;
            Where w{where.file, "faction"};
            faction.name = name8(f, "name", 255, w);
            w.item = "faction " + q(faction.name);
            unique(seen, faction.name, w, "faction");
            faction.bit = static_cast<std::uint16_t>(1u << k++);
            // The icon is optional here, but finalChecks requires faction k's icon to be module
            // icon 7 + k.
            faction.icon = replaceAll(text8(f, "icon", w), "/", "\\");
            pack_.factions.push_back(faction);
        }
    }
    // Linear, exact-name search over the ten factions.
    const Faction& faction(const std::string& name, const Where& where) {
        for (const auto& f : pack_.factions)
            if (f.name == name) return f;
        fail(where, "unknown faction " + q(name));
    }

    // Reads one icon drawing. Size defaults to the caller's value, shape to square, fill to
    // #808080 and ink to #ffffff, and text to empty. The size must end up 16 or 32.
    IconDefinition iconDefinition(const Json& v, const Where& where, int size) {
        IconDefinition def;
        def.name = replaceAll(name8(v, "name", 255, where), "/", "\\");
        Where w{where.file, "icon " + q(def.name)};
        // The check runs on the name with ".ico" appended, the form used as a file name.
        if (!isSafeIconName(def.name + ".ico")) fail(w, "the icon name leaves the icons folder");
        def.size = static_cast<int>(numberOr(v, "size", size, w));
        if (def.size != 16 && def.size != 32) fail(w, "icons are 16 or 32 pixels");
        if (!parseIconShape(textOr(v, "shape", "square", w), def.art.shape)) fail(w, "unknown shape");
        if (!parseRgb(textOr(v, "fill", "#808080", w), def.art.fill)) fail(w, "fill must be #rrggbb");
        if (!parseRgb(textOr(v, "ink", "#ffffff", w), def.art.ink)) fail(w, "ink must be #rrggbb");
        def.art.text = textOr(v, "text", "", w);
        if (!iconTextDrawable(def.art.text)) fail(w, "text must be up to three letters, digits or + - % / ? ! < > .");
        return def;
    }
    // Registers a new module icon and returns its index in iconNames. Its position in iconFiles is
    // recorded separately. The exact name must be new to iconIndex_, and the upper-cased name must
    // be new among all icon files.
    std::uint32_t addModuleIcon(const Json& v, const Where& where) {
        IconDefinition def = iconDefinition(v, where, 16);
        auto it = iconIndex_.find(def.name);
        if (it != iconIndex_.end()) fail(where, "icon " + q(def.name) + " is defined twice");
        if (!iconFileNames_.insert(upperText(def.name)).second)
            fail(where, "icon file " + q(def.name) + " is defined twice");
        auto index = static_cast<std::uint32_t>(pack_.iconNames.size());
        iconIndex_[def.name] = index;
        moduleIconFile_[def.name] = pack_.iconFiles.size();
        pack_.iconNames.push_back(def.name);
        pack_.iconFiles.push_back(def);
        return index;
    }
    // Module icons come first, so they take iconNames indices 0, 1, … in file order; icons defined
    // inline in items follow later. Interface icons only add files, and their names share the
    // case-insensitive uniqueness set.
    void readIcons() {
        Json doc = load("icons.json");
        Where where{display("icons.json"), ""};
        for (const auto& v : listOf(doc, "moduleIcons", where)) addModuleIcon(v, where);
        for (const auto& v : listOf(doc, "interface", where)) {
            IconDefinition def = iconDefinition(v, where, 16);
            if (!iconFileNames_.insert(upperText(def.name)).second)
                fail(where, "icon file " + q(def.name) + " is defined twice");
            pack_.iconFiles.push_back(def);
        }
    }

    void readMarketNode(const Json& node, const std::string& prefix, const Where& where, std::vector<std::string>& lines) {
        std::string name;
        const Json* children = nullptr;
        if (node.is_string()) {
            name = to8Bit(node.get<std::string>(), where, "category");
        } else {
            name = name8(node, "name", kCategoryNameMax, where);
            children = member(node, "children");
        }
        if (name.empty() || name.find('\\') != std::string::npos || name.find('/') != std::string::npos)
            fail(where, "category name " + q(name) + " is empty or holds a path separator");
        if (name.size() > kCategoryNameMax) fail(where, "category name " + q(name) + " is too long");
        std::string path = prefix.empty() ? name : prefix + "\\" + name;
        // Duplicates are checked on the full path, so the same name may appear under different
        // parents.
        if (std::find(lines.begin(), lines.end(), path) != lines.end()) fail(where, "duplicate category " + q(path));
        lines.push_back(path);
        if (children) {
            if (!children->is_array()) fail(where, "\"children\" must be a list");
            for (const auto& c : *children) readMarketNode(c, path, where, lines);
        }
    }
    void readMarket() {
        Json doc = load("market.json");
        Where where{display("market.json"), ""};
        std::vector<std::string> lines;
        for (const auto& node : listOf(doc, "market", where)) readMarketNode(node, "", where, lines);
        pack_.categories = TCategoryList(std::move(lines));
    }

    // ------------------------------------------------------------ tiers

    void readTiers() {
        // Each key of the "tiers" object names a tier. category defaults to Market, up and cost to
        // 1, and level to 0.
        Json doc = load("variants.json");
        Where where{display("variants.json"), ""};
        const Json& tiers = required(doc, "tiers", where);
        if (!tiers.is_object()) fail(where, "\"tiers\" must be an object");
        for (auto it = tiers.begin(); it != tiers.end(); ++it) {
            Where w{where.file, "tier " + q(it.key())};
            Tier t;
            t.suffix = text8(it.value(), "suffix", w);
            t.category = categoryBit(textOr(it.value(), "category", "Market", w), w);
            t.up = numberOr(it.value(), "up", 1.0, w);
            t.cost = numberOr(it.value(), "cost", 1.0, w);
            // A fractional level is truncated by the cast before the range check.
            t.level = static_cast<std::int32_t>(numberOr(it.value(), "level", 0, w));
            // up and cost must be positive. A level of 0 leaves requirements alone.
            if (t.up <= 0 || t.cost <= 0 || t.level < 0 || t.level > 5) fail(w, "value out of range");
            tiers_[it.key()] = t;
        }
    }
    // Maps a category name to its single bit: 1, 2, 4 or 8.
    static std::uint8_t categoryBit(const std::string& name, const Where& where) {
        static const std::map<std::string, std::uint8_t> bits = {{"Market", 1}, {"Faction", 2}, {"Complex", 4}, {"Commander", 8}};
        auto it = bits.find(name);
        if (it == bits.end()) fail(where, "unknown module category " + q(name));
        return it->second;
    }

    // ------------------------------------------------------------ skills, implants, boosters

    void readSkills() {
        auto docs = loadFolder("skills");
        // First pass: names, so that prerequisites may name later skills.
        std::vector<std::pair<Where, const Json*>> items;
        std::vector<std::string> groups;
        for (const auto& [file, doc] : docs) {
            Where where{file, ""};
            std::string fileGroup = text8(doc, "group", where);
            for (const auto& s : listOf(doc, "skills", where)) {
                Where w{file, "skill"};
                std::string name = name8(s, "name", kMaxSkillNameLength, w);
                w.item = "skill " + q(name);
                // Exact duplicates and duplicates differing only in case are both refused.
                if (skillIndex_.count(name) || skillUpper_.count(upperText(name))) fail(w, "duplicate skill");
                skillUpper_.insert(upperText(name));
                // A skill's index is its position in items, which is also its final position in
                // pack_.skills.skills.
                skillIndex_[name] = static_cast<std::int32_t>(items.size());
                items.emplace_back(w, &s);
                // A skill's own "group" overrides the file-level group.
                std::string g = member(s, "group") ? text8(s, "group", w) : fileGroup;
                if (g.empty()) fail(w, "no skill group");
                if (g.size() > 255) fail(w, "skill group name too long");
                groups.push_back(g);
            }
        }
        // Sized once before the second pass, so requirement pointers into this vector stay valid.
        pack_.skills.skills.resize(items.size());
        std::map<std::uint32_t, std::string> ids;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Where& w = items[i].first;
            const Json& s = *items[i].second;
            TSkill& skill = pack_.skills.skills[i];
            skill.name = name8(s, "name", kMaxSkillNameLength, w);
            skill.typeId = typeId(s, "skill", skill.name, w);
            uniqueTypeId(ids, skill.typeId, skill.name, w);
            // Skill groups are interned in skill order.
            skill.group = pack_.skills.groups.findOrAdd(groups[i]);
            skill.description = text8(s, "description", w);
            // rank defaults to 1 and must be a whole number from 1 to 16.
            double rank = numberOr(s, "rank", 1, w);
            if (rank < 1 || rank > 16 || rank != std::floor(rank)) fail(w, "rank must be 1 to 16");
            skill.rank = static_cast<std::int32_t>(rank);
            skill.primary = trainingAttribute(textOr(s, "primary", "Intelligence", w), w);
            skill.secondary = trainingAttribute(textOr(s, "secondary", "Memory", w), w);
            skill.effects = plainEntries(entries(s, "effects", w, false, true), w);
            skill.prerequisites = requirements<6>(s, w);
            // Rejects a skill that names itself among its prerequisites.
            for (const auto& p : skill.prerequisites)
                if (p.skill == &skill) fail(w, "a skill cannot require itself");
        }
        pack_.skills.groups.freeze();
        pack_.skills.leadershipGroup = pack_.skills.groups.find("Leadership");
    }
    // Returns the position in the list. The readSkills defaults, Intelligence and Memory, become 0
    // and 4.
    static std::uint8_t trainingAttribute(const std::string& name, const Where& where) {
        static const std::array<const char*, 5> names = {"Intelligence", "Perception", "Charisma", "Willpower", "Memory"};
        for (std::size_t i = 0; i < names.size(); ++i)
            if (name == names[i]) return static_cast<std::uint8_t>(i);
        fail(where, "unknown training attribute " + q(name));
    }

    // Implants need a unique name, a market category, an icon and a whole-number slot from 1 to
    // 10. They carry no typeId.
    void readImplants() {
        Json doc = load("implants.json");
        Where where{display("implants.json"), ""};
        std::set<std::string> seen;
        for (const auto& v : listOf(doc, "implants", where)) {
            Where w{where.file, "implant"};
            TImplant imp;
            imp.name = name8(v, "name", kMaxImplantNameLength, w);
            w.item = "implant " + q(imp.name);
            unique(seen, imp.name, w, "implant");
            imp.marketGroup = static_cast<std::int32_t>(market(v, w));
            imp.groupKey = groupKey(member(v, "groups"), w, false);
            double slot = numberOf(required(v, "slot", w), w, "slot");
            if (slot < 1 || slot > 10 || slot != std::floor(slot)) fail(w, "implant slot must be 1 to 10");
            imp.slot = static_cast<std::int32_t>(slot);
            imp.icon = static_cast<std::int32_t>(icon(v, w));
            imp.description = text8(v, "description", w);
            imp.effects = plainEntries(entries(v, "effects", w, false, true), w);
            imp.requirements = requirements<3>(v, w);
            pack_.skills.implants.push_back(std::move(imp));
        }
    }

    void readBoosters() {
        Json doc = load("boosters.json");
        Where where{display("boosters.json"), ""};
        std::set<std::string> seen;
        std::map<std::uint32_t, std::string> ids;
        // EFFECTCHANCE is looked up once. Its absence matters only for boosters that declare side
        // effects.
        std::int32_t chance = pack_.attributeNames.find("EFFECTCHANCE");
        for (const auto& v : listOf(doc, "boosters", where)) {
            Where w{where.file, "booster"};
            TBooster b;
            b.name = name8(v, "name", kMaxBoosterNameLength, w);
            w.item = "booster " + q(b.name);
            unique(seen, b.name, w, "booster");
            b.typeId = typeId(v, "booster", b.name, w);
            uniqueTypeId(ids, b.typeId, b.name, w);
            b.marketGroup = static_cast<std::int32_t>(market(v, w));
            b.groupKey = groupKey(member(v, "groups"), w, false);
            double slot = numberOf(required(v, "slot", w), w, "slot");
            if (slot < 1 || slot > 3 || slot != std::floor(slot)) fail(w, "booster slot must be 1 to 3");
            b.slot = static_cast<std::int32_t>(slot);
            b.icon = static_cast<std::int32_t>(icon(v, w));
            b.effects = plainEntries(entries(v, "effects", w, false, true), w);
            // Each side effect becomes two entries: the penalty itself, then an EFFECTCHANCE entry
            // of kind StackedModifier holding its chance. For example,
            // {"attr":"SPEED","value":0.9,"chance":0.3} adds SPEED 0.9 with kBoosterPenaltyKind
            // followed by EFFECTCHANCE 0.3.
            if (const Json* sides = member(v, "sideEffects")) {
                if (chance < 0) fail(w, "side effects need the attribute EFFECTCHANCE");
                if (!sides->is_array()) fail(w, "\"sideEffects\" must be a list");
                for (const auto& s : *sides) {
                    std::string attr = textOf(required(s, "attr", w), w, "attr");
                    TItemAttribute side;
                    side.attribute = attribute(attr, w);
                    side.value = toFloat(numberOf(required(s, "value", w), w, attr), w);
                    side.kind = kBoosterPenaltyKind;
                    side.targets = groupKey(member(s, "targets"), w, true);
                    double p = numberOf(required(s, "chance", w), w, "chance");
                    // The chance is a probability from 0 to 1.
                    if (p < 0 || p > 1) fail(w, attr + ": chance must be 0 to 1");
                    TItemAttribute c;
                    c.attribute = chance;
                    c.value = static_cast<float>(p);
                    c.kind = ModifierKind::StackedModifier;
                    b.effects.push_back(side);
                    b.effects.push_back(c);
                }
            }
            // Also covers penalty entries written by hand in "effects": each must be directly
            // followed by its EFFECTCHANCE entry.
            for (std::size_t i = 0; i < b.effects.size(); ++i)
                if (b.effects[i].kind == kBoosterPenaltyKind &&
                    (i + 1 == b.effects.size() || b.effects[i + 1].kind != ModifierKind::StackedModifier ||
                     b.effects[i + 1].attribute != chance))
                    fail(w, "every side effect (kind 10) must be followed by its EFFECTCHANCE entry (kind 9)");
            b.requirements = requirements<3>(v, w);
            pack_.skills.boosters.push_back(std::move(b));
        }
    }

    // ------------------------------------------------------------ charges

    void readCharges() {
        // Charge groups are numbered from 1 in file order, so no group gets id 0.
        Json doc = load("charges.json");
        Where where{display("charges.json"), ""};
        std::uint32_t next = 1;
        for (const auto& g : listOf(doc, "chargeGroups", where)) {
            std::string name = to8Bit(textOf(g, where, "charge group"), where, "charge group");
            if (chargeGroups_.count(name)) fail(where, "duplicate charge group " + q(name));
            chargeGroups_[name] = next++;
        }
        std::vector<TCharge> charges;
        TNameTable groupNames;
        std::set<std::string> seen;
        std::map<std::uint32_t, std::string> ids;
        for (const auto& v : listOf(doc, "charges", where)) {
            Where w{where.file, "charge"};
            TCharge c;
            c.name = name8(v, "name", kChargeNameMax, w);
            w.item = "charge " + q(c.name);
            unique(seen, c.name, w, "charge");
            c.volume = toFloat(numberOf(required(v, "volume", w), w, "volume"), w);
            // The volume must be positive.
            if (!(c.volume > 0)) fail(w, "volume must be above 0");
            // The charge's type id is stored in secondValue.
            c.secondValue = typeId(v, "charge", c.name, w);
            uniqueTypeId(ids, c.secondValue, c.name, w);
            c.chargeGroup = chargeGroupId(textOf(required(v, "chargeGroup", w), w, "chargeGroup"), w);
            std::string groupName = name8(v, "groupName", 255, w);
            // Group names go into a table of the charge database, separate from item groups.
            c.groupName = groupNames.findOrAdd(groupName);
            c.groups = groupKey(member(v, "groups"), w, false);
            for (const auto& e : entries(v, "attributes", w, false, false)) {
                // Only kinds up to Stacked are allowed in charge entries; any scale word is
                // ignored.
                if (e.entry.kind > ModifierKind::Stacked) fail(w, "charge entries have kinds 0 to 3");
                c.entries.push_back({e.entry.attribute, toFloat(e.value, w), e.entry.kind});
            }
            c.requirements = requirements<3>(v, w);
            charges.push_back(std::move(c));
        }
        pack_.charges = TChargeDatabase(std::move(charges), std::move(groupNames));
    }
    std::uint32_t chargeGroupId(const std::string& name, const Where& where) {
        auto it = chargeGroups_.find(name);
        if (it == chargeGroups_.end()) fail(where, "unknown charge group " + q(name));
        return it->second;
    }

    // ------------------------------------------------------------ modules and drones

    static SlotKind slotOf(const std::string& name, const Where& where) {
        // Maps the slot words to slot kinds.
        static const std::map<std::string, SlotKind> slots = {
            {"low", SlotKind::Low}, {"med", SlotKind::Medium}, {"high", SlotKind::High}, {"rig", SlotKind::Rig}, {"subsystem", SlotKind::Subsystem}};
        auto it = slots.find(name);
        if (it == slots.end()) fail(where, "unknown slot kind " + q(name));
        return it->second;
    }
    // ORs the named capability bits together. An absent list gives 0, and repeating a flag has no
    // extra effect.
    static std::uint32_t flagsOf(const Json* list, const Where& where) {
        static const std::map<std::string, std::uint32_t> flags = {
            {"activate", kCanActivate}, {"project", kCanProject}, {"limited", kLimitedActive},
            {"overload", kCanOverload}, {"fleet", kGivesFleetBonus}};
        std::uint32_t bits = 0;
        if (!list) return bits;
        if (!list->is_array()) fail(where, "\"flags\" must be a list");
        for (const auto& f : *list) {
            auto it = flags.find(textOf(f, where, "flag"));
            if (it == flags.end()) fail(where, "unknown flag " + q(f.get<std::string>()));
            bits |= it->second;
        }
        return bits;
    }

    // CANBEFITTEDON entries may name a ship class instead of a number.
    void resolveClassEntries(const Json& family, std::vector<SourceEntry>& list, const Where& where) {
        // Each named class becomes a CANBEFITTEDON entry of Fixed scale. Its value is the class's
        // position in classOrder_, the order readGroups interns classes in. With classOrder_
        // [Frigate, Light Hull, Cruiser], "Cruiser" gives 2.
        const Json* fits = member(family, "fitsOn");
        if (!fits) return;
        if (!fits->is_array()) fail(where, "\"fitsOn\" must be a list of ship classes");
        std::int32_t attr = attribute("CANBEFITTEDON", where);
        for (const auto& c : *fits) {
            std::string name = to8Bit(textOf(c, where, "ship class"), where, "ship class");
            if (name.empty()) continue;  // lets a template leave a family unrestricted
            auto it = std::find(classOrder_.begin(), classOrder_.end(), name);
            if (it == classOrder_.end()) fail(where, "unknown ship class " + q(name));
            SourceEntry e;
            e.entry.attribute = attr;
            e.value = static_cast<double>(it - classOrder_.begin());
            list.push_back(e);
        }
    }

    // A family entry with "name" is a single module; one with "base" expands into one module per
    // variant. Shared fields go into a prototype once. Each variant copies it and scales every
    // source entry for its tier.
    void readModules() {
        std::vector<TModule> modules;
        std::map<std::uint32_t, std::string> ids;
        for (const auto& [file, doc] : loadFolder("modules")) {
            Where where{file, ""};
            for (const auto& family : listOf(doc, "modules", where)) {
                bool single = member(family, "name") != nullptr;
                std::string base = single ? name8(family, "name", kModuleNameMax, where)
                                          : name8(family, "base", kModuleNameMax, where);
                Where w{file, (single ? "module " : "module family ") + q(base)};
                TModule proto;
                proto.slotKind = slotOf(textOf(required(family, "slot", w), w, "slot"), w);
                proto.marketGroup = market(family, w);
                proto.iconIndex = icon(family, w);
                proto.capabilities = flagsOf(member(family, "flags"), w);
                proto.groups = groupKey(member(family, "groups"), w, false);
                // Slot 0 is filled first whenever any group is given, so 0 there means no groups
                // at all.
                if (proto.groups[0] == 0) fail(w, "a module needs at least one item group");
                proto.description = text8(family, "description", w);
                proto.requirements = requirements<3>(family, w);
                auto source = entries(family, "attributes", w, true, true);
                resolveClassEntries(family, source, w);
                // A named charge group becomes a Fixed CHARGEGROUP entry holding the group's id,
                // which finalChecks later matches against charges.
                if (const Json* cg = member(family, "chargeGroup")) {
                    SourceEntry e;
                    e.entry.attribute = attribute("CHARGEGROUP", w);
                    e.value = chargeGroupId(to8Bit(textOf(*cg, w, "chargeGroup"), w, "chargeGroup"), w);
                    source.push_back(e);
                }

                std::vector<std::pair<std::string, Tier>> variants;
                if (single) {
                    // A single module defaults to tier "I". Its own "category" overrides that
                    // tier's category for this module only, since tierNamed returns a copy.
                    Tier t = tierNamed(textOr(family, "tier", "I", w), w);
                    if (const Json* c = member(family, "category")) t.category = categoryBit(textOf(*c, w, "category"), w);
                    variants.emplace_back(base, t);
                } else {
                    const Json* list = member(family, "variants");
                    Json fallback = Json::array({"I", "II"});
                    if (!list) list = &fallback;
                    if (!list->is_array()) fail(w, "\"variants\" must be a list");
                    for (const auto& v : *list) variants.push_back(variant(v, base, w));
                }
                for (const auto& [name, tier] : variants) {
                    Where vw{file, "module " + q(name)};
                    if (name.size() > kModuleNameMax)
                        fail(vw, "name longer than " + std::to_string(kModuleNameMax) + " characters");
                    // moduleNames_ spans every module file and is case-insensitive; readDrones
                    // also checks drone names against it.
                    unique(moduleNames_, name, vw, "module");
                    TModule m = proto;
                    m.name = name;
                    // Only a single module may give an explicit typeId. Family variants pass an
                    // empty object, so their ids are hashed from their full names.
                    m.typeId = typeId(single ? family : Json::object(), "module", name, vw);
                    uniqueTypeId(ids, m.typeId, name, vw);
                    m.categoryBits = tier.category;
                    for (const auto& e : source) {
                        TItemAttribute a = e.entry;
                        a.value = scaled(e, tier, vw);
                        m.entries.push_back(a);
                    }
                    // For example, a tier with level 4 turns a first requirement of [skill, 2]
                    // into [skill, 4]. A module without requirements is unchanged.
                    if (tier.level > 0 && m.requirements[0].skill && m.requirements[0].level < tier.level)
                        m.requirements[0].level = tier.level;
                    modules.push_back(std::move(m));
                }
            }
        }
        // Held until readDrones builds the module database from both lists.
        modules_ = std::move(modules);
    }
    Tier tierNamed(const std::string& name, const Where& where) {
        auto it = tiers_.find(name);
        if (it == tiers_.end()) fail(where, "unknown tier " + q(name));
        return it->second;
    }
    // "I", "II" (base + the tier's suffix), "tier:Prefix" (prefix + " " + base)
    // or {"tier": ..., "name": full name}.
    std::pair<std::string, Tier> variant(const Json& v, const std::string& base, const Where& where) {
        if (v.is_object()) {
            Tier t = tierNamed(textOf(required(v, "tier", where), where, "tier"), where);
            return {name8(v, "name", 255, where), t};
        }
        std::string text = to8Bit(textOf(v, where, "variant"), where, "variant");
        std::size_t colon = text.find(':');
        if (colon == std::string::npos) {
            Tier t = tierNamed(text, where);
            return {base + t.suffix, t};
        }
        Tier t = tierNamed(text.substr(0, colon), where);
        return {text.substr(colon + 1) + " " + base, t};
    }

    void readDrones() {
        Json doc = load("drones.json");
        Where where{display("drones.json"), ""};
        std::vector<TDrone> drones;
        std::set<std::string> seen;
        std::map<std::uint32_t, std::string> ids;
        for (const auto& v : listOf(doc, "drones", where)) {
            Where w{where.file, "drone"};
            TDrone d;
            d.name = name8(v, "name", kDroneNameMax, w);
            w.item = "drone " + q(d.name);
            unique(seen, d.name, w, "drone");
            // Drone names must also differ, ignoring case, from every module name read before.
            if (moduleNames_.count(upperText(d.name))) fail(w, "a module has the same name");
            d.typeId = typeId(v, "drone", d.name, w);
            uniqueTypeId(ids, d.typeId, d.name, w);
            d.marketGroup = market(v, w);
            d.capabilities = flagsOf(member(v, "flags"), w);
            d.groups = groupKey(member(v, "groups"), w, false);
            if (d.groups[0] == 0) fail(w, "a drone needs at least one item group");
            // Drone values are used as written, with conditions and targets allowed.
            d.entries = plainEntries(entries(v, "attributes", w, true, true), w);
            d.requirements = requirements<3>(v, w);
            drones.push_back(std::move(d));
        }
        // The module database needs the modules and the drones together, so it is built only here.
        pack_.modules = TModuleDatabase(std::move(modules_), std::move(drones));
    }

    // ------------------------------------------------------------ ships

    void readShipClasses() {
        // Documents are kept for readShips. Class and hull names are recorded in first-seen order.
        shipDocs_ = loadFolder("ships");
        for (const auto& [file, doc] : shipDocs_) {
            Where where{file, ""};
            for (const auto& cls : listOf(doc, "classes", where)) {
                Where w{file, "ship class"};
                std::string first = name8(cls, "class", 255, w);
                std::string second = name8(cls, "hull", 255, w);
                w.item = "ship class " + q(first);
                const Json& ships = listOf(cls, "ships", w);
                // The names are added once per ship, so a class whose ship list is empty
                // contributes no names.
                for (std::size_t i = 0; i < ships.size(); ++i) {
                    for (const auto& n : {first, second})
                        if (std::find(classOrder_.begin(), classOrder_.end(), n) == classOrder_.end())
                            classOrder_.push_back(n);
                }
            }
        }
    }

    void readShips() {
        std::vector<TShip> ships;
        TNameTable classes;
        std::set<std::string> seen;
        std::map<std::uint32_t, std::string> ids;
        // Faction styles are read from the raw document kept by readFactions.
        const Json& factionList = factionsDoc_["factions"];
        for (const auto& [file, doc] : shipDocs_) {
            // "classes" and "ships" were already checked to be lists in readShipClasses.
            for (const auto& cls : doc["classes"]) {
                Where cw{file, "ship class " + q(cls["class"].get<std::string>())};
                std::string first = name8(cls, "class", 255, cw);
                std::string second = name8(cls, "hull", 255, cw);
                const Json& base = required(cls, "base", cw);
                if (!base.is_object()) fail(cw, "\"base\" must be an object of attribute values");
                for (const auto& s : cls["ships"]) {
                    Where w{file, "ship"};
                    TShip ship;
                    ship.name = name8(s, "name", kShipNameMax, w);
                    w.item = "ship " + q(ship.name);
                    unique(seen, ship.name, w, "ship");
                    ship.typeId = typeId(s, "ship", ship.name, w);
                    uniqueTypeId(ids, ship.typeId, ship.name, w);
                    // Class and hull names go into a table local to the ship database, interned in
                    // ship order.
                    ship.className = classes.findOrAdd(first);
                    ship.secondClassName = classes.findOrAdd(second);
                    std::string factionName = to8Bit(textOf(required(s, "faction", w), w, "faction"), w, "faction");
                    const Faction& f = faction(factionName, w);
                    ship.factionBit = f.bit;
                    ship.description = text8(s, "description", w);
                    ship.secondText = text8(s, "abilities", w);
                    const Json* style = nullptr;
                    // A faction's optional "style" object multiplies this ship's values; a later
                    // entry with the same name would win.
                    for (const auto& fj : factionList)
                        if (fj["name"] == factionName) style = member(fj, "style");
                    // Base values in the class's order, then attributes only this ship sets.
                    std::vector<std::pair<std::string, double>> values;
                    for (auto it = base.begin(); it != base.end(); ++it)
                        values.emplace_back(it.key(), numberOf(it.value(), cw, it.key()));
                    // In multiply mode, existing values are scaled and unknown keys skipped.
                    // Otherwise a key's value replaces the existing one or is appended. The calls
                    // run style, then scale, then set, so set wins. For example, base SPEED 200
                    // with style 1.1 and scale 0.5 gives 110, and set SPEED 300 makes it 300.
                    auto apply = [&](const Json* object, bool multiply) {
                        if (!object) return;
                        if (!object->is_object()) fail(w, "\"style\", \"scale\" and \"set\" must be objects");
                        for (auto it = object->begin(); it != object->end(); ++it) {
                            double v = numberOf(it.value(), w, it.key());
                            auto found = std::find_if(values.begin(), values.end(),
                                                      [&](const auto& p) { return p.first == it.key(); });
                            if (found == values.end()) {
                                if (multiply) continue;
                                values.emplace_back(it.key(), v);
                            } else {
                                found->second = multiply ? found->second * v : v;
                            }
                        }
                    };
                    apply(style, true);
                    apply(member(s, "scale"), true);
                    apply(member(s, "set"), false);
                    for (const auto& [attr, v] : values) {
                        TShipAttribute a;
                        // Every attribute key, whether base or added by set, must be a known
                        // attribute name.
                        a.attribute = attribute(attr, w);
                        a.value = toFloat(v, w);
                        ship.attributes.push_back(a);
                    }
                    if (const Json* bonuses = member(s, "bonuses")) {
                        if (!bonuses->is_array()) fail(w, "\"bonuses\" must be a list");
                        for (const auto& b : *bonuses) ship.bonuses.push_back(bonus(b, w));
                    }
                    // The counts are stored next to the lists.
                    ship.attributeCount = static_cast<std::int32_t>(ship.attributes.size());
                    ship.bonusCount = static_cast<std::int32_t>(ship.bonuses.size());
                    ship.requirements = requirements<3>(s, w);
                    checkShip(ship, w);
                    ships.push_back(std::move(ship));
                }
            }
        }
        pack_.ships = TShipDatabase(std::move(ships), std::move(classes));
    }
    // An object bonus has "skill" removed before parsing, because entry rejects unknown fields.
    // The skill then becomes the selector, the skill's index. A text bonus has no skill.
    TShipBonus bonus(const Json& b, const Where& where) {
        SourceEntry e = entry(b.is_object() ? withoutSkill(b) : b, where, false, true);
        TShipBonus out;
        out.attribute = e.entry.attribute;
        out.value = toFloat(e.value, where);
        out.kind = e.entry.kind;
        out.targets = e.entry.targets;
        if (const Json* skill = member(b, "skill"))
            out.selector = skillIndex(to8Bit(textOf(*skill, where, "skill"), where, "skill"), where);
        return out;
    }
    static Json withoutSkill(const Json& b) {
        Json copy = b;
        copy.erase("skill");
        return copy;
    }
    // A ship must carry every listed base attribute, with MASS first, and no value may be negative
    // or non-finite.
    void checkShip(const TShip& ship, const Where& where) {
        static const char* const needed[] = {
            "MASS", "CPU", "POWER", "HISLOTS", "MEDSLOTS", "LOWSLOTS", "CAPACITOR", "CAPRECHARGE", "SHIELD",
            "SHIELDRECHARGE", "ARMOR", "STRUCTURE", "SPEED", "SIGNATURERADIUS", "AGILITY", "WARPSPEED",
            "TARGETINGRANGE", "SCANRESOLUTION", "MAXTARGETS"};
        for (const char* n : needed)
            if (!ship.hasAttribute(pack_.attributeNames.find(n))) fail(where, std::string("missing base attribute ") + n);
        std::int32_t mass = pack_.attributeNames.find("MASS");
        if (ship.attributes.front().attribute != mass) fail(where, "MASS must be the first base attribute");
        for (const auto& a : ship.attributes)
            if (!std::isfinite(a.value) || a.value < 0)
                fail(where, "base attribute " + pack_.attributeNames.name(a.attribute) + " must not be negative");
    }

    // ------------------------------------------------------------ whole-pack checks

    void finalChecks() {
        Where where{display("factions.json"), ""};
        for (std::size_t k = 0; k < pack_.factions.size(); ++k) {
            const Faction& f = pack_.factions[k];
            auto it = iconIndex_.find(f.icon);
            // Faction k must use module icon 7 + k; the third faction (k = 2) needs icon 9. Module
            // icons 7 to 16 in icons.json order are therefore the faction icons.
            if (it == iconIndex_.end() || it->second != 7 + k)
                fail(Where{where.file, "faction " + q(f.name)},
                     "its icon must be module icon " + std::to_string(7 + k));
        }
        Where iw{display("icons.json"), ""};
        // Drops the last four characters, the extension, and checks the name case-insensitively
        // among all icon files.
        auto needIcon = [&](std::string_view file) {
            std::string name(file.substr(0, file.size() - 4));
            if (!iconFileNames_.count(upperText(name))) fail(iw, "the program needs the icon " + q(std::string(file)));
        };
        for (auto f : kInterfaceIcons) needIcon(f);
        for (auto f : kBigIcons) needIcon(f);
        for (auto f : kButtonFaceIcons) needIcon(f);
        for (auto f : kCaptionIcons) needIcon(f);
        // Icons in kBigIcons must be 32 pixels and every other icon 16.
        for (const auto& def : pack_.iconFiles) {
            bool big = std::any_of(kBigIcons.begin(), kBigIcons.end(),
                                   [&](std::string_view f) { return f.substr(0, f.size() - 4) == def.name; });
            if (big != (def.size == 32))
                fail(Where{iw.file, "icon " + q(def.name)}, big ? "parameter icons are 32 pixels" : "this icon is 16 pixels");
        }
        // Every module that takes charges must have some that fit.
        std::int32_t chargeGroup = pack_.attributeNames.find("CHARGEGROUP");
        std::int32_t capacity = pack_.attributeNames.find("CAPACITY");
        for (const auto& m : pack_.modules.modules()) {
            for (const auto& e : m.entries) {
                // The check is skipped when CHARGEGROUP is not an attribute.
                if (e.attribute != chargeGroup || chargeGroup < 0) continue;
                // The group id was stored as a float, so it is rounded back to the nearest whole
                // number.
                auto g = static_cast<std::uint32_t>(std::nearbyint(e.value));
                float cap = m.attribute(capacity);
                // A charge fits when its group matches and its volume is at most the module's
                // CAPACITY. With capacity 5, a charge of volume 0.01 fits.
                bool fits = std::any_of(pack_.charges.charges().begin(), pack_.charges.charges().end(),
                                        [&](const TCharge& c) { return c.chargeGroup == g && c.volume <= cap; });
                // The module's source file is not kept, so the message names the modules folder.
                if (!fits) fail(Where{"data/modules", "module " + q(m.name)}, "no charge of its group fits its CAPACITY");
            }
        }
    }

    fs::path root_;
    CompiledPack pack_;
    // Kept for readShips, which reads faction styles from it.
    Json factionsDoc_;
    // Ship documents, loaded once by readShipClasses and reused by readShips.
    std::vector<std::pair<std::string, Json>> shipDocs_;
    // Class and hull names in first-seen order; readGroups interns them first and fitsOn values
    // are positions here.
    std::vector<std::string> classOrder_;
    // Exact skill name to its index in pack_.skills.skills.
    std::map<std::string, std::int32_t> skillIndex_;
    // Upper-cased skill names, for case-insensitive duplicate detection.
    std::set<std::string> skillUpper_;
    // Exact module icon name to its index in pack_.iconNames.
    std::map<std::string, std::uint32_t> iconIndex_;
    // Module icon name to its position in pack_.iconFiles.
    std::map<std::string, std::size_t> moduleIconFile_;
    // Upper-cased names of every icon file, module and interface alike.
    std::set<std::string> iconFileNames_;
    // Charge group name to its id, numbered from 1.
    std::map<std::string, std::uint32_t> chargeGroups_;
    std::map<std::string, Tier> tiers_;
    // Upper-cased names of all modules, shared with readDrones.
    std::set<std::string> moduleNames_;
    // Modules waiting for readDrones to build the module database.
    std::vector<TModule> modules_;
};

}  // namespace

// Every error goes through fail during run; a finished pack is returned otherwise.
CompiledPack compilePack(const fs::path& sourceDir) { return Compiler(sourceDir).run(); }

}  // namespace zentyr::datapack
