// Modules.dat and Drones.dat: TModuleDatabase::parse with a small skill array
// and name tables, so every range check runs. The input is split in two (see
// splitTwo). A database that loads must write back.
#include "FuzzSupport.h"
#include "core/itemdb/ItemDatabase.h"
#include "core/util/Error.h"
#include "core/itemdb/itemdb_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::ItemFixture world;
    auto [modules, drones] = fuzz::splitTwo(data, size);
    try {
        auto db = TModuleDatabase::parse(modules, "Modules.dat", drones, "Drones.dat", world.context());
        fuzz::expectSameBytes(modules, db.serializeModules(world.skills), "Modules.dat");
        fuzz::expectSameBytes(drones, db.serializeDrones(world.skills), "Drones.dat");
    } catch (const FileError&) {
    }
    return 0;
}
