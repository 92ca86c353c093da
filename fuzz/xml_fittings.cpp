// XML fittings files: the fitting scan, writing a setup into the text, and
// listing, importing and deleting fittings of the input written as a file.
#include <vector>

#include "FuzzSupport.h"
#include "core/setups/setups_fixture.h"
#include "core/setups/XmlFittings.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const test::SetupsWorld world;
    static const fuzz::ScratchFile file("Fittings.xml");
    std::string_view text = fuzz::textOf(data, size);

    TSetupCache store;
    TSetup* setup = store.createSetup("Fuzz", world.shipNamed("Rifter"), world.keywords);
    auto fittings = scanXmlFittings(text);
    // Writing the setup into any text leaves a fitting of its name there.
    bool found = false;
    for (const auto& fitting : scanXmlFittings(xmlUpdatedText(text, *setup)))
        found = found || fitting.name == "Rifter - Fuzz";
    file.write(text);
    if (!found) {
        // Markup damaged before the place written to hides the fitting: the
        // export must refuse such a file and leave it as it is.
        try {
            (void)ExportSetupToXml(*setup, file.path());
        } catch (const FileError&) {
            found = true;
        }
    }
    fuzz::expectRereads(found, "XML fittings file");

    (void)ListXmlFittings(file.dir());
    std::vector<XmlFittingRef> refs;
    for (const auto& fitting : fittings) {
        refs.push_back(XmlFittingRef{file.path(), fitting.name, fitting.occurrence});
        if (refs.size() == 8) break;
    }
    fuzz::SilentPrompter prompter;
    (void)ImportXmlFittings(store, *world.context, refs, prompter);
    try {
        if (!fittings.empty()) DeleteXmlFittings(file.path(), std::span(fittings).first(1));
    } catch (const FileError&) {
    }
    return 0;
}
