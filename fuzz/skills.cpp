// Skills.dat: parseSkillsFile with name tables; a file that loads must write back.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    try {
        auto file = parseSkillsFile(fuzz::bytesOf(data, size), "Skills.dat", &world.context);
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), serializeSkillsFile(file.groups, file.skills), "Skills.dat");
    } catch (const FileError&) {
    }
    return 0;
}
