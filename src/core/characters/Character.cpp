/*
 * Reads and writes pilots as key=value text lines and keeps them in the database's character list.
 * LoadCharacters scans the folder and parses each file with readCharacterText into a fresh
 * character. Only pilots that parsed are appended. characterText is the inverse and is what
 * RenameCharacter and SaveCharacters put on disk. The edit functions set the modified flag, and
 * SaveCharacters clears it per file once the batch has replaced that file. Every file operation
 * after loading needs db.charactersDir, which only LoadCharacters sets; earlier calls raise
 * logic_error through requireCharactersDir.
 */
#include "core/characters/Character.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/characters/SkillDatabase.h"
#include "core/util/Error.h"
#include "core/util/FileNames.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"
#include "core/util/Text.h"

namespace zentyr {

namespace fs = std::filesystem;

namespace {

// A character file holds a few hundred short lines; anything far larger is
// not one.
constexpr std::uintmax_t kMaxCharacterFileBytes = 16u * 1024u * 1024u;
constexpr std::string_view kExtension = ".chr";

// Skill levels are sized from the skill array, so a character made before LoadSkillDatabase has
// none. Modified starts set so a new character is written by the next SaveCharacters;
// LoadCharacters clears it for pilots read from disk.
std::unique_ptr<TCharacter> newCharacter(const TSkillDatabase& db, std::string_view name) {
    auto character = std::make_unique<TCharacter>();
    character->name = std::string(name);
    character->modified = true;
    character->skillLevels.assign(db.skills.size(), 0);
    return character;
}

void requireValidName(std::string_view name) {
    if (auto problem = FileNameProblem(name)) throw std::invalid_argument(*problem);
}

const fs::path& requireCharactersDir(const TSkillDatabase& db) {
    if (db.charactersDir.empty()) throw std::logic_error("the characters folder is not known: LoadCharacters first");
    return db.charactersDir;
}

}  // namespace

// --- the .chr text ---

void readCharacterText(const TSkillDatabase& db, std::string_view text, const std::string& fileName,
                       TCharacter& character) {
    // Keeps levels already present and pads with 0; for a character from newCharacter this changes
    // nothing.
    character.skillLevels.resize(db.skills.size(), 0);
    std::vector<std::string_view> lines = splitTextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty()) continue;
        for (char c : line) {
            // Tab is the only allowed byte below 0x20, and DEL is refused too; a single such byte
            // rejects the whole file, reported with a 1-based line number.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                throw FileError::atLine(fileName, i + 1, "a control character: this is no character file");
        }
        KeyValue kv = splitKeyValue(line);
        // Parsed only when the key needs a number, so a bad value under an unknown key, an implant
        // name or a service field is never an error.
        auto integer = [&]() {
            std::optional<std::int32_t> value = parseInt32(kv.value);
            if (!value) {
                throw FileError::atLine(fileName, i + 1,
                                        "\"" + std::string(kv.value) + "\" is not a valid integer value");
            }
            return *value;
        };
        // Keys match case-insensitively. These fixed keys are tested before skills, so a skill
        // whose name upper-cases to one of them is read as that key instead.
        std::string key = upperText(kv.key);
        if (key == "INTELLIGENCE") {
            character.intelligence = integer();
        } else if (key == "PERCEPTION") {
            character.perception = integer();
        } else if (key == "CHARISMA") {
            character.charisma = integer();
        } else if (key == "WILLPOWER") {
            character.willpower = integer();
        } else if (key == "MEMORY") {
            character.memory = integer();
        } else if (key == "IMPLANT") {
            // Exact-case name lookup; an unknown implant name is dropped silently. A later Implant
            // line for the same slot replaces the earlier one.
            const TImplant* implant = db.findImplant(kv.value);
            // An implant of a slot no character has cannot be worn.
            if (implant && implant->slot >= 1 && implant->slot <= kImplantSlots) {
                character.implants[static_cast<std::size_t>(implant->slot - 1)] = implant;
            }
        } else if (key == "USERID") {
            character.userId = std::string(kv.value);
        } else if (key == "APIKEY") {
            character.apiKey = std::string(kv.value);
        } else if (key == "CHARID") {
            character.charId = std::string(kv.value);
        } else {
            // Case-insensitive skill lookup; lines naming no known skill are ignored and so
            // disappear at the next save. For a repeated skill line the last one wins.
            std::int32_t skill = db.findSkillIndex(kv.key);
            if (skill >= 0) character.skillLevels[static_cast<std::size_t>(skill)] = integer();
        }
    }
    // Computed after all lines, so the order of UserID, APIKey and CharID in the file does not
    // matter.
    character.apiComplete = !character.userId.empty() && !character.apiKey.empty() && !character.charId.empty();
}

std::string characterText(const TSkillDatabase& db, const TCharacter& character) {
    std::string text;
    for (std::size_t i = 0; i < db.skills.size(); ++i) {
        // A level array shorter than the skill count writes the missing skills as level 0.
        std::int32_t level = i < character.skillLevels.size() ? character.skillLevels[i] : 0;
        text += db.skills[i].name;
        text += '=';
        text += std::to_string(level);
        text += "\r\n";
    }
    // Written in slot order by name only; reading looks the implant up by that name again.
    for (const TImplant* implant : character.implants) {
        if (!implant) continue;
        text += "Implant=";
        text += implant->name;
        text += "\r\n";
    }
    if (character.apiComplete) {
        text += "UserID=" + character.userId + "\r\n";
        text += "APIKey=" + character.apiKey + "\r\n";
        text += "CharID=" + character.charId + "\r\n";
    } else if (character.charId.empty()) {
        // Read from a file that has no CharID yet: kept as read. (A pilot with
        // a CharID is incomplete only when the player chose not to keep the
        // credentials, or the service refused them.)
        if (!character.userId.empty()) text += "UserID=" + character.userId + "\r\n";
        if (!character.apiKey.empty()) text += "APIKey=" + character.apiKey + "\r\n";
    }
    return text;
}

// Refuses '/', NUL and the platform separator (a backslash on Windows) so the name stays one file
// in the folder; "Ann" becomes charactersDir/"Ann.chr".
fs::path characterFilePath(const fs::path& charactersDir, std::string_view name) {
    for (char c : name) {
        if (c == '/' || c == '\0' || c == static_cast<char>(fs::path::preferred_separator)) {
            throw std::invalid_argument("the character name \"" + std::string(name) +
                                        "\" cannot be used as a file name");
        }
    }
    return charactersDir / (std::string(name) + std::string(kExtension));
}

// --- the character list ---

std::vector<std::string> LoadCharacters(TSkillDatabase& db, const fs::path& charactersDir, bool mayWrite) {
    std::vector<std::string> notices;
    std::error_code ec;
    // The error_code overloads turn permission and I/O errors into FileError instead of
    // filesystem_error.
    bool exists = fs::exists(charactersDir, ec);
    if (ec) throw FileError(displayPath(charactersDir), "cannot read the folder: " + ec.message());
    if (!exists) {
        // With mayWrite false a missing folder is not created; the list stays as it was, but the
        // folder is still recorded for later saves.
        if (mayWrite) fs::create_directories(charactersDir, ec);
        if (ec) throw FileError(displayPath(charactersDir), "cannot create the folder: " + ec.message());
        db.charactersDir = charactersDir;
        return notices;
    }
    // A failing type query also lands here and is reported as "is not a folder".
    if (!fs::is_directory(charactersDir, ec)) throw FileError(displayPath(charactersDir), "is not a folder");

    std::vector<std::string> fileNames;
    fs::directory_iterator it(charactersDir, ec);
    if (ec) throw FileError(displayPath(charactersDir), "cannot read the folder: " + ec.message());
    // An error while advancing ends the loop and is raised after it, so a folder read only in part
    // loads no pilot.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string fileName = it->path().filename().string();
        // ".chr" alone would give a character without a name.
        if (fileName.size() <= kExtension.size() || !fileName.ends_with(kExtension)) continue;
        std::error_code typeError;
        // Subfolders and entries whose type cannot be read are skipped without a notice.
        if (!it->is_regular_file(typeError)) continue;
        fileNames.push_back(std::move(fileName));
    }
    if (ec) throw FileError(displayPath(charactersDir), "cannot read the folder: " + ec.message());
    // Directory order is unspecified; sorting by bytes makes the list order stable, with upper
    // case before lower case ("Zed" before "ann").
    std::sort(fileNames.begin(), fileNames.end());

    // Built apart and handed over only when every file has loaded.
    std::vector<std::unique_ptr<TCharacter>> loaded;
    loaded.reserve(fileNames.size());
    for (const std::string& fileName : fileNames) {
        fs::path file = charactersDir / fileName;
        // "A.B.chr" gives the name "A.B"; rfind always finds the dot of the ".chr" ending checked
        // above.
        auto character = newCharacter(db, std::string_view(fileName).substr(0, fileName.rfind('.')));
        character->modified = false;
        std::string text;
        try {
            // A file that cannot be read (too large, unreadable) only drops this pilot, and the
            // file is left untouched.
            text = readFileText(file, kMaxCharacterFileBytes);
        } catch (const FileError& e) {
            notices.push_back(std::string(e.what()) + ". The pilot \"" + character->name + "\" is left out.");
            continue;
        }
        try {
            readCharacterText(db, text, displayPath(file), *character);
        } catch (const FileError& e) {
            std::string notice = std::string(e.what()) + ". The pilot \"" + character->name + "\" is left out";
            // Setting the damaged file aside keeps it from failing every later load; if that move
            // fails, its error is appended to the notice instead.
            if (mayWrite) {
                try {
                    notice += "; the file was renamed to " + displayPath(setAsideDamagedFile(file)) + ".";
                } catch (const FileError& asideError) {
                    notice += std::string(" (") + asideError.what() + ").";
                }
            } else {
                notice += "; the file was left as it is.";
            }
            notices.push_back(std::move(notice));
            continue;
        }
        loaded.push_back(std::move(character));
    }
    // Appends to what the list already holds, so a second call with the same folder adds the same
    // pilots again.
    db.characters.reserve(db.characters.size() + loaded.size());
    for (auto& character : loaded) db.characters.push_back(std::move(character));
    db.charactersDir = charactersDir;
    return notices;
}

TCharacter& AddCharacter(TSkillDatabase& db, std::string_view name) {
    // No uniqueness test: two characters with one name map to the same file path.
    requireValidName(name);
    db.characters.push_back(newCharacter(db, name));
    return *db.characters.back();
}

// Exact, case-sensitive comparison, unlike the case-insensitive skill lookup used when reading
// files.
TCharacter* FindCharacter(TSkillDatabase& db, std::string_view name) {
    for (auto& character : db.characters) {
        if (character->name == name) return character.get();
    }
    return nullptr;
}

const TCharacter* FindCharacter(const TSkillDatabase& db, std::string_view name) {
    for (const auto& character : db.characters) {
        if (character->name == name) return character.get();
    }
    return nullptr;
}

void DeleteCharacter(TSkillDatabase& db, TCharacter& character) {
    // Found by address, not name, so with duplicate names the given object is the one removed.
    auto it = std::find_if(db.characters.begin(), db.characters.end(),
                           [&](const auto& owned) { return owned.get() == &character; });
    if (it == db.characters.end()) throw std::invalid_argument("the character is not in this database");
    // File first: if removal throws, the character stays listed. After erase the unique_ptr is
    // destroyed and `character` dangles.
    removeFileIfExists(characterFilePath(requireCharactersDir(db), character.name));
    db.characters.erase(it);
}

void RenameCharacter(TSkillDatabase& db, TCharacter& character, std::string_view newName) {
    requireValidName(newName);
    const fs::path& dir = requireCharactersDir(db);
    // Both paths are built before anything is written, so an unusable name throws with the disk
    // unchanged.
    const fs::path oldFile = characterFilePath(dir, character.name);
    const fs::path newFile = characterFilePath(dir, newName);
    // The new file is complete on disk before the old one goes: a crash in
    // between leaves the character twice, never not at all.
    writeFileAtomic(newFile, characterText(db, character));
    // Renaming to the same name only rewrites the file; removing oldFile here would delete what
    // was just written.
    if (newFile != oldFile) {
        try {
            removeFileIfExists(oldFile);
        } catch (...) {
            // The old name stays on disk and in the list; drop the copy.
            std::error_code ignored;
            fs::remove(newFile, ignored);
            throw;
        }
    }
    character.name = std::string(newName);
    // The file just written holds the current state, so nothing remains to save.
    character.modified = false;
}

FileAccess characterFileAccess(const TCharacter& character) {
    // The access mode depends only on whether an API key is stored.
    return character.apiKey.empty() ? FileAccess::Shared : FileAccess::Private;
}

void SaveCharacters(const TSkillDatabase& db) {
    AtomicFileBatch batch;
    std::vector<TCharacter*> written;
    for (const auto& character : db.characters) {
        // Unmodified characters are left out; with none modified no batch is committed at all.
        if (!character->modified) continue;
        batch.add(characterFilePath(requireCharactersDir(db), character->name), characterText(db, *character),
                  characterFileAccess(*character));
        written.push_back(character.get());
    }
    if (written.empty()) return;
    std::vector<FileError> failures;
    const auto replaced = batch.commit(failures);
    // The others are still written; the first failure is reported.
    for (TCharacter* character : written) {
        const fs::path file = characterFilePath(requireCharactersDir(db), character->name);
        // The path is rebuilt from the name and matched against the paths the batch reports as
        // replaced; only those characters count as saved.
        if (std::find(replaced.begin(), replaced.end(), file) != replaced.end()) character->modified = false;
    }
    // Only the first failure is raised; characters whose files failed keep Modified and are
    // retried by the next save.
    if (!failures.empty()) throw failures.front();
}

// The level itself is not range-checked; any value is stored and written.
void SetCharacterSkillLevel(TCharacter& character, std::size_t skillIndex, std::int32_t level) {
    if (skillIndex >= character.skillLevels.size()) throw std::out_of_range("skill index outside the skill array");
    character.skillLevels[skillIndex] = level;
    character.modified = true;
}

void SetCharacterImplant(TCharacter& character, int slot, const TImplant* implant) {
    // Slots are 1-based: slot 1 is stored at index 0.
    if (slot < 1 || slot > kImplantSlots) throw std::out_of_range("implant slot outside 1 to 10");
    // A null implant passes and empties the slot.
    if (implant && implant->slot != slot) throw std::invalid_argument("the implant belongs to another slot");
    character.implants[static_cast<std::size_t>(slot - 1)] = implant;
    character.modified = true;
}

}  // namespace zentyr
