#include "platform/dispatch/WorkerPool.h"

#include "platform/dispatch/PendingWork.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

thread_local bool t_isWorkerThread = false;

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
    wakeOrSpawnLocked();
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
        wakeOrSpawnLocked();
}

void WorkerPool::didUnblock()
{
    std::lock_guard lock(m_mutex);
    --m_blocked;
}

void WorkerPool::wakeOrSpawnLocked()
{
    if (m_idle > 0)
        m_wake.notify_one();
    if (m_jobs.size() > m_idle && m_threads - m_blocked < m_width) {
        ++m_threads;
        std::thread([this] { runWorker(); }).detach();
    }
}

void WorkerPool::runWorker()
{
    t_isWorkerThread = true;
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_wake.wait(lock, [this] { return !m_jobs.empty(); });
        --m_idle;
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        runJob(job);
        job = nullptr;
        lock.lock();
        const bool surplus = m_threads - m_blocked > m_width;
        if (surplus)
            --m_threads;
        lock.unlock();
        PendingWork::shared().finish();
        if (surplus)
            return;
        lock.lock();
    }
}

}
