// zentyr-datapack: compiles the data-pack source into the program's data
// files and icon tree, prints data files as JSON, and generates a synthetic
// universe at full game scale.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "datapack/Compiler.h"
#include "datapack/Dump.h"
#include "datapack/Synth.h"

namespace {

// Prints the usage to stderr; exit code 2 marks every malformed command line.
int usage() {
    std::fputs(
        "usage: zentyr-datapack build SRC OUT\n"
        "         compile the source folder SRC into OUT/Data and OUT/Icons/TrueColor\n"
        "       zentyr-datapack dump FILE\n"
        "         print a .dat file of the pack as JSON\n"
        "       zentyr-datapack synth --scale N OUT [--source SRC]\n"
        "         write a generated universe N times the full game size into OUT\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zentyr::datapack;
    if (argc < 2) return usage();
    const std::string command = argv[1];
    try {
        // build and dump need an exact argument count; a wrong count falls through to the usage at
        // the end.
        if (command == "build" && argc == 4) {
            writePack(compilePack(argv[2]), argv[3]);
            return 0;
        }
        if (command == "dump" && argc == 3) {
            std::cout << dumpFile(argv[2]);
            return 0;
        }
        if (command == "synth") {
            int scale = 0;
            std::string out, source = defaultSourceDir().string();
            // Options may come in any order; the first other argument is OUT and a second one is
            // an error.
            for (int i = 2; i < argc; ++i) {
                std::string arg = argv[i];
                // atoi returns 0 for text that is not a number, which the check below refuses; a
                // scale over 1000 gets through to synthPack, whose exception gives exit code 1.
                if (arg == "--scale" && i + 1 < argc) scale = std::atoi(argv[++i]);
                else if (arg == "--source" && i + 1 < argc) source = argv[++i];
                else if (out.empty()) out = arg;
                else return usage();
            }
            // A missing --scale leaves 0, so a missing scale and a missing OUT both print the
            // usage.
            if (scale < 1 || out.empty()) return usage();
            writePack(synthPack(scale, source), out);
            return 0;
        }
    } catch (const std::exception& e) {
        // Errors from compiling, dumping or writing end with their message and exit code 1.
        std::fprintf(stderr, "zentyr-datapack: %s\n", e.what());
        return 1;
    }
    return usage();
}
