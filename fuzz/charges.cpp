// Charges.dat: TChargeDatabase::parse with a small skill array and name tables.
#include "FuzzSupport.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Error.h"
#include "core/itemdb/itemdb_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    // The fixture is built once per process and shared by every input.
    static const test::ItemFixture world;
    try {
        auto db = TChargeDatabase::parse(fuzz::bytesOf(data, size), "Charges.dat", world.context());
        // A database that parses must serialize back to exactly the input bytes when given the
        // fixture's skills.
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), db.serialize(world.skills), "Charges.dat");
    } catch (const FileError&) {
    }
    return 0;
}
