// The .chr text: readCharacterText into a character sized for three skills;
// a character that reads must write back.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/characters/Character.h"
#include "core/util/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    // Both reads start from a character with one zero level per database skill, so any difference
    // in the comparison comes from the text alone.
    TCharacter character;
    character.name = "Pilot";
    character.skillLevels.assign(world.db.skills.size(), 0);
    try {
        readCharacterText(world.db, fuzz::textOf(data, size), "Pilot.chr", character);
        // The character that was read is written out and read into a second, identically prepared
        // character.
        std::string text = characterText(world.db, character);
        TCharacter again;
        again.name = character.name;
        again.skillLevels.assign(world.db.skills.size(), 0);
        readCharacterText(world.db, text, "Pilot.chr", again);
        // The rewritten text must also equal the first written text, so a second write changes
        // nothing.
        fuzz::expectRereads(again.skillLevels == character.skillLevels && again.implants == character.implants &&
                                again.apiComplete == character.apiComplete &&
                                characterText(world.db, again) == text,
                            "Pilot.chr");
    } catch (const FileError&) {
    }
    return 0;
}
