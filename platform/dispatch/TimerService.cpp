/*
 * Keeps deadlines with their callbacks and supplies the time they are judged by, real or mock.
 * m_entries orders callbacks by deadline, then id, while m_deadlines finds a deadline from its id;
 * both change together under m_mutex. fireDue() runs what is due now, while fireNextDue() takes
 * one entry and moves mock time up to it. Callbacks run outside m_mutex but under m_firing, so one
 * at a time.
 */
#include "platform/dispatch/TimerService.h"

#include "platform/dispatch/WorkerPool.h"

#include <ctime>

namespace platform {

TimerService& TimerService::shared()
{
    // Never deleted, so threads still running at process exit can keep using it.
    static auto* service = new TimerService;
    return *service;
}

TimePoint TimerService::now() const
{
    if (m_mockInstalled.load(std::memory_order_acquire))
        return TimePoint(Duration(m_mockNow.load(std::memory_order_acquire)));
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

Duration TimerService::sinceBoot() const
{
    if (m_mockInstalled.load(std::memory_order_acquire))
        return Duration(m_mockNow.load(std::memory_order_acquire) + m_mockSuspended.load(std::memory_order_acquire));
    timespec time {};
    ::clock_gettime(CLOCK_BOOTTIME, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

TimerService::EntryID TimerService::schedule(TimePoint deadline, std::function<void()> callback)
{
    EntryID id;
    bool isEarliest;
    {
        std::lock_guard lock(m_mutex);
        id = ++m_lastID;
        m_entries.emplace(Key { deadline, id }, std::move(callback));
        m_deadlines.emplace(id, deadline);
        // Ids grow, so entries with equal deadlines fire in the order they were scheduled, and a
        // tie does not count as a new earliest deadline.
        isEarliest = m_entries.begin()->first.second == id;
    }
    if (isEarliest && !isMockClockInstalled())
        WorkerPool::shared().deadlinesChanged();
    return id;
}

void TimerService::cancel(EntryID id)
{
    // May own the last reference to a timer, so it is destroyed after the lock is released.
    std::function<void()> dropped;
    std::lock_guard lock(m_mutex);
    auto deadline = m_deadlines.find(id);
    if (deadline == m_deadlines.end())
        return;
    auto entry = m_entries.find(Key { deadline->second, id });
    dropped = std::move(entry->second);
    m_entries.erase(entry);
    m_deadlines.erase(deadline);
}

std::optional<TimerService::DueEntry> TimerService::takeDue(TimePoint limit)
{
    std::lock_guard lock(m_mutex);
    if (m_entries.empty() || m_entries.begin()->first.first > limit)
        return std::nullopt;
    // Once an entry is taken, cancel() no longer finds it and its callback still runs;
    // RunLoopTimer::fire() checks m_isValid to cover that case.
    auto node = m_entries.extract(m_entries.begin());
    m_deadlines.erase(node.key().second);
    return DueEntry { node.key().first, std::move(node.mapped()) };
}

bool TimerService::fireDue()
{
    std::lock_guard firing(m_firing);
    bool fired = false;
    while (auto entry = takeDue(now())) {
        // m_mutex is free here, so a callback can schedule or cancel entries.
        entry->callback();
        fired = true;
    }
    return fired;
}

std::optional<TimePoint> TimerService::earliestDeadline() const
{
    std::lock_guard lock(m_mutex);
    // Mock time moves by explicit calls, so there is no deadline to wait for.
    if (isMockClockInstalled() || m_entries.empty())
        return std::nullopt;
    return m_entries.begin()->first.first;
}

bool TimerService::isMockClockInstalled() const
{
    return m_mockInstalled.load(std::memory_order_acquire);
}

void TimerService::installMockClock(TimePoint start)
{
    std::map<Key, std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped = dropAllLocked();
        m_mockNow.store(start.time_since_epoch().count(), std::memory_order_release);
        m_mockSuspended.store(0, std::memory_order_release);
        // Set last, so a reader that sees the flag also sees the new start time and the cleared
        // suspended time.
        m_mockInstalled.store(true, std::memory_order_release);
    }
    WorkerPool::shared().deadlinesChanged();
}

void TimerService::uninstallMockClock()
{
    std::map<Key, std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped = dropAllLocked();
        m_mockInstalled.store(false, std::memory_order_release);
    }
    WorkerPool::shared().deadlinesChanged();
}

bool TimerService::fireNextDue(TimePoint limit)
{
    std::lock_guard firing(m_firing);
    auto entry = takeDue(limit);
    if (!entry)
        return false;
    // Moved before the callback runs, so work it causes sees the entry's deadline as the current
    // time, or a later time if the clock was already past it.
    advanceMockTime(entry->deadline);
    entry->callback();
    return true;
}

void TimerService::advanceMockTime(TimePoint time)
{
    const Duration::rep target = time.time_since_epoch().count();
    Duration::rep current = m_mockNow.load(std::memory_order_acquire);
    // Time never moves back: a failed exchange reloads the current value, and the loop ends if
    // that has reached the target.
    while (current < target && !m_mockNow.compare_exchange_weak(current, target, std::memory_order_acq_rel)) { }
}

void TimerService::addMockSuspendedTime(Duration d)
{
    m_mockSuspended.fetch_add(std::max(d, Duration::zero()).count(), std::memory_order_acq_rel);
}

TimePoint TimerService::nextDeadline(TimePoint deadline, Duration interval, TimePoint now)
{
    // At least one nanosecond, which also keeps the division below from dividing by zero.
    interval = std::max(interval, Duration(1));
    if (now < deadline)
        return deadline + interval;
    // Stays on the original grid: with deadline 1.0 s, interval 0.4 s and now 1.9 s, two whole
    // periods have passed, so the result is 1.0 + 3 * 0.4 = 2.2 s.
    return deadline + ((now - deadline) / interval + 1) * interval;
}

std::map<TimerService::Key, std::function<void()>> TimerService::dropAllLocked()
{
    m_deadlines.clear();
    // Handed to the caller so that the callbacks, which may own the last reference to a timer, are
    // destroyed after it unlocks.
    return std::exchange(m_entries, {});
}

}
