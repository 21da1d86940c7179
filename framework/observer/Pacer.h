#pragma once

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSourceTimer.h"
#include "platform/dispatch/DispatchSourceUserDataOr.h"

#include <functional>
#include <memory>

namespace ampora {

// Turns a burst of signals into one call of a handler, `interval` seconds after the first
// signal of the burst (a trailing-edge coalescer whose window opens at the first signal).
//
//   auto pacer = Pacer::create(0.5, [] { refresh(); });
//   pacer->source()->resume();   // once, by the owner
//   pacer->source()->merge(1);   // from any thread
//
// Everything runs on the pacer's own serial queue, `pacingQueue()`: the source's event, the
// timer's event, the handler and `cancel()` (callers dispatch onto the queue to call it). A
// signal while the handler runs, or any time after the timer fired, starts a new period.
// The pacer does not keep itself alive; destroying it cancels neither source nor timer.
class Pacer {
public:
    static std::shared_ptr<Pacer> create(double interval, std::function<void()> handler);

    // Owners signal by merging 1; created suspended, resumed once by the owner.
    const std::shared_ptr<platform::DispatchSourceUserDataOr>& source() const { return m_source; }
    const std::shared_ptr<platform::DispatchQueue>& pacingQueue() const { return m_pacingQueue; }

    // Ends a running period without calling the handler; nothing when idle. On `pacingQueue()`.
    void cancel();

    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

private:
    Pacer();
    static void handleSourceEvent(const std::weak_ptr<Pacer>& weakPacer, const std::shared_ptr<platform::DispatchQueue>& queue,
        const std::function<void()>& handler, double interval);

    std::shared_ptr<platform::DispatchSourceUserDataOr> m_source;
    std::shared_ptr<platform::DispatchSourceTimer> m_timer;
    std::shared_ptr<platform::DispatchQueue> m_pacingQueue;
};

}
