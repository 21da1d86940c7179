/*
 * Holds back the backend's watch until a run loop is given; the mutex makes threads that add at
 * the same time start one watch between them.
 */
#include "platform/iokit/PowerSourceNotificationSource.h"

#include "platform/iokit/PowerSourcesBackend.h"

namespace platform {

PowerSourceNotificationSource::PowerSourceNotificationSource(std::shared_ptr<PowerSourcesBackend> backend, std::function<void()> callback)
    : m_backend(std::move(backend))
    , m_callback(std::move(callback))
{
}

void PowerSourceNotificationSource::addToRunLoop(RunLoop& runLoop)
{
    std::lock_guard lock(m_mutex);
    if (!m_watch)
        m_watch = m_backend->watch(runLoop, m_callback);
}

}
