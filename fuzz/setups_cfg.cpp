// A ship's setups file: parseShipSetups for the ship chosen by the first byte,
// then the file text of what was read.
#include <vector>

#include "FuzzSupport.h"
#include "core/setups/SetupFiles.h"
#include "core/setups/setups_fixture.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::SetupsWorld world;
    if (size < 1) return 0;
    auto ships = world.ships.ships();
    const TShip& ship = ships[data[0] % ships.size()];
    try {
        auto setups = parseShipSetups(fuzz::textOf(data + 1, size - 1), ship, *world.context, ship.name + ".cfg");
        std::vector<TSetup*> list;
        for (auto& setup : setups) list.push_back(setup.get());
        std::string text = serializeShipSetups(list);
        auto again = parseShipSetups(text, ship, *world.context, ship.name + ".cfg");
        std::vector<TSetup*> list2;
        for (auto& setup : again) list2.push_back(setup.get());
        fuzz::expectRereads(serializeShipSetups(list2) == text, "setups file");
    } catch (const FileError&) {
    }
    return 0;
}
