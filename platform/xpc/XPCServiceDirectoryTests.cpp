/*
 * Checks the paths XPCServiceDirectory answers, the mode of the folder it makes and the reasons it
 * gives for a refusal. The tests work on real folders and steer the choice of base through
 * XDG_RUNTIME_DIR.
 */
#include "platform/xpc/XPCServiceDirectory.h"

#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace platform {
namespace {

TEST(XPCServiceDirectory, PutsSocketsInAPrivateMachFolder)
{
    TemporaryDirectory runtime;
    ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime.path().string());
    auto path = XPCServiceDirectory::socketPath("org.example.Service");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (runtime.path() / "mach" / "org.example.Service").string());
    struct stat status { };
    ASSERT_EQ(stat((runtime.path() / "mach").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(XPCServiceDirectory, WithoutARuntimeFolderUsesItsOwnUnderTmp)
{
    // No value and a relative path both lead to the fallback, whose folders are made in the real
    // /tmp and not removed here.
    for (std::optional<std::string> value : { std::optional<std::string>(), std::optional<std::string>("relative/path") }) {
        ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", value);
        auto path = XPCServiceDirectory::socketPath("org.example.Service");
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, "/tmp/xpc-" + std::to_string(geteuid()) + "/mach/org.example.Service");
    }
}

TEST(XPCServiceDirectory, RefusesBadNamesAndUnsafeFolders)
{
    TemporaryDirectory runtime;
    ScopedEnvironmentVariable variable("XDG_RUNTIME_DIR", runtime.path().string());
    for (const char* name : { "", ".", "..", "a/b", "../escape" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(XPCServiceDirectory::socketPath(name));
    }
    // This name is a valid component, so the mach folder gets made before the length check refuses
    // the path.
    EXPECT_FALSE(XPCServiceDirectory::socketPath(std::string(200, 'x')));

    std::filesystem::create_directory(runtime.path() / "mach");
    // The folder already exists with mode 0700 from the call above, so it takes chmod to open it.
    chmod((runtime.path() / "mach").c_str(), 0755);
    std::string reason;
    EXPECT_FALSE(XPCServiceDirectory::socketPath("org.example.Service", &reason));
    EXPECT_NE(reason.find("open to other users"), std::string::npos);

    std::filesystem::remove(runtime.path() / "mach");
    std::filesystem::create_directory(runtime.path() / "elsewhere");
    // The link's target is a real folder, but the type check sees the link itself and refuses it
    // before owner or mode count.
    std::filesystem::create_directory_symlink(runtime.path() / "elsewhere", runtime.path() / "mach");
    EXPECT_FALSE(XPCServiceDirectory::socketPath("org.example.Service", &reason));
    EXPECT_NE(reason.find("is not a folder"), std::string::npos);
}

}
} // namespace platform
