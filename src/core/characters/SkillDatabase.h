#pragma once

// The skill database: skill groups, skills, implants and boosters read from
// Skills.dat, Implants.dat and Boosters.dat, plus the list of characters.
// Records are addressed by pointer everywhere (requirements, characters,
// setups), so the arrays are filled once while loading and never resized
// afterwards; moving the database keeps every element address.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/characters/Character.h"
#include "core/characters/SkillRecords.h"
#include "core/itemdb/NameTable.h"

namespace zentyr {

// Optional tables the loaders range-check identifiers against. Each check is
// made only when its table is given.
struct TSkillLoadContext {
    // Effect attribute identifiers must be negative ("any attribute") or a
    // position in this table.
    const TNameTable* attributeNames = nullptr;
    // Group identifiers of effect targets and of implant/booster group keys
    // must be 0 or a position in this table; kAllItems only in the first
    // target place of an effect.
    const TNameTable* itemGroups = nullptr;
    // When given, implant and booster icon indexes must lie in [0, iconCount).
    std::optional<std::size_t> iconCount;
};

inline constexpr std::size_t kMaxSkillNameLength = 40;
inline constexpr std::size_t kMaxImplantNameLength = 60;
inline constexpr std::size_t kMaxBoosterNameLength = 60;
// Side effects of a booster are its entries of this kind (a multiplier shown
// as a percentage).
inline constexpr ModifierKind kBoosterPenaltyKind = ModifierKind::Rescale;

struct TSkillDatabase {
    TSkillDatabase() = default;
    TSkillDatabase(TSkillDatabase&&) noexcept = default;
    TSkillDatabase& operator=(TSkillDatabase&&) noexcept = default;
    TSkillDatabase(const TSkillDatabase&) = delete;
    TSkillDatabase& operator=(const TSkillDatabase&) = delete;

    TNameTable groups;                 // skill groups in order of first appearance, frozen
    std::vector<TSkill> skills;        // position = skill index
    std::vector<TImplant> implants;
    std::vector<TBooster> boosters;
    // Characters in the order they were added; each one keeps its address.
    std::vector<std::unique_ptr<TCharacter>> characters;
    std::int32_t leadershipGroup = -1;  // group named "Leadership", -1 when none
    // The folder of the .chr files, set by LoadCharacters; deleting, renaming
    // and saving characters work in it.
    std::filesystem::path charactersDir;

    // Lookups: linear scans in file order, first match.
    // Skill index by name ignoring letter case; -1 when absent.
    std::int32_t findSkillIndex(std::string_view name) const;
    // Skill by exact name; null when absent.
    const TSkill* findSkill(std::string_view name) const;
    // Index of a skill record of this database; -1 for any other pointer.
    std::int32_t skillIndexOf(const TSkill* skill) const;
    std::int32_t skillIndexByTypeId(std::uint32_t typeId) const;
    // Implant / booster by exact name; null when absent.
    const TImplant* findImplant(std::string_view name) const;
    const TBooster* findBooster(std::string_view name) const;
};

// Skills.dat as read: the group table (frozen), the skills and the index of
// the "Leadership" group. Prerequisites point into `skills`; moving the
// object keeps them valid.
struct TSkillsFile {
    TSkillsFile() = default;
    TSkillsFile(TSkillsFile&&) noexcept = default;
    TSkillsFile& operator=(TSkillsFile&&) noexcept = default;
    TSkillsFile(const TSkillsFile&) = delete;
    TSkillsFile& operator=(const TSkillsFile&) = delete;

    TNameTable groups;
    std::vector<TSkill> skills;
    std::int32_t leadershipGroup = -1;
};

// Parsers: the whole buffer must be one well-formed file; anything else is a
// FileError naming `fileName` and the byte offset. Requirement indexes must be
// 0xFFFFFFFF (none) or lie inside the skill array; implant and booster
// requirements point into `skills`, which must outlive the result.
TSkillsFile parseSkillsFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                            const TSkillLoadContext* context = nullptr);
std::vector<TImplant> parseImplantsFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                                        std::span<const TSkill> skills, const TSkillLoadContext* context = nullptr);
std::vector<TBooster> parseBoostersFile(std::span<const std::uint8_t> bytes, const std::string& fileName,
                                        std::span<const TSkill> skills, const TSkillLoadContext* context = nullptr);

TSkillsFile loadSkillsFile(const std::filesystem::path& file, const TSkillLoadContext* context = nullptr);
std::vector<TImplant> loadImplantsFile(const std::filesystem::path& file, std::span<const TSkill> skills,
                                       const TSkillLoadContext* context = nullptr);
std::vector<TBooster> loadBoostersFile(const std::filesystem::path& file, std::span<const TSkill> skills,
                                       const TSkillLoadContext* context = nullptr);

// Writers of the same layouts. Group names come from `groups` by each skill's
// group index; requirement pointers must point into `skills` (or be null).
// A name too long for its field, a group outside the table or a foreign
// requirement pointer raises std::invalid_argument.
std::vector<std::uint8_t> serializeSkillsFile(const TNameTable& groups, std::span<const TSkill> skills);
std::vector<std::uint8_t> serializeImplantsFile(std::span<const TImplant> implants, std::span<const TSkill> skills);
std::vector<std::uint8_t> serializeBoostersFile(std::span<const TBooster> boosters, std::span<const TSkill> skills);

// Reads Skills.dat, Implants.dat and Boosters.dat from `dataDir` into a new
// database (no characters). Any failure raises FileError and returns nothing.
TSkillDatabase LoadSkillDatabase(const std::filesystem::path& dataDir, const TSkillLoadContext* context = nullptr);

// Writes every modified character (SaveCharacters), then empties the database.
// A save failure raises FileError and leaves the database as it was.
void FreeSkillDatabase(TSkillDatabase& db);

// Whether `skill` affects an item: some effect has a non-empty target list
// that matches the item's groups (GroupKeyMatches) and names an attribute the
// item has. `itemHasAttribute` is asked only for identifiers >= 0; an effect
// on "any attribute" (negative) affects no module, charge or drone.
bool SkillAffectsItem(const TSkill& skill, const TGroupKey& itemGroups,
                      const std::function<bool(std::int32_t attribute)>& itemHasAttribute);
// The same for a booster, where an effect on "any attribute" also matches any
// booster entry of kind 10.
bool SkillAffectsBooster(const TSkill& skill, const TBooster& booster);

// The booster's side effects as text: for each kind-10 entry with a value v
// other than 1, the attribute name, " +" (v > 1) or " " (v < 1), (v - 1) x 100
// with at most 2 decimals, "%", joined by ", ". Empty when there is none.
std::string BoosterPenaltyText(const TBooster& booster, const TNameTable& attributeNames);

// A setup's own copy of a booster: every field copied, effects duplicated,
// source = the database record (the original's source when copying a copy).
TBooster CopyBooster(const TBooster& record);
// A booster as a setup places it: CopyBooster with every side effect (kind 10)
// switched off, i.e. set to 1.0.
TBooster BoosterStateOff(const TBooster& record);

}  // namespace zentyr
