// Favorites.dat: ParseFavorites into a fresh price database and a copy of the
// module database; what loads must write back.
#include "FuzzSupport.h"
#include "core/itemdb/itemdb_fixture.h"
#include "core/online/PriceDatabase.h"
#include "core/options/Options.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::ItemFixture world;
    TOptions options;
    // Each input starts from its own copy of the modules and a fresh price database, so nothing
    // read from one input reaches the next.
    TModuleDatabase modules = world.modules;
    auto prices = CreatePriceDatabase(options, modules, world.ships);
    try {
        ParseFavorites(fuzz::bytesOf(data, size), "Favorites.dat", *prices, modules, world.ships);
        auto written = SerializeFavorites(*prices, modules, world.ships);
        // The serializer may produce nothing; only written output is checked.
        if (written) {
            // A second fresh copy and price database give the reread the same starting state as
            // the first read.
            TModuleDatabase modules2 = world.modules;
            auto prices2 = CreatePriceDatabase(options, modules2, world.ships);
            ParseFavorites(*written, "Favorites.dat", *prices2, modules2, world.ships);
            // The second write is compared with the first write, not with the input.
            fuzz::expectSameBytes(*written, *SerializeFavorites(*prices2, modules2, world.ships), "Favorites.dat");
        }
    } catch (const FileError&) {
    }
    return 0;
}
