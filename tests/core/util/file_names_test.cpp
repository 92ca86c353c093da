/*
 * Checks FileNameProblem, which returns no value for an accepted file name and a non-empty reason
 * for a refused one. Refused names include the empty name, dot names, path separators, control
 * bytes, reserved punctuation, a trailing blank or dot, and device names in any case, alone or
 * with an extension, and names longer than kMaxFileNameStem. Names that merely begin like a device
 * name, such as CONSOLE or COM10, are accepted.
 */
#include <gtest/gtest.h>

#include "core/util/FileNames.h"

namespace zentyr {
namespace {

TEST(FileNamesTest, AcceptsOrRefusesWithAReason) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {"Ann", true},
        {"Ann.Alt", true},
        {"My Pilot #2 (alt)", true},
        {"Zo\xEB", true},
        {"CONSOLE", true},
        {"COM10", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../up", false},
        {"a/b", false},
        {"a\\b", false},
        {"tab\there", false},
        {std::string("nul\0byte", 8), false},
        {"del\x7F", false},
        {"a<b", false},
        {"a>b", false},
        {"a:b", false},
        {"a\"b", false},
        {"a|b", false},
        {"a?b", false},
        {"a*b", false},
        {"trailing ", false},
        {"trailing.", false},
        {"CON", false},
        {"prn", false},
        {"Aux", false},
        {"nul.txt", false},
        {"COM1", false},
        {"lpt9", false},
        {"COM\xB9", false},
        {std::string(kMaxFileNameStem, 'a'), true},
        {std::string(kMaxFileNameStem + 1, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.name << '"');
        auto problem = FileNameProblem(c.name);
        // has_value() means refused, so the test expects no value for accepted names.
        EXPECT_EQ(!problem.has_value(), c.accepted);
        if (problem) {
            EXPECT_FALSE(problem->empty());
        }
    }
}

}  // namespace
}  // namespace zentyr
