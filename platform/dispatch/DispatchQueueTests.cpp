/*
 * Checks serial queues for order, mutual exclusion, inline running, blocking syncs, re-entrancy
 * aborts and delayed tasks. Most tests submit work to real worker threads and then call sync with
 * an empty task. That drains the queue, so results written by the tasks can be read without a lock
 * and the locals captured by reference outlive every task. Where the main queue, idleness or fake
 * time matters, a TestEnvironment drives them from the test's own thread.
 */
#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/dispatch/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

TEST(DispatchQueue, RunsTasksInOrderOneAtATime)
{
    auto queue = DispatchQueue::create("ordered");
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    for (int i = 0; i < 2000; ++i) {
        queue->async([&, i] {
            // fetch_add returns the count before the increment, so anything but 0 means another
            // task was still between its add and its subtract. The flag is never cleared, so one
            // overlap anywhere fails the test.
            overlapped = overlapped || running.fetch_add(1) != 0;
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // Returns only after the 2000 tasks queued ahead of it, which makes the unlocked reads of the
    // vector below well defined.
    queue->sync([] { });
    ASSERT_EQ(order.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
}

TEST(DispatchQueue, SyncWaitsForEarlierTasksAndIsCurrentInsideTasks)
{
    auto queue = DispatchQueue::create("state");
    auto other = DispatchQueue::create("other");
    int value = 0;
    bool currentInAsync = false;
    bool currentInNestedSync = false;
    bool otherCurrent = true;
    queue->async([&] {
        value = 1;
        currentInAsync = queue->isCurrent();
        // During a nested sync both queues count as current: the outer one is still occupied by
        // the task that waits here.
        other->sync([&] { currentInNestedSync = queue->isCurrent() && other->isCurrent(); });
        // Read after the nested sync has returned, when the other queue must no longer be current.
        otherCurrent = other->isCurrent();
    });
    // Joining the thread fixes the order: its task is queued behind the first one and ahead of the
    // sync below, so the sync must see 2 and not 1.
    std::thread([&] { queue->async([&] { value = 2; }); }).join();
    int seen = 0;
    queue->sync([&] { seen = value; });
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(currentInAsync);
    EXPECT_TRUE(currentInNestedSync);
    EXPECT_FALSE(otherCurrent);
    EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueue, RunOrAsyncRunsHereOnlyWhenTheQueueIsIdle)
{
    auto queue = DispatchQueue::create("inline");
    const auto caller = std::this_thread::get_id();
    std::vector<std::string> events;
    // The queue is new and idle, so the task runs on this thread before the call returns, and the
    // result is true.
    const bool ranHere = queue->runOrAsync([&] {
        PLATFORM_ASSERT_ON_QUEUE(queue);
        events.push_back(std::this_thread::get_id() == caller && queue->isCurrent() ? "here, current" : "elsewhere");
        queue->async([&] { events.push_back("submitted inside"); });
        // Owned by the running task: this one waits behind the task submitted before it.
        EXPECT_FALSE(queue->runOrAsync([&] { events.push_back("after"); }));
    });
    EXPECT_TRUE(ranHere);
    EXPECT_FALSE(queue->isCurrent());
    // Waits for the two tasks that were deferred while the inline task owned the queue.
    queue->sync([] { });
    EXPECT_EQ(events, (std::vector<std::string> { "here, current", "submitted inside", "after" }));

    std::promise<void> gate;
    // The gate keeps the queue busy until the promise is set. Sharing the future keeps the closure
    // copyable, which a plain future would not.
    queue->async([opened = gate.get_future().share()] { opened.wait(); });
    std::thread::id ranOn;
    EXPECT_FALSE(queue->runOrAsync([&] { ranOn = std::this_thread::get_id(); }));
    // Must come before the sync, which would otherwise wait forever behind the gate task.
    gate.set_value();
    queue->sync([] { });
    // The deferred task has to run on another thread, even though this one was waiting in sync at
    // the time.
    EXPECT_NE(ranOn, caller);

    TestEnvironment environment;
    bool ranOnMain = false;
    // The main queue defers the task even when called from the main thread; it runs only when the
    // environment runs the loop.
    EXPECT_FALSE(DispatchQueue::main()->runOrAsync([&] { ranOnMain = true; }));
    EXPECT_FALSE(ranOnMain);
    environment.runUntilIdle();
    EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueue, RunOrAsyncKeepsOrderAndExclusionAgainstAsyncAndSync)
{
    // Threads feed one queue with every kind of submission; each thread's tasks must run in its
    // order, and never two at once.
    auto queue = DispatchQueue::create("mixed");
    constexpr int threads = 4, perThread = 3000;
    // One vector per feeder, written by whichever thread is running the queue. There is no lock:
    // the exclusion under test is what keeps these writes apart.
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> feeders;
    for (int thread = 0; thread < threads; ++thread) {
        feeders.emplace_back([&, thread] {
            for (int i = 0; i < perThread; ++i) {
                // The feeder number and i are copied because an async task may run after the loop
                // has moved on.
                auto task = [&, thread, i] {
                    overlapped = overlapped || running.fetch_add(1) != 0;
                    seen[thread].push_back(i);
                    running.fetch_sub(1);
                };
                // Rotates the kinds of submission: 0 goes through async, 1 through runOrAsync, 2
                // through sync, 3 through async again, so each feeder makes 1000 of each.
                if (i % 3 == 0)
                    queue->async(task);
                else if (i % 3 == 1)
                    queue->runOrAsync(task);
                else
                    queue->sync(task);
            }
        });
    }
    for (auto& feeder : feeders)
        feeder.join();
    queue->sync([] { });
    EXPECT_FALSE(overlapped);
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), size_t(perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ(order[i], i);
    }
}

TEST(DispatchQueue, SyncFromEveryBusyWorkerStillRunsTheQueue)
{
    // Every worker blocks in a sync onto `target` while target's own drain is still waiting for a
    // thread: the pool must add a thread for it.
    const size_t width = WorkerPool::shared().width();
    auto target = DispatchQueue::create("target");
    // No caller passes the latch until as many callers as the pool is wide are running at once, so
    // all the regular workers are taken when the syncs begin.
    std::latch allRunning(static_cast<std::ptrdiff_t>(width));
    std::atomic<size_t> synced = 0;
    std::vector<std::shared_ptr<DispatchQueue>> callers;
    for (size_t i = 0; i < width; ++i) {
        // Each caller needs its own queue. On a shared one they would run one after another and
        // the latch would never open.
        callers.push_back(DispatchQueue::create("caller"));
        callers.back()->async([&, i] {
            allRunning.arrive_and_wait();
            // One async task is enough to make the target need a thread for its drain, while the
            // callers occupy the workers.
            if (i == 0)
                target->async([] { });
            target->sync([&] { ++synced; });
        });
    }
    for (auto& caller : callers)
        caller->sync([] { });
    EXPECT_EQ(synced, width);
}

TEST(DispatchQueue, WorkersAddedForBlockedSyncsEndOnceTheyAreDone)
{
    TestEnvironment environment;
    // Every blocked caller holds a thread, so this count has to exceed the pool's width for extra
    // threads to be needed.
    const size_t blocked = 200;
    auto target = DispatchQueue::create("closed gate");
    std::promise<void> gate;
    target->async([opened = gate.get_future().share()] { opened.wait(); });
    std::latch waiting(static_cast<std::ptrdiff_t>(blocked));
    std::vector<std::shared_ptr<DispatchQueue>> callers;
    for (size_t i = 0; i < blocked; ++i) {
        callers.push_back(DispatchQueue::create("caller"));
        callers.back()->async([&] {
            // Counted before blocking. The closed gate keeps callers from finishing, so when the
            // latch opens all 200 of them occupy threads at the same time.
            waiting.count_down();
            target->sync([] { });
        });
    }
    waiting.wait();
    EXPECT_GT(WorkerPool::shared().threadCount(), WorkerPool::shared().width());
    gate.set_value();
    // Lets the callers finish and the pool settle before the thread count is read again.
    environment.runUntilIdle();
    EXPECT_LE(WorkerPool::shared().threadCount(), WorkerPool::shared().width());
}

TEST(DispatchQueue, SyncOntoCurrentQueueAborts)
{
    // This style starts the test binary afresh for each death test instead of only forking, which
    // matters because pool threads may already be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto a = DispatchQueue::create("alpha");
    auto b = DispatchQueue::create("beta");
    EXPECT_DEATH(a->sync([&] { a->sync([] { }); }), "sync onto queue \"alpha\" from a task already running on it");
    // Alpha is not the innermost queue here, but its task is still waiting further up the stack,
    // so the sync could never finish.
    EXPECT_DEATH(a->sync([&] { b->sync([&] { a->sync([] { }); }); }), "sync onto queue \"alpha\"");
    // The second sync keeps the child process waiting until the async task has run and aborted;
    // otherwise the statement could end first.
    EXPECT_DEATH(
        {
            a->async([&] { a->sync([] { }); });
            a->sync([] { });
        },
        "sync onto queue \"alpha\"");
    // On the main thread this aborts even outside a task, since the wait would block the very
    // thread that has to run the work.
    EXPECT_DEATH(DispatchQueue::main()->sync([] { }), "sync onto queue \"main\"");
}

TEST(DispatchQueue, MainQueueRunsOnTheMainThreadWhenItsLoopRuns)
{
    TestEnvironment environment;
    auto queue = DispatchQueue::create("worker");
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::string> events;
    queue->async([&] {
        // The worker blocks here until runUntilIdle() below runs the main loop, so "sync on main"
        // is recorded before the async task is even submitted.
        DispatchQueue::main()->sync([&] {
            events.push_back(std::this_thread::get_id() == mainThread && DispatchQueue::main()->isCurrent() ? "sync on main" : "sync elsewhere");
        });
        DispatchQueue::main()->async([&] { events.push_back("async"); });
    });
    EXPECT_FALSE(queue->isCurrent());
    environment.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string> { "sync on main", "async" }));
}

TEST(DispatchQueue, AsyncAfterRunsAtEachDeadlineInOrder)
{
    TestEnvironment environment;
    const TimePoint start = environment.now();
    std::vector<std::pair<std::string, Duration>> fired;
    auto record = [&](std::string name) { fired.emplace_back(name, environment.now() - start); };
    {
        // The scope drops the test's own reference: tasks already scheduled must still run at
        // their deadlines.
        auto queue = DispatchQueue::create("timed");
        queue->asyncAfter(seconds(3), [&] { record("c"); });
        // Captures the queue by value because the local variable is gone by the time this task
        // submits more work.
        queue->asyncAfter(seconds(1), [&, queue] {
            record("a");
            queue->asyncAfter(seconds(0.5), [&] { record("a+0.5"); });
            // A negative delay means now, so this is recorded at 1 s and not earlier.
            queue->asyncAfter(seconds(-1), [&] { record("a+now"); });
        });
        queue->asyncAfter(seconds(1), [&] { record("b"); });
    }
    // Stops 1 ms short of the first deadline.
    environment.advanceBy(seconds(0.999));
    EXPECT_TRUE(fired.empty());
    environment.advanceBy(seconds(3));
    using Fired = std::vector<std::pair<std::string, Duration>>;
    // One advance from 0.999 s to 3.999 s passes every deadline, yet each task sees the clock at
    // its own deadline: "a+0.5" reads 1.5 s, not 3.999 s.
    EXPECT_EQ(fired, (Fired { { "a", seconds(1) }, { "a+now", seconds(1) }, { "b", seconds(1) }, { "a+0.5", seconds(1.5) }, { "c", seconds(3) } }));
    EXPECT_EQ(environment.now() - start, seconds(3.999));
}

TEST(DispatchQueue, AsyncAfterOnTheRealClock)
{
    auto queue = DispatchQueue::create("real");
    std::mutex mutex;
    std::condition_variable condition;
    bool ran = false;
    const TimePoint start = Clock::now();
    TimePoint ranAt;
    queue->asyncAfter(std::chrono::milliseconds(20), [&] {
        std::lock_guard lock(mutex);
        ranAt = Clock::now();
        ran = true;
        // Notified with the mutex held, so the waiter cannot return and destroy the condition
        // variable during this call.
        condition.notify_one();
    });
    std::unique_lock lock(mutex);
    // The predicate also covers a task that ran before the wait began. The 10 s limit only bounds
    // a failing run.
    ASSERT_TRUE(condition.wait_for(lock, std::chrono::seconds(10), [&] { return ran; }));
    EXPECT_GE(ranAt - start, std::chrono::milliseconds(20));
}
