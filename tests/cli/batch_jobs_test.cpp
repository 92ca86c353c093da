// --jobs and --fields: a batch calculated on several threads writes exactly
// what one thread writes, and --fields picks top-level JSON fields.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "cli_fixture.h"
#include "cli/Calculator.h"
#include "cli/pack_calc.h"
#include "support/temp_dir.h"

namespace zentyr::cli {
namespace {

using nlohmann::json;

struct CalcRun {
    int status;
    std::string out, err;
};

class BatchJobs : public ::testing::Test {
protected:
    CalcRun run(std::vector<std::string> arguments, const std::string& input) {
        arguments.insert(arguments.begin(), {"--datadir", fixture.dataDir().string()});
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = runCalculator(arguments, in, out, err, "/nonexistent");
        return {status, out.str(), err.str()};
    }

    // Setups that differ from one another (modules, states, drones), with a
    // failing setup now and then, spread over many blocks of work.
    static std::string batch(int setups) {
        std::string text;
        for (int n = 0; n < setups; ++n) {
            if (n % 97 == 13) {
                text += "[Nosuchship, Bad " + std::to_string(n) + "]\r\nTest Plate\r\n";
                continue;
            }
            if (n % 89 == 40) {
                text += "[Testship, Odd " + std::to_string(n) + "]\r\nNo Such Module\r\n";
                continue;
            }
            text += "[Testship, Setup " + std::to_string(n) + "]\r\n";
            for (int low = 0; low < n % 3; ++low) text += "Test Plate\r\n";
            text += "\r\n\r\n";
            for (int high = 0; high < (n / 3) % 3; ++high) text += "Test Turret, Test Ammo\r\n";
            text += "\r\n";
            if (n % 2 == 0) text += "Test Drone x" + std::to_string(1 + n % 5) + "\r\n";
        }
        return text;
    }

    test::CalcFixture fixture;
};

TEST_F(BatchJobs, OutputIsTheSameForAnyNumberOfJobs) {
    fixture.work.write("fc.txt", "[Testship, Links]\r\nTest Plate\r\n");
    fixture.work.write("Ada.chr", "Targeting=5\r\n");
    const std::string commander = (fixture.work / "fc.txt").string() + "@" + (fixture.work / "Ada.chr").string();
    const std::string input = batch(200);
    const std::vector<std::vector<std::string>> variants = {
        {"--batch", "--json"},
        {"--batch", "--drones-active", "--fleet", commander},
        {"--batch", "--json", "--fields", "figures,requirements", "--online", "0"},
    };
    for (const auto& arguments : variants) {
        SCOPED_TRACE(arguments.back());
        auto withJobs = [&](const char* jobs) {
            auto a = arguments;
            a.insert(a.end(), {"--jobs", jobs});
            return run(a, input);
        };
        const CalcRun one = withJobs("1");
        EXPECT_EQ(one.status, 2);  // the bad setups
        EXPECT_NE(one.err.find("setup 13: Unknown ship"), std::string::npos) << one.err;
        ASSERT_GT(one.out.size(), 5000u);
        for (const char* jobs : {"2", "5"}) {
            SCOPED_TRACE(jobs);
            const CalcRun many = withJobs(jobs);
            EXPECT_EQ(many.status, one.status);
            EXPECT_TRUE(many.out == one.out) << "output differs";
            EXPECT_EQ(many.err, one.err);
        }
    }
}

TEST_F(BatchJobs, FieldsPickTopLevelJsonFieldsInDocumentOrder) {
    const std::string input = batch(3);
    const CalcRun all = run({"--batch", "--json"}, input);
    const CalcRun some = run({"--batch", "--json", "--fields", "figures,ship"}, input);
    ASSERT_EQ(some.status, 0) << some.err;
    std::istringstream allLines(all.out), someLines(some.out);
    int count = 0;
    for (std::string full, part; std::getline(allLines, full) && std::getline(someLines, part); ++count) {
        const json whole = json::parse(full);
        const json picked = json::parse(part);
        ASSERT_EQ(picked.size(), 2u);
        EXPECT_EQ(picked["ship"], whole["ship"]);
        EXPECT_EQ(picked["figures"], whole["figures"]);
        EXPECT_LT(part.find("\"ship\""), part.find("\"figures\""));
    }
    EXPECT_EQ(count, 3);

    // The panel alone is the same panel.
    const CalcRun panel = run({"--json", "--fields", "panel"}, input.substr(0, input.find("[Testship, Setup 1]")));
    ASSERT_EQ(panel.status, 0) << panel.err;
    EXPECT_EQ(json::parse(panel.out)["panel"], json::parse(all.out.substr(0, all.out.find('\n')))["panel"]);
}

TEST_F(BatchJobs, BadJobsAndFieldsAreTold) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--jobs", "0"}, "Option --jobs: \"0\" is not a number of jobs from 1 to 1024."},
        {{"--jobs", "many"}, "Option --jobs: \"many\""},
        {{"--jobs"}, "Option --jobs needs a number of jobs."},
        {{"--json", "--fields", "figures,price"}, "Option --fields: \"price\" is not a JSON field (ship, setup,"},
        {{"--json", "--fields", ""}, "Option --fields: \"\" is not a JSON field"},
        {{"--fields", "figures"}, "Option --fields needs --json."},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(message);
        const CalcRun r = run(arguments, batch(1));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// A stream read in pieces splits as the whole text does, whatever falls on
// the pieces' edges.
TEST(SetupTextReader, StreamSplitsAsTheWholeText) {
    const std::string longLine(70000, 'x');
    const std::vector<std::string> inputs = {
        "",
        "  \r\n\n",
        "junk\n[A, 1]\nX",
        "\r\n[A, 1]\r\n[empty low slot]\r\n\r\n[B, 2]\nY\n[C, 3]",
        "[A, 1]\n" + longLine + "\n[B, 2]\n" + longLine + "[C, 3]\n",
        std::string(65535, ' ') + "\n[A, 1]\n" + std::string(65530, 'y') + "\n[B, 2]",
        "[A, 1]\n" + std::string(65520, 'z') + "\nshort\nlines\nacross\nthe\nedge\n[B, 2]\nY\n",
        // A header's blanks and bracket on both sides of the edge; brackets inside lines.
        "[A, 1]\n" + std::string(65526, 'w') + "\n \t[B, 2]\nZ [x, y]\n[empty low slot]\n[C, 3]",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        std::vector<std::string> whole;
        for (std::string_view part : splitSetupTexts(input)) whole.emplace_back(part);
        std::istringstream in(input);
        SetupTextReader reader(in);
        std::vector<std::string> streamed;
        for (std::string part; reader.next(part);) streamed.push_back(part);
        EXPECT_EQ(streamed, whole);
        EXPECT_FALSE(reader.failed());
        // From a first header on, the setups are the input cut, every byte kept once.
        if (input.starts_with('[')) {
            std::string joined;
            for (const std::string& part : streamed) joined += part;
            EXPECT_EQ(joined, input);
        }
    }
}

// A stream that fails part way: the failure is told, the status says so and
// no setup cut off by it is calculated.
TEST_F(BatchJobs, ReadErrorIsToldAndTheCutSetupLeftOut) {
    class FailingBuffer : public std::streambuf {
    public:
        explicit FailingBuffer(std::string text) : text_(std::move(text)) {
            setg(text_.data(), text_.data(), text_.data() + text_.size());
        }

    protected:
        int_type underflow() override { throw std::runtime_error("device error"); }

    private:
        std::string text_;
    };
    FailingBuffer buffer(batch(3) + "[Testship, Cut]\r\nTest Pl");
    std::istream in(&buffer);
    std::ostringstream out, err;
    const int status =
        runCalculator({"--datadir", fixture.dataDir().string(), "--batch", "--json"}, in, out, err, "/nonexistent");
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("Cannot read the standard input: read error."), std::string::npos) << err.str();
    // The setup cut off by the failure is not calculated.
    EXPECT_EQ(out.str().find("Cut"), std::string::npos) << out.str();
}

#ifdef ZENTYR_PACK_DIR

// Each setup of a batch writes what it writes alone, though a batch setup
// takes over the calculation context of the one before it on its thread:
// nothing of another ship, other modules and charges, drones named in
// another order or the links to a commander may stay behind.
TEST(BatchSetups, EachWritesWhatItWritesAlone) {
    auto readText = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    std::vector<std::string> setups;
    for (const char* name : {"Delver - Belt Miner.txt", "Kestrin - Brawler.txt", "Leviathan - Line Battleship.txt",
                             "Osprey - Shield Cruiser.txt", "Paragon - Skirmisher.txt"}) {
        setups.push_back(readText(pack::example(name)));
    }
    setups.push_back("[Leviathan, Drones]\r\n\r\nGriffon I x3\r\nKite I x2\r\n");
    setups.push_back("[Leviathan, Drones turned]\r\n\r\nKite I x2\r\nGriffon I x3\r\n");
    test::TempDir dir;
    std::string batch;
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < setups.size(); ++k) {
        dir.write(std::to_string(k) + ".txt", setups[k]);
        order.push_back(k);
    }
    for (std::size_t k = setups.size(); k-- > 0;) order.push_back(k);  // back again: each follows others
    for (std::size_t k : order) batch += setups[k] + "\r\n";
    dir.write("batch.txt", batch);

    const std::vector<std::vector<std::string>> variants = {
        {"--json", "--drones-active"},
        {"--json", "--character", pack::example("Example Pilot.chr"), "--fleet",
         pack::example("Warden - Fleet Command.txt")},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.back());
        auto withBatch = variant;
        withBatch.insert(withBatch.end(), {"--batch", (dir / "batch.txt").string()});
        const pack::CalcRun all = pack::calc(withBatch);
        ASSERT_EQ(all.status, 0) << all.err;
        std::istringstream lines(all.out);
        for (std::size_t k : order) {
            SCOPED_TRACE(k);
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            auto alone = variant;
            alone.push_back((dir / (std::to_string(k) + ".txt")).string());
            const pack::CalcRun one = pack::calc(alone);
            EXPECT_TRUE(line + "\n" == one.out) << "differs from the setup alone";
        }
    }
}

#endif

}  // namespace
}  // namespace zentyr::cli
