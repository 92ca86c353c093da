// config.ini: LoadOptions reads a path only, so the input is written to a
// scratch file first; options that load must format and read back the same.
#include "FuzzSupport.h"
#include "core/options/Options.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::ScratchFile file("config.ini");
    file.write(fuzz::textOf(data, size));
    TOptions options;
    try {
        if (LoadOptions(options, file.path(), SystemProxy{}, 17)) {
            // A damaged file was set aside; the scratch folder keeps no copies.
            std::filesystem::remove(file.path().string() + ".damaged");
        }
        // Compared as text (damage shares are written with 2 decimals); the
        // proxy fields are left out, being completed from the system setting
        // at every load.
        const std::string text = formatOptionsFile(options);
        file.write(text);
        TOptions again;
        LoadOptions(again, file.path(), SystemProxy{}, 17);
        again.proxyEnable = options.proxyEnable;
        again.proxyServer = options.proxyServer;
        again.proxyPort = options.proxyPort;
        fuzz::expectRereads(formatOptionsFile(again) == text, "config.ini");
    } catch (const FileError&) {
    }
    return 0;
}
