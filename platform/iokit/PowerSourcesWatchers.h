#pragma once

#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class RunLoop;

// The watchers of a backend that reports changes itself (the fake and the simulated one): post()
// calls each watcher's handler on its run loop. Thread-safe.
class PowerSourcesWatchers {
public:
    // The handler is called while the returned subscription is held.
    [[nodiscard]] Subscription add(RunLoop& runLoop, std::function<void()> changed);
    void post();

private:
    struct Watcher {
        std::weak_ptr<RunLoop> runLoop;
        std::function<void()> changed;
    };

    std::mutex m_mutex;
    std::vector<std::weak_ptr<Watcher>> m_watchers;
};

}
