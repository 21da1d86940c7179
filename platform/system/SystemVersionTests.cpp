/*
 * Checks the default version, an override of it, and that the default returns once the override's
 * scope ends.
 */
#include "platform/system/SystemVersion.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SystemVersion, ImplementsEleventhGenerationUnlessTestsSetAnother)
{
    EXPECT_EQ(SystemVersion::current(), (SystemVersion { 11, 0, 0 }));
    EXPECT_TRUE(SystemVersion::isAtLeast({ 11, 0, 0 }));
    EXPECT_FALSE(SystemVersion::isAtLeast({ 11, 0, 1 }));

    {
        // 10.15.7 is below 11.0.0 by its major number, yet above 10.15.0 by its patch number.
        ScopedOverride older(SystemVersion::versionOverride(), SystemVersion { 10, 15, 7 });
        EXPECT_FALSE(SystemVersion::isAtLeast({ 11, 0, 0 }));
        EXPECT_TRUE(SystemVersion::isAtLeast({ 10, 15, 0 }));
    }
    EXPECT_TRUE(SystemVersion::isAtLeast({ 11, 0, 0 }));
}

} // namespace
} // namespace platform
