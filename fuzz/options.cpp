// config.ini: LoadOptions reads a path only, so the input is written to a
// scratch file first; options that load must format.
#include "FuzzSupport.h"
#include "core/options/Options.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::ScratchFile file("config.ini");
    file.write(fuzz::textOf(data, size));
    TOptions options;
    try {
        LoadOptions(options, file.path(), SystemProxy{}, 17);
        (void)formatOptionsFile(options);
    } catch (const FileError&) {
    }
    return 0;
}
