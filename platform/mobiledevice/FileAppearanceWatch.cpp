/*
 * Waits on an inotify descriptor for a path's folder and turns the first matching event into a
 * single handler call on the run loop. create() sets up the folder watch, then the loop
 * registration, and last checks for an existing file; both routes end in fire(), which empties
 * m_appeared so that a second arrival does nothing. The loop's callbacks hold weak pointers, so
 * they do not keep the watch alive.
 */
#include "platform/mobiledevice/FileAppearanceWatch.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ReadInotifyEvents.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace platform {

std::shared_ptr<FileAppearanceWatch> FileAppearanceWatch::create(const std::string& path, RunLoop& runLoop, std::function<void()> appeared, std::string* failureReason)
{
    const std::filesystem::path file(path);
    // A bare name has no parent part: "usbmuxd" watches ".", while "/run/usbmuxd" watches "/run".
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0 || ::inotify_add_watch(inotify, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        *failureReason = "cannot watch " + folder + ": " + std::strerror(errno);
        if (inotify >= 0)
            ::close(inotify);
        return nullptr;
    }
    std::shared_ptr<FileAppearanceWatch> watch(new FileAppearanceWatch(file, inotify, std::move(appeared)));
    auto weakWatch = watch->weak_from_this();
    try {
        watch->m_watch = runLoop.addFileDescriptor(inotify, [weakWatch] {
            if (auto watch = weakWatch.lock(); watch && watch->readEvents())
                watch->fire();
        });
    } catch (const std::system_error& error) {
        *failureReason = error.what();
        // Dropping the only strong pointer runs the destructor, which closes the descriptor.
        return nullptr;
    }
    // Checked once the folder is watched, so that a file made in between is not missed.
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        // Deferred, so that create() returns and the caller holds the watch before the handler can
        // run.
        runLoop.perform([weakWatch] {
            if (auto watch = weakWatch.lock())
                watch->fire();
        });
    }
    return watch;
}

FileAppearanceWatch::FileAppearanceWatch(std::filesystem::path path, int inotify, std::function<void()> appeared)
    : m_path(std::move(path))
    , m_inotify(inotify)
    , m_appeared(std::move(appeared))
{
}

FileAppearanceWatch::~FileAppearanceWatch()
{
    // The loop must let go of the descriptor before it is closed, since its number can be reused
    // at once.
    m_watch.reset();
    ::close(m_inotify);
}

// Reads every queued event; answers whether one names the file (or, when events were lost, whether
// it is there).
bool FileAppearanceWatch::readEvents()
{
    const std::string fileName = m_path.filename().string();
    bool appeared = false;
    readInotifyEvents(m_inotify, [&](const inotify_event& event) {
        std::error_code error;
        // An overflow event carries no name (len 0), so the disk is asked instead; other nameless
        // events are ignored.
        if (event.len ? fileName == event.name : (event.mask & IN_Q_OVERFLOW) && std::filesystem::exists(m_path, error))
            appeared = true;
    });
    return appeared;
}

void FileAppearanceWatch::fire()
{
    if (!m_appeared)
        return;
    m_watch.reset();
    auto appeared = std::move(m_appeared);
    m_appeared = nullptr;
    appeared();
}

}
