#pragma once

// Loading a character's skill levels from the character API service: the
// account's character list, then the chosen character's sheet. Both requests
// block the calling (user-interface) thread for at most a few read time-outs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/online/Http.h"

namespace zentyr {

struct TCharacter;
struct TSkillDatabase;

inline constexpr std::string_view kConnectionFailedText = "Connection failed.";
// How the messages name the service.
inline constexpr std::string_view kCharacterServiceName = "The character API service";

// The API error check applied to every answer before anything else.
struct ApiAnswerCheck {
    bool accepted = false;
    std::string message;  // to show; empty for an empty answer (already reported)
};
ApiAnswerCheck CheckApiAnswer(std::string_view answer);

struct ApiCharacter {
    std::string name;
    std::string id;  // empty when the row names none
};
// Every "<row name=" row in answer order, with the first characterID after it.
std::vector<ApiCharacter> ParseCharacterList(std::string_view answer);

// The skill levels of a sheet, one per skill of the database (unlisted skills
// 0), or nullopt on a parse error: a malformed number, or no skill row at all.
std::optional<std::vector<std::int32_t>> ParseCharacterSheet(std::string_view answer, const TSkillDatabase& skills);

// The level that `skillPoints` give a skill of this rank.
std::int32_t LevelFromSkillPoints(double skillPoints, std::int32_t rank);

// Request bodies, field values inserted unchanged.
std::string CharacterListBody(std::string_view userId, std::string_view apiKey);
std::string CharacterSheetBody(std::string_view userId, std::string_view apiKey, std::string_view charId);

enum class ImportStatus { Ok, ConnectionFailed, ServiceError, ParseError };

struct CharacterListResult {
    ImportStatus status = ImportStatus::ConnectionFailed;
    std::string message;                   // to show; empty when nothing is to be shown
    std::vector<ApiCharacter> characters;  // for the dialog, when Ok
};

// "Connect": requests the account's characters. On any failure the
// character's apiComplete is cleared.
CharacterListResult RequestCharacterList(const HttpSettings& settings, const ServiceEndpoint& service,
                                         TCharacter& character, std::string_view userId, std::string_view apiKey);

// The dialog's OK: credentials into the character before the sheet import.
void AcceptImportCharacter(TCharacter& character, std::string_view userId, std::string_view apiKey,
                           bool saveCredentials, std::string_view charId);

struct SheetImportResult {
    ImportStatus status = ImportStatus::ConnectionFailed;
    std::string message;  // to show; empty when nothing is to be shown
};

// The sheet import (after the dialog, or "Quick import") with the character's
// stored credentials. On success the levels are replaced and Modified set; on
// any failure nothing changes. A parse error writes the answer to
// `apiErrorFile` (replacing it) and names that file in the message.
SheetImportResult ImportCharacterSheet(const HttpSettings& settings, const ServiceEndpoint& service,
                                       const TSkillDatabase& skills, TCharacter& character,
                                       const std::filesystem::path& apiErrorFile);

}  // namespace zentyr
