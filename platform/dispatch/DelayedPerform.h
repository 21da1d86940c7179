#pragma once

#include "platform/dispatch/Clock.h"

#include <functional>
#include <memory>

namespace platform {

class RunLoopTimer;

// A call on the current thread's run loop after a delay, which can be cancelled until it has run.
// The run loop keeps the call until it runs, so dropping the returned object does not cancel it.
// cancel() may be called from any thread.
class DelayedPerform {
public:
    static std::shared_ptr<DelayedPerform> schedule(Duration delay, std::function<void()> task);

    void cancel();

private:
    explicit DelayedPerform(std::shared_ptr<RunLoopTimer>);

    const std::shared_ptr<RunLoopTimer> m_timer;
};

}
