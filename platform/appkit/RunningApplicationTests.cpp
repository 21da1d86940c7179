#include "platform/appkit/RunningApplication.h"

#include "platform/foundation/PropertyList.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// A bundle "Sleeper.app" whose executable is a copy of the sleep program, and one process started from it.
class SleeperBundle : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "running-application-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        fs::path contents = m_folder / "Sleeper.app" / "Contents";
        fs::create_directories(contents / "MacOS");
        ASSERT_TRUE(writePlistFile((contents / "Info.plist").string(),
            Value(Value::Dictionary { { "CFBundleIdentifier", Value(identifier) } }), PlistFormat::xml));
        m_executable = contents / "MacOS" / "Sleeper";
        fs::copy_file("/bin/sleep", m_executable);
        const char* arguments[] = { m_executable.c_str(), "60", nullptr };
        const char* environment[] = { "AMPORA_SLEEPER_MARK=here=too", nullptr };
        ASSERT_EQ(posix_spawn(&m_child, m_executable.c_str(), nullptr, nullptr, const_cast<char**>(arguments), const_cast<char**>(environment)), 0);
    }

    void TearDown() override
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        fs::remove_all(m_folder);
    }

    // The child's exit status once it has ended; the child is reaped.
    int reapChild()
    {
        int status = 0;
        waitpid(m_child, &status, 0);
        m_child = 0;
        return status;
    }

    // Unique per test process: tests of this fixture may run in parallel processes.
    const std::string identifier = "org.example.sleeper-" + std::to_string(getpid());
    fs::path m_folder;
    fs::path m_executable;
    pid_t m_child = 0;
};

TEST_F(SleeperBundle, ListsTheBundlesProcessesAndForceTerminatesThem)
{
    // The child may still be between fork and exec, or inside exec with the bundle's executable
    // but no environment yet: wait until both are in place.
    std::vector<std::shared_ptr<RunningApplication>> running;
    const auto started = [&] { return running.size() == 1 && running[0]->environmentVariable("AMPORA_SLEEPER_MARK"); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!started() && std::chrono::steady_clock::now() < deadline)
        running = RunningApplication::runningApplicationsWithBundleIdentifier(identifier);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0]->processIdentifier(), m_child);
    EXPECT_EQ(running[0]->bundleIdentifier(), identifier);
    EXPECT_EQ(fs::path(running[0]->executablePath()), fs::canonical(m_executable));
    EXPECT_EQ(fs::path(running[0]->bundlePath()), fs::canonical(m_folder / "Sleeper.app"));

    EXPECT_EQ(running[0]->environmentVariable("AMPORA_SLEEPER_MARK"), "here=too");
    EXPECT_EQ(running[0]->environmentVariable("AMPORA_SLEEPER"), std::nullopt);

    EXPECT_TRUE(running[0]->forceTerminate());
    int status = reapChild();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_FALSE(running[0]->forceTerminate());
    EXPECT_TRUE(RunningApplication::runningApplicationsWithBundleIdentifier(identifier).empty());
}

TEST_F(SleeperBundle, OtherIdentifiersFindNothing)
{
    EXPECT_TRUE(RunningApplication::runningApplicationsWithBundleIdentifier("org.example.other").empty());
    EXPECT_TRUE(RunningApplication::runningApplicationsWithBundleIdentifier("").empty());
}

}
}
