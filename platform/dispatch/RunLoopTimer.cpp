/*
 * Runs timers by arming one of two sources for the next deadline: a timerfd watched by the run
 * loop, or a TimerService entry that performs fire() onto the loop. Both capture a shared_ptr to
 * the timer, which keeps it alive while armed. fire() rearms a repeating timer or retires a
 * one-shot, then calls the block. m_mutex guards the validity, deadline, entry and watch that
 * fire() and invalidate() share.
 */
#include "platform/dispatch/RunLoopTimer.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TimerService.h"

#include <algorithm>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

std::shared_ptr<RunLoopTimer> RunLoopTimer::scheduledTimer(Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block)
{
    return scheduledTimer(RunLoop::current(), interval, repeats, std::move(block));
}

std::shared_ptr<RunLoopTimer> RunLoopTimer::scheduledTimer(RunLoop& runLoop, Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block)
{
    // Arming calls shared_from_this(), which needs an owning shared_ptr, so it cannot happen in
    // the constructor.
    std::shared_ptr<RunLoopTimer> timer(new RunLoopTimer(runLoop.weak_from_this(), interval, repeats, std::move(block)));
    // Held through arming, so a firing on the loop's thread waits in fire() until m_entry and
    // m_watch are stored.
    std::lock_guard lock(timer->m_mutex);
    timer->m_deadline = Clock::now() + interval;
    timer->armLocked();
    return timer;
}

RunLoopTimer::RunLoopTimer(std::weak_ptr<RunLoop> runLoop, Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block)
    : m_runLoop(std::move(runLoop))
    , m_interval(interval)
    , m_repeats(repeats)
    , m_block(std::move(block))
{
}

RunLoopTimer::~RunLoopTimer()
{
    m_watch.reset();
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void RunLoopTimer::invalidate()
{
    // The service's entry or the loop's watch may hold the last reference to this timer.
    auto protectedThis = shared_from_this();
    uint64_t entry;
    Subscription watch;
    {
        // Clearing m_isValid under the lock stops a fire() already performed onto the loop. The
        // watch and the entry are let go after unlocking.
        std::lock_guard lock(m_mutex);
        m_isValid = false;
        entry = std::exchange(m_entry, 0);
        watch = std::move(m_watch);
    }
    TimerService::shared().cancel(entry);
}

bool RunLoopTimer::isValid() const
{
    std::lock_guard lock(m_mutex);
    return m_isValid;
}

void RunLoopTimer::armLocked()
{
    if (!TimerService::shared().isMockClockInstalled() && armOnRunLoopLocked())
        return;
    m_entry = TimerService::shared().schedule(m_deadline, [protectedThis = shared_from_this()] {
        // If the loop is gone, the firing is dropped and the timer is released with this callback.
        if (auto runLoop = protectedThis->m_runLoop.lock())
            runLoop->perform([protectedThis] { protectedThis->fire(); });
    });
}

bool RunLoopTimer::armOnRunLoopLocked()
{
    auto runLoop = m_runLoop.lock();
    if (!runLoop)
        return false;
    if (m_descriptor < 0) {
        m_descriptor = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_descriptor < 0)
            return false;
    }
    // A repeating timer keeps its watch between firings, so rearming just sets a new time.
    if (!m_watch) {
        try {
            m_watch = runLoop->addFileDescriptor(m_descriptor, [protectedThis = shared_from_this()] {
                uint64_t expirations;
                if (::read(protectedThis->m_descriptor, &expirations, sizeof expirations) == sizeof expirations)
                    protectedThis->fire();
            });
        } catch (const std::system_error&) {
            return false;
        }
    }
    // The steady clock is CLOCK_MONOTONIC; a deadline of zero would disarm the timer.
    const auto nanoseconds = std::max<Duration::rep>(m_deadline.time_since_epoch().count(), 1);
    itimerspec deadline {};
    // tv_nsec must stay below one second: 2,500,000,000 ns becomes 2 s and 500,000,000 ns.
    deadline.it_value.tv_sec = static_cast<time_t>(nanoseconds / 1'000'000'000);
    deadline.it_value.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    if (::timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &deadline, nullptr) == 0)
        return true;
    m_watch.reset();
    return false;
}

void RunLoopTimer::fire()
{
    Subscription finishedWatch;
    {
        std::lock_guard lock(m_mutex);
        if (!m_isValid)
            return;
        m_entry = 0;
        if (m_repeats) {
            // Rearming comes before the block, so a block that invalidates the timer also cancels
            // the next firing.
            m_deadline = TimerService::nextDeadline(m_deadline, m_interval, Clock::now());
            armLocked();
        } else {
            m_isValid = false;
            finishedWatch = std::move(m_watch);
        }
    }
    // Called without m_mutex, so the block can call invalidate() or isValid() on this timer.
    m_block(*this);
}

}
