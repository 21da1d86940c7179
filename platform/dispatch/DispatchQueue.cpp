/*
 * Runs each queue's tasks one at a time by passing around a single ownership flag. Whoever sets
 * m_isOwned on an idle queue becomes its owner: a drain job on the worker pool, a sync caller or a
 * runOrAsync caller. Others only append to m_items, and the owner must hand the queue on or clear
 * the flag under m_mutex. Tasks run outside that lock, so they may submit to their own queue. The
 * main queue uses none of this and passes its work to the main run loop.
 */
#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/TimerService.h"
#include "platform/dispatch/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The queues whose tasks are running on this thread, innermost last (a sync runs on its caller).
thread_local std::vector<const DispatchQueue*> t_currentQueues;

// Being a scope object, it removes the queue again even when a sync task throws.
class CurrentQueueScope {
public:
    explicit CurrentQueueScope(const DispatchQueue* queue) { t_currentQueues.push_back(queue); }
    ~CurrentQueueScope() { t_currentQueues.pop_back(); }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;
};

}

// Lets one thread sleep until another hands it its turn. It lives on the sleeping caller's stack,
// so the notifier must not touch it after notify() returns.
struct DispatchQueue::SyncWaiter {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;

    void notify()
    {
        // Signalling under the lock keeps the waiter alive: the sleeping thread cannot leave
        // wait() and destroy it until the lock is released.
        std::lock_guard lock(mutex);
        done = true;
        signal.notify_one();
    }

    void wait()
    {
        // The pool is told when one of its own workers is about to block and when it goes on.
        const bool isWorker = WorkerPool::isWorkerThread();
        if (isWorker)
            WorkerPool::shared().willBlock();
        std::unique_lock lock(mutex);
        signal.wait(lock, [this] { return done; });
        if (isWorker)
            WorkerPool::shared().didUnblock();
    }
};

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label)
{
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(std::move(label), false));
}

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(new DispatchQueue("main", true));
    return *queue;
}

DispatchQueue::DispatchQueue(std::string label, bool isMain)
    : m_label(std::move(label))
    , m_isMain(isMain)
{
}

void DispatchQueue::async(std::function<void()> task)
{
    if (m_isMain) {
        RunLoop::main().perform([self = shared_from_this(), task = std::move(task)] { self->runAsCurrent(task); });
        return;
    }
    bool mustStart;
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back({ std::move(task) });
        // The exchange gives the old flag. If it was clear, this call has become the owner and
        // must start a drain; if it was set, the present owner will deal with the new item.
        mustStart = !std::exchange(m_isOwned, true);
    }
    if (mustStart)
        startDrain();
}

void DispatchQueue::sync(const std::function<void()>& task)
{
    if (isCurrent())
        abortOnDeadlock();
    if (m_isMain) {
        syncOnMain(task);
        return;
    }
    SyncWaiter waiter;
    bool mustWait;
    {
        std::lock_guard lock(m_mutex);
        mustWait = std::exchange(m_isOwned, true);
        // An item with a waiter and no task holds the caller's place in line. When a drain reaches
        // it, ownership passes to the caller with the flag still set.
        if (mustWait)
            m_items.push_back({ {}, &waiter });
    }
    if (mustWait)
        waiter.wait();
    try {
        runAsCurrent(task);
    } catch (...) {
        // Ownership must be given up on this path too, or the queue would stay owned and its later
        // tasks would never run.
        endSync();
        throw;
    }
    endSync();
}

void DispatchQueue::asyncAfter(Duration delay, std::function<void()> task)
{
    if (m_isMain) {
        // The main loop waits for the deadline itself, so it is the one thread woken.
        RunLoopTimer::scheduledTimer(RunLoop::main(), delay, false, [self = shared_from_this(), task = std::move(task)](RunLoopTimer&) {
            self->runAsCurrent(task);
        });
        return;
    }
    // The timer only submits the task at the deadline, so it still takes its place behind whatever
    // is queued by then.
    TimerService::shared().schedule(Clock::now() + delay, [self = shared_from_this(), task = std::move(task)]() mutable {
        self->async(std::move(task));
    });
}

bool DispatchQueue::runOrAsync(std::function<void()> task)
{
    if (m_isMain) {
        async(std::move(task));
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_isOwned) {
            // The owner (a drain or a sync caller) runs or hands on everything queued.
            m_items.push_back({ std::move(task) });
            return false;
        }
        // The flag is set under the same lock as the idle check, so no other thread can take the
        // queue in between.
        m_isOwned = true;
    }
    runOwned(task);
    return true;
}

// A throwing task ends the process, as it would on a worker.
void DispatchQueue::runOwned(const std::function<void()>& task) noexcept
{
    runAsCurrent(task);
    endSync();
}

bool DispatchQueue::isCurrent() const
{
    if (m_isMain && RunLoop::isMainThread())
        return true;
    // The whole stack is searched, since an outer queue is still busy while its task waits in a
    // sync onto another.
    return std::find(t_currentQueues.begin(), t_currentQueues.end(), this) != t_currentQueues.end();
}

void DispatchQueue::startDrain()
{
    WorkerPool::shared().submit([self = shared_from_this()] { self->drain(); });
}

void DispatchQueue::drain()
{
    for (size_t ran = 0;; ++ran) {
        Item item;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty()) {
                // Clearing the flag under the lock that found the queue empty means a concurrent
                // async() either has its item seen here or finds the flag clear and starts a
                // drain.
                m_isOwned = false;
                return;
            }
            // With 100 tasks waiting, the first turn runs 64, takes nothing on the next pass and
            // resubmits; the second turn runs the other 36.
            if (ran < tasksPerTurn) {
                item = std::move(m_items.front());
                m_items.pop_front();
            }
        }
        if (!item.task && !item.waiter) {
            // The turn is over: the queue, still owned, goes behind the work of other queues.
            startDrain();
            return;
        }
        if (item.waiter) {
            // The queue now belongs to the sync caller, which starts a new drain when it is done.
            item.waiter->notify();
            return;
        }
        runAsCurrent(item.task);
    }
}

void DispatchQueue::endSync()
{
    bool mustStart;
    {
        std::lock_guard lock(m_mutex);
        mustStart = !m_items.empty();
        // With items waiting, the flag stays set for the new drain, so a sync arriving in between
        // must queue up behind them.
        m_isOwned = mustStart;
    }
    if (mustStart)
        startDrain();
}

void DispatchQueue::syncOnMain(const std::function<void()>& task)
{
    SyncWaiter waiter;
    std::exception_ptr error;
    // Capturing locals by reference works because this frame stays until waiter.wait() returns.
    RunLoop::main().perform([&] {
        try {
            runAsCurrent(task);
        } catch (...) {
            error = std::current_exception();
        }
        // This comes last, as the caller may leave the frame, and take `error` with it, once it is
        // notified.
        waiter.notify();
    });
    waiter.wait();
    // The exception was caught on the main thread and is thrown again here, on the thread that
    // called sync().
    if (error)
        std::rethrow_exception(error);
}

void DispatchQueue::runAsCurrent(const std::function<void()>& task) const
{
    CurrentQueueScope scope(this);
    task();
}

void DispatchQueue::abortOnDeadlock() const
{
    std::fprintf(stderr, "DispatchQueue: sync onto queue \"%s\" from a task already running on it would deadlock\n", m_label.c_str());
    std::fflush(stderr);
    std::abort();
}

}
