/*
 * Drives the watch against a real temporary folder and the main run loop, counting handler calls
 * in the fixture. The tests make or drop a watch, change the folder and then run the loop until
 * idle, since the handler is called from the loop and not from the file operation itself.
 */
#include "platform/mobiledevice/FileAppearanceWatch.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// bind() creates the socket's file, which stays after close(); nobody has to listen for the folder
// event to arrive.
void bindSocket(const fs::path& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(fd);
}

void writeFile(const fs::path& path)
{
    std::ofstream(path) << "x";
}

class FileAppearanceWatch : public testing::Test {
protected:
    std::shared_ptr<platform::FileAppearanceWatch> watch(const fs::path& path)
    {
        std::string reason;
        auto made = platform::FileAppearanceWatch::create(path.string(), platform::RunLoop::main(), [this] { ++calls; }, &reason);
        EXPECT_TRUE(made) << reason;
        return made;
    }

    // Files are made synchronously and inotify queues their events at once, so running the main
    // loop until idle delivers them.
    platform::TestEnvironment environment;
    platform::TemporaryDirectory folder;
    const fs::path target = folder.path() / "usbmuxd";
    int calls = 0;
};

TEST_F(FileAppearanceWatch, CallsOnceWhenTheFileAppearsHoweverItComes)
{
    const std::pair<const char*, std::function<void(const fs::path&)>> ways[] = {
        { "bound socket", bindSocket },
        { "created file", writeFile },
        { "renamed into place", [](const fs::path& path) {
             // Written under another name first: the creation event for "usbmuxd.new" must not
             // match, and the rename is what brings the target's name.
             writeFile(path.string() + ".new");
             fs::rename(path.string() + ".new", path);
         } },
    };
    for (const auto& [way, appear] : ways) {
        SCOPED_TRACE(way);
        // The previous round leaves the target in place, which would make the new watch fire
        // without a new file.
        fs::remove(target);
        calls = 0;
        auto watching = watch(target);
        // In the first round this creates an entry of another name, whose event is read and passed
        // over.
        writeFile(folder.path() / "unrelated");
        environment.runUntilIdle();
        EXPECT_EQ(calls, 0);

        appear(target);
        environment.runUntilIdle();
        EXPECT_EQ(calls, 1);
        // Creating the same name again shows that the watch, though still held, is spent after one
        // call.
        fs::remove(target);
        writeFile(target);
        environment.runUntilIdle();
        EXPECT_EQ(calls, 1) << "one call only";
    }
}

TEST_F(FileAppearanceWatch, AFileThatIsThereAlreadyCallsAtTheNextTurnUnlessTheWatchIsGone)
{
    writeFile(target);
    auto watching = watch(target);
    // create() has only queued the call, so the count is still 0 until the loop runs.
    EXPECT_EQ(calls, 0);
    environment.runUntilIdle();
    EXPECT_EQ(calls, 1);

    auto dropped = watch(target);
    // The queued call is still in the loop, but its weak pointer no longer locks, so the count
    // stays 1.
    dropped.reset();
    environment.runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(FileAppearanceWatch, ADestroyedWatchIsNotCalledAndAMissingFolderCannotBeWatched)
{
    auto watching = watch(target);
    watching.reset();
    writeFile(target);
    environment.runUntilIdle();
    EXPECT_EQ(calls, 0);

    std::string reason;
    // The parent folder is what gets watched, so the failure comes from inotify_add_watch and the
    // reason names the folder, not the file.
    EXPECT_FALSE(platform::FileAppearanceWatch::create((folder.path() / "missing/usbmuxd").string(), platform::RunLoop::main(), [] {}, &reason));
    EXPECT_EQ(reason, "cannot watch " + (folder.path() / "missing").string() + ": No such file or directory");
}

}
