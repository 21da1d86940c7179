/*
 * Plays a timeline of recorded states as if they were live power sources. Each state passes
 * through apply(), which replaces the list under the mutex and then posts to the watchers if the
 * list differs.
 */
#include "platform/iokit/PowerSourcesSimulated.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/LogHandle.h"
#include "platform/world/WorldPlayer.h"

namespace platform {

std::shared_ptr<PowerSourcesSimulated> PowerSourcesSimulated::create(std::vector<WorldStep> timeline)
{
    std::shared_ptr<PowerSourcesSimulated> backend(new PowerSourcesSimulated);
    // Applied here directly so that descriptions() is right as soon as create() returns, without
    // waiting for the queue.
    if (!timeline.empty())
        backend->apply(timeline.front().state);
    backend->m_queue = DispatchQueue::create("platform.iokit.world");
    // The backend owns the player, so a strong capture could keep both alive in a cycle.
    backend->m_player = WorldPlayer::play(std::move(timeline), backend->m_queue, [weakBackend = std::weak_ptr(backend)](const Value& state) {
        if (auto backend = weakBackend.lock())
            backend->apply(state);
    });
    return backend;
}

std::vector<Value> PowerSourcesSimulated::descriptions() const
{
    std::lock_guard lock(m_mutex);
    return m_descriptions;
}

Subscription PowerSourcesSimulated::watch(RunLoop& runLoop, std::function<void()> changed)
{
    return m_watchers.add(runLoop, std::move(changed));
}

void PowerSourcesSimulated::apply(const Value& state)
{
    const auto* descriptions = state.arrayValue();
    if (!descriptions) {
        static const LogHandle& log = LogHandle::named("platform", "PowerSources");
        log.error("Skipping a power-source step of the device world: its state is not an array");
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_descriptions == *descriptions)
            return;
        m_descriptions = *descriptions;
    }
    // Posted after the lock is released, so m_mutex is not held while watchers are told.
    m_watchers.post();
}

}
