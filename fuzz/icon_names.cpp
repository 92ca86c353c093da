// Icons.dat: parseIconNames, then the path of every name and the load order.
#include "FuzzSupport.h"
#include "core/itemdb/Icons.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    try {
        auto names = parseIconNames(fuzz::bytesOf(data, size), "Icons.dat");
        for (const auto& name : names) (void)relativeIconPath(name);  // accepted names must stay inside
        (void)iconLoadOrder(names);
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), serializeIconNames(names), "Icons.dat");
    } catch (const FileError&) {
    }
    return 0;
}
