/*
 * Turns deadlines kept by the shared TimerService into handler calls on a queue. schedule() and
 * resume() both go through armLocked(), which replaces the service entry. When the deadline
 * passes, deadlineReached() arms the next period, if there is one, and posts deliverEvent() to the
 * queue. The mutex guards the changing state but is released before the handler is called, and
 * pending closures hold weak references, so they don't keep a dropped timer alive.
 */
#include "platform/dispatch/DispatchSourceTimer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TimerService.h"

#include <utility>

namespace platform {

std::shared_ptr<DispatchSourceTimer> DispatchSourceTimer::create(std::shared_ptr<DispatchQueue> queue)
{
    return std::shared_ptr<DispatchSourceTimer>(new DispatchSourceTimer(std::move(queue)));
}

DispatchSourceTimer::DispatchSourceTimer(std::shared_ptr<DispatchQueue> queue)
    : m_queue(std::move(queue))
{
}

DispatchSourceTimer::~DispatchSourceTimer()
{
    // Needs no lock: callbacks must first obtain a strong reference, and none can be had any more.
    TimerService::shared().cancel(m_entry);
}

void DispatchSourceTimer::schedule(TimePoint deadline, std::optional<Duration> repeating, Duration)
{
    std::lock_guard lock(m_mutex);
    m_deadline = deadline;
    m_interval = repeating;
    armLocked();
}

void DispatchSourceTimer::setEventHandler(std::function<void()> handler)
{
    // Declared before the lock, so the replaced closure is destroyed after unlocking, when its
    // destructor may call back into the timer.
    auto newHandler = std::make_shared<const std::function<void()>>(std::move(handler));
    std::lock_guard lock(m_mutex);
    if (!m_cancelled)
        std::swap(m_handler, newHandler);
}

void DispatchSourceTimer::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_resumed || m_cancelled)
        return;
    m_resumed = true;
    armLocked();
}

void DispatchSourceTimer::cancel()
{
    std::shared_ptr<const std::function<void()>> handler;
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    handler = std::move(m_handler);
    TimerService::shared().cancel(std::exchange(m_entry, 0));
}

bool DispatchSourceTimer::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void DispatchSourceTimer::armLocked()
{
    // The service calls its entries without holding its lock, so it may be called under ours.
    TimerService::shared().cancel(std::exchange(m_entry, 0));
    // Advances even when nothing gets armed. If a firing of generation 1 is under way while
    // schedule() moves on to 2, deadlineReached(1) finds the mismatch and returns.
    const uint64_t generation = ++m_generation;
    if (!m_resumed || m_cancelled || !m_deadline)
        return;
    m_entry = TimerService::shared().schedule(*m_deadline, [weakThis = weak_from_this(), generation] {
        if (auto protectedThis = weakThis.lock())
            protectedThis->deadlineReached(generation);
    });
}

void DispatchSourceTimer::deadlineReached(uint64_t generation)
{
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || m_cancelled)
            return;
        m_entry = 0;
        if (m_interval) {
            m_deadline = TimerService::nextDeadline(*m_deadline, *m_interval, Clock::now());
            armLocked();
        } else {
            m_deadline.reset();
        }
        // An event still waiting in the queue stands for this firing too.
        if (std::exchange(m_eventPosted, true))
            return;
    }
    m_queue->async([weakThis = weak_from_this()] {
        if (auto protectedThis = weakThis.lock())
            protectedThis->deliverEvent();
    });
}

void DispatchSourceTimer::deliverEvent()
{
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the handler runs, so a deadline passing during the handler posts a new
        // event.
        m_eventPosted = false;
        if (m_cancelled)
            return;
        // This reference keeps the closure alive if the handler cancels the timer or replaces
        // itself.
        handler = m_handler;
    }
    if (handler && *handler)
        (*handler)();
}

}
