#pragma once

// Characters: a pilot's skill levels and implants, kept one per ".chr" text
// file in the Characters folder. The list itself lives in TSkillDatabase.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/characters/SkillRecords.h"
#include "core/util/ChangeFlag.h"
#include "core/util/Files.h"

namespace zentyr {

struct TSkillDatabase;

inline constexpr int kImplantSlots = 10;

struct TCharacter {
    std::string name;     // unique display name; the file is name + ".chr"
    std::string userId;   // character API service: user ID, empty when unknown
    std::string apiKey;   // the user's API key as typed; sent only to that service
    std::string charId;   // character ID at that service
    std::int32_t intelligence = 0;
    std::int32_t memory = 0;
    std::int32_t charisma = 0;
    std::int32_t perception = 0;
    std::int32_t willpower = 0;
    // Slot s (1 to 10) at index s - 1; the implant's own slot is s.
    std::array<const TImplant*, kImplantSlots> implants{};
    bool apiComplete = false;  // userId, apiKey and charId all non-empty
    ChangeFlag modified = false;  // written by SaveCharacters
    // One level per skill of the database, indexed like its skill array.
    // Levels outside 0..5 are kept as read.
    std::vector<std::int32_t> skillLevels;
};

// --- the .chr text ---

// Reads the lines of a .chr file into `character` (whose skillLevels must
// already be sized to the skill count) and computes apiComplete. A value that
// must be a whole number and is not, or a control character (a file that is
// no character file), raises FileError naming `fileName` and the line;
// `character` may then hold part of the file and must be dropped.
void readCharacterText(const TSkillDatabase& db, std::string_view text, const std::string& fileName,
                       TCharacter& character);
// The file text: every skill "Name=level" in index order, "Implant=name" for
// slots 1 to 10 that hold one, then UserID, APIKey and CharID when
// apiComplete (the player chose to keep them), or, for a pilot whose file
// holds UserID and APIKey without a CharID yet, those two as read; CR LF after
// every line.
std::string characterText(const TSkillDatabase& db, const TCharacter& character);

// How a character's file is written: a pilot with an API key is readable by
// its owner only.
FileAccess characterFileAccess(const TCharacter& character);

// The file of a character in `charactersDir`. Raises std::invalid_argument
// for a name that would not stay a single file inside that folder.
std::filesystem::path characterFilePath(const std::filesystem::path& charactersDir, std::string_view name);

// --- the character list ---

// Creates the folder when it is missing (unless `mayWrite` is false) and
// loads nothing, else loads every "*.chr" file in it, sorted by file name.
// The name is the file name without the part from its last "."; Modified is
// cleared. A file that cannot be read or is damaged leaves out its pilot
// only: a damaged one is set aside ("<name>.chr.damaged", when `mayWrite`),
// and the returned messages tell each. A folder that cannot be read raises
// FileError and leaves the list unchanged. Sets db.charactersDir.
std::vector<std::string> LoadCharacters(TSkillDatabase& db, const std::filesystem::path& charactersDir,
                                        bool mayWrite = true);

// A new character at the end of the list: empty service fields, attributes 0,
// no implants, every skill at level 0, Modified set. No uniqueness test (the
// name dialog makes it). Raises std::invalid_argument when FileNameProblem
// refuses the name.
TCharacter& AddCharacter(TSkillDatabase& db, std::string_view name);

// First character with exactly this name; null when none.
TCharacter* FindCharacter(TSkillDatabase& db, std::string_view name);
const TCharacter* FindCharacter(const TSkillDatabase& db, std::string_view name);

// Deletes the character's file at once (a missing file is no error), then
// removes the character from the list; `character` is gone afterwards. A file
// that cannot be deleted raises FileError and keeps the character.
void DeleteCharacter(TSkillDatabase& db, TCharacter& character);

// Renames a character in one step on disk: the whole character is written
// atomically under the new name, then the old file is removed, then the name
// replaced and Modified cleared. Raises std::invalid_argument when
// FileNameProblem refuses the new name and FileError when a file cannot be
// written or removed; the character keeps its old name and file then.
void RenameCharacter(TSkillDatabase& db, TCharacter& character, std::string_view newName);

// Writes every modified character, the files together (AtomicFileBatch);
// Modified is cleared for each file in place. Every modified character is
// attempted; the first failure is raised afterwards.
void SaveCharacters(const TSkillDatabase& db);

// The data part of the editor's changes: store the value and set Modified.
// Refreshing the editor and recalculating the setup windows that use the
// character is the main window's job, done by its wrappers around these.
// Raise std::out_of_range for a skill index or slot outside the character, and
// std::invalid_argument for an implant that belongs to another slot.
void SetCharacterSkillLevel(TCharacter& character, std::size_t skillIndex, std::int32_t level);
void SetCharacterImplant(TCharacter& character, int slot, const TImplant* implant);

}  // namespace zentyr
