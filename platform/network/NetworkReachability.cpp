/*
 * Turns change signals from a status source into handler calls on the caller's queue. Each signal,
 * and one more issued by startNotifier() itself, passes through scheduleReport(), which hops to
 * the queue, and then report(), which reads the state and compares it with the last one reported.
 * The mutex is released before the source, the queue or a handler is called, so a handler may call
 * back into the object.
 */
#include "platform/network/NetworkReachability.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/network/NetworkStatusSourceNetlink.h"

namespace platform {

std::shared_ptr<NetworkReachability> NetworkReachability::create()
{
    std::shared_ptr<NetworkStatusSource> source = NetworkStatusSourceNetlink::create();
    return source ? create(std::move(source)) : nullptr;
}

std::shared_ptr<NetworkReachability> NetworkReachability::create(std::shared_ptr<NetworkStatusSource> source)
{
    return std::shared_ptr<NetworkReachability>(new NetworkReachability(std::move(source)));
}

NetworkReachability::NetworkReachability(std::shared_ptr<NetworkStatusSource> source)
    : m_source(std::move(source))
{
}

void NetworkReachability::setReachableHandler(std::function<void(Connection)> handler)
{
    std::lock_guard lock(m_mutex);
    m_reachableHandler = std::move(handler);
}

void NetworkReachability::setUnreachableHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_unreachableHandler = std::move(handler);
}

bool NetworkReachability::startNotifier(std::shared_ptr<DispatchQueue> queue)
{
    uint64_t generation;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue)
            return false;
        m_queue = std::move(queue);
        // Forgetting the last state makes the first report after a restart go out even if nothing
        // changed meanwhile.
        m_lastReported = std::nullopt;
        generation = ++m_generation;
    }
    // The source keeps this callback and this object owns the source, so a strong pointer would
    // form a cycle.
    std::weak_ptr<NetworkReachability> weakThis = weak_from_this();
    if (!m_source->start([weakThis, generation] {
            if (auto reachability = weakThis.lock())
                reachability->scheduleReport(generation);
        })) {
        std::lock_guard lock(m_mutex);
        m_queue = nullptr;
        return false;
    }
    scheduleReport(generation);
    return true;
}

void NetworkReachability::stopNotifier()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue)
            return;
        m_queue = nullptr;
        // Raised under the same lock that clears the queue, so a late scheduleReport() returns on
        // the number before it could use the empty queue.
        ++m_generation;
    }
    m_source->stop();
}

void NetworkReachability::scheduleReport(uint64_t generation)
{
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return;
        queue = m_queue;
    }
    queue->async([weakThis = weak_from_this(), generation] {
        if (auto reachability = weakThis.lock())
            reachability->report(generation);
    });
}

void NetworkReachability::report(uint64_t generation)
{
    // Read when the task runs, not when the change was signalled: after a burst, the first task
    // reports the latest state and the others find it unchanged.
    const NetworkStatus status = m_source->currentStatus();
    std::function<void(Connection)> reachable;
    std::function<void()> unreachable;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || m_lastReported == status)
            return;
        // Recorded even when no handler is set, so a handler installed later hears only of the
        // next change.
        m_lastReported = status;
        reachable = m_reachableHandler;
        unreachable = m_unreachableHandler;
    }
    if (status.isReachable && reachable)
        reachable(status.isWiFi ? Connection::wifi : Connection::other);
    else if (!status.isReachable && unreachable)
        unreachable();
}

}
