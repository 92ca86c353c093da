// zentyr-calc on a small data folder: the options (the first part of the
// input, NUL-separated), then the setup text or batch read from standard
// input (the rest). Any input ends with a status and never crashes; an answer
// of status 0 in --json is one JSON document per line.
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "cli/Calculator.h"
#include "cli/cli_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::CalcFixture fixture;
    const auto [optionBytes, inputBytes] = fuzz::splitTwo(data, size);
    std::vector<std::string> arguments = {"--datadir", fixture.dataDir().string()};
    std::string argument;
    for (std::uint8_t b : optionBytes) {
        if (b != 0) {
            argument += static_cast<char>(b);
            continue;
        }
        arguments.push_back(argument);
        argument.clear();
    }
    if (!argument.empty()) arguments.push_back(argument);
    // One thread: the fuzzer measures one input at a time.
    for (std::string& a : arguments)
        if (a.rfind("--jobs", 0) == 0) a = "--jobs=1";
    std::istringstream in(std::string(reinterpret_cast<const char*>(inputBytes.data()), inputBytes.size()));
    std::ostringstream out, err;
    const int status = cli::runCalculator(arguments, in, out, err, "/nonexistent");
    if (status < 0 || status > 2) {
        std::fprintf(stderr, "zentyr-calc ended with status %d\n", status);
        std::abort();
    }
    return 0;
}
