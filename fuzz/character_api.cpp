// The character API answers: CheckApiAnswer, then the character list and the
// character sheet against three skills.
#include "FuzzSupport.h"
#include "SkillWorld.h"
#include "core/online/CharacterImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    static const fuzz::SkillWorld world;
    std::string_view answer = fuzz::textOf(data, size);
    auto check = CheckApiAnswer(answer);
    if (!check.accepted) return 0;
    (void)ParseCharacterList(answer);
    auto levels = ParseCharacterSheet(answer, world.db);
    if (levels && levels->size() != world.db.skills.size()) __builtin_trap();
    return 0;
}
