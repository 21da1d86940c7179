/*
 * Builds one-shot delayed calls on run loop timers. A named perform is also entered in a table of
 * the current thread, which holds its timers weakly, and leaves it either when the timer fires or
 * when its name is cancelled. The table has no lock because it is thread-local, so cancelling a
 * name on another thread finds nothing there.
 */
#include "platform/dispatch/DelayedPerform.h"

#include "platform/dispatch/RunLoopTimer.h"

#include <map>
#include <utility>

namespace platform {

namespace {

using PerformName = std::pair<const void*, std::string>;

// The pending named performs of this thread's run loop; an entry goes when it runs or is cancelled.
std::multimap<PerformName, std::weak_ptr<RunLoopTimer>>& namedPerforms()
{
    thread_local std::multimap<PerformName, std::weak_ptr<RunLoopTimer>> performs;
    return performs;
}

void forget(const PerformName& name, const RunLoopTimer* timer)
{
    auto [first, last] = namedPerforms().equal_range(name);
    for (auto entry = first; entry != last; ++entry) {
        // Several performs may share a name, so the entry is picked out by its timer and not by
        // its name alone.
        if (entry->second.lock().get() == timer) {
            namedPerforms().erase(entry);
            return;
        }
    }
}

}

std::shared_ptr<DelayedPerform> DelayedPerform::schedule(Duration delay, std::function<void()> task)
{
    auto timer = RunLoopTimer::scheduledTimer(delay, false, [task = std::move(task)](RunLoopTimer&) { task(); });
    return std::shared_ptr<DelayedPerform>(new DelayedPerform(std::move(timer)));
}

void DelayedPerform::perform(const void* target, std::string selector, Duration delay, std::function<void()> task)
{
    PerformName name { target, std::move(selector) };
    auto timer = RunLoopTimer::scheduledTimer(delay, false, [name, task = std::move(task)](RunLoopTimer& timer) {
        // The entry goes before the task runs, so a task that cancels or schedules its own name
        // again does not meet its own finished entry.
        forget(name, &timer);
        task();
    });
    namedPerforms().emplace(std::move(name), timer);
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target, std::string_view selector)
{
    auto& performs = namedPerforms();
    auto [first, last] = performs.equal_range(PerformName { target, std::string(selector) });
    for (auto entry = first; entry != last; ++entry) {
        if (auto timer = entry->second.lock())
            timer->invalidate();
    }
    // Invalidated timers never fire and so never call forget(); their entries must be removed
    // here.
    performs.erase(first, last);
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
