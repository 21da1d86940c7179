/*
 * Checks timer firing on both clocks. Tests that create a TestEnvironment drive mock time with
 * advanceBy(), so firing moments are exact. The others use the real clock, one with a loop on its
 * own thread and one pumping the current loop once. Weak pointers show when a finished timer has
 * been let go.
 */
#include "platform/dispatch/RunLoopTimer.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

TEST(RunLoopTimer, FiresOnItsRunLoopAtEachDeadlineWhileTheLoopRetainsIt)
{
    TestEnvironment environment;
    const TimePoint start = environment.now();
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::pair<std::string, Duration>> fired;
    bool onMainThread = true;
    auto record = [&](std::string name) {
        fired.emplace_back(std::move(name), environment.now() - start);
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    };
    // Held weakly, so the pending deadline alone keeps the timer alive.
    std::weak_ptr<RunLoopTimer> oneShot = RunLoopTimer::scheduledTimer(seconds(1), false, [&](RunLoopTimer&) { record("once"); });
    std::weak_ptr<RunLoopTimer> repeating = RunLoopTimer::scheduledTimer(seconds(0.4), true, [&](RunLoopTimer& timer) {
        record("repeat");
        // The fourth record is the repeat at 1.2 s, after 0.4 s, 0.8 s and the one-shot at 1 s, so
        // the repeating timer ends itself there.
        if (fired.size() == 4)
            timer.invalidate();
    });
    environment.advanceBy(seconds(0.9));
    ASSERT_FALSE(oneShot.expired());
    EXPECT_TRUE(oneShot.lock()->isValid());
    // One jump covers both remaining deadlines, yet the recorded times are 1 s and 1.2 s, because
    // the clock stops at each deadline on the way to 10.9 s.
    environment.advanceBy(seconds(10));
    using Fired = std::vector<std::pair<std::string, Duration>>;
    EXPECT_EQ(fired, (Fired { { "repeat", seconds(0.4) }, { "repeat", seconds(0.8) }, { "once", seconds(1) }, { "repeat", seconds(1.2) } }));
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(oneShot.expired());
    EXPECT_TRUE(repeating.expired());
}

TEST(RunLoopTimer, InvalidatedTimerNeverFires)
{
    TestEnvironment environment;
    int calls = 0;
    auto timer = RunLoopTimer::scheduledTimer(seconds(1), true, [&](RunLoopTimer&) { ++calls; });
    environment.advanceBy(seconds(0.5));
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    // This would cover the five deadlines from 1 s to 5 s if the timer were still armed.
    environment.advanceBy(seconds(5));
    EXPECT_EQ(calls, 0);
}

TEST(RunLoopTimer, FiresOnTheLoopOfTheThreadThatScheduledItWithTheRealClock)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool fired = false;
    std::thread::id firedOn;
    RunLoop* loop = nullptr;
    std::thread thread([&] {
        {
            std::lock_guard lock(mutex);
            loop = &RunLoop::current();
        }
        // The returned pointer is dropped at once; the armed timer stays alive through the
        // callback that will fire it.
        RunLoopTimer::scheduledTimer(std::chrono::milliseconds(10), false, [&](RunLoopTimer&) {
            std::lock_guard lock(mutex);
            fired = true;
            firedOn = std::this_thread::get_id();
            condition.notify_one();
        });
        RunLoop::current().run();
    });
    const auto threadID = thread.get_id();
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(condition.wait_for(lock, std::chrono::seconds(10), [&] { return fired; }));
        EXPECT_EQ(firedOn, threadID);
    }
    // The pointer was set before the timer was scheduled, so once the firing has been seen it can
    // be read without the lock.
    loop->stop();
    thread.join();
}

// On the real clock the loop waits for the deadline itself: a timer already due is ready on the
// loop's next look at its descriptors, with no other thread involved.
TEST(RunLoopTimer, OnTheRealClockTheLoopFiresItsOwnTimers)
{
    int once = 0, later = 0;
    std::weak_ptr<RunLoopTimer> oneShot = RunLoopTimer::scheduledTimer(Duration::zero(), false, [&](RunLoopTimer&) { ++once; });
    // Due in an hour, so its descriptor does not become readable during this test.
    auto notYet = RunLoopTimer::scheduledTimer(seconds(3600), false, [&](RunLoopTimer&) { ++later; });
    auto invalidated = RunLoopTimer::scheduledTimer(Duration::zero(), false, [&](RunLoopTimer&) { ++later; });
    invalidated->invalidate();
    RunLoop::current().runUntilIdle();
    EXPECT_EQ(once, 1);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(oneShot.expired()) << "the loop kept a timer that fired";
    EXPECT_TRUE(notYet->isValid());
    // Still pending, so without this the loop would go on holding it after the test.
    notYet->invalidate();
}
