/*
 * Collects bits merged from many threads and hands them to a handler on a queue. merge() ORs into
 * m_pending and posts at most one event at a time; deliverEvent() moves the bits to m_data and
 * calls the handler outside the lock. Before resume() the bits just accumulate.
 */
#include "platform/dispatch/DispatchSourceUserDataOr.h"

#include "platform/dispatch/DispatchQueue.h"

#include <utility>

namespace platform {

std::shared_ptr<DispatchSourceUserDataOr> DispatchSourceUserDataOr::create(std::shared_ptr<DispatchQueue> queue)
{
    return std::shared_ptr<DispatchSourceUserDataOr>(new DispatchSourceUserDataOr(std::move(queue)));
}

DispatchSourceUserDataOr::DispatchSourceUserDataOr(std::shared_ptr<DispatchQueue> queue)
    : m_queue(std::move(queue))
{
}

void DispatchSourceUserDataOr::setEventHandler(std::function<void()> handler)
{
    auto newHandler = std::make_shared<const std::function<void()>>(std::move(handler));
    std::lock_guard lock(m_mutex);
    if (!m_cancelled)
        std::swap(m_handler, newHandler);
}

void DispatchSourceUserDataOr::merge(uintptr_t value)
{
    if (!value)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        m_pending |= value;
        // The value is already stored, so a waiting event will carry it: merging 1 and then 2
        // before delivery gives one event with 3.
        if (!m_resumed || std::exchange(m_eventPosted, true))
            return;
    }
    postEvent();
}

uintptr_t DispatchSourceUserDataOr::data() const
{
    return m_data.load(std::memory_order_acquire);
}

void DispatchSourceUserDataOr::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_resumed || m_cancelled)
            return;
        m_resumed = true;
        // Resuming with nothing merged posts no event.
        if (!m_pending)
            return;
        m_eventPosted = true;
    }
    postEvent();
}

void DispatchSourceUserDataOr::cancel()
{
    // Outlives the lock, so the closure is destroyed after unlocking.
    std::shared_ptr<const std::function<void()>> handler;
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_pending = 0;
    handler = std::move(m_handler);
}

void DispatchSourceUserDataOr::postEvent()
{
    m_queue->async([weakThis = weak_from_this()] {
        if (auto protectedThis = weakThis.lock())
            protectedThis->deliverEvent();
    });
}

void DispatchSourceUserDataOr::deliverEvent()
{
    std::shared_ptr<const std::function<void()>> handler;
    {
        std::lock_guard lock(m_mutex);
        // Clearing the flag and taking the bits under one lock means a concurrent merge either
        // joins this event or posts the next.
        m_eventPosted = false;
        if (m_cancelled)
            return;
        m_data.store(std::exchange(m_pending, 0), std::memory_order_release);
        handler = m_handler;
    }
    if (handler && *handler)
        (*handler)();
}

}
