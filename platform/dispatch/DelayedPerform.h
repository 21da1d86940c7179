#pragma once

#include "platform/dispatch/Clock.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class RunLoopTimer;

// A call on the current thread's run loop after a delay, which can be cancelled until it has run.
// The run loop keeps the call until it runs, so dropping the returned object does not cancel it.
// cancel() may be called from any thread.
//
// A perform can also be named by a target and a selector, as code that sends itself a message
// later does; every pending perform of a selector on a target is cancelled together:
//
//     DelayedPerform::perform(this, "showTouchBar", seconds(1.5), [this] { showTouchBar(); });
//     DelayedPerform::cancelPreviousPerformRequests(this, "showTouchBar");
//
// The target is only a name here: the task must keep alive (or check) whatever it calls. Named
// performs are scheduled and cancelled on the thread whose run loop serves them.
class DelayedPerform {
public:
    static std::shared_ptr<DelayedPerform> schedule(Duration delay, std::function<void()> task);

    // Schedules `task` under the name (target, selector); several may be pending under one name.
    static void perform(const void* target, std::string selector, Duration delay, std::function<void()> task);
    // Cancels every perform of `selector` on `target` that has not run yet.
    static void cancelPreviousPerformRequests(const void* target, std::string_view selector);

    void cancel();

private:
    explicit DelayedPerform(std::shared_ptr<RunLoopTimer>);

    const std::shared_ptr<RunLoopTimer> m_timer;
};

}
