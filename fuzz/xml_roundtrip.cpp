// XML export, then import of the same setup: the setups of a setups file (the
// ship chosen by the first byte, the text after it) are each written into a
// new fittings file, which must list one fitting that imports back on the
// same ship with the same modules of each kind in order and the same drone
// stacks (an import makes modules active without charges and launches drones).
#include <vector>

#include "FuzzSupport.h"
#include "core/setups/SetupFiles.h"
#include "core/setups/SetupNames.h"
#include "core/setups/XmlFittings.h"
#include "core/setups/setups_fixture.h"
#include "core/util/Error.h"
#include "core/util/Files.h"

namespace {

using namespace zentyr;

// The modules of each kind of slot in slot order, and the drone stacks.
struct Contents {
    std::vector<std::pair<SlotKind, const TModule*>> modules;
    std::vector<std::pair<const TDrone*, std::int32_t>> drones;
    bool operator==(const Contents&) const = default;
};

Contents contentsOf(const TSetup& setup) {
    Contents c;
    for (const SlotKind kind : kModuleSlotKinds)
        for (const TSlot& slot : setup.slots)
            if (slot.module != nullptr && slot.slotKind == kind) c.modules.emplace_back(kind, slot.module);
    for (const TSetupDrone& d : setup.drones)
        if (d.drone != nullptr) c.drones.emplace_back(d.drone, d.count);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test::SetupsWorld world;
    static const fuzz::ScratchFile file("Fittings.xml");
    if (size < 1) return 0;
    auto ships = world.ships.ships();
    const TShip& ship = ships[data[0] % ships.size()];
    std::vector<std::unique_ptr<TSetup>> setups;
    try {
        setups = parseShipSetups(fuzz::textOf(data + 1, size - 1), ship, *world.context, ship.name + ".cfg");
    } catch (const FileError&) {
        return 0;
    }
    for (const auto& setup : setups) {
        // A name the import refuses (a control character) is told there; the
        // round trip is about the fitting itself.
        if (!SetupNameProblem(setup->name).empty()) continue;
        std::error_code ec;
        std::filesystem::remove(file.path(), ec);
        (void)ExportSetupToXml(*setup, file.path());
        const auto fittings = scanXmlFittings(readFileText(file.path()));
        fuzz::expectRereads(fittings.size() == 1, "XML export");
        const XmlFittingRef ref{file.path(), fittings[0].name, fittings[0].occurrence};
        TSetupCache store;
        fuzz::SilentPrompter prompter;
        const auto imported = ImportXmlFittings(store, *world.context, std::span(&ref, 1), prompter);
        fuzz::expectRereads(imported.size() == 1 && imported[0] != nullptr, "XML export");
        fuzz::expectRereads(imported[0]->ship == setup->ship, "XML export (ship)");
        fuzz::expectRereads(contentsOf(*imported[0]) == contentsOf(*setup), "XML export (modules and drones)");
    }
    return 0;
}
