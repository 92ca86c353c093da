// Implants.dat: parseImplantsFile against three skills and name tables.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    try {
        // The implants are parsed against the skills parsed once in SkillWorld, with its name
        // tables and icon count.
        auto implants = parseImplantsFile(fuzz::bytesOf(data, size), "Implants.dat", world.skillsFile.skills,
                                          &world.context);
        // Serializing with the same skills must give back exactly the input bytes; refused input
        // ends in the catch.
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), serializeImplantsFile(implants, world.skillsFile.skills),
                              "Implants.dat");
    } catch (const FileError&) {
    }
    return 0;
}
