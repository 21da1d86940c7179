#include "platform/dispatch/RunLoopTimer.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TimerService.h"

#include <utility>

namespace platform {

std::shared_ptr<RunLoopTimer> RunLoopTimer::scheduledTimer(Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block)
{
    std::shared_ptr<RunLoopTimer> timer(new RunLoopTimer(RunLoop::current().weak_from_this(), interval, repeats, std::move(block)));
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

void RunLoopTimer::invalidate()
{
    // The service's entry may hold the last reference to this timer.
    auto protectedThis = shared_from_this();
    uint64_t entry;
    {
        std::lock_guard lock(m_mutex);
        m_isValid = false;
        entry = std::exchange(m_entry, 0);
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
    m_entry = TimerService::shared().schedule(m_deadline, [protectedThis = shared_from_this()] {
        if (auto runLoop = protectedThis->m_runLoop.lock())
            runLoop->perform([protectedThis] { protectedThis->fire(); });
    });
}

void RunLoopTimer::fire()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_isValid)
            return;
        m_entry = 0;
        if (m_repeats) {
            m_deadline = TimerService::nextDeadline(m_deadline, m_interval, Clock::now());
            armLocked();
        } else {
            m_isValid = false;
        }
    }
    m_block(*this);
}

}
