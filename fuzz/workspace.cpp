// Workspace.ini: any bytes either parse or raise FileError; what parses
// writes a text that reads back to the same workspace.
#include "FuzzSupport.h"
#include "core/startup/Workspace.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    try {
        const Workspace workspace = parseWorkspace(fuzz::textOf(data, size), "Workspace.ini");
        const Workspace again = parseWorkspace(serializeWorkspace(workspace), "Workspace.ini");
        fuzz::expectRereads(again == workspace, "Workspace.ini");
    } catch (const FileError&) {
    }
    return 0;
}
