#include <gtest/gtest.h>

#include "core/setups/setups_fixture.h"
#include "core/setups/SkillRequirements.h"

namespace zentyr {
namespace {

using test::SetupsWorld;

TEST(SkillRequirements, ListsUnmetRequirementsPerItemOnce) {
    SetupsWorld w;
    TSetupCache store;
    // Rifter requires Frigates I and Electronics II; Autocannon Gunnery IV; Hobgoblin II Drones I.
    TSetup* s = store.createSetup("x", w.shipNamed("Rifter"), w.keywords);
    s->slots[5].module = w.mod("Autocannon");
    s->slots[6].module = w.mod("Autocannon");
    s->slots[5].charge = w.ch("EMP S");
    s->slots[6].charge = w.ch("EMP S");
    s->drones.push_back({w.dr("Hobgoblin II"), 1, true});
    s->drones.push_back({w.dr("Hobgoblin II"), 2, false});

    TCharacter pilot;
    pilot.skillLevels = {3, 1, 0, 0};  // Gunnery 3, Frigates 1, Drones 0, Electronics 0
    EXPECT_EQ(SkillRequirementsText(*s, &pilot, w.skills),
              "Rifter requires:\r\n   Electronics II\r\n"
              "Autocannon requires:\r\n   Gunnery IV\r\n"
              "Hobgoblin II requires:\r\n   Drones I");

    pilot.skillLevels = {5, 5, 5, 5};
    EXPECT_EQ(SkillRequirementsText(*s, &pilot, w.skills), "");
    EXPECT_EQ(SkillRequirementsText(*s, nullptr, w.skills), "");

    // A character whose level list is short counts missing skills as untrained.
    pilot.skillLevels = {4};
    EXPECT_EQ(SkillRequirementsText(*s, &pilot, w.skills),
              "Rifter requires:\r\n   Frigates I\r\n   Electronics II\r\nHobgoblin II requires:\r\n   Drones I");
}

}  // namespace
}  // namespace zentyr
