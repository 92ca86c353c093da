#pragma once

// The context of the skill, implant and booster fuzzers: the three skills of
// the characters tests' data set and name tables large enough for its
// identifiers, so that the seeds load and every range check runs.

#include <string>

#include "core/characters/SkillDatabase.h"
#include "core/characters/characters_fixture.h"

namespace zentyr::fuzz {

struct SkillWorld {
    TNameTable attributeNames;
    TNameTable itemGroups;
    TSkillLoadContext context;
    TSkillsFile skillsFile;

    SkillWorld() {
        for (int i = 0; i < 8; ++i) attributeNames.findOrAdd("ATTR" + std::to_string(i));
        attributeNames.freeze();
        for (int i = 0; i < 320; ++i) itemGroups.findOrAdd("Group" + std::to_string(i));
        itemGroups.freeze();
        context.attributeNames = &attributeNames;
        context.itemGroups = &itemGroups;
        context.iconCount = 64;
        auto files = test::makeSkillFiles();
        skillsFile = parseSkillsFile(files.skills, "Skills.dat", &context);
        db.groups = skillsFile.groups;
        db.skills = parseSkillsFile(files.skills, "Skills.dat", &context).skills;
        db.implants = parseImplantsFile(files.implants, "Implants.dat", db.skills, &context);
        db.boosters = parseBoostersFile(files.boosters, "Boosters.dat", db.skills, &context);
    }

    // The same skills, implants and boosters as a database (no characters).
    TSkillDatabase db;
};

}  // namespace zentyr::fuzz
