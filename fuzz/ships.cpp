// Ships.dat: TShipDatabase::parse with a small skill array and name tables.
#include "FuzzSupport.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Error.h"
#include "core/itemdb/itemdb_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    // Built once and shared by every run, so each input pays only for the parse.
    static const test::ItemFixture world;
    try {
        auto db = TShipDatabase::parse(fuzz::bytesOf(data, size), "Ships.dat", world.context());
        // Looks up each parsed ship's class to exercise the class index; the result is dropped.
        for (const auto& ship : db.ships()) (void)db.shipsOfClass(ship.className);
        // A file that parses must serialize back to exactly the input bytes.
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), db.serialize(world.skills), "Ships.dat");
    } catch (const FileError&) {
    }
    return 0;
}
