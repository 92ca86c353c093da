// The command line: the input split at NUL bytes into arguments.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/startup/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    std::vector<std::string> arguments;
    std::string_view text = fuzz::textOf(data, size);
    std::size_t start = 0;
    // Because the loop runs while start <= size, a trailing NUL or empty input still adds a final
    // empty argument: "a\0" gives "a" and "".
    while (start <= text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto line = ParseCommandLine(arguments);
    // Either parsed path longer than 255 characters traps.
    if (line.setupsSubdirectory.size() > 255 || line.dataDirectoryOverride.size() > 255) __builtin_trap();
    return 0;
}
