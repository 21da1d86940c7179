/*
 * Passes activation and invalidation to the backend and brings its events back to the user's
 * handlers. Events and the activation result go through runOnQueue, which posts to the dispatch
 * queue and drops the task if the scanner is gone or invalidated when it runs. The scanner must be
 * owned by a shared_ptr, since activate and runOnQueue rely on that.
 */
#include "platform/sharing/BLEScanner.h"

#include "platform/sharing/NearbyBackend.h"

namespace platform {

std::shared_ptr<BLEScanner> BLEScanner::create(std::int64_t type)
{
    return create(type, NearbyBackend::shared());
}

std::shared_ptr<BLEScanner> BLEScanner::create(std::int64_t type, std::shared_ptr<NearbyBackend> backend)
{
    return std::make_shared<BLEScanner>(type, std::move(backend));
}

BLEScanner::BLEScanner(std::int64_t type, std::shared_ptr<NearbyBackend> backend)
    : m_type(type)
    , m_backend(std::move(backend))
{
}

std::uint64_t BLEScanner::changeFlags() const
{
    std::lock_guard lock(m_mutex);
    return m_changeFlags;
}

void BLEScanner::setChangeFlags(std::uint64_t flags)
{
    std::lock_guard lock(m_mutex);
    m_changeFlags = flags;
}

std::shared_ptr<DispatchQueue> BLEScanner::dispatchQueue() const
{
    std::lock_guard lock(m_mutex);
    // The queue is chosen when a task is posted, so a later change doesn't move tasks already
    // waiting.
    return m_dispatchQueue ? m_dispatchQueue : DispatchQueue::main();
}

void BLEScanner::setDispatchQueue(std::shared_ptr<DispatchQueue> queue)
{
    std::lock_guard lock(m_mutex);
    m_dispatchQueue = std::move(queue);
}

void BLEScanner::setDeviceFoundHandler(DeviceHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_foundHandler = std::move(handler);
}

void BLEScanner::setDeviceChangedHandler(DeviceHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_changedHandler = std::move(handler);
}

void BLEScanner::setDeviceLostHandler(DeviceHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_lostHandler = std::move(handler);
}

void BLEScanner::activate(ActivationCompletion completion)
{
    // The callback holds the scanner weakly, so it doesn't keep it alive; if the scanner is gone,
    // the completion is not called.
    m_backend->activateScanner(shared_from_this(), [weakThis = weak_from_this(), completion = std::move(completion)](std::optional<Error> error) {
        auto self = weakThis.lock();
        if (!self || !completion)
            return;
        self->runOnQueue([completion, error = std::move(error)](BLEScanner&) { completion(error); });
    });
}

void BLEScanner::invalidate()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_invalidated)
            return;
        // Set before the backend is told, so queued tasks are dropped from now on and a second
        // call returns early. The lock is released first, so the backend can call members that
        // take it.
        m_invalidated = true;
    }
    m_backend->invalidateScanner(*this);
}

bool BLEScanner::isInvalidated() const
{
    std::lock_guard lock(m_mutex);
    return m_invalidated;
}

void BLEScanner::report(Event event, std::shared_ptr<BLEDevice> device)
{
    runOnQueue([event, device = std::move(device)](BLEScanner& self) {
        // Looked up when the task runs, so a handler replaced meanwhile gets the event. It is a
        // copy called without the lock, so it may call the setters itself.
        if (auto handler = self.handler(event))
            handler(device);
    });
}

void BLEScanner::runOnQueue(std::function<void(BLEScanner&)> task)
{
    dispatchQueue()->async([weakThis = weak_from_this(), task = std::move(task)] {
        auto self = weakThis.lock();
        if (self && !self->isInvalidated())
            task(*self);
    });
}

BLEScanner::DeviceHandler BLEScanner::handler(Event event) const
{
    std::lock_guard lock(m_mutex);
    switch (event) {
    case Event::found:
        return m_foundHandler;
    case Event::changed:
        return m_changedHandler;
    case Event::lost:
        return m_lostHandler;
    }
    return {};
}

}
