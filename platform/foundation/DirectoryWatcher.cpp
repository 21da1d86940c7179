/*
 * Runs one thread per watcher that sleeps in poll on two descriptors: an inotify queue for the
 * folder and an eventfd that tells it to stop. Queued events are drained and filtered by file name
 * before the handler is called. The destructor writes to the eventfd and then joins the thread, or
 * detaches it when it is running on that thread itself.
 */
#include "platform/foundation/DirectoryWatcher.h"

#include "platform/foundation/FoundationLog.h"
#include "platform/foundation/ReadInotifyEvents.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

// Shared by the watcher and its thread, so the descriptors stay open until both have let go, even
// when the thread was detached.
struct DirectoryWatcher::Descriptors {
    int inotify { -1 };
    int wake { -1 };
    ~Descriptors()
    {
        if (inotify >= 0)
            ::close(inotify);
        if (wake >= 0)
            ::close(wake);
    }
};

namespace {

constexpr uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE;

// Reads every queued event; answers whether one concerns the file (or events were lost).
bool drainEvents(int inotify, const std::string& fileName)
{
    bool relevant = false;
    readInotifyEvents(inotify, [&](const inotify_event& event) {
        // An overflow or a removed watch may hide a change to the file, so both count as relevant.
        // The name is present only when len is not zero.
        if ((event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) || (event.len && fileName == event.name))
            relevant = true;
    });
    return relevant;
}

void watch(std::shared_ptr<DirectoryWatcher::Descriptors> descriptors, std::string fileName, std::function<void()> handler)
{
    // The thread's own shared pointer keeps these descriptor numbers valid for as long as the loop
    // runs.
    pollfd polled[2] = { { descriptors->inotify, POLLIN, 0 }, { descriptors->wake, POLLIN, 0 } };
    while (true) {
        if (::poll(polled, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            foundationLog().error("watching for settings changes stopped: %s", std::strerror(errno));
            return;
        }
        // Stopping is checked before the file events, so a change still queued at destruction does
        // not start another handler call. The eventfd is not read, so it stays readable until the
        // thread sees it.
        if (polled[1].revents)
            return;
        if (!drainEvents(descriptors->inotify, fileName))
            continue;
        try {
            handler();
        } catch (const std::exception& exception) {
            foundationLog().error("a file-change handler threw: %s", exception.what());
        } catch (...) {
            foundationLog().error("a file-change handler threw");
        }
    }
}

}

std::unique_ptr<DirectoryWatcher> DirectoryWatcher::create(const std::string& folder, const std::string& fileName,
    std::function<void()> handler, std::string* failureReason)
{
    auto descriptors = std::make_shared<Descriptors>();
    descriptors->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    descriptors->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // IN_ONLYDIR makes the watch fail when the path is not a directory.
    if (descriptors->inotify < 0 || descriptors->wake < 0
        || ::inotify_add_watch(descriptors->inotify, folder.c_str(), watchedEvents | IN_ONLYDIR) < 0) {
        if (failureReason)
            *failureReason = "cannot watch " + folder + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(std::move(descriptors), fileName, std::move(handler)));
}

DirectoryWatcher::DirectoryWatcher(std::shared_ptr<Descriptors> descriptors, std::string fileName, std::function<void()> handler)
    : m_descriptors(std::move(descriptors))
    , m_thread(watch, m_descriptors, std::move(fileName), std::move(handler))
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    uint64_t one = 1;
    // The write comes before the join, since the thread may be blocked in poll without a timeout.
    [[maybe_unused]] auto written = ::write(m_descriptors->wake, &one, sizeof one);
    // A thread cannot join itself, which is what would happen when the handler destroys the
    // watcher.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

} // namespace platform
