#include "platform/dispatch/DelayedPerform.h"

#include "platform/dispatch/RunLoopTimer.h"

namespace platform {

std::shared_ptr<DelayedPerform> DelayedPerform::schedule(Duration delay, std::function<void()> task)
{
    auto timer = RunLoopTimer::scheduledTimer(delay, false, [task = std::move(task)](RunLoopTimer&) { task(); });
    return std::shared_ptr<DelayedPerform>(new DelayedPerform(std::move(timer)));
}

DelayedPerform::DelayedPerform(std::shared_ptr<RunLoopTimer> timer)
    : m_timer(std::move(timer))
{
}

void DelayedPerform::cancel()
{
    m_timer->invalidate();
}

}
