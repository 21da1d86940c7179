/*
 * Checks how the scale factor follows GDK_SCALE and the override slot. The variable belongs to the
 * whole process, so the first test unsets it when done, and the final check of the second needs it
 * to be absent or 1.
 */
#include "platform/graphics/Screen.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

TEST(Screen, FactorComesFromTheEnvironmentOrDefaultsToOne)
{
    struct Case {
        const char* value;
        double factor;
    };
    for (const Case& test : { Case { nullptr, 1.0 }, Case { "2", 2.0 }, Case { "1.5", 1.5 },
             Case { "0", 1.0 }, Case { "-2", 1.0 }, Case { "two", 1.0 }, Case { "", 1.0 } }) {
        SCOPED_TRACE(test.value ? test.value : "(unset)");
        if (test.value)
            setenv("GDK_SCALE", test.value, 1);
        else
            unsetenv("GDK_SCALE");
        EXPECT_EQ(Screen::mainBackingScaleFactor(), test.factor);
    }
    unsetenv("GDK_SCALE");
}

TEST(Screen, TestsSetAFactorOrNoMainScreen)
{
    {
        ScopedOverride two(Screen::mainScreenOverride(), Screen::MainScreen { 2.0 });
        EXPECT_EQ(Screen::mainBackingScaleFactor(), 2.0);
        // Stacks on the first override; both end with the block, the inner one first.
        ScopedOverride none(Screen::mainScreenOverride(), Screen::MainScreen { std::nullopt });
        EXPECT_EQ(Screen::mainBackingScaleFactor(), std::nullopt);
    }
    EXPECT_EQ(Screen::mainBackingScaleFactor(), 1.0);
}

} // namespace
} // namespace platform
