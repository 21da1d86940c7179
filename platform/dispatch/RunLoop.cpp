/*
 * Runs posted tasks and descriptor callbacks on one thread, sleeping in epoll when there is
 * nothing to do. perform() and stop() change state under the mutex and then write to an eventfd,
 * which ends the sleep. Tasks and callbacks run with the mutex released, so they may call back
 * into the loop. The main loop also reports its tasks to PendingWork, where every add() needs its
 * finish().
 */
#include "platform/dispatch/RunLoop.h"

#include "platform/dispatch/PendingWork.h"
#include "platform/dispatch/TimerService.h"

#include <atomic>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Shares the epoll data field with the watch IDs, so no watch may use this value.
constexpr uint64_t wakeEventID = 0;

// The thread id of the TestEnvironment's thread, or 0 for the process's initial thread.
std::atomic<pid_t> s_mainThreadOverride { 0 };

// An exception leaving a task or callback ends the process here instead of unwinding through the
// loop.
void invoke(const std::function<void()>& function) noexcept
{
    function();
}

}

RunLoop& RunLoop::main()
{
    // Held by a shared_ptr because shared_from_this() needs one, and never freed, so the main loop
    // outlasts static destruction.
    static auto* loop = new std::shared_ptr<RunLoop>(new RunLoop(true));
    return **loop;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    thread_local std::shared_ptr<RunLoop> loop(new RunLoop(false));
    return *loop;
}

bool RunLoop::isMainThread()
{
    const pid_t mainThread = s_mainThreadOverride.load(std::memory_order_acquire);
    // On Linux the initial thread's ID equals the process ID.
    return gettid() == (mainThread ? mainThread : getpid());
}

void RunLoop::setMainThread(bool callingThreadIsMain)
{
    s_mainThreadOverride.store(callingThreadIsMain ? gettid() : 0, std::memory_order_release);
}

RunLoop::RunLoop(bool isMain)
    : m_isMain(isMain)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_wakeEvent < 0)
        throw std::system_error(errno, std::system_category(), "RunLoop: cannot create its epoll instance");
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = wakeEventID;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeEvent, &event) < 0)
        throw std::system_error(errno, std::system_category(), "RunLoop: cannot watch its wake-up event");
}

RunLoop::~RunLoop()
{
    close(m_wakeEvent);
    close(m_epoll);
}

void RunLoop::run()
{
    while (!consumeStop()) {
        runReadyTasks();
        // A task may have asked to stop, and then the loop must end before dispatching descriptor
        // events.
        if (consumeStop())
            return;
        // Polls if the tasks queued more tasks, otherwise sleeps. A task added just after this
        // check has also written the wake event, so the sleep ends at once.
        dispatchEvents(hasReadyTasks() ? 0 : -1);
    }
}

void RunLoop::stop()
{
    // Another thread's loop may end with its thread as soon as it sees the stop.
    auto protectedThis = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wake();
}

bool RunLoop::runUntilIdle()
{
    bool ranAnything = false;
    // Every round does both.
    for (;;) {
        const bool fired = TimerService::shared().fireDue();
        if (!runReadyWork() && !fired)
            return ranAnything;
        ranAnything = true;
    }
}

void RunLoop::perform(std::function<void()> task)
{
    // Another thread's loop may run the task and end with its thread before this call returns.
    auto protectedThis = shared_from_this();
    // Counted before the task is visible; otherwise the loop could run it and call finish() first,
    // taking the unsigned count below zero.
    if (m_isMain)
        PendingWork::shared().add();
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    wake();
    // add() wakes nobody, so waiters are told here to check their condition again.
    if (m_isMain)
        PendingWork::shared().notify();
}

Subscription RunLoop::addFileDescriptor(int fd, std::function<void()> readable)
{
    uint64_t watchID;
    {
        std::lock_guard lock(m_mutex);
        watchID = ++m_lastWatchID;
        // Stored before epoll knows the descriptor, since the loop's thread may receive an event
        // right after the registration.
        m_watches.emplace(watchID, std::make_shared<const std::function<void()>>(std::move(readable)));
    }
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = watchID;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) < 0) {
        // Saved first, because the calls that follow may change errno.
        const int error = errno;
        std::lock_guard lock(m_mutex);
        m_watches.erase(watchID);
        throw std::system_error(error, std::system_category(), "RunLoop: cannot watch file descriptor " + std::to_string(fd));
    }
    return Subscription([weakLoop = weak_from_this(), watchID, fd] {
        if (auto runLoop = weakLoop.lock())
            runLoop->removeFileDescriptor(watchID, fd);
    });
}

void RunLoop::removeFileDescriptor(uint64_t watchID, int fd)
{
    std::shared_ptr<const std::function<void()>> callback;
    {
        std::lock_guard lock(m_mutex);
        auto watch = m_watches.find(watchID);
        if (watch == m_watches.end())
            return;
        // Moved out so that the closure is destroyed after the mutex is released.
        callback = std::move(watch->second);
        m_watches.erase(watch);
    }
    // Outside the lock, so that a thread performing onto the loop meanwhile does not wait for the
    // system call; an event of the watch that is already on its way finds no callback.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

bool RunLoop::runReadyWork()
{
    bool ranAnything = false;
    // Every round does both.
    for (;;) {
        const bool ran = runReadyTasks();
        if (!dispatchEvents(0) && !ran)
            return ranAnything;
        ranAnything = true;
    }
}

bool RunLoop::hasReadyTasks() const
{
    std::lock_guard lock(m_mutex);
    return !m_tasks.empty();
}

bool RunLoop::runReadyTasks()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_mutex);
        // Takes the whole batch. Tasks posted meanwhile wait for the next round, so a task that
        // keeps reposting itself cannot shut out descriptor events.
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) {
        invoke(task);
        // Destroys the closure before the task counts as finished, so idle also means its captures
        // are released.
        task = nullptr;
        if (m_isMain)
            PendingWork::shared().finish();
    }
    return !tasks.empty();
}

bool RunLoop::dispatchEvents(int timeoutMilliseconds)
{
    epoll_event events[16];
    // On failure, such as an interrupting signal, the count is -1, the loop below is skipped and
    // the result is false.
    const int count = epoll_wait(m_epoll, events, 16, timeoutMilliseconds);
    bool ran = false;
    for (int i = 0; i < count; ++i) {
        const uint64_t watchID = events[i].data.u64;
        if (watchID == wakeEventID) {
            uint64_t value;
            // Resets the eventfd to zero, however many wakes were written; left unread, it would
            // make epoll report it again and again. A wake alone does not count as work.
            [[maybe_unused]] ssize_t result = read(m_wakeEvent, &value, sizeof value);
            continue;
        }
        // Looked up for each event, as an earlier callback in this batch may have removed the
        // watch. The copied pointer keeps a callback alive while it removes itself.
        std::shared_ptr<const std::function<void()>> callback;
        {
            std::lock_guard lock(m_mutex);
            auto watch = m_watches.find(watchID);
            if (watch != m_watches.end())
                callback = watch->second;
        }
        if (callback) {
            invoke(*callback);
            ran = true;
        }
    }
    return ran;
}

bool RunLoop::consumeStop()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_stopRequested, false);
}

void RunLoop::wake()
{
    const uint64_t one = 1;
    // The write can fail for a full counter, but the eventfd is then readable anyway and still
    // wakes the loop.
    [[maybe_unused]] ssize_t result = write(m_wakeEvent, &one, sizeof one);
}

}
