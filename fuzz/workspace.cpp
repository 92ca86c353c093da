// Workspace.ini: any bytes either parse or raise FileError; what parses writes
// a text that reads back, with nothing left out, to the same workspace, and
// writing that again gives the same text.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "FuzzSupport.h"
#include "core/startup/Workspace.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    std::optional<Workspace> workspace;
    try {
        std::vector<std::string> leftOut;
        workspace = parseWorkspace(fuzz::textOf(data, size), "Workspace.ini", &leftOut);
    } catch (const FileError&) {
        return 0;
    }
    const std::string text = serializeWorkspace(*workspace);
    std::vector<std::string> leftOut;
    Workspace again;
    try {
        again = parseWorkspace(text, "Workspace.ini", &leftOut);
    } catch (const FileError& e) {
        std::fprintf(stderr, "the written workspace is refused: %s\n", e.what());
        std::abort();
    }
    if (!leftOut.empty()) {
        std::fprintf(stderr, "the written workspace leaves out: %s\n", leftOut.front().c_str());
        std::abort();
    }
    fuzz::expectRereads(again == WritableWorkspace(*workspace), "Workspace.ini");
    fuzz::expectRereads(serializeWorkspace(again) == text, "Workspace.ini");
    return 0;
}
