#pragma once

#include "platform/dispatch/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class DispatchQueue;

// A one-shot or repeating timer whose event handler runs on a queue.
//
//     auto timer = DispatchSourceTimer::create(queue);
//     timer->setEventHandler([weakSelf] { ... });
//     timer->schedule(Clock::now() + seconds(0.5), std::nullopt, Duration::zero());
//     timer->resume();
//
// Created suspended; resume once (later calls do nothing). schedule() may come before or after
// resume() and replaces the previous schedule. A deadline that has passed fires at the next
// opportunity; a repeating timer that falls behind skips the periods it missed, and events that
// the queue has not yet run are coalesced into one. Leeway is ignored: timers fire at their
// deadline. A timer fires only while someone owns it: dropping the last reference ends it like
// cancel(). The handler may drop the timer. Members may be called from any thread.
class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
public:
    static std::shared_ptr<DispatchSourceTimer> create(std::shared_ptr<DispatchQueue> queue);
    ~DispatchSourceTimer();

    void schedule(TimePoint deadline, std::optional<Duration> repeating, Duration leeway);
    void setEventHandler(std::function<void()> handler);
    void resume();
    // No further events, also for a firing the queue has not yet run; releases the handler.
    void cancel();
    bool isCancelled() const;

private:
    explicit DispatchSourceTimer(std::shared_ptr<DispatchQueue> queue);
    void armLocked();
    void deadlineReached(uint64_t generation);
    void deliverEvent();

    const std::shared_ptr<DispatchQueue> m_queue;
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::function<void()>> m_handler;
    std::optional<TimePoint> m_deadline;
    std::optional<Duration> m_interval;
    bool m_resumed = false;
    bool m_cancelled = false;
    bool m_eventPosted = false;
    // The pending deadline's entry in the TimerService, and a count that makes the firing of a
    // replaced schedule harmless.
    uint64_t m_entry = 0;
    uint64_t m_generation = 0;
};

}
