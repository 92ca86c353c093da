// The .chr text: readCharacterText into a character sized for three skills;
// a character that reads must write back.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/characters/Character.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    TCharacter character;
    character.name = "Pilot";
    character.skillLevels.assign(world.db.skills.size(), 0);
    try {
        readCharacterText(world.db, fuzz::textOf(data, size), "Pilot.chr", character);
        (void)characterText(world.db, character);
    } catch (const FileError&) {
    }
    return 0;
}
