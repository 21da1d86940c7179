#pragma once

#include "platform/base/Subscription.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {


// A thread's event loop: tasks performed onto it, run-loop timers and delayed performs scheduled on
// it, and file descriptors it watches, all served on that thread while it runs the loop. The main
// thread's loop serves the main queue. A product's main thread calls RunLoop::main().run(); in tests
// the TestEnvironment pumps the main loop.
//
// The main thread is the process's initial thread, or the thread that constructed the current
// TestEnvironment. run() and runUntilIdle() are called on the loop's own thread; perform(), stop()
// and addFileDescriptor() from any thread. Tasks and callbacks that throw end the process.
class RunLoop : public std::enable_shared_from_this<RunLoop> {
public:
    static RunLoop& main();
    // The calling thread's loop, created on first use (the main loop on the main thread).
    static RunLoop& current();
    static bool isMainThread();

    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Serves the loop until stop(). A stop() that comes while the loop is not running makes the next
    // run() return at once.
    void run();
    void stop();
    // For tests: runs what is ready now (tasks, due timers, readable file descriptors) until nothing
    // is left; true if it ran anything.
    bool runUntilIdle();
    // Runs `task` on this loop soon, after the tasks performed before it.
    void perform(std::function<void()> task);

    // Calls `readable` on this loop whenever `fd` is readable, has hung up or has an error (level
    // triggered: the callback reads what is there). Watching ends when the returned subscription
    // is destroyed or reset, on any thread, also inside the callback and after the loop is gone;
    // end it before closing `fd`. Throws std::system_error when the descriptor cannot be watched
    // (a regular file, a closed descriptor).
    [[nodiscard]] Subscription addFileDescriptor(int fd, std::function<void()> readable);

private:
    friend class TestEnvironment;

    explicit RunLoop(bool isMain);
    static void setMainThread(bool callingThreadIsMain);
    bool hasReadyTasks() const;
    // Runs ready tasks and readable file descriptors, not timers, until nothing is left.
    bool runReadyWork();
    bool runReadyTasks();
    bool dispatchEvents(int timeoutMilliseconds);
    bool consumeStop();
    void wake();
    void removeFileDescriptor(uint64_t watchID, int fd);

    const bool m_isMain;
    int m_epoll = -1;
    int m_wakeEvent = -1;
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopRequested = false;
    uint64_t m_lastWatchID = 0;
    std::unordered_map<uint64_t, std::shared_ptr<const std::function<void()>>> m_watches;
};

}
