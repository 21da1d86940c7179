#include "platform/dispatch/WorkerPool.h"

#include "platform/dispatch/PendingWork.h"
#include "platform/dispatch/TimerService.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

thread_local bool t_isWorkerThread = false;
// While a worker runs a job or calls due timers it looks at the deadlines again afterwards, so a
// deadline set meanwhile needs no other thread woken now.
thread_local bool t_checksDeadlinesNext = false;
thread_local bool t_deadlinesChanged = false;
// While a worker calls due timers, the first job they submit is left for it to run.
thread_local bool t_takesNextJob = false;

void runJob(const std::function<void()>& job) noexcept
{
    job();
}

}

WorkerPool& WorkerPool::shared()
{
    static auto* pool = new WorkerPool;
    return *pool;
}

WorkerPool::WorkerPool()
    : m_width(std::max<size_t>(4, std::thread::hardware_concurrency()))
{
}

void WorkerPool::submit(std::function<void()> job)
{
    PendingWork::shared().add();
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
    if (std::exchange(t_takesNextJob, false) && m_jobs.size() == 1)
        return;
    wakeOrSpawnForJobLocked();
}

size_t WorkerPool::threadCount()
{
    std::lock_guard lock(m_mutex);
    return m_threads;
}

bool WorkerPool::isWorkerThread()
{
    return t_isWorkerThread;
}

void WorkerPool::willBlock()
{
    std::lock_guard lock(m_mutex);
    ++m_blocked;
    if (!m_jobs.empty())
        wakeOrSpawnForJobLocked();
    if (std::exchange(t_deadlinesChanged, false))
        watchDeadlinesLocked();
}

void WorkerPool::didUnblock()
{
    std::lock_guard lock(m_mutex);
    --m_blocked;
}

void WorkerPool::deadlinesChanged()
{
    if (t_checksDeadlinesNext) {
        t_deadlinesChanged = true;
        return;
    }
    std::lock_guard lock(m_mutex);
    watchDeadlinesLocked();
}

bool WorkerPool::canSpawnLocked() const
{
    return m_threads - m_blocked < m_width;
}

void WorkerPool::spawnLocked()
{
    ++m_threads;
    std::thread([this] { runWorker(); }).detach();
}

void WorkerPool::wakeLocked(size_t sleeperIndex)
{
    Sleeper* sleeper = m_sleepers[sleeperIndex];
    m_sleepers.erase(m_sleepers.begin() + static_cast<std::ptrdiff_t>(sleeperIndex));
    sleeper->woken = true;
    sleeper->wake.notify_one();
}

// The most recently idle worker that does not wait for a deadline takes the job; with only such
// workers idle, a new thread does, so the deadline stays watched, unless the pool is at its width.
void WorkerPool::wakeOrSpawnForJobLocked()
{
    for (size_t index = m_sleepers.size(); index-- > 0;) {
        if (!m_sleepers[index]->watching) {
            wakeLocked(index);
            return;
        }
    }
    if (canSpawnLocked())
        spawnLocked();
    else if (!m_sleepers.empty())
        wakeLocked(m_sleepers.size() - 1);
}

bool WorkerPool::isWatchedLocked(TimePoint deadline) const
{
    return std::any_of(m_sleepers.begin(), m_sleepers.end(), [&](const Sleeper* sleeper) {
        return sleeper->watching && *sleeper->watching <= deadline;
    });
}

void WorkerPool::watchDeadlinesLocked()
{
    const auto earliest = TimerService::shared().earliestDeadline();
    if (!earliest) {
        // The mock clock took over: the workers that wait for deadlines stop.
        for (size_t index = m_sleepers.size(); index-- > 0;) {
            if (m_sleepers[index]->watching)
                wakeLocked(index);
        }
        return;
    }
    if (isWatchedLocked(*earliest))
        return;
    if (!m_sleepers.empty())
        wakeLocked(m_sleepers.size() - 1);
    else if (canSpawnLocked())
        spawnLocked();
    // Otherwise a busy worker looks after it when its job ends.
}

bool WorkerPool::sleepLocked(std::unique_lock<std::mutex>& lock)
{
    Sleeper self;
    if (auto earliest = TimerService::shared().earliestDeadline(); earliest && !isWatchedLocked(*earliest))
        self.watching = earliest;
    const bool mayEnd = !self.watching && m_sleepers.size() >= keptIdleWorkers;
    m_sleepers.push_back(&self);
    auto woken = [&] { return self.woken; };
    bool timedOut = false;
    if (self.watching)
        self.wake.wait_until(lock, *self.watching, woken);
    else if (mayEnd)
        timedOut = !self.wake.wait_for(lock, idleTimeout, woken);
    else
        self.wake.wait(lock, woken);
    if (!self.woken)
        std::erase(m_sleepers, &self);
    return !(timedOut && m_jobs.empty() && m_sleepers.size() >= keptIdleWorkers);
}

void WorkerPool::runWorker()
{
    t_isWorkerThread = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_jobs.empty()) {
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            t_checksDeadlinesNext = true;
            runJob(job);
            job = nullptr;
            t_checksDeadlinesNext = false;
            lock.lock();
            const bool surplus = m_threads - m_blocked > m_width;
            if (surplus)
                --m_threads;
            // More jobs keep this worker busy: another one looks after a deadline its job set.
            if (std::exchange(t_deadlinesChanged, false) && (surplus || !m_jobs.empty()))
                watchDeadlinesLocked();
            lock.unlock();
            PendingWork::shared().finish();
            if (surplus)
                return;
            lock.lock();
            continue;
        }
        if (auto earliest = TimerService::shared().earliestDeadline(); earliest && *earliest <= Clock::now()) {
            lock.unlock();
            t_checksDeadlinesNext = true;
            t_takesNextJob = true;
            TimerService::shared().fireDue();
            t_takesNextJob = false;
            t_checksDeadlinesNext = false;
            t_deadlinesChanged = false;
            lock.lock();
            continue;
        }
        if (!sleepLocked(lock)) {
            --m_threads;
            return;
        }
    }
}

}
