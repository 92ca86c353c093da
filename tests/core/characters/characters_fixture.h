#pragma once

// A small skill, implant and booster data set written byte by byte (not by
// the writers under test), with the offsets of the fields tests corrupt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/itemdb/ItemTypes.h"
#include "core/util/Bytes.h"

namespace zentyr::test {

struct SkillFiles {
    std::vector<std::uint8_t> skills;
    std::vector<std::uint8_t> implants;
    std::vector<std::uint8_t> boosters;
    std::size_t forwardPrerequisiteOffset = 0;  // skill 0, first prerequisite (index 2)
    std::size_t implantRequirementOffset = 0;   // implant 0, first requirement (index 1)
};

inline void writeEffect(ByteWriter& w, std::int32_t attribute, float value, std::uint8_t kind, TGroupKey targets) {
    w.i32(attribute);
    w.f32(value);
    w.u8(kind);
    w.groupIds(targets);
}

// Skills: 0 "Gunnery" (group Gunnery, prerequisite: skill 2 at level 3),
// 1 "Leadership" (group Leadership), 2 "Small Hybrid Turret" (group Gunnery,
// prerequisite: skill 0 at level 1). Implants: "Ocular Filter" (slot 1),
// "Ocular Filter II" (slot 1), "Neural Boost" (slot 3). Booster: "Blue Pill"
// with penalties on attributes 2 (1.05) and 3 (0.9) and a neutral one on 4.
inline SkillFiles makeSkillFiles(const std::string& leadershipGroup = "Leadership") {
    SkillFiles files;
    {
        ByteWriter w;
        w.u32(3);
        // skill 0
        w.u32(100);
        w.shortText("Gunnery");
        w.shortText("Gunnery");
        w.longText("Basic turret|operation.");
        w.i32(1);
        w.u8(1);
        w.u8(3);
        w.u32(1);
        writeEffect(w, 5, 1.05f, 2, {7, 0, 0, 0, 0});
        files.forwardPrerequisiteOffset = w.size();
        w.skillRef({2, 3});
        for (int i = 0; i < 5; ++i) w.skillRef({-1, i == 0 ? 7 : 0});  // a stray level on a "none" is kept
        // skill 1
        w.u32(101);
        w.shortText("Leadership");
        w.shortText(leadershipGroup);
        w.longText("");
        w.i32(2);
        w.u8(2);
        w.u8(3);
        w.u32(0);
        for (int i = 0; i < 6; ++i) w.skillRef({-1, 0});
        // skill 2
        w.u32(102);
        w.shortText("Small Hybrid Turret");
        w.shortText("Gunnery");
        w.longText("Hybrids.");
        w.i32(3);
        w.u8(4);
        w.u8(0);
        w.u32(2);
        writeEffect(w, -1, 1.1f, 4, {kAllItems, 0, 0, 0, 0});
        writeEffect(w, 6, -5.0f, 3, {7, 9, 0, 0, 0});
        w.skillRef({0, 1});
        for (int i = 0; i < 5; ++i) w.skillRef({-1, 0});
        files.skills = w.take();
    }
    {
        ByteWriter w;
        w.u32(3);
        const char* names[] = {"Ocular Filter", "Ocular Filter II", "Neural Boost"};
        const std::int32_t slots[] = {1, 1, 3};
        for (int i = 0; i < 3; ++i) {
            w.shortText(names[i]);
            w.i32(20 + i);
            w.longText(i == 0 ? "Improves|perception." : "");
            w.i32(slots[i]);
            w.i32(40 + i);
            w.groupIds({300, 301, 0, 0, 0});
            w.u32(i == 0 ? 1 : 0);
            if (i == 0) writeEffect(w, 2, 3.0f, 0, {0, 0, 0, 0, 0});
            if (i == 0) files.implantRequirementOffset = w.size();
            w.skillRef({i == 0 ? 1 : -1, i == 0 ? 2 : 0});
            w.skillRef({-1, 0});
            w.skillRef({-1, 0});
        }
        files.implants = w.take();
    }
    {
        ByteWriter w;
        w.u32(1);
        w.u32(500);
        w.shortText("Blue Pill");
        w.i32(33);
        w.i32(1);
        w.i32(3);
        w.groupIds({310, 0, 0, 0, 0});
        w.u32(4);
        writeEffect(w, 2, 1.05f, 10, {0, 0, 0, 0, 0});
        writeEffect(w, 3, 0.9f, 10, {0, 0, 0, 0, 0});
        writeEffect(w, 4, 1.0f, 10, {0, 0, 0, 0, 0});
        writeEffect(w, 6, 1.2f, 0, {0, 0, 0, 0, 0});
        w.skillRef({2, 1});
        w.skillRef({-1, 0});
        w.skillRef({-1, 0});
        files.boosters = w.take();
    }
    return files;
}

}  // namespace zentyr::test
