/*
 * Reads and writes the three binary data files (skills, implants, boosters) through ByteReader and
 * ByteWriter and assembles them into TSkillDatabase. Skills come first because skill prerequisites
 * and implant and booster requirements are stored as skill indexes. The parser turns these indexes
 * into pointers into the skill vector, and the serializers turn the pointers back into indexes. An
 * optional TSkillLoadContext adds cross-checks of attribute ids, item group ids and icon indexes
 * against other tables; without one these values are taken as read. The rest holds name lookups
 * and the rules for whether effects reach an item or a booster.
 */
#include "core/characters/SkillDatabase.h"
#include "core/characters/ItemEffects.h"

#include <stdexcept>

#include "core/util/Bytes.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace {

// Attribute (4) + value (4) + kind (1) leave 20 bytes for the target group list, the same 20 that
// appear in the implant and booster minimums.
constexpr std::size_t kEffectSize = 29;
// One requirement slot on disk; skills hold six of these and implants and boosters three each.
constexpr std::size_t kRequirementSize = 8;
// Smallest possible records: every text empty, no effects.
constexpr std::size_t kMinSkillSize = 4 + 1 + 1 + 4 + 4 + 1 + 1 + 4 + 6 * kRequirementSize;
// 1+4+4+4+4+20+4+24 = 65 bytes for an implant and, below, the same 65 for a booster, against 68
// for a skill; each is passed to in.count as the least one record can take.
constexpr std::size_t kMinImplantSize = 1 + 4 + 4 + 4 + 4 + 20 + 4 + 3 * kRequirementSize;
constexpr std::size_t kMinBoosterSize = 4 + 1 + 4 + 4 + 4 + 20 + 4 + 3 * kRequirementSize;

// Skipped without a context or group table, and id 0 (an empty place) is never checked. Ids above
// the int32 range are refused even if the cast value happens to be a known group.
void checkGroupId(ByteReader& in, std::size_t offset, std::uint32_t id, const TSkillLoadContext* context,
                  std::string_view what) {
    if (!context || !context->itemGroups || id == 0) return;
    if (!context->itemGroups->contains(static_cast<std::int32_t>(id)) || id > 0x7FFFFFFFu) {
        in.failAt(offset, std::string(what) + " " + std::to_string(id) + " is not one of the " +
                              std::to_string(context->itemGroups->count()) + " item groups");
    }
}

// The error offset is the record start; targets begin 9 bytes in (after attribute, value and
// kind), 4 bytes per id. A negative attribute skips the attribute check.
TItemAttribute readEffect(ByteReader& in, const TSkillLoadContext* context) {
    std::size_t start = in.offset();
    TItemAttribute effect;
    effect.attribute = in.i32();
    effect.value = in.f32();
    effect.kind = ModifierKindFromByte(in.u8());
    effect.targets = in.groupIds();
    if (context && context->attributeNames && effect.attribute >= 0 &&
        !context->attributeNames->contains(effect.attribute)) {
        in.failAt(start, "attribute " + std::to_string(effect.attribute) + " is not one of the " +
                             std::to_string(context->attributeNames->count()) + " attributes");
    }
    for (std::size_t place = 0; place < effect.targets.size(); ++place) {
        std::uint32_t id = effect.targets[place];
        // kAllItems in the first place is a wildcard for every item, not a group id, so it is not
        // looked up.
        if (place == 0 && id == kAllItems) continue;
        checkGroupId(in, start + 9 + 4 * place, id, context, "target group");
    }
    return effect;
}

std::vector<TItemAttribute> readEffects(ByteReader& in, const TSkillLoadContext* context) {
    std::uint32_t count = in.count(in.u32(), kEffectSize, "effect");
    std::vector<TItemAttribute> effects;
    effects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) effects.push_back(readEffect(in, context));
    return effects;
}

// Index -1 marks an empty slot: the level is kept and the skill pointer stays at its default.
TSkillRequirement readRequirement(ByteReader& in, std::span<const TSkill> skills) {
    std::size_t start = in.offset();
    RawSkillRef raw = in.skillRef();
    TSkillRequirement requirement;
    requirement.level = raw.level;
    if (raw.index == -1) return requirement;
    // Printed as unsigned, so an index of -2 appears as 4294967294 in the message.
    if (raw.index < 0 || static_cast<std::size_t>(raw.index) >= skills.size()) {
        in.failAt(start, "skill index " + std::to_string(static_cast<std::uint32_t>(raw.index)) +
                             " is outside the " + std::to_string(skills.size()) + " skills");
    }
    // Points into the caller's skill storage and stays valid only while that buffer is not
    // reallocated.
    requirement.skill = &skills[static_cast<std::size_t>(raw.index)];
    return requirement;
}

template <std::size_t N>
void readRequirements(ByteReader& in, std::span<const TSkill> skills, std::array<TSkillRequirement, N>& into) {
    for (auto& requirement : into) requirement = readRequirement(in, skills);
}

// The icon was just read as 4 bytes, so offset() - 4 points the error at its first byte.
void checkIcon(ByteReader& in, std::int32_t icon, const TSkillLoadContext* context) {
    if (context && context->iconCount && (icon < 0 || static_cast<std::size_t>(icon) >= *context->iconCount)) {
        in.failAt(in.offset() - 4, "icon index " + std::to_string(icon) + " is outside the " +
                                       std::to_string(*context->iconCount) + " icons");
    }
}

TGroupKey readItemGroupKey(ByteReader& in, const TSkillLoadContext* context) {
    std::size_t start = in.offset();
    TGroupKey key = in.groupIds();
    for (std::size_t place = 0; place < key.size(); ++place) {
        checkGroupId(in, start + 4 * place, key[place], context, "item group");
    }
    return key;
}

// Trailing bytes reject the whole file rather than being ignored.
void expectEnd(ByteReader& in, std::string_view what) {
    if (!in.atEnd()) {
        in.fail(std::to_string(in.remaining()) + " unexpected bytes after the last " + std::string(what));
    }
}

// --- writing ---

void writeName(ByteWriter& out, std::string_view name, std::size_t maxLength, std::string_view what) {
    // Checked here so an overlong name is refused as invalid_argument naming the record kind
    // before shortText receives it.
    if (name.size() > maxLength) {
        throw std::invalid_argument(std::string(what) + " \"" + std::string(name) + "\" is longer than " +
                                    std::to_string(maxLength) + " characters");
    }
    out.shortText(name, maxLength);
}

void writeEffects(ByteWriter& out, const std::vector<TItemAttribute>& effects) {
    // The count is stored as u32 but kept within int32 range, like writeCount below.
    if (effects.size() > 0x7FFFFFFFu) throw std::invalid_argument("too many effects");
    out.u32(static_cast<std::uint32_t>(effects.size()));
    for (const auto& effect : effects) {
        out.i32(effect.attribute);
        out.f32(effect.value);
        out.u8(ToByte(effect.kind));
        out.groupIds(effect.targets);
    }
}

template <std::size_t N>
void writeRequirements(ByteWriter& out, const std::array<TSkillRequirement, N>& requirements,
                       std::span<const TSkill> skills) {
    // std::less gives a total order even for pointers from another array, which the built-in <
    // does not guarantee.
    std::less<const TSkill*> before;
    for (const auto& requirement : requirements) {
        RawSkillRef raw;
        raw.level = requirement.level;
        if (requirement.skill) {
            // The pointer must lie in [data, data + size); the written index is its distance from
            // the first skill.
            if (before(requirement.skill, skills.data()) || !before(requirement.skill, skills.data() + skills.size())) {
                throw std::invalid_argument("a requirement points at a skill outside the skill array");
            }
            raw.index = static_cast<std::int32_t>(requirement.skill - skills.data());
        }
        out.skillRef(raw);
    }
}

void writeCount(ByteWriter& out, std::size_t count) {
    if (count > 0x7FFFFFFFu) throw std::invalid_argument("too many records");
    out.u32(static_cast<std::uint32_t>(count));
}

}  // namespace

// --- parsing ---

TSkillsFile parseSkillsFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                            const TSkillLoadContext* context) {
    ByteReader in(bytes, fileName);
    TSkillsFile file;
    std::uint32_t count = in.count(in.u32(), kMinSkillSize, "skill");
    // Sized before reading so that a prerequisite may point at a later skill.
    file.skills.resize(count);
    // Taken after the resize and never invalidated, since file.skills is not resized again and
    // moving it keeps the buffer.
    std::span<const TSkill> all(file.skills);
    for (TSkill& skill : file.skills) {
        skill.typeId = in.u32();
        skill.name = in.shortText(kMaxSkillNameLength, "skill name");
        // Group names are interned into the table, and the skill stores the returned id; the table
        // is frozen only after the last skill.
        skill.group = file.groups.findOrAdd(in.shortText(255, "skill group name"));
        skill.description = in.longText("skill description");
        skill.rank = in.i32();
        skill.primary = in.u8();
        skill.secondary = in.u8();
        skill.effects = readEffects(in, context);
        // A prerequisite may name any skill, including itself or a later one not yet filled in;
        // only its address is taken here.
        readRequirements(in, all, skill.prerequisites);
    }
    expectEnd(in, "skill");
    file.groups.freeze();
    // Exact, case-sensitive name lookup of this one group.
    file.leadershipGroup = file.groups.find("Leadership");
    return file;
}

std::vector<TImplant> parseImplantsFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                                        std::span<const TSkill> skills, const TSkillLoadContext* context) {
    ByteReader in(bytes, fileName);
    std::uint32_t count = in.count(in.u32(), kMinImplantSize, "implant");
    // The field order differs between implants and boosters (implants have a description and no
    // type id) and must match serializeImplantsFile exactly.
    std::vector<TImplant> implants(count);
    for (TImplant& implant : implants) {
        implant.name = in.shortText(kMaxImplantNameLength, "implant name");
        implant.marketGroup = in.i32();
        implant.description = in.longText("implant description");
        implant.slot = in.i32();
        implant.icon = in.i32();
        checkIcon(in, implant.icon, context);
        implant.groupKey = readItemGroupKey(in, context);
        implant.effects = readEffects(in, context);
        readRequirements(in, skills, implant.requirements);
    }
    expectEnd(in, "implant");
    return implants;
}

std::vector<TBooster> parseBoostersFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                                        std::span<const TSkill> skills, const TSkillLoadContext* context) {
    ByteReader in(bytes, fileName);
    std::uint32_t count = in.count(in.u32(), kMinBoosterSize, "booster");
    std::vector<TBooster> boosters(count);
    for (TBooster& booster : boosters) {
        booster.typeId = in.u32();
        booster.name = in.shortText(kMaxBoosterNameLength, "booster name");
        booster.marketGroup = in.i32();
        booster.slot = in.i32();
        booster.icon = in.i32();
        checkIcon(in, booster.icon, context);
        booster.groupKey = readItemGroupKey(in, context);
        booster.effects = readEffects(in, context);
        readRequirements(in, skills, booster.requirements);
    }
    expectEnd(in, "booster");
    return boosters;
}

TSkillsFile loadSkillsFile(const std::filesystem::path& file, const TSkillLoadContext* context) {
    // The display form of the path is what error messages name.
    return parseSkillsFile(readFileBytes(file), displayPath(file), context);
}

std::vector<TImplant> loadImplantsFile(const std::filesystem::path& file, std::span<const TSkill> skills,
                                       const TSkillLoadContext* context) {
    return parseImplantsFile(readFileBytes(file), displayPath(file), skills, context);
}

std::vector<TBooster> loadBoostersFile(const std::filesystem::path& file, std::span<const TSkill> skills,
                                       const TSkillLoadContext* context) {
    return parseBoostersFile(readFileBytes(file), displayPath(file), skills, context);
}

// --- writing ---

std::vector<std::uint8_t> serializeSkillsFile(const TNameTable& groups, std::span<const TSkill> skills) {
    ByteWriter out;
    writeCount(out, skills.size());
    for (const TSkill& skill : skills) {
        // A group id outside the table has no name to write, so the record is refused.
        if (!groups.contains(skill.group)) {
            throw std::invalid_argument("skill \"" + skill.name + "\" has group " + std::to_string(skill.group) +
                                        " outside the group table");
        }
        out.u32(skill.typeId);
        writeName(out, skill.name, kMaxSkillNameLength, "skill name");
        writeName(out, groups.name(skill.group), 255, "skill group name");
        out.longText(skill.description);
        out.i32(skill.rank);
        out.u8(skill.primary);
        out.u8(skill.secondary);
        writeEffects(out, skill.effects);
        writeRequirements(out, skill.prerequisites, skills);
    }
    return out.take();
}

std::vector<std::uint8_t> serializeImplantsFile(std::span<const TImplant> implants, std::span<const TSkill> skills) {
    ByteWriter out;
    writeCount(out, implants.size());
    for (const TImplant& implant : implants) {
        writeName(out, implant.name, kMaxImplantNameLength, "implant name");
        out.i32(implant.marketGroup);
        out.longText(implant.description);
        out.i32(implant.slot);
        out.i32(implant.icon);
        out.groupIds(implant.groupKey);
        writeEffects(out, implant.effects);
        writeRequirements(out, implant.requirements, skills);
    }
    return out.take();
}

std::vector<std::uint8_t> serializeBoostersFile(std::span<const TBooster> boosters, std::span<const TSkill> skills) {
    ByteWriter out;
    writeCount(out, boosters.size());
    for (const TBooster& booster : boosters) {
        out.u32(booster.typeId);
        writeName(out, booster.name, kMaxBoosterNameLength, "booster name");
        out.i32(booster.marketGroup);
        out.i32(booster.slot);
        out.i32(booster.icon);
        out.groupIds(booster.groupKey);
        writeEffects(out, booster.effects);
        writeRequirements(out, booster.requirements, skills);
    }
    return out.take();
}

// --- the database ---

TSkillDatabase LoadSkillDatabase(const std::filesystem::path& dataDir, const TSkillLoadContext* context) {
    // The order is required: implants and boosters resolve their requirement indexes against
    // skillsFile.skills. Any failure throws before db exists, so no partial database is returned.
    TSkillsFile skillsFile = loadSkillsFile(dataDir / "Skills.dat", context);
    std::vector<TImplant> implants = loadImplantsFile(dataDir / "Implants.dat", skillsFile.skills, context);
    std::vector<TBooster> boosters = loadBoostersFile(dataDir / "Boosters.dat", skillsFile.skills, context);
    TSkillDatabase db;
    // Moving the vectors keeps their buffers, so the requirement pointers stay valid.
    db.groups = std::move(skillsFile.groups);
    db.skills = std::move(skillsFile.skills);
    db.leadershipGroup = skillsFile.leadershipGroup;
    db.implants = std::move(implants);
    db.boosters = std::move(boosters);
    return db;
}

// Modified characters are saved first; if SaveCharacters throws, nothing is cleared. Characters go
// before implants and skills because they point into those arrays.
void FreeSkillDatabase(TSkillDatabase& db) {
    SaveCharacters(db);
    db.characters.clear();
    db.groups.clear();
    db.implants.clear();
    db.boosters.clear();
    db.skills.clear();
    db.leadershipGroup = -1;
}

// Case-insensitive, as .chr files are read; findSkill below compares exactly.
std::int32_t TSkillDatabase::findSkillIndex(std::string_view name) const {
    for (std::size_t i = 0; i < skills.size(); ++i) {
        if (sameTextIgnoreCase(skills[i].name, name)) return static_cast<std::int32_t>(i);
    }
    return -1;
}

const TSkill* TSkillDatabase::findSkill(std::string_view name) const {
    for (const TSkill& skill : skills) {
        if (skill.name == name) return &skill;
    }
    return nullptr;
}

// Matches by address; null or a pointer into another array gives -1.
std::int32_t TSkillDatabase::skillIndexOf(const TSkill* skill) const {
    for (std::size_t i = 0; i < skills.size(); ++i) {
        if (&skills[i] == skill) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TSkillDatabase::skillIndexByTypeId(std::uint32_t typeId) const {
    for (std::size_t i = 0; i < skills.size(); ++i) {
        if (skills[i].typeId == typeId) return static_cast<std::int32_t>(i);
    }
    return -1;
}

const TImplant* TSkillDatabase::findImplant(std::string_view name) const {
    for (const TImplant& implant : implants) {
        if (implant.name == name) return &implant;
    }
    return nullptr;
}

const TBooster* TSkillDatabase::findBooster(std::string_view name) const {
    for (const TBooster& booster : boosters) {
        if (booster.name == name) return &booster;
    }
    return nullptr;
}

// --- relevance, penalties, copies ---

bool SkillAffectsItem(const TSkill& skill, const TGroupKey& itemGroups,
                      const std::function<bool(std::int32_t attribute)>& itemHasAttribute) {
    return EffectsAffectItem(skill.effects, itemGroups, itemHasAttribute);
}

bool EffectsAffectItem(std::span<const TItemAttribute> effects, const TGroupKey& itemGroups,
                       const std::function<bool(std::int32_t attribute)>& itemHasAttribute) {
    for (const TItemAttribute& effect : effects) {
        // A zero first target means an empty target list, and a negative attribute never reaches
        // an item, so both are skipped.
        if (effect.targets[0] == 0 || effect.attribute < 0) continue;
        if (GroupKeyMatches(effect.targets, itemGroups) && itemHasAttribute(effect.attribute)) return true;
    }
    return false;
}

bool SkillAffectsBooster(const TSkill& skill, const TBooster& booster) {
    for (const TItemAttribute& effect : skill.effects) {
        if (effect.targets[0] == 0 || !GroupKeyMatches(effect.targets, booster.groupKey)) continue;
        for (const TItemAttribute& entry : booster.effects) {
            // A skill effect on a real attribute matches a booster effect on the same attribute; a
            // negative attribute matches any booster penalty effect instead.
            if (effect.attribute >= 0 ? entry.attribute == effect.attribute : entry.kind == kBoosterPenaltyKind) {
                return true;
            }
        }
    }
    return false;
}

std::string BoosterPenaltyText(const TBooster& booster, const TNameTable& attributeNames) {
    std::string text;
    for (const TItemAttribute& effect : booster.effects) {
        // A penalty of 1.0 changes nothing and is left out. A value of 1.25 gives "+25"; 0.9 gives
        // about -10, whose minus sign comes from the number, so only a space is added.
        if (effect.kind != kBoosterPenaltyKind || effect.value == 1.0f) continue;
        long double percent = (static_cast<long double>(effect.value) - 1.0L) * 100.0L;
        text += attributeNames.name(effect.attribute);
        text += effect.value > 1.0f ? " +" : " ";
        text += formatTrimmed(static_cast<double>(percent), 2);
        text += "%, ";
    }
    // Drops the last ", ".
    if (!text.empty()) text.resize(text.size() - 2);
    return text;
}

TBooster CopyBooster(const TBooster& record) {
    TBooster copy = record;
    // A copy of a copy still points at the record the first copy came from, never at another copy.
    copy.source = record.source ? record.source : &record;
    return copy;
}

TBooster BoosterStateOff(const TBooster& record) {
    TBooster copy = CopyBooster(record);
    for (TItemAttribute& e : copy.effects) {
        // Only penalty effects are neutralised, so BoosterPenaltyText lists nothing for the copy;
        // the other effects keep their values.
        if (e.kind == kBoosterPenaltyKind) e.value = 1.0f;
    }
    return copy;
}

}  // namespace zentyr
