// The source format: templates, arithmetic, and the refusals that name the
// source file and the item.

#include <gtest/gtest.h>

#include "datapack/Compiler.h"
#include "datapack/JsonSource.h"
#include "core/util/Files.h"
#include "core/util/Text.h"
#include "support/temp_dir.h"

namespace zentyr::datapack {
namespace {

namespace fs = std::filesystem;

// The first entry has two "each" rows and one "cross" list of two, so it yields 2 × 2 = 4 copies,
// with "each" as the outer loop and "cross" as the inner one. With the plain entry that makes
// five.
TEST(SourceTemplates, EachAndCrossMakeOneCopyPerCombination) {
    Json doc = Json::parse(R"([
        {"each": [{"f": "Voss"}, {"f": "Korrin"}], "cross": [[{"c": "Frigate"}, {"c": "Cruiser", "q": "{f} Frigate"}]],
         "name": "{f} {c}", "req": "{q}", "value": "2*{n}", "inner": [{"each": [{"n": 3}], "v": "{n}-{f}"}]},
        {"name": "plain"}])");
    Json out = expandTemplates(doc, Where{"test.json", ""});
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0]["name"], "Voss Frigate");
    EXPECT_EQ(out[1]["name"], "Voss Cruiser");
    // "{q}" is defined only in the Cruiser row, and its own "{f}" is filled in as well.
    EXPECT_EQ(out[1]["req"], "Voss Frigate");  // a value may name another placeholder
    EXPECT_EQ(out[2]["name"], "Korrin Frigate");
    // A nested "each" sees both its own {n} and the {f} of the copy that encloses it.
    EXPECT_EQ(out[0]["inner"][0]["v"], "3-Voss");
    EXPECT_FALSE(out[0].contains("each"));
    EXPECT_EQ(out[4]["name"], "plain");
}

TEST(SourceNumbers, ArithmeticIsEvaluatedAndGarbageRefused) {
    Where where{"f.json", "module 'X'"};
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"6*1.5", 9}, {"-(2+3)/4", -1.25}, {"1e3", 1000}, {" 2 + 3 * 4 ", 14}, {"--1", 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(evaluateExpression(c.text, where, "CPU"), c.value) << c.text;
    // Each bad text must throw SourceError. Reaching ADD_FAILURE means one of them was accepted.
    for (const char* bad : {"", "2*", "(1", "1/0", "abc", "1 2"}) {
        try {
            evaluateExpression(bad, where, "CPU");
            ADD_FAILURE() << bad;
        } catch (const SourceError& e) {
            // The message must carry the file, the item and the attribute, in the form "f.json:
            // module 'X': CPU".
            EXPECT_NE(std::string(e.what()).find("f.json: module 'X': CPU"), std::string::npos) << e.what();
        }
    }
}

// The hand-made source copied to a temporary folder, one file changed.
class BrokenSource : public ::testing::Test {
protected:
    // The whole source tree is copied as "data" into the fresh temporary folder, so refusals name
    // paths such as "data/drones.json".
    void SetUp() override {
        fs::copy(ZENTYR_DATA_SOURCE_DIR, dir.path() / "data", fs::copy_options::recursive);
    }
    void change(const std::string& file, const std::string& from, const std::string& to) {
        fs::path path = dir.path() / "data" / file;
        std::string text = readFileText(path);
        // A failing ASSERT here only returns from change(), but the failure is still recorded,
        // which flags a case whose search text is no longer in the source.
        ASSERT_NE(text.find(from), std::string::npos) << from;
        writeFileAtomic(path, replaceAll(text, from, to));
    }
    // Returns the SourceError message, or "(accepted)" when compilation succeeds. Any other
    // exception type escapes and fails the test.
    std::string refusal() {
        try {
            compilePack(dir.path() / "data");
        } catch (const SourceError& e) {
            return e.what();
        }
        return "(accepted)";
    }
    test::TempDir dir;
};

TEST_F(BrokenSource, RefusalsNameTheFileTheItemAndTheProblem) {
    // Each case edits one value in one file. For example, renaming "Tether Drone" to "Leech Drone"
    // leaves two drones with the same name.
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"modules/weapons.json", "\"TRACKING {trk} up\"", "\"TRACKNG {trk} up\"",
         "data/modules/weapons.json: module family 'Light Ion Blaster': unknown attribute 'TRACKNG'"},
        {"drones.json", "\"Tether Drone\"", "\"Leech Drone\"", "data/drones.json: drone 'Leech Drone': duplicate drone"},
        {"ships/1_subcapitals.json", "\"Kestrin\"", "\"Kestrin Of The Very Long Name Yes\"",
         "data/ships/1_subcapitals.json: ship: name 'Kestrin Of The Very Long Name Yes' is longer than 30 characters"},
        {"implants.json", "\"slot\": 9,", "\"slot\": 11,", "implant slot must be 1 to 10"},
        {"boosters.json", "\"requires\": [[\"Biology\", 3]]", "\"requires\": [[\"Biologie\", 3]]",
         "data/boosters.json: booster 'Overclock Resin': unknown skill 'Biologie'"},
        {"boosters.json", "\"chance\": 0.5", "\"chance\": 1.5", "booster 'Lodestone Paste': CAPACITOR: chance must be 0 to 1"},
        {"modules/engineering.json", "\"k\": 6,", "\"k\": 0.5,", "module 'Small Capacitor Booster I': no charge of its group fits"},
        {"modules/mining.json", "\"groups\": [\"Mining Upgrade\"]", "\"groups\": [\"Mining Upgrades\"]",
         "module family 'Mining Laser Upgrade': unknown item group 'Mining Upgrades'"},
        {"charges.json", "\"chargeGroup\": \"Mining Crystal\"", "\"chargeGroup\": \"Mining Crystals\"",
         "charge 'Basalt Mining Crystal': unknown charge group 'Mining Crystals'"},
        {"skills/gunnery.json", "\"rank\": 4, \"requires\": [[\"Gunnery\", 4]]", "\"rank\": 4, \"requires\": [[\"Gunnery\", 6]]",
         "skill 'Surgical Strike': required level of 'Gunnery' must be 1 to 5"},
        {"modules/propulsion.json", "\"kind\": 7,", "\"kind\": 18,", "SPEED: kind must be 0 to 17"},
        {"market.json", "\"Mining Upgrades\"]", "\"Mining Upgrade\"]",
         "unknown market category 'Ship Equipment\\Mining\\Mining Upgrades'"},
        {"factions.json", "\"icon\": \"Factions/Vey\"", "\"icon\": \"Factions/Sable\"",
         "data/factions.json: faction 'Vey Nomads': its icon must be module icon 16"},
        {"attributes.json", "\"VOLUME\",", "\"VOLUME\", \"VOLUME\",", "attribute 'VOLUME': duplicate attribute"},
        {"icons.json", "\"text\": \"HW\"", "\"text\": \"HWXY\"", "icon 'Implants\\Hardwiring': text must be up to three"},
        {"skills/sensors.json", "\"name\": \"Multitasking\"", "\"name\": \"Multitasking \\u4e00\"",
         "holds a character that has no 8-bit code"},
    };
    // Each case starts from a clean copy, so an earlier edit cannot leak into a later refusal.
    for (const auto& c : cases) {
        fs::remove_all(dir.path() / "data");
        SetUp();  // a fresh copy for each case
        SCOPED_TRACE(c.message);
        change(c.file, c.from, c.to);
        std::string message = refusal();
        // The check is a substring match, so some cases test only the end of the message, such as
        // "implant slot must be 1 to 10", rather than the file and item prefix.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Confirms that the copy itself compiles, so each refusal above comes from its single edit.
TEST_F(BrokenSource, TheUntouchedCopyCompiles) { EXPECT_EQ(refusal(), "(accepted)"); }

}  // namespace
}  // namespace zentyr::datapack
