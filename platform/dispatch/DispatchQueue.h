#pragma once

#include "platform/dispatch/Clock.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// A serial queue: tasks run one at a time, in the order they were submitted, on the shared worker
// pool (no thread of its own). The main queue's tasks run on the main thread whenever it serves its
// run loop.
//
//     auto queue = DispatchQueue::create("example.state");
//     queue->async([] { ... });                // later, on the queue
//     queue->sync([&] { value = m_value; });   // waits for the tasks before it, then runs
//
// Queues share the pool fairly: a queue runs at most tasksPerTurn tasks in a row, then waits behind
// the work of other queues, so a queue that is fed without pause cannot keep others from running.
//
// All members may be called from any thread. A pending task (async, a waiting asyncAfter) keeps its
// queue alive. Tasks that throw end the process, except in sync, where the exception reaches the
// caller.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    static constexpr size_t tasksPerTurn = 64;

    static std::shared_ptr<DispatchQueue> create(std::string label);
    static std::shared_ptr<DispatchQueue> main();

    const std::string& label() const { return m_label; }

    void async(std::function<void()> task);
    // Runs `task` on the calling thread once every task submitted before it has run; no other task
    // of the queue runs meanwhile. A sync onto a queue that is current (see isCurrent) would wait for
    // itself forever: it prints a message naming the queue and aborts the process.
    void sync(const std::function<void()>& task);
    // Submits `task` once `delay` has passed on Clock; a delay that is zero or negative submits it at
    // the next opportunity. Tasks with the same deadline are submitted in call order.
    void asyncAfter(Duration delay, std::function<void()> task);
    // Runs `task` at once on the calling thread, as a task of the queue, when the queue is idle (no
    // task running, waiting or in a sync); otherwise submits it as async does. Inside, isCurrent()
    // holds; tasks submitted meanwhile run after it. The main queue always submits. Returns whether
    // the task ran here. For callers that would otherwise wake a worker only to hand it one task.
    bool runOrAsync(std::function<void()> task);

    // True inside a task of this queue, including while that task waits in a sync onto another queue
    // (the task's thread is still "on" this queue). The main queue is current anywhere on the main
    // thread.
    bool isCurrent() const;

private:
    struct SyncWaiter;
    struct Item {
        std::function<void()> task;
        SyncWaiter* waiter = nullptr;
    };

    DispatchQueue(std::string label, bool isMain);
    void startDrain();
    void drain();
    void endSync();
    void runOwned(const std::function<void()>& task) noexcept;
    void syncOnMain(const std::function<void()>& task);
    void runAsCurrent(const std::function<void()>& task) const;
    [[noreturn]] void abortOnDeadlock() const;

    const std::string m_label;
    const bool m_isMain;
    std::mutex m_mutex;
    std::deque<Item> m_items;
    // Set while a drain job or a sync caller owns the queue.
    bool m_isOwned = false;
};

}
