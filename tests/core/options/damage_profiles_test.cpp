#include <gtest/gtest.h>

#include "core/options/DamageProfiles.h"
#include "core/util/Error.h"

namespace zentyr {
namespace {

TEST(DamageProfileListTest, EntriesKeepTheirAddressesUntilDeleted) {
    TDamageProfileList list;
    TDamageProfile* a = list.AddDamageProfile("A", 1, 0, 0, 0);
    TDamageProfile* b = list.AddDamageProfile("B", 0, 1, 0, 0);
    TDamageProfile* twin = list.AddDamageProfile("A", 0, 0, 1, 0);
    for (int i = 0; i < 100; ++i) list.AddDamageProfile("filler" + std::to_string(i), 0, 0, 0, 1);

    EXPECT_EQ(list.FindDamageProfile("A"), a);  // first with the name
    EXPECT_EQ(list.FindDamageProfile("a"), nullptr);
    EXPECT_TRUE(list.DeleteDamageProfile(b));
    EXPECT_FALSE(list.DeleteDamageProfile(b));
    EXPECT_FALSE(list.DeleteDamageProfile(nullptr));
    EXPECT_EQ(list.FindDamageProfile("B"), nullptr);
    EXPECT_EQ(a->name, "A");
    EXPECT_EQ(twin->kinetic, 1.0f);
    EXPECT_EQ(list.at(1), twin);
    EXPECT_EQ(list.size(), 102u);

    // Moving the list (as the options load does) keeps the entries in place.
    TDamageProfileList moved = std::move(list);
    EXPECT_EQ(moved.FindDamageProfile("A"), a);

    TDamageProfile tooLong{std::string(300, 'n')};
    EXPECT_EQ(moved.AddDamageProfile(tooLong.name, 0, 0, 0, 0)->name.size(), kDamageProfileNameMax);
}

TEST(DamageProfileLineTest, WriteAndReadBack) {
    struct Case {
        TDamageProfile written;
        const char* value;
        TDamageProfile read;
    };
    const Case cases[] = {
        {{"Thirds", 33.333f, 33.333f, 33.333f, 0}, "Thirds,33.33,33.33,33.33,0", {"Thirds", 33.33f, 33.33f, 33.33f, 0}},
        {{"Guristas, NPC", 0, 0, 55.5f, 45.5f}, "Guristas, NPC,0,0,55.5,45.5", {"Guristas_ NPC", 0, 0, 55.5f, 45.5f}},
        {{"a,b,c", 1, 2, 3, 4}, "a,b,c,1,2,3,4", {"a_b_c", 1, 2, 3, 4}},
        {{"", -0.001f, 1e6f, 0.006f, 2.675f}, ",0,1000000,0.01,2.67", {"", 0, 1e6f, 0.01f, 2.67f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatDamageProfileValue(c.written), c.value);
        EXPECT_EQ(parseDamageProfileValue(c.value, "config.ini", 1), c.read);
    }
    try {
        parseDamageProfileValue("Short,1,2,3", "config.ini", 12);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("config.ini: line 12:"), std::string::npos) << e.what();
    }
    for (const char* bad : {"P,1,2,3,", "P,1,2,3,-", "P,1,2,3, 4", "P,1,2,3,nan", "P,1,2,3,4,5e"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseDamageProfileValue(bad, "config.ini", 1), FileError);
    }
}

TEST(DamageProfileWindowTextTest, LabelTexts) {
    struct Case {
        float em, thermal, kinetic, explosive;
        std::array<const char*, 4> percents;
        const char* total;
    };
    const Case cases[] = {
        {1, 1, 1, 1, {"25", "25", "25", "25"}, "4"},
        {0, 0, 3, 1, {"0", "0", "75", "25"}, "4"},
        {0, 0, 0, 0, {"0", "0", "0", "0"}, "0"},
        // Halves go to the even neighbour: 1/8 = 12.5% -> 12, 3/8 = 37.5% -> 38; total 2.5 -> 2.
        {0.3125f, 0.9375f, 1.25f, 0, {"12", "38", "50", "0"}, "2"},
        {1, 2, 0.5f, 0, {"29", "57", "14", "0"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        auto labels = damageShareLabelTexts(c.em, c.thermal, c.kinetic, c.explosive);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(labels[i],
                      std::string("what is ") + c.percents[i] + "% of " + c.total + " damage in total");
        }
    }
}

TEST(DamageProfileWindowTextTest, FieldEditAcceptance) {
    struct Case {
        const char* text;
        std::optional<float> accepted;
    };
    const Case cases[] = {
        {"", 0.0f}, {"12.5", 12.5f}, {"7", 7.0f}, {"-1", -1.0f}, {".5", 0.5f},
        {"a", std::nullopt}, {"1,5", std::nullopt}, {" 1", std::nullopt}, {"1e99", std::nullopt},
        {"-", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(acceptDamageShareText(c.text), c.accepted);
    }
    EXPECT_EQ(formatDamageShare(25.0f), "25");
    EXPECT_EQ(formatDamageShare(0.1f), "0.1");
}

}  // namespace
}  // namespace zentyr
