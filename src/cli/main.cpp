// zentyr-calc: the command-line calculator. Without `--check` it reads setups
// and prints their figures (cli/Calculator.h); `--check` runs the program's
// own start-up and shutdown on its folder and reports what loaded.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Calculator.h"
#include "core/startup/ProgramPaths.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    bool checkMode = false;
    std::vector<std::string> rest;
    for (const auto& a : arguments) {
        if (a == "--check") {
            checkMode = true;
        } else {
            rest.push_back(a);
        }
    }
    if (!checkMode) {
        for (const auto& a : rest) {
            if (a == "--version") return zentyr::cli::runCheck(rest, argv[0], std::cout, std::cerr);
        }
        std::optional<std::string> home;
        if (const char* value = std::getenv("ZENTYR_HOME")) home = value;
        const std::filesystem::path dataDir = zentyr::ResolveProgramDirectory(home, argv[0]) / "Data";
        std::ios::sync_with_stdio(false);
        return zentyr::cli::runCalculator(rest, std::cin, std::cout, std::cerr, dataDir);
    }
    return zentyr::cli::runCheck(rest, argv[0], std::cout, std::cerr);
}
