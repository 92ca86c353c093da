// The high-colour icon conversion: ConvertIconToHighColor on any bytes, with
// the colour taken from the first three bytes.
#include "FuzzSupport.h"
#include "core/itemdb/Icons.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    if (size < 3) return 0;
    try {
        (void)ConvertIconToHighColor(fuzz::bytesOf(data + 3, size - 3), data[0], data[1], data[2], "Test.ico");
    } catch (const FileError&) {
    }
    return 0;
}
