/*
 * Tests the character import path from the online service. CheckApiAnswer classifies a raw answer,
 * ParseCharacterList and ParseCharacterSheet read its rows, and LevelFromSkillPoints maps points
 * and rank to a level. The Import fixture runs a local FakeServicesServer with one configured
 * account. RequestCharacterList fetches the list, AcceptImportCharacter stores the chosen ID and
 * credentials on the character, and ImportCharacterSheet then fetches the sheet and applies its
 * levels. Failures must report a status and message and leave the character's levels and modified
 * flag untouched.
 */
#include <gtest/gtest.h>

#include "online_fixture.h"
#include "core/characters/SkillDatabase.h"
#include "core/online/CharacterImport.h"
#include "fakeservices/FakeServices.h"
#include "core/util/Error.h"
#include "support/temp_dir.h"

namespace zentyr {
namespace {

// Appended only for error codes 203, 204 and 205 in the cases below.
const std::string kHint =
    "\r\n\r\nIf you just changed your API key the old one could not yet expire from the web server cache. In that "
    "case try again few minutes later.";

TEST(ApiAnswer, ErrorCheck) {
    struct Case {
        std::string answer;
        bool accepted;
        std::string message;
    };
    for (const Case& c : {
             // An empty answer is rejected with an empty message.
             Case{"", false, ""},
             Case{"<result>fine</result>", true, ""},
             Case{"x<error code=\"204\">Authentication failure.</error>", false, "Error: Authentication failure." + kHint},
             Case{"<error code=\"203\">A</error>", false, "Error: A" + kHint},
             Case{"<error code=\"205\">B</error>", false, "Error: B" + kHint},
             Case{"<error code=\"100\">Expected before ref/trans ID = 0</error>", false,
                  "Error: Expected before ref/trans ID = 0"},
             Case{"<error code=\"2040\">C</error>", false, "Error: C"},
             // An error element is a failure even when it is cut short.
             Case{"<error code=\"204\">Cut", false, "Error: Cut" + kHint},
         }) {
        ApiAnswerCheck check = CheckApiAnswer(c.answer);
        EXPECT_EQ(check.accepted, c.accepted) << c.answer;
        EXPECT_EQ(check.message, c.message) << c.answer;
    }
}

TEST(ApiAnswer, CharacterListKeepsEveryRowInOrder) {
    std::string answer =
        "<rowset name=\"characters\"><row name=\"Ann Alt\" characterID=\"11\" />"
        "<row name=\"Bo\" corporationName=\"x\" characterID=\"22\" /><row name=\"Cy\" characterID=\"33\" />"
        "<row name=\"Di\" characterID=\"44\" /></rowset>";
    // Rows keep their order, and other attributes such as corporationName are ignored.
    auto list = ParseCharacterList(answer);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "Ann Alt");
    EXPECT_EQ(list[0].id, "11");
    EXPECT_EQ(list[1].id, "22");
    EXPECT_EQ(list[3].name, "Di");
    EXPECT_EQ(list[3].id, "44");
    // An empty rowset is an empty list, not a failure.
    EXPECT_TRUE(ParseCharacterList("<rowset></rowset>").empty());
}

TEST(SkillPoints, LevelThresholds) {
    struct Case {
        double points;
        std::int32_t rank;
        std::int32_t level;
    };
    // Thresholds scale with rank: level 1 at 250×rank, 2 at 1415×rank, 3 at 8000×rank, 4 at
    // 45255×rank and 5 at 256000×rank. Points far past the last threshold stay at 5. Rank 0 with
    // 500 points gives level 1, as rank 1 would.
    for (const Case& c : {Case{249, 1, 0}, Case{250, 1, 1}, Case{1414, 1, 1}, Case{1415, 1, 2}, Case{7999, 1, 2},
                          Case{8000, 1, 3}, Case{45254 * 3.0, 3, 3}, Case{45255 * 3.0, 3, 4},
                          Case{255999 * 5.0, 5, 4}, Case{256000 * 5.0, 5, 5}, Case{1e9, 1, 5}, Case{500, 0, 1}}) {
        EXPECT_EQ(LevelFromSkillPoints(c.points, c.rank), c.level) << c.points << " / " << c.rank;
    }
}

class Sheet : public ::testing::Test {
protected:
    // Three skills with ranks 1, 3 and 5; the parsed levels follow this order.
    Sheet() {
        for (auto [id, name, rank] : {std::tuple{3300u, "Gunnery", 1}, std::tuple{3301u, "Small Guns", 3},
                                      std::tuple{3302u, "Drones", 5}}) {
            TSkill skill;
            skill.typeId = id;
            skill.name = name;
            skill.rank = rank;
            skills.skills.push_back(skill);
        }
    }
    std::optional<std::vector<std::int32_t>> parse(const std::string& rows) {
        // Wraps the rows in result and rowset, so each case gives only its rows.
        return ParseCharacterSheet("<result><rowset>" + rows + "</rowset></result>", skills);
    }
    TSkillDatabase skills;
};

TEST_F(Sheet, RowsGiveLevels) {
    struct Case {
        std::string rows;
        std::vector<std::int32_t> levels;
    };
    // Worked case: 135762 / 3 = 45254, still level 3; 226275 / 5 = 45255, exactly level 4.
    for (const Case& c : {
             // A level wins over the skill points.
             Case{R"(<row typeID="3300" skillpoints="256000" level="4" />)", {4, 0, 0}},
             // Skill points alone, divided by the rank.
             Case{R"(<row typeID="3301" skillpoints="135762" /><row typeID="3302" skillpoints="226275" />)", {0, 3, 4}},
             // Unknown type IDs change nothing.
             Case{R"(<row typeID="9999" level="5" /><row typeID="3302" level="2" /><row typeID="8" skillpoints="9" />)",
                  {0, 0, 2}},
             // A level after the row's end belongs to no row: the row stays without effect.
             Case{R"(<row typeID="3300" skillpoints="300" /><row typeID="3301" level="3" />)", {0, 3, 0}},
             // The row's own level only when it comes before "/>".
             Case{R"(<row typeID="3300" /><x level="5" />)", {0, 0, 0}},
         }) {
        auto levels = parse(c.rows);
        // nullopt would mean a parse error.
        ASSERT_TRUE(levels) << c.rows;
        EXPECT_EQ(*levels, c.levels) << c.rows;
    }
}

TEST_F(Sheet, MalformedNumbersAndEmptySheetsAreParseErrors) {
    // Each must make the whole parse fail rather than return partial levels.
    for (const std::string rows : {
             R"(<row typeID="33x0" level="4" />)",
             R"(<row typeID="" level="4" />)",
             R"(<row typeID="3300" level="x" />)",
             R"(<row typeID="3300" skillpoints="12a" />)",
             R"(<row typeID="3300)",
             // Negative type IDs (found by fuzzing: reading them overflowed).
             R"(<row typeID="-1" level="5" />)",
             R"(<row typeID="-9223372036854775808" level="5" />)",
             // No skill row at all: an error page, not an empty character.
             R"(<html>Bad gateway</html>)",
         }) {
        EXPECT_FALSE(parse(rows)) << rows;
    }
}

class Import : public ::testing::Test {
protected:
    void SetUp() override {
        // Started first, so port() below is valid.
        ASSERT_TRUE(server.start());
        for (auto [id, name, rank] : {std::tuple{3300u, "Gunnery", 1}, std::tuple{3301u, "Small Guns", 3}}) {
            TSkill skill;
            skill.typeId = id;
            skill.name = name;
            skill.rank = rank;
            skills.skills.push_back(skill);
        }
        // Skill 5555 is unknown and ignored. For 3300 the level 4 wins over the points. For 3301,
        // 135765 / 3 = 45255 gives level 4, so the import yields {4, 4}.
        FakeServicesConfig config = ParseFakeServicesFile(
            "account 1234 SECRETKEY\r\n"
            "character 9001 Ann Alt\r\n"
            "skill 3300 256000 4\r\n"
            "skill 5555 1000 5\r\n"
            "skill 3301 135765\r\n"
            "character 9002 Bo\r\n"
            "character 9003 Cy\r\n"
            "character 9004 Di\r\n",
            "fake.txt");
        server.setConfig(config);
        character.name = "Pilot";
        // Starting levels of {1, 1} show whether a failed import changed anything.
        character.skillLevels = {1, 1};
        endpoint = {"127.0.0.1", std::to_string(server.port())};
    }

    FakeServicesServer server;
    TSkillDatabase skills;
    TCharacter character;
    HttpSettings settings;
    ServiceEndpoint endpoint;
    test::TempDir dir;
};

TEST_F(Import, ListChooseAndImport) {
    CharacterListResult list = RequestCharacterList(settings, endpoint, character, "1234", "SECRETKEY");
    ASSERT_EQ(list.status, ImportStatus::Ok);
    ASSERT_EQ(list.characters.size(), 4u);
    EXPECT_EQ(list.characters[0].name, "Ann Alt");
    EXPECT_EQ(list.characters[0].id, "9001");
    // The first 44 characters are exactly the request line with its CRLF.
    EXPECT_EQ(server.requests().at(0).substr(0, 44), "POST /account/Characters.xml.aspx HTTP/1.0\r\n");

    // The boolean, false in the next test, decides whether the credentials go into the saved
    // character text.
    AcceptImportCharacter(character, "1234", "SECRETKEY", true, list.characters[0].id);
    SheetImportResult sheet = ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt");
    ASSERT_EQ(sheet.status, ImportStatus::Ok) << sheet.message;
    EXPECT_EQ(sheet.message, "");
    EXPECT_EQ(character.skillLevels, (std::vector<std::int32_t>{4, 4}));
    EXPECT_TRUE(character.modified);
    EXPECT_TRUE(character.apiComplete);
    EXPECT_EQ(character.charId, "9001");
    const std::string request = server.requests().at(1);
    // The form-encoded body follows the blank line that ends the headers.
    EXPECT_NE(request.find("\r\n\r\nuserid=1234&apikey=SECRETKEY&characterID=9001\r\n"), std::string::npos);
    // A successful import writes no error file.
    EXPECT_FALSE(dir.exists("APIError.txt"));
}

TEST_F(Import, UncheckedSaveKeepsCredentialsOutOfTheFile) {
    AcceptImportCharacter(character, "1234", "SECRETKEY", false, "9001");
    ASSERT_EQ(ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt").status,
              ImportStatus::Ok);
    std::string text = characterText(skills, character);
    // Only skill lines, with no account ID or key.
    EXPECT_EQ(text, "Gunnery=4\r\nSmall Guns=4\r\n");
}

TEST_F(Import, ServiceErrorsClearApiCompleteOnTheListAndChangeNothingOnTheSheet) {
    character.apiComplete = true;
    CharacterListResult list = RequestCharacterList(settings, endpoint, character, "1234", "WRONG");
    EXPECT_EQ(list.status, ImportStatus::ServiceError);
    EXPECT_EQ(list.message, "Error: Authentication failure." + kHint);
    // A failed list request clears apiComplete.
    EXPECT_FALSE(character.apiComplete);

    // 4242 is not a character of the fake account.
    AcceptImportCharacter(character, "1234", "SECRETKEY", true, "4242");
    SheetImportResult sheet = ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt");
    EXPECT_EQ(sheet.status, ImportStatus::ServiceError);
    // This error gets no hint appended.
    EXPECT_EQ(sheet.message, "Error: Invalid characterID.");
    EXPECT_EQ(character.skillLevels, (std::vector<std::int32_t>{1, 1}));
    EXPECT_FALSE(character.modified);
}

TEST_F(Import, GarbageIsSavedToTheErrorFile) {
    FakeServicesConfig config;
    // fixedAnswer is the whole response, status line included.
    config.fixedAnswer = "HTTP/1.0 200 OK\r\n\r\n<row typeID=\"3300\" skillpoints=\"lots\" />\r\n";
    server.setConfig(config);
    AcceptImportCharacter(character, "1234", "SECRETKEY", true, "9001");
    SheetImportResult sheet = ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt");
    EXPECT_EQ(sheet.status, ImportStatus::ParseError);
    const std::string full = std::filesystem::absolute(dir / "APIError.txt").string();
    EXPECT_EQ(sheet.message, "Parsing error. Server response has been saved to: \r\n" + full);
    // The saved text is the status line followed directly by the body; the blank line between them
    // is dropped.
    EXPECT_EQ(dir.read("APIError.txt"), "HTTP/1.0 200 OK<row typeID=\"3300\" skillpoints=\"lots\" />\r\n");
    EXPECT_EQ(character.skillLevels, (std::vector<std::int32_t>{1, 1}));
    EXPECT_FALSE(character.modified);

    // Cleared so that Garbage mode, not the fixed answer, decides the reply.
    config.fixedAnswer.reset();
    config.mode = FakeMode::Garbage;
    server.setConfig(config);
    EXPECT_EQ(ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt").status,
              ImportStatus::ParseError);
    EXPECT_EQ(character.skillLevels, (std::vector<std::int32_t>{1, 1}));
}

TEST_F(Import, ConnectionFailureAndSilence) {
    // refusedPort gives a port with no listener.
    ServiceEndpoint refused{"127.0.0.1", test::refusedPort()};
    character.apiComplete = true;
    CharacterListResult list = RequestCharacterList(settings, refused, character, "1234", "SECRETKEY");
    EXPECT_EQ(list.status, ImportStatus::ConnectionFailed);
    EXPECT_EQ(list.message, "Connection failed.");
    EXPECT_FALSE(character.apiComplete);

    // A silent server: the read ends after one 3 s time-out with nothing;
    // the message says so and nothing changes.
    FakeServicesConfig config;
    config.mode = FakeMode::Silent;
    server.setConfig(config);
    AcceptImportCharacter(character, "1234", "SECRETKEY", true, "9001");
    const auto start = std::chrono::steady_clock::now();
    SheetImportResult sheet = ImportCharacterSheet(settings, endpoint, skills, character, dir / "APIError.txt");
    const auto took = std::chrono::steady_clock::now() - start;
    // The bounds around the 3 s time-out allow for scheduling slack.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    EXPECT_EQ(sheet.status, ImportStatus::ConnectionFailed);
    EXPECT_EQ(sheet.message, "The character API service did not answer in time.");
    EXPECT_EQ(character.skillLevels, (std::vector<std::int32_t>{1, 1}));
}

TEST_F(Import, ResetsGarbageListsAndProxyRefusalsAreNamed) {
    struct Case {
        const char* name;
        FakeMode mode;
        std::optional<std::string> fixedAnswer;
        bool viaProxy;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"reset", FakeMode::Reset, std::nullopt, false, "The character API service closed the connection."},
        {"garbage list", FakeMode::Garbage, std::nullopt, false,
         "The character API service answered something that is not a character list."},
        {"proxy wants credentials", FakeMode::Normal,
         "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"x\"\r\n\r\n", true,
         "The character API service or the proxy answered \"HTTP/1.0 407 Proxy Authentication Required\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServicesConfig config;
        config.mode = c.mode;
        config.fixedAnswer = c.fixedAnswer;
        server.setConfig(config);
        HttpSettings via = settings;
        // The proxy is the fake server itself, so its fixed 407 answer comes back as the proxy's
        // reply.
        if (c.viaProxy) {
            via.proxyEnable = true;
            via.proxyServer = "127.0.0.1";
            via.proxyPort = std::to_string(server.port());
            via.proxyAuth = "dXNlcjpwdw==";
        }
        // Set again on each pass, so every failure must clear it by itself.
        character.apiComplete = true;
        CharacterListResult list = RequestCharacterList(via, endpoint, character, "1234", "SECRETKEY");
        EXPECT_NE(list.status, ImportStatus::Ok);
        EXPECT_EQ(list.message, c.expected);
        EXPECT_TRUE(list.characters.empty());
        EXPECT_FALSE(character.apiComplete);
    }
}

TEST(FakeServicesFile, MalformedLinesNameTheLine) {
    // Each text holds one line the parser refuses; in the last one it is the third line.
    for (const char* text : {"price x 5", "character 1 Orphan", "account onlyuser", "skill 1 2", "weather sunny",
                             "account u k\ncharacter 1 A\nskill 1 2 9"}) {
        try {
            ParseFakeServicesFile(text, "fake.txt");
            ADD_FAILURE() << text;
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("fake.txt: line "), std::string::npos) << error.what();
        }
    }
    // "#" starts a comment, on its own line or after a value. Prices are kept as text, so "None"
    // is accepted.
    FakeServicesConfig config = ParseFakeServicesFile("# prices\nprice 34 None\nprice 35 12.5 # cheap\n", "f");
    EXPECT_EQ(config.prices.at(34), "None");
    EXPECT_EQ(config.prices.at(35), "12.5");
}

}  // namespace
}  // namespace zentyr
