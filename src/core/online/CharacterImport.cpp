/*
 * Talks to the character API service through HttpPost and turns its XML-like answers into
 * character lists and skill levels by plain substring search, not by XML parsing.
 * RequestCharacterList and ImportCharacterSheet run the same checks in the same order: the
 * connection, the HTTP problem from AnswerProblem, the service's error element from
 * CheckApiAnswer, and then parsing. AcceptImportCharacter stores the user id, key and character id
 * in the TCharacter. ImportCharacterSheet builds its request from those stored fields, so it needs
 * them set first.
 */
#include "core/online/CharacterImport.h"

#include <cmath>

#include "core/characters/SkillDatabase.h"
#include "core/util/Error.h"
#include "core/util/Files.h"
#include "core/util/Numbers.h"

namespace zentyr {

namespace {

// Appended to the error message only for service codes 203, 204 and 205.
constexpr std::string_view kCacheHint =
    "\r\n\r\nIf you just changed your API key the old one could not yet expire from the web server cache. In that "
    "case try again few minutes later.";

// The text from `from` up to the next quotation mark; nullopt when there is none.
std::optional<std::string_view> quotedValue(std::string_view text, std::size_t from, std::size_t* end = nullptr) {
    // A start position past the end of the text is treated like a missing quote. When end is
    // given, it receives the quote's position, and callers continue their searches from there.
    auto quote = text.find('"', from);
    if (from > text.size() || quote == std::string_view::npos) return std::nullopt;
    if (end != nullptr) *end = quote;
    return text.substr(from, quote - from);
}

}  // namespace

ApiAnswerCheck CheckApiAnswer(std::string_view answer) {
    ApiAnswerCheck check;
    if (answer.empty()) return check;
    constexpr std::string_view marker = "<error code=\"";
    auto at = answer.find(marker);
    if (at == std::string_view::npos) {
        check.accepted = true;
        return check;
    }
    std::size_t codeEnd = 0;
    // codeEnd stays 0 when the code has no closing quote. A real quote can never sit at 0, because
    // the search starts after the marker.
    std::string_view code = quotedValue(answer, at + marker.size(), &codeEnd).value_or(std::string_view());
    std::string_view message;
    if (codeEnd != 0) {
        auto open = answer.find("\">", codeEnd);
        if (open != std::string_view::npos) {
            auto close = answer.find("</error>", open + 2);
            // The message runs from after the opening tag's "> up to </error>, or to the end of
            // the answer when there is no closing tag. For example, <error code="203">Bad
            // key</error> gives "Error: Bad key" followed by the cache hint.
            message = answer.substr(open + 2, close == std::string_view::npos ? std::string_view::npos : close - open - 2);
        }
    }
    check.message = "Error: " + std::string(message);
    if (code == "203" || code == "204" || code == "205") check.message += kCacheHint;
    return check;
}

std::vector<ApiCharacter> ParseCharacterList(std::string_view answer) {
    constexpr std::string_view rowMarker = "<row name=\"";
    constexpr std::string_view idMarker = "characterID=\"";
    std::vector<ApiCharacter> characters;
    std::size_t pos = 0;
    for (;;) {
        auto row = answer.find(rowMarker, pos);
        if (row == std::string_view::npos) break;
        std::size_t nameEnd = 0;
        auto name = quotedValue(answer, row + rowMarker.size(), &nameEnd);
        // A row whose name lacks its closing quote ends the whole list; the rows already read are
        // kept.
        if (!name) break;
        ApiCharacter character;
        character.name = std::string(*name);
        // The id is searched from the end of the name onward, so a row without a characterID takes
        // the one from a later row.
        auto id = answer.find(idMarker, nameEnd);
        if (id != std::string_view::npos) character.id = std::string(quotedValue(answer, id + idMarker.size()).value_or(""));
        characters.push_back(std::move(character));
        pos = nameEnd + 1;
    }
    return characters;
}

std::int32_t LevelFromSkillPoints(double skillPoints, std::int32_t rank) {
    // A rank of zero or below counts as 1. Each threshold is about 5.657 times the one below it,
    // starting at 250 per rank. For example, 6000 points at rank 3 give r = 2000, which is at
    // least 1414.2136 but under 8000, so the level is 2.
    const double r = skillPoints / static_cast<double>(rank > 0 ? rank : 1);
    if (r >= 256000.0) return 5;
    if (r >= 45254.834) return 4;
    if (r >= 8000.0) return 3;
    if (r >= 1414.2136) return 2;
    if (r >= 250.0) return 1;
    return 0;
}

std::optional<std::vector<std::int32_t>> ParseCharacterSheet(std::string_view answer, const TSkillDatabase& skills) {
    constexpr std::string_view rowMarker = "<row typeID=\"";
    constexpr std::string_view levelMarker = "level=\"";
    constexpr std::string_view pointsMarker = "skillpoints=\"";
    // One slot per database skill, in database order, starting at 0 so that skills the sheet omits
    // read as untrained.
    std::vector<std::int32_t> levels(skills.skills.size(), 0);
    bool anyRow = false;
    std::size_t pos = 0;
    for (;;) {
        auto row = answer.find(rowMarker, pos);
        if (row == std::string_view::npos) break;
        anyRow = true;
        auto idText = quotedValue(answer, row + rowMarker.size());
        if (!idText) return std::nullopt;
        auto typeId = parseInt64(*idText);
        // The type id must fit in an unsigned 32-bit value. A negative or larger value fails the
        // whole sheet instead of skipping the row.
        if (!typeId || *typeId < 0 || *typeId > 0xFFFFFFFFll) return std::nullopt;
        const std::int32_t index = skills.skillIndexByTypeId(static_cast<std::uint32_t>(*typeId));
        // A type id the database does not know is still parsed and checked, but its level is
        // dropped.
        const bool known = index >= 0 && static_cast<std::size_t>(index) < levels.size();

        const auto rowEnd = answer.find("/>", row);
        const auto level = answer.find(levelMarker, row);
        if (level != std::string_view::npos) {
            // A level= found past this row's "/>" belongs to a later row, so this row gets no
            // level and its skill points are not read; the scan resumes at that "/>". Only the
            // first digit is taken, so level="5" gives 5.
            if (rowEnd == std::string_view::npos || level < rowEnd) {
                const std::size_t digitAt = level + levelMarker.size();
                if (digitAt >= answer.size()) return std::nullopt;
                const char digit = answer[digitAt];
                if (digit < '0' || digit > '9') return std::nullopt;
                if (known) levels[static_cast<std::size_t>(index)] = digit - '0';
            }
            // With no "/>" left, scanning stops and keeps the levels read so far.
            if (rowEnd == std::string_view::npos) break;
            pos = rowEnd;
        } else {
            // Reached only when no level= occurs anywhere after the row. The level is then derived
            // from skillpoints, which are also searched from the row onward.
            const auto points = answer.find(pointsMarker, row);
            if (points == std::string_view::npos) break;
            std::size_t valueEnd = 0;
            auto pointsText = quotedValue(answer, points + pointsMarker.size(), &valueEnd);
            if (!pointsText) return std::nullopt;
            auto value = parseDecimal(*pointsText);
            if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
            if (known) {
                levels[static_cast<std::size_t>(index)] =
                    LevelFromSkillPoints(*value, skills.skills[static_cast<std::size_t>(index)].rank);
            }
            const auto end = answer.find("/>", valueEnd);
            if (end == std::string_view::npos) break;
            pos = end;
        }
    }
    // An answer without any typeID row is a parse error, even though it passed CheckApiAnswer.
    if (!anyRow) return std::nullopt;
    return levels;
}

std::string CharacterListBody(std::string_view userId, std::string_view apiKey) {
    return "userid=" + std::string(userId) + "&apikey=" + std::string(apiKey);
}

std::string CharacterSheetBody(std::string_view userId, std::string_view apiKey, std::string_view charId) {
    return CharacterListBody(userId, apiKey) + "&characterID=" + std::string(charId);
}

CharacterListResult RequestCharacterList(const HttpSettings& settings, const ServiceEndpoint& service,
                                         TCharacter& character, std::string_view userId, std::string_view apiKey) {
    CharacterListResult result;
    HttpAnswer answer =
        HttpPost(settings, service, kCharacterListPath, CharacterListBody(userId, apiKey), kApiReadTimeoutMs);
    // Every failure branch below clears apiComplete before it returns.
    if (!answer.connected) {
        result.status = ImportStatus::ConnectionFailed;
        result.message = std::string(kConnectionFailedText);
        character.apiComplete = false;
        return result;
    }
    if (auto problem = AnswerProblem(answer)) {
        result.status = ImportStatus::ConnectionFailed;
        result.message = std::string(kCharacterServiceName) + " " + *problem + ".";
        character.apiComplete = false;
        return result;
    }
    ApiAnswerCheck check = CheckApiAnswer(answer.text);
    if (!check.accepted) {
        result.status = ImportStatus::ServiceError;
        result.message = check.message;
        character.apiComplete = false;
        return result;
    }
    // A list, even an empty one, comes as a row set; anything else is not
    // an account without characters.
    if (answer.text.find("<rowset") == std::string::npos) {
        result.status = ImportStatus::ParseError;
        result.message = std::string(kCharacterServiceName) + " answered something that is not a character list.";
        character.apiComplete = false;
        return result;
    }
    result.status = ImportStatus::Ok;
    // An empty rowset yields Ok with no characters.
    result.characters = ParseCharacterList(answer.text);
    return result;
}

void AcceptImportCharacter(TCharacter& character, std::string_view userId, std::string_view apiKey,
                           bool saveCredentials, std::string_view charId) {
    character.userId = std::string(userId);
    character.apiKey = std::string(apiKey);
    // apiComplete follows saveCredentials, but the credentials are stored either way, because the
    // sheet import reads them from the character.
    character.apiComplete = saveCredentials;
    character.charId = std::string(charId);
}

SheetImportResult ImportCharacterSheet(const HttpSettings& settings, const ServiceEndpoint& service,
                                       const TSkillDatabase& skills, TCharacter& character,
                                       const std::filesystem::path& apiErrorFile) {
    SheetImportResult result;
    HttpAnswer answer = HttpPost(settings, service, kCharacterSheetPath,
                                 CharacterSheetBody(character.userId, character.apiKey, character.charId),
                                 kApiReadTimeoutMs);
    // Unlike RequestCharacterList, the failure branches here leave apiComplete untouched.
    if (!answer.connected) {
        result.status = ImportStatus::ConnectionFailed;
        result.message = std::string(kConnectionFailedText);
        return result;
    }
    if (auto problem = AnswerProblem(answer)) {
        result.status = ImportStatus::ConnectionFailed;
        result.message = std::string(kCharacterServiceName) + " " + *problem + ".";
        return result;
    }
    ApiAnswerCheck check = CheckApiAnswer(answer.text);
    if (!check.accepted) {
        result.status = ImportStatus::ServiceError;
        result.message = check.message;
        return result;
    }
    auto levels = ParseCharacterSheet(answer.text, skills);
    if (!levels) {
        result.status = ImportStatus::ParseError;
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(apiErrorFile, ec);
        // If the path cannot be made absolute, the given path is used as it is.
        if (ec) full = apiErrorFile;
        try {
            // A write failure goes into the message instead of propagating, so the ParseError
            // result is still returned.
            writeFileAtomic(full, answer.text + "\r\n");
            result.message = "Parsing error. Server response has been saved to: \r\n" + displayPath(full);
        } catch (const FileError& error) {
            result.message = std::string("Parsing error. Server response could not be saved: ") + error.what();
        }
        return result;
    }
    character.skillLevels = std::move(*levels);
    character.modified = true;
    result.status = ImportStatus::Ok;
    return result;
}

}  // namespace zentyr
