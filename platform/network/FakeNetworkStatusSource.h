/*
 * Stands in for the real network state: start() keeps a single callback, setStatus() stores a
 * status and runs that callback, and stop() drops it. A mutex guards the state.
 */
#pragma once

#include "platform/network/NetworkStatusSource.h"

#include <mutex>

namespace platform {

// A network state that tests set; setStatus() reports the change on the calling thread.
class FakeNetworkStatusSource final : public NetworkStatusSource {
public:
    void setStatus(NetworkStatus status)
    {
        std::function<void()> changed;
        {
            std::lock_guard lock(m_mutex);
            m_status = status;
            changed = m_changed;
        }
        // Runs after the lock is released, so the callback can call currentStatus() or stop()
        // without a deadlock. Nothing is called before start() or after stop().
        if (changed)
            changed();
    }
    void setStartFails(bool fails)
    {
        std::lock_guard lock(m_mutex);
        m_startFails = fails;
    }

    NetworkStatus currentStatus() const override
    {
        std::lock_guard lock(m_mutex);
        return m_status;
    }
    bool start(std::function<void()> changed) override
    {
        std::lock_guard lock(m_mutex);
        // A refused start does not store the new callback.
        if (m_startFails)
            return false;
        m_changed = std::move(changed);
        return true;
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_changed = nullptr;
    }

private:
    mutable std::mutex m_mutex;
    NetworkStatus m_status;
    std::function<void()> m_changed;
    bool m_startFails = false;
};

}
