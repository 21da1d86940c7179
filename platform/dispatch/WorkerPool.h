#pragma once

#include "platform/dispatch/Clock.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

// The shared threads that run the serial queues' tasks and concurrentPerform's iterations, and that
// wait for the TimerService's deadlines; internal to the dispatch layer.
//
// Threads start on demand, up to `width()` running at once, plus one more for every worker that is
// blocked waiting for other work (a sync from a task), so that blocked workers never starve the work
// they wait for; a worker that finishes a job while more than `width()` workers are unblocked ends.
// Idle workers are woken most recently idle first, so the others stay idle, and a worker that has
// been idle for `idleTimeout` while `keptIdleWorkers` others are idle too ends. Two are kept: a job
// that hands work to another queue then finds an idle worker for it instead of starting a thread.
//
// Deadlines: with the real clock an idle worker waits for the earliest deadline itself (a timed wait
// of its own, no timer thread) and calls the due entries when it comes; the work they hand to a queue
// runs on that same worker, so a timer wakes one thread once. A deadline set by a worker's own job is
// looked after when that job ends or blocks. Any thread.
class WorkerPool {
public:
    static constexpr Duration idleTimeout = std::chrono::seconds(5);
    static constexpr size_t keptIdleWorkers = 2;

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

    // The TimerService's earliest deadline may be earlier than before, or its clock changed: makes
    // sure an idle worker waits for it. Called without the service's lock.
    void deadlinesChanged();

private:
    struct Sleeper {
        std::condition_variable wake;
        bool woken = false;
        // The deadline it waits for, when it looks after the timers.
        std::optional<TimePoint> watching;
    };

    WorkerPool();
    void runWorker();
    // Answers false when the worker should end.
    bool sleepLocked(std::unique_lock<std::mutex>& lock);
    void wakeOrSpawnForJobLocked();
    void watchDeadlinesLocked();
    bool isWatchedLocked(TimePoint deadline) const;
    bool canSpawnLocked() const;
    void spawnLocked();
    void wakeLocked(size_t sleeperIndex);

    const size_t m_width;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
    // Idle workers, the most recently idle last.
    std::vector<Sleeper*> m_sleepers;
    size_t m_threads = 0;
    size_t m_blocked = 0;
};

}
