#include "platform/log/LogHandle.h"

#include "platform/log/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace platform {
namespace {

struct Throwing {
    std::string description() const { throw std::runtime_error("no description"); }
};

class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    ~EnvironmentVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(LogHandle, CopiesShareNames)
{
    LogHandle handle("org.example.test", "Unit");
    LogHandle copy = handle;
    EXPECT_EQ(copy.subsystem(), "org.example.test");
    EXPECT_EQ(copy.category(), "Unit");
    EXPECT_EQ(&copy.subsystem(), &handle.subsystem());
}

TEST(LogHandle, CaptureRecordsEveryLevelWithNames)
{
    LogCapture capture;
    LogHandle handle("org.example.test", "Unit");
    handle.debug("d %d", 1);
    handle.info("i %@", std::string("x"));
    handle.error("e");
    handle.fault("f %s", "y");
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
    EXPECT_EQ(capture.messages(), std::vector<std::string> { "after" });
}

TEST(LogHandle, StandardErrorLineShape)
{
    EnvironmentVariable debugOff("AMPORA_LOG_DEBUG", "0");
    LogHandle handle("org.example.test", "Unit");
    testing::internal::CaptureStderr();
    handle.debug("hidden");
    handle.info("shown %d", 3);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_THAT(output, testing::MatchesRegex(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} info org\\.example\\.test\\[Unit\\] shown 3\n"));
}

TEST(LogHandle, DebugShownWhenAsked)
{
    EnvironmentVariable debugOn("AMPORA_LOG_DEBUG", "1");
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
        EnvironmentVariable echoOff("AMPORA_LOG_ECHO", "0");
        testing::internal::CaptureStderr();
        handle.info("quiet");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    EnvironmentVariable echoOn("AMPORA_LOG_ECHO", "1");
    testing::internal::CaptureStderr();
    handle.info("echoed");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("echoed"));
    EXPECT_EQ(capture.count(""), 2u);
}

} // namespace
} // namespace platform
