#pragma once

#include "platform/iokit/PowerSourcesBackend.h"
#include "platform/iokit/PowerSourcesWatchers.h"

#include <mutex>

namespace platform {

// Power sources that tests set: install with a ScopedOverride of PowerSources::backendOverride(),
// set the descriptions, then postChange() to notify every watcher on its run loop, whether or not
// anything changed.
class FakePowerSources final : public PowerSourcesBackend {
public:
    void setDescriptions(std::vector<Value> descriptions)
    {
        std::lock_guard lock(m_mutex);
        m_descriptions = std::move(descriptions);
    }
    void postChange() { m_watchers.post(); }

    std::vector<Value> descriptions() const override
    {
        std::lock_guard lock(m_mutex);
        return m_descriptions;
    }
    Subscription watch(RunLoop& runLoop, std::function<void()> changed) override
    {
        return m_watchers.add(runLoop, std::move(changed));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Value> m_descriptions;
    PowerSourcesWatchers m_watchers;
};

}
