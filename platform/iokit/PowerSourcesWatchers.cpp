/*
 * Keeps weak references to registered handlers and, on a post, queues each live one on its own run
 * loop. The subscription holds the lasting strong reference, so dropping it also silences a call
 * that is queued but has not started.
 */
#include "platform/iokit/PowerSourcesWatchers.h"

#include "platform/dispatch/RunLoop.h"

#include <algorithm>

namespace platform {

Subscription PowerSourcesWatchers::add(RunLoop& runLoop, std::function<void()> changed)
{
    auto watcher = std::make_shared<Watcher>(Watcher { runLoop.weak_from_this(), std::move(changed) });
    std::lock_guard lock(m_mutex);
    std::erase_if(m_watchers, [](const auto& watcher) { return watcher.expired(); });
    m_watchers.push_back(watcher);
    return Subscription([watcher]() mutable { watcher.reset(); });
}

void PowerSourcesWatchers::post()
{
    // Strong references are gathered under the lock and used after its release, so perform() is
    // not called with the mutex held.
    std::vector<std::shared_ptr<Watcher>> watchers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& weakWatcher : m_watchers)
            if (auto watcher = weakWatcher.lock())
                watchers.push_back(std::move(watcher));
    }
    for (const auto& watcher : watchers) {
        if (auto runLoop = watcher->runLoop.lock())
            runLoop->perform([weakWatcher = std::weak_ptr(watcher)] {
                if (auto watcher = weakWatcher.lock())
                    watcher->changed();
            });
    }
}

}
