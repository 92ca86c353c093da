// A setups file, then the clipboard, then a setups file again: each setup read
// from the file (the ship chosen by the first byte) is exported as clipboard
// text, which must be offered elsewhere and import; the imported setup must
// come back the same through a second export and import, and through its own
// setups file text.
#include <vector>

#include "FuzzSupport.h"
#include "SetupCompare.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/SetupFiles.h"
#include "core/setups/setups_fixture.h"
#include "core/util/Error.h"

namespace {

using namespace zentyr;

TSetup* throughClipboard(const TSetup& setup, TSetupCache& store, const test::SetupsWorld& world) {
    TClipboardMemory mine, other;
    const std::string text = ExportSetupText(setup, mine);
    auto offer = CheckClipboardText(text, other, world.ships);
    fuzz::expectRereads(offer.has_value(), "clipboard text of a setups file");
    auto result = ImportSetupText(store, *world.context, *offer);
    fuzz::expectRereads(result.setup != nullptr, "clipboard text of a setups file");
    return result.setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test::SetupsWorld world;
    if (size < 1) return 0;
    auto ships = world.ships.ships();
    const TShip& ship = ships[data[0] % ships.size()];
    const std::string fileName = ship.name + ".cfg";
    std::vector<std::unique_ptr<TSetup>> setups;
    try {
        setups = parseShipSetups(fuzz::textOf(data + 1, size - 1), ship, *world.context, fileName);
    } catch (const FileError&) {
        return 0;
    }
    for (const auto& setup : setups) {
        TSetupCache store;
        TSetup* once = throughClipboard(*setup, store, world);
        fuzz::expectSameSetup(*once, *throughClipboard(*once, store, world), "clipboard, twice");
        std::vector<TSetup*> list{once};
        std::vector<std::unique_ptr<TSetup>> again;
        try {
            again = parseShipSetups(serializeShipSetups(list), ship, *world.context, fileName);
        } catch (const FileError& e) {
            std::fprintf(stderr, "the setups file of an imported setup is refused: %s\n", e.what());
            std::abort();
        }
        fuzz::expectRereads(again.size() == 1, "setups file of an imported setup");
        fuzz::expectSameSetup(*once, *again[0], "setups file of an imported setup");
    }
    return 0;
}
