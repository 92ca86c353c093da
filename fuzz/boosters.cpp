// Boosters.dat: parseBoostersFile against three skills and name tables, then
// the side-effect text of every booster.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    try {
        auto boosters = parseBoostersFile(fuzz::bytesOf(data, size), "Boosters.dat", world.skillsFile.skills,
                                          &world.context);
        for (const auto& booster : boosters) (void)BoosterPenaltyText(booster, world.attributeNames);
        fuzz::expectSameBytes(fuzz::bytesOf(data, size), serializeBoostersFile(boosters, world.skillsFile.skills),
                              "Boosters.dat");
    } catch (const FileError&) {
    }
    return 0;
}
