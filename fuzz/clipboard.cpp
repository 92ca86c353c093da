// Clipboard text: CheckClipboardText, then ImportSetupText as if the player
// said Yes, then the export of the imported setup.
#include "FuzzSupport.h"
#include "core/setups/ClipboardText.h"
#include "core/setups/setups_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::SetupsWorld world;
    TClipboardMemory memory;
    auto offer = CheckClipboardText(fuzz::textOf(data, size), memory, world.ships);
    if (!offer) return 0;
    TSetupCache store;
    auto result = ImportSetupText(store, *world.context, *offer);
    if (result.setup) {
        const std::string text = ExportSetupText(*result.setup, memory);
        // The program's own export is never offered back.
        if (CheckClipboardText(text, memory, world.ships)) __builtin_trap();
        // Elsewhere it is offered and imports. (Not necessarily to the same
        // slots: dropped modules still count their slot modifiers.)
        TClipboardMemory other;
        auto again = CheckClipboardText(text, other, world.ships);
        fuzz::expectRereads(again.has_value(), "clipboard export");
        TSetupCache store2;
        fuzz::expectRereads(ImportSetupText(store2, *world.context, *again).setup != nullptr, "clipboard export");
    }
    return 0;
}
