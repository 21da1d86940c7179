/*
 * Checks the subsystem and category of each log handle, then that a message logged through one of
 * them arrives formatted and under the application's subsystem.
 */
#include "framework/support/Log.h"

#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

TEST(Log, HandlesShareTheApplicationSubsystemAndDifferByCategory)
{
    struct Case {
        const platform::LogHandle& handle;
        const char* category;
    };
    const Case cases[] = {
        { Log::appLog(), "AppLog" },
        { Log::frameworkLog(), "Framework" },
        { Log::helperLog(), "Helper" },
        { Log::todayExtensionLog(), "TodayExtension" },
        { Log::testingLog(), "Testing" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.category);
        EXPECT_EQ(testCase.handle.subsystem(), "app.ampora.Ampora");
        EXPECT_EQ(testCase.handle.category(), testCase.category);
    }
    // Compares addresses, not contents: repeated calls must return the same handle.
    EXPECT_EQ(&Log::helperLog(), &Log::helperLog());
}

TEST(Log, MessagesCarryTheApplicationSubsystem)
{
    // The capture has to exist before the message is logged, and it must hold that one entry only.
    platform::LogCapture capture;
    Log::todayExtensionLog().info("%d devices", 3);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].subsystem, "app.ampora.Ampora");
    EXPECT_EQ(capture.entries()[0].message, "3 devices");
}

}
}
