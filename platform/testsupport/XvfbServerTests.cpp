#include "platform/testsupport/XvfbServer.h"

#include "platform/testsupport/ScopedEnvironmentVariable.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <tuple>
#include <sys/stat.h>

namespace platform {
namespace {

// Which socket file the display has (inode and change time, as inodes are reused); none when
// there is no socket.
std::optional<std::tuple<ino_t, time_t, long>> socketOf(const std::string& displayName)
{
    struct stat status {};
    if (::stat(("/tmp/.X11-unix/X" + displayName.substr(1)).c_str(), &status) != 0)
        return std::nullopt;
    return std::tuple(status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec);
}

TEST(XvfbServer, ServesItsDisplayUntilStopped)
{
    XvfbServer server;
    ASSERT_EQ(server.displayName().front(), ':');
    auto socket = socketOf(server.displayName());
    EXPECT_TRUE(socket);
    server.stop();
    // Stopped cleanly, it removed its socket: there is none, or another test's server made a new one.
    EXPECT_NE(socketOf(server.displayName()), socket);
}

// A stand-in Xvfb on PATH shows that every way of not starting is a failure that says why.
TEST(XvfbServer, FailsWithAClearMessageWhenTheServerCannotStart)
{
    struct Case {
        const char* name;
        const char* script; // nullptr: no Xvfb on PATH at all
        const char* expected;
    };
    const Case cases[] = {
        { "missing", nullptr, "install the Debian package xvfb" },
        { "exits", "echo 'no screens found' >&2; exit 1", "exited before it was ready; its output:\nno screens found" },
        { "garbage", "echo nonsense >&3; exec /bin/sleep 5", "printed \"nonsense\" instead of a display number" },
        { "silent", "exec /bin/sleep 5", "no display number within 200 ms" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TemporaryDirectory bin;
        if (testCase.script) {
            std::ofstream(bin.path() / "Xvfb") << "#!/bin/sh\n" << testCase.script << "\n";
            std::filesystem::permissions(bin.path() / "Xvfb", std::filesystem::perms::owner_all);
        }
        ScopedEnvironmentVariable path("PATH", bin.path().string());
        try {
            XvfbServer server(640, 480, std::chrono::milliseconds(200));
            ADD_FAILURE() << "started on " << server.displayName();
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(testCase.expected), std::string::npos) << error.what();
        }
    }
}

}
}
