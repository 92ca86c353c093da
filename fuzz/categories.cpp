// Categories.dat: TCategoryList::parse, then every lookup the fitting panel makes.
#include "FuzzSupport.h"
#include "core/itemdb/Categories.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    try {
        // Refused input throws FileError, and the catch below treats that as an ordinary end for
        // the input.
        TCategoryList list = TCategoryList::parse(fuzz::bytesOf(data, size), "Categories.dat");
        // Every index below count() is queried, and find(path(i)) looks up each entry by its own
        // full path.
        for (std::int32_t i = 0; i < list.count(); ++i) {
            (void)list.levels(i);
            (void)list.lastName(i);
            (void)list.find(list.path(i));
        }
        // Lines are compared rather than bytes, so only the parsed lines must survive the round
        // trip.
        std::string text = list.serialize();
        fuzz::expectRereads(TCategoryList::parse(fuzz::bytesOf(text), "Categories.dat").lines() == list.lines(),
                            "Categories.dat");
    } catch (const FileError&) {
    }
    return 0;
}
