/*
 * Runs the GUI tests, defaulting Qt to the offscreen platform unless QT_QPA_PLATFORM is already
 * set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/ZentyrApplication.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    zentyr::TZentyrApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
