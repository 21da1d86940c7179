#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class DispatchQueue;

// Coalesces signals from any thread into events on a queue: every value merged before the event
// handler runs is ORed into one event, and data() gives that OR inside the handler.
//
//     auto source = DispatchSourceUserDataOr::create(queue);
//     source->setEventHandler([weakSelf] { ... });
//     source->resume();
//     source->merge(1);   // any thread
//
// Created suspended: merges made before resume() are held and give one event at resumption; resume
// once (later calls do nothing). A merge during the handler gives a new event after it. The source
// delivers events only while someone owns it: dropping the last reference, or cancel(), ends them.
// The handler runs on the queue and may drop the source. Members may be called from any thread.
class DispatchSourceUserDataOr : public std::enable_shared_from_this<DispatchSourceUserDataOr> {
public:
    static std::shared_ptr<DispatchSourceUserDataOr> create(std::shared_ptr<DispatchQueue> queue);

    void setEventHandler(std::function<void()> handler);
    // Never waits for the handler. Merging 0 changes nothing.
    void merge(uintptr_t value);
    // Inside the handler: the OR of the values merged for this event.
    uintptr_t data() const;
    void resume();
    // No further events, also for merges already made; releases the handler.
    void cancel();

private:
    explicit DispatchSourceUserDataOr(std::shared_ptr<DispatchQueue> queue);
    void postEvent();
    void deliverEvent();

    const std::shared_ptr<DispatchQueue> m_queue;
    mutable std::mutex m_mutex;
    std::shared_ptr<const std::function<void()>> m_handler;
    uintptr_t m_pending = 0;
    bool m_resumed = false;
    bool m_cancelled = false;
    bool m_eventPosted = false;
    std::atomic<uintptr_t> m_data { 0 };
};

}
