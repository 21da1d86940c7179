#pragma once

#include "platform/base/Subscription.h"
#include "platform/dispatch/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class RunLoop;

// A one-shot or repeating timer that calls its block on the run loop it was scheduled on.
//
//     m_timer = RunLoopTimer::scheduledTimer(seconds(1), true, [weakSelf](RunLoopTimer& timer) { ... });
//     m_timer->invalidate();
//
// The run loop retains a scheduled timer until it has fired (one-shot) or is invalidated, so the
// caller need not keep it. A repeating timer fires every `interval` after scheduling, skipping the
// periods it missed while the loop was busy; intervals of a nanosecond or less count as one. The
// block may invalidate the timer. invalidate() and isValid() may be called from any thread; a block
// already on its way to the loop does not run once the timer is invalid.
//
// With the real clock the loop itself waits for the deadline (a timerfd that it watches), so a
// timer wakes its loop's thread once and no other; with the mock clock (and should no timerfd be
// had) the deadline waits in the dispatch layer's timer service.
class RunLoopTimer : public std::enable_shared_from_this<RunLoopTimer> {
public:
    // Schedules on RunLoop::current() of the calling thread.
    static std::shared_ptr<RunLoopTimer> scheduledTimer(Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block);
    // Schedules on `runLoop`, from any thread.
    static std::shared_ptr<RunLoopTimer> scheduledTimer(RunLoop& runLoop, Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block);

    void invalidate();
    bool isValid() const;

    ~RunLoopTimer();

private:
    RunLoopTimer(std::weak_ptr<RunLoop>, Duration interval, bool repeats, std::function<void(RunLoopTimer&)> block);
    void armLocked();
    bool armOnRunLoopLocked();
    void fire();

    const std::weak_ptr<RunLoop> m_runLoop;
    const Duration m_interval;
    const bool m_repeats;
    const std::function<void(RunLoopTimer&)> m_block;
    mutable std::mutex m_mutex;
    TimePoint m_deadline;
    bool m_isValid = true;
    uint64_t m_entry = 0;
    // The timerfd its loop watches; the watch holds the timer until it fired or was invalidated.
    int m_descriptor = -1;
    Subscription m_watch;
};

}
