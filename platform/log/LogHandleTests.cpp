/*
 * Checks LogHandle from the outside: how names and handles are shared, what a LogCapture records,
 * and what reaches standard error. The output tests set the PLATFORM_LOG_ variables they depend on
 * through ScopedEnvironmentVariable, so the environment of the test run does not decide their
 * result. They redirect standard error just before logging and read it back straight after.
 */
#include "platform/log/LogHandle.h"

#include "platform/log/LogCapture.h"

#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

// Makes formatting itself fail, so that the exception starts inside log() and not in write().
struct Throwing {
    std::string description() const { throw std::runtime_error("no description"); }
};

TEST(LogHandle, CopiesShareNames)
{
    LogHandle handle("org.example.test", "Unit");
    LogHandle copy = handle;
    EXPECT_EQ(copy.subsystem(), "org.example.test");
    EXPECT_EQ(copy.category(), "Unit");
    // Comparing addresses shows that the copy refers to the same string, not to an equal one.
    EXPECT_EQ(&copy.subsystem(), &handle.subsystem());
}

TEST(LogHandle, NamedGivesOneHandlePerPairOfNamesFromEveryThread)
{
    const LogHandle* fromThread = nullptr;
    // The thread is joined before the second lookup, so the handle is made on the other thread and
    // this one has to find it.
    std::thread([&] { fromThread = &LogHandle::named("org.example.test", "Named"); }).join();
    const LogHandle& named = LogHandle::named("org.example.test", "Named");
    EXPECT_EQ(&named, fromThread);
    EXPECT_EQ(named.category(), "Named");
    // Each of these differs from the first pair in one name only, so both names must be part of
    // the key.
    EXPECT_NE(&LogHandle::named("org.example.test", "Other"), &named);
    EXPECT_NE(&LogHandle::named("org.example.other", "Named"), &named);
}

TEST(LogHandle, CaptureRecordsEveryLevelWithNames)
{
    LogCapture capture;
    LogHandle handle("org.example.test", "Unit");
    handle.debug("d %d", 1);
    handle.info("i %@", std::string("x"));
    handle.error("e");
    handle.fault("f %s", "y");
    // write() takes finished text, so the %d must come through untouched.
    handle.write(LogLevel::info, "raw %d");
    std::vector<LogCapture::Entry> expected {
        { LogLevel::debug, "org.example.test", "Unit", "d 1" },
        { LogLevel::info, "org.example.test", "Unit", "i x" },
        { LogLevel::error, "org.example.test", "Unit", "e" },
        { LogLevel::fault, "org.example.test", "Unit", "f y" },
        { LogLevel::info, "org.example.test", "Unit", "raw %d" },
    };
    EXPECT_EQ(capture.entries(), expected);
}

TEST(LogHandle, ThrowingDescriptionIsAbsorbed)
{
    LogCapture capture;
    LogHandle handle("org.example.test", "Unit");
    EXPECT_NO_THROW(handle.error("%@", Throwing {}));
    handle.info("after");
    // The failed message is lost as a whole, with no partial entry, and the handle goes on working
    // afterwards.
    EXPECT_EQ(capture.messages(), std::vector<std::string> { "after" });
}

TEST(LogHandle, StandardErrorLineShape)
{
    ScopedEnvironmentVariable debugOff("PLATFORM_LOG_DEBUG", "0");
    LogHandle handle("org.example.test", "Unit");
    testing::internal::CaptureStderr();
    handle.debug("hidden");
    handle.info("shown %d", 3);
    std::string output = testing::internal::GetCapturedStderr();
    // MatchesRegex has to match the complete output, so a line for "hidden" would fail the test
    // too.
    EXPECT_THAT(output, testing::MatchesRegex(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} info org\\.example\\.test\\[Unit\\] shown 3\n"));
}

TEST(LogHandle, DebugShownWhenAsked)
{
    ScopedEnvironmentVariable debugOn("PLATFORM_LOG_DEBUG", "1");
    LogHandle handle("org.example.test", "Unit");
    testing::internal::CaptureStderr();
    handle.debug("visible");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(" debug org.example.test[Unit] visible\n"));
}

TEST(LogHandle, CaptureSilencesStandardErrorUnlessEchoAsked)
{
    LogHandle handle("org.example.test", "Unit");
    LogCapture capture;
    {
        // The inner block restores the variable before echo is switched on below, while the same
        // capture stays alive across both halves.
        ScopedEnvironmentVariable echoOff("PLATFORM_LOG_ECHO", "0");
        testing::internal::CaptureStderr();
        handle.info("quiet");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    ScopedEnvironmentVariable echoOn("PLATFORM_LOG_ECHO", "1");
    testing::internal::CaptureStderr();
    handle.info("echoed");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("echoed"));
    // Both messages were recorded: echoing adds the output line and does not replace the record.
    EXPECT_EQ(capture.count(""), 2u);
}

} // namespace
} // namespace platform
