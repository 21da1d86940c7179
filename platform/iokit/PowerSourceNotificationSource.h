#pragma once

#include "platform/base/Subscription.h"

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class PowerSourcesBackend;
class RunLoop;

// Calls its callback on the run loop it was added to whenever the power sources change (made by
// PowerSources::createRunLoopSource). Nothing is delivered before addToRunLoop(); destroying the
// source ends delivery (destroy it on that loop's thread to be sure no call is under way).
// addToRunLoop() may be called from any thread, once: later calls do nothing.
class PowerSourceNotificationSource {
public:
    PowerSourceNotificationSource(std::shared_ptr<PowerSourcesBackend> backend, std::function<void()> callback);

    void addToRunLoop(RunLoop& runLoop);

private:
    const std::shared_ptr<PowerSourcesBackend> m_backend;
    const std::function<void()> m_callback;
    std::mutex m_mutex;
    Subscription m_watch;
};

}
