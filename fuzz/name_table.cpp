// AttributeNames.dat / ItemGroups.dat: TNameTable::parse. A table that loads
// must write back to the same bytes.
#include "FuzzSupport.h"
#include "core/itemdb/NameTable.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    try {
        TNameTable table = TNameTable::parse(fuzz::bytesOf(data, size), "AttributeNames.dat");
        for (std::int32_t i = 0; i < table.count(); ++i) (void)table.find(table.name(i));
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), table.serialize(), "AttributeNames.dat");
    } catch (const FileError&) {
    }
    return 0;
}
