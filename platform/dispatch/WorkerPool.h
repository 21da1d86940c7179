#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// The shared threads that run the serial queues' tasks and concurrentPerform's iterations; internal
// to the dispatch layer. Threads start on demand, up to `width()` running at once, plus one more for
// every worker that is blocked waiting for other work (a sync from a task), so that blocked workers
// never starve the work they wait for. A worker that finishes a job while more than `width()`
// workers are unblocked ends, so the pool shrinks back to its base size once the waits are over;
// up to `width()` idle threads stay for the life of the process. Any thread.
class WorkerPool {
public:
    static WorkerPool& shared();

    size_t width() const { return m_width; }
    // Threads alive now, busy, blocked or idle.
    size_t threadCount();
    // Counted in PendingWork until the job has run and been destroyed. A job that throws ends the
    // process.
    void submit(std::function<void()> job);

    static bool isWorkerThread();
    // A worker thread calls these around a wait for other work.
    void willBlock();
    void didUnblock();

private:
    WorkerPool();
    void wakeOrSpawnLocked();
    void runWorker();

    const size_t m_width;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    size_t m_threads = 0;
    size_t m_idle = 0;
    size_t m_blocked = 0;
};

}
