/*
 * Reads and writes the binary item files for modules, drones, charges and ships, each a signed
 * record count followed by the records. RecordReader wraps a ByteReader and refuses counts that
 * the remaining data cannot hold. It checks attribute ids, item-group ids, skill indexes and icon
 * indexes against the context's tables whenever those are present. finish() refuses any bytes
 * after the last record. Skill requirements become pointers into the context's skill table, and
 * RecordWriter turns them back into indexes, so serializing needs that same table. Charge group
 * names and ship class names are interned in a TNameTable on load and written back as text.
 */
#include "core/itemdb/ItemDatabase.h"

#include <functional>
#include <stdexcept>

#include "core/characters/SkillRecords.h"
#include "core/util/Bytes.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// Smallest possible record of each file, used to refuse counts the file
// cannot hold.
constexpr std::size_t kSkillRefsSize = 3 * 8;
// Module fields in read order: type id 4, name length 1, description 4, market group 4, icon 4,
// slot 1, category bits 1, capabilities 4, groups 20, entry count 4, requirements 24. That totals
// 71 bytes with empty texts and no entries.
constexpr std::size_t kMinModuleRecord = 4 + 1 + 4 + 4 + 4 + 1 + 1 + 4 + 20 + 4 + kSkillRefsSize;
// Drone: type id, name length, market group, capabilities, groups, entry count and requirements,
// 61 bytes in all.
constexpr std::size_t kMinDroneRecord = 4 + 1 + 4 + 4 + 20 + 4 + kSkillRefsSize;
// Charge: name length, volume, second value, charge group, group-name length, groups, entry count
// and requirements, 62 bytes in all.
constexpr std::size_t kMinChargeRecord = 1 + 4 + 4 + 4 + 1 + 20 + 4 + kSkillRefsSize;
// Ship: type id, three name lengths, a 2-byte faction bit, two long-text lengths, attribute and
// bonus counts, and requirements, 49 bytes in all.
constexpr std::size_t kMinShipRecord = 4 + 1 + 1 + 1 + 2 + 4 + 4 + 4 + 4 + kSkillRefsSize;
// An item entry is attribute 4 + value 4 + kind 1 + condition 1 + targets 20 = 30 bytes. A charge
// entry keeps only the first three fields (9). A ship bonus adds a 4-byte selector to attribute,
// value, kind and targets (33).
constexpr std::size_t kItemEntrySize = 30;
constexpr std::size_t kChargeEntrySize = 9;
constexpr std::size_t kShipAttributeSize = 8;
constexpr std::size_t kShipBonusSize = 33;

// A ByteReader with the checks every item file shares.
class RecordReader {
public:
    RecordReader(std::span<const std::uint8_t> data, std::string fileName, const ItemLoadContext& context)
        : in(data, std::move(fileName)), ctx(context) {}

    // Record counts are read signed, while entry counts are read unsigned and widened to 64 bits.
    // Both go through ByteReader::count with the smallest size that one item can take.
    std::uint32_t recordCount(std::size_t minRecordSize, std::string_view what) {
        return in.count(in.i32(), minRecordSize, what);
    }

    std::uint32_t entryCount(std::size_t entrySize) {
        return in.count(static_cast<std::int64_t>(in.u32()), entrySize, "entry");
    }

    // Negative ids are not checked, and the range check is skipped when the context has no
    // attribute-name table.
    std::int32_t attributeId() {
        std::size_t at = in.offset();
        std::int32_t id = in.i32();
        if (id >= 0 && ctx.attributeNames && id >= ctx.attributeNames->count()) {
            in.failAt(at, "attribute identifier " + std::to_string(id) + " is outside the attribute-name table (" +
                              std::to_string(ctx.attributeNames->count()) + " names)");
        }
        return id;
    }

    // An item's groups, or a modifier's targets (which may start with kAllItems).
    TGroupKey groupKey(bool targets) {
        std::size_t at = in.offset();
        TGroupKey key = in.groupIds();
        // Without an item-group table in the context, ids are taken as read.
        if (!ctx.itemGroups) return key;
        for (std::size_t i = 0; i < key.size(); ++i) {
            std::uint32_t g = key[i];
            // Id 0 is never checked, and kAllItems is accepted only as the first id of a
            // modifier's targets. An out-of-range id is reported at its own 4-byte slot, at + 4 *
            // i.
            if (g == 0 || (targets && i == 0 && g == kAllItems)) continue;
            if (g >= static_cast<std::uint32_t>(ctx.itemGroups->count())) {
                in.failAt(at + 4 * i, "item-group identifier " + std::to_string(g) +
                                          " is outside the item-group table (" +
                                          std::to_string(ctx.itemGroups->count()) + " groups)");
            }
        }
        return key;
    }

    // -1 means no skill and gives nullptr; any other index must lie inside ctx.skills. The
    // returned pointer points into that table's storage.
    const TSkill* skill(std::int32_t index, std::size_t at) {
        if (index == -1) return nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= ctx.skills.size()) {
            in.failAt(at, "skill index " + std::to_string(index) + " is outside the skill table (" +
                              std::to_string(ctx.skills.size()) + " skills)");
        }
        return &ctx.skills[static_cast<std::size_t>(index)];
    }

    TSkillRequirements requirements() {
        TSkillRequirements reqs{};
        for (auto& r : reqs) {
            // The offset is taken for each reference, so an error names the exact skill reference.
            std::size_t at = in.offset();
            RawSkillRef raw = in.skillRef();
            r.skill = skill(raw.index, at);
            r.level = raw.level;
        }
        return reqs;
    }

    TItemAttribute itemEntry() {
        TItemAttribute e;
        e.attribute = attributeId();
        e.value = in.f32();
        e.kind = ModifierKindFromByte(in.u8());
        e.condition = ModifierConditionFromByte(in.u8());
        e.targets = groupKey(true);
        return e;
    }

    std::vector<TItemAttribute> itemEntries() {
        std::uint32_t n = entryCount(kItemEntrySize);
        std::vector<TItemAttribute> entries;
        entries.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) entries.push_back(itemEntry());
        return entries;
    }

    // Called after the last record; any leftover byte fails the whole file, with the number of
    // extra bytes in the message.
    void finish(std::string_view what) {
        if (!in.atEnd()) {
            in.fail(std::to_string(in.remaining()) + " unexpected bytes after the last " + std::string(what));
        }
    }

    ByteReader in;
    const ItemLoadContext& ctx;
};

// A ByteWriter that turns skill pointers back into indexes.
class RecordWriter {
public:
    explicit RecordWriter(std::span<const TSkill> skills) : skills_(skills) {}

    // Maps a pointer back to its index by pointer difference. std::less orders pointers even
    // across arrays, so a pointer from another table is refused. The table passed in must be the
    // one the database was loaded with.
    std::int32_t skillIndex(const TSkill* skill) const {
        if (!skill) return -1;
        std::less<const TSkill*> before;
        const TSkill* first = skills_.data();
        if (before(skill, first) || !before(skill, first + skills_.size())) {
            throw std::invalid_argument("a skill requirement points outside the skill table");
        }
        return static_cast<std::int32_t>(skill - first);
    }

    void requirements(const TSkillRequirements& reqs) {
        for (const auto& r : reqs) out.skillRef({skillIndex(r.skill), r.level});
    }

    // Writes the same layout that itemEntry() reads, behind an unsigned count.
    void itemEntries(const std::vector<TItemAttribute>& entries) {
        out.u32(static_cast<std::uint32_t>(entries.size()));
        for (const auto& e : entries) {
            out.i32(e.attribute);
            out.f32(e.value);
            out.u8(ToByte(e.kind));
            out.u8(ToByte(e.condition));
            out.groupIds(e.targets);
        }
    }

    // Counts are stored as signed 32-bit values and read back signed, so no more than 0x7FFFFFFF
    // records can be written.
    void recordCount(std::size_t n) {
        if (n > 0x7FFFFFFF) throw std::length_error("too many records");
        out.i32(static_cast<std::int32_t>(n));
    }

    ByteWriter out;

private:
    std::span<const TSkill> skills_;
};

// Throws std::invalid_argument for an index outside the table, so a record with a dangling name
// index fails serialization.
const std::string& tableName(const TNameTable& table, std::int32_t index, std::string_view what) {
    if (!table.contains(index)) {
        throw std::invalid_argument(std::string(what) + " index " + std::to_string(index) + " is not in its table");
    }
    return table.name(index);
}

template <typename Records>
auto findByName(Records& records, std::string_view name) -> decltype(records.data()) {
    for (auto& r : records) {
        if (sameTextIgnoreCase(r.name, name)) return &r;
    }
    return nullptr;
}

template <typename Records>
auto findByTypeId(Records& records, std::uint32_t typeId) -> decltype(records.data()) {
    // Returns the first record with this type id, or nullptr; a later duplicate is never returned.
    for (auto& r : records) {
        if (r.typeId == typeId) return &r;
    }
    return nullptr;
}

std::vector<TModule> readModules(RecordReader& r) {
    ByteReader& in = r.in;
    std::uint32_t n = r.recordCount(kMinModuleRecord, "module");
    std::vector<TModule> modules;
    modules.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        TModule m;
        m.typeId = in.u32();
        m.name = in.shortText(kModuleNameMax, "module name");
        m.description = in.longText("description");
        m.marketGroup = in.u32();
        std::size_t at = in.offset();
        m.iconIndex = in.u32();
        // Checked only when the context knows the icon count; an index equal to the count is
        // already outside the list.
        if (r.ctx.iconCount && m.iconIndex >= *r.ctx.iconCount) {
            in.failAt(at, "icon index " + std::to_string(m.iconIndex) + " is outside the icon list (" +
                              std::to_string(*r.ctx.iconCount) + " icons)");
        }
        at = in.offset();
        const std::uint8_t slotCode = in.u8();
        // The code must both map to a SlotKind and be a module slot; otherwise the error is placed
        // at the slot byte.
        const std::optional<SlotKind> slotKind = SlotKindFromCode(slotCode);
        if (!slotKind || !IsModuleSlotKind(*slotKind)) {
            in.failAt(at, "slot kind " + std::to_string(slotCode) + " is not 1 to 5");
        }
        m.slotKind = slotKind.value_or(SlotKind::None);
        m.categoryBits = in.u8();
        m.capabilities = in.u32();
        m.groups = r.groupKey(false);
        m.entries = r.itemEntries();
        m.requirements = r.requirements();
        modules.push_back(std::move(m));
    }
    r.finish("module");
    return modules;
}

std::vector<TDrone> readDrones(RecordReader& r) {
    ByteReader& in = r.in;
    std::uint32_t n = r.recordCount(kMinDroneRecord, "drone");
    std::vector<TDrone> drones;
    drones.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        TDrone d;
        d.typeId = in.u32();
        d.name = in.shortText(kDroneNameMax, "drone name");
        d.marketGroup = in.u32();
        d.capabilities = in.u32();
        d.groups = r.groupKey(false);
        d.entries = r.itemEntries();
        d.requirements = r.requirements();
        drones.push_back(std::move(d));
    }
    r.finish("drone");
    return drones;
}

}  // namespace

// ---------------------------------------------------------------- modules

TModuleDatabase TModuleDatabase::parse(std::span<const std::uint8_t> modulesDat, std::string modulesName,
                                       std::span<const std::uint8_t> dronesDat, std::string dronesName,
                                       const ItemLoadContext& context) {
    // Modules are read completely before drones, so a bad modules file fails before the drones
    // data is examined.
    RecordReader modulesIn(modulesDat, std::move(modulesName), context);
    std::vector<TModule> modules = readModules(modulesIn);
    RecordReader dronesIn(dronesDat, std::move(dronesName), context);
    std::vector<TDrone> drones = readDrones(dronesIn);
    return TModuleDatabase(std::move(modules), std::move(drones));
}

TModuleDatabase TModuleDatabase::load(const std::filesystem::path& modulesDat,
                                      const std::filesystem::path& dronesDat, const ItemLoadContext& context) {
    // Both files are read from disk before either is parsed.
    auto modules = readFileBytes(modulesDat);
    auto drones = readFileBytes(dronesDat);
    return parse(modules, displayPath(modulesDat), drones, displayPath(dronesDat), context);
}

std::vector<std::uint8_t> TModuleDatabase::serializeModules(std::span<const TSkill> skills) const {
    RecordWriter w(skills);
    w.recordCount(modules_.size());
    for (const auto& m : modules_) {
        // Field order mirrors readModules(), so parse() reads this output back.
        w.out.u32(m.typeId);
        w.out.shortText(m.name, kModuleNameMax);
        w.out.longText(m.description);
        w.out.u32(m.marketGroup);
        w.out.u32(m.iconIndex);
        w.out.u8(SlotKindCode(m.slotKind));
        w.out.u8(m.categoryBits);
        w.out.u32(m.capabilities);
        w.out.groupIds(m.groups);
        w.itemEntries(m.entries);
        w.requirements(m.requirements);
    }
    return w.out.take();
}

std::vector<std::uint8_t> TModuleDatabase::serializeDrones(std::span<const TSkill> skills) const {
    RecordWriter w(skills);
    w.recordCount(drones_.size());
    for (const auto& d : drones_) {
        // Mirrors readDrones(): drones carry no description, icon, slot or category bits.
        w.out.u32(d.typeId);
        w.out.shortText(d.name, kDroneNameMax);
        w.out.u32(d.marketGroup);
        w.out.u32(d.capabilities);
        w.out.groupIds(d.groups);
        w.itemEntries(d.entries);
        w.requirements(d.requirements);
    }
    return w.out.take();
}

const TModule* TModuleDatabase::moduleByName(std::string_view name) const {
    return findByName(modules_, name);
}
TModule* TModuleDatabase::moduleByName(std::string_view name) { return findByName(modules_, name); }
const TModule* TModuleDatabase::moduleByTypeId(std::uint32_t typeId) const {
    return findByTypeId(modules_, typeId);
}
TModule* TModuleDatabase::moduleByTypeId(std::uint32_t typeId) { return findByTypeId(modules_, typeId); }
const TDrone* TModuleDatabase::droneByName(std::string_view name) const {
    return findByName(drones_, name);
}
const TDrone* TModuleDatabase::droneByTypeId(std::uint32_t typeId) const {
    return findByTypeId(drones_, typeId);
}

// ---------------------------------------------------------------- charges

TChargeDatabase::TChargeDatabase(std::vector<TCharge> charges, TNameTable groupNames)
    : charges_(std::move(charges)), groupNames_(std::move(groupNames)) {
    // Both parse() and direct construction pass through here, so the table is frozen either way.
    groupNames_.freeze();
}

TChargeDatabase TChargeDatabase::parse(std::span<const std::uint8_t> chargesDat, std::string chargesName,
                                       const ItemLoadContext& context) {
    RecordReader r(chargesDat, std::move(chargesName), context);
    ByteReader& in = r.in;
    TNameTable groupNames;
    std::uint32_t n = r.recordCount(kMinChargeRecord, "charge");
    std::vector<TCharge> charges;
    charges.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        TCharge c;
        c.name = in.shortText(kChargeNameMax, "charge name");
        c.volume = in.f32();
        c.secondValue = in.u32();
        c.chargeGroup = in.u32();
        // Repeated group names share one table entry, and the charge keeps only its index.
        c.groupName = groupNames.findOrAdd(in.shortText(255, "group name"));
        c.groups = r.groupKey(false);
        std::uint32_t entries = r.entryCount(kChargeEntrySize);
        c.entries.reserve(entries);
        for (std::uint32_t k = 0; k < entries; ++k) {
            TChargeAttribute e;
            e.attribute = r.attributeId();
            e.value = in.f32();
            e.kind = ModifierKindFromByte(in.u8());
            c.entries.push_back(e);
        }
        c.requirements = r.requirements();
        charges.push_back(std::move(c));
    }
    r.finish("charge");
    return TChargeDatabase(std::move(charges), std::move(groupNames));
}

TChargeDatabase TChargeDatabase::load(const std::filesystem::path& chargesDat, const ItemLoadContext& context) {
    return parse(readFileBytes(chargesDat), displayPath(chargesDat), context);
}

std::vector<std::uint8_t> TChargeDatabase::serialize(std::span<const TSkill> skills) const {
    RecordWriter w(skills);
    w.recordCount(charges_.size());
    for (const auto& c : charges_) {
        w.out.shortText(c.name, kChargeNameMax);
        w.out.f32(c.volume);
        w.out.u32(c.secondValue);
        w.out.u32(c.chargeGroup);
        // The name is looked up by index and written as text for every charge, even when charges
        // share it.
        w.out.shortText(tableName(groupNames_, c.groupName, "charge group name"));
        w.out.groupIds(c.groups);
        w.out.u32(static_cast<std::uint32_t>(c.entries.size()));
        for (const auto& e : c.entries) {
            w.out.i32(e.attribute);
            w.out.f32(e.value);
            w.out.u8(ToByte(e.kind));
        }
        w.requirements(c.requirements);
    }
    return w.out.take();
}

const TCharge* TChargeDatabase::chargeByName(std::string_view name) const {
    return findByName(charges_, name);
}

// ---------------------------------------------------------------- ships

TShipDatabase::TShipDatabase(std::vector<TShip> ships, TNameTable classNames)
    : ships_(std::move(ships)), classNames_(std::move(classNames)) {
    classNames_.freeze();
}

TShipDatabase TShipDatabase::parse(std::span<const std::uint8_t> shipsDat, std::string shipsName,
                                   const ItemLoadContext& context) {
    RecordReader r(shipsDat, std::move(shipsName), context);
    ByteReader& in = r.in;
    TNameTable classNames;
    std::uint32_t n = r.recordCount(kMinShipRecord, "ship");
    std::vector<TShip> ships;
    ships.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        TShip s;
        s.typeId = in.u32();
        s.name = in.shortText(kShipNameMax, "ship name");
        // Both class names go into one table, so a name used as both primary and second class gets
        // one index.
        s.className = classNames.findOrAdd(in.shortText(255, "class name"));
        s.secondClassName = classNames.findOrAdd(in.shortText(255, "class name"));
        std::size_t at = in.offset();
        s.factionBit = in.u16();
        // The faction bit must be a single power of two from 1 to 512.
        if (!isFactionBit(s.factionBit)) {
            in.failAt(at, "faction bit " + std::to_string(s.factionBit) + " is not one of 1, 2, 4, ... 512");
        }
        s.description = in.longText("description");
        s.secondText = in.longText("second text");
        // A count of zero or less means no list.
        s.attributeCount = in.i32();
        // The raw signed count stays in attributeCount so serialize() can write a negative count
        // back. Only a positive count goes through the size check. Both counts come before both
        // lists.
        std::uint32_t attributes = s.attributeCount > 0 ? in.count(s.attributeCount, kShipAttributeSize, "attribute") : 0;
        s.bonusCount = in.i32();
        std::uint32_t bonuses = s.bonusCount > 0 ? in.count(s.bonusCount, kShipBonusSize, "bonus") : 0;
        s.attributes.reserve(attributes);
        for (std::uint32_t k = 0; k < attributes; ++k) {
            TShipAttribute a;
            a.attribute = r.attributeId();
            a.value = in.f32();
            s.attributes.push_back(a);
        }
        s.bonuses.reserve(bonuses);
        for (std::uint32_t k = 0; k < bonuses; ++k) {
            TShipBonus b;
            b.attribute = r.attributeId();
            b.value = in.f32();
            b.kind = ModifierKindFromByte(in.u8());
            at = in.offset();
            // The selector stays a raw int32; r.skill() only checks that it is -1 or a skill
            // index, and the pointer it returns is dropped.
            b.selector = in.i32();
            r.skill(b.selector, at);  // -1 or a skill index
            b.targets = r.groupKey(true);
            s.bonuses.push_back(b);
        }
        s.requirements = r.requirements();
        ships.push_back(std::move(s));
    }
    r.finish("ship");
    return TShipDatabase(std::move(ships), std::move(classNames));
}

TShipDatabase TShipDatabase::load(const std::filesystem::path& shipsDat, const ItemLoadContext& context) {
    return parse(readFileBytes(shipsDat), displayPath(shipsDat), context);
}

std::vector<std::uint8_t> TShipDatabase::serialize(std::span<const TSkill> skills) const {
    RecordWriter w(skills);
    w.recordCount(ships_.size());
    // For an empty list, a negative stored count is written back unchanged and anything else as 0.
    // A non-empty list writes its real size. So stored -1 with no attributes writes -1, and 3
    // attributes write 3 whatever was stored.
    auto storedCount = [](std::size_t size, std::int32_t stored) -> std::int32_t {
        if (size == 0) return stored < 0 ? stored : 0;
        if (size > 0x7FFFFFFF) throw std::length_error("too many ship entries");
        return static_cast<std::int32_t>(size);
    };
    for (const auto& s : ships_) {
        w.out.u32(s.typeId);
        w.out.shortText(s.name, kShipNameMax);
        w.out.shortText(tableName(classNames_, s.className, "ship class name"));
        w.out.shortText(tableName(classNames_, s.secondClassName, "ship class name"));
        w.out.u16(s.factionBit);
        w.out.longText(s.description);
        w.out.longText(s.secondText);
        w.out.i32(storedCount(s.attributes.size(), s.attributeCount));
        w.out.i32(storedCount(s.bonuses.size(), s.bonusCount));
        for (const auto& a : s.attributes) {
            w.out.i32(a.attribute);
            w.out.f32(a.value);
        }
        for (const auto& b : s.bonuses) {
            w.out.i32(b.attribute);
            w.out.f32(b.value);
            w.out.u8(ToByte(b.kind));
            w.out.i32(b.selector);
            w.out.groupIds(b.targets);
        }
        w.requirements(s.requirements);
    }
    return w.out.take();
}

const TShip* TShipDatabase::shipByName(std::string_view name) const {
    return findByName(ships_, name);
}

const TShip* TShipDatabase::shipByTypeId(std::uint32_t typeId) const {
    return findByTypeId(ships_, typeId);
}

// Counts only ships whose primary class has this index; secondClassName is not counted.
std::int32_t TShipDatabase::shipsOfClass(std::int32_t classIndex) const {
    std::int32_t n = 0;
    for (const auto& s : ships_) {
        if (s.className == classIndex) ++n;
    }
    return n;
}

}  // namespace zentyr
