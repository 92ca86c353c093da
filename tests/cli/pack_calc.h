#pragma once

// Runs the calculator in process on the bundled data pack, for the tests that
// check its modes against the shipped universe and examples.

#include <sstream>
#include <string>
#include <vector>

#include "cli/Calculator.h"

namespace zentyr::cli::pack {

#ifdef ZENTYR_PACK_DIR

struct CalcRun {
    int status;
    std::string out, err;
};

inline CalcRun calc(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--datadir", std::string(ZENTYR_PACK_DIR) + "/Data"});
    std::istringstream in;
    std::ostringstream out, err;
    const int status = runCalculator(arguments, in, out, err, "/nonexistent");
    return {status, out.str(), err.str()};
}

inline std::string example(const char* name) { return std::string(ZENTYR_EXAMPLES_DIR) + "/" + name; }

#endif

}  // namespace zentyr::cli::pack
