/*
 * Drives timers with the fake clock of a TestEnvironment and records the time since the start at
 * each event. Advancing the clock passes deadlines and runs the handlers, so exact times can be
 * compared. The tests cover suspended, overdue, repeating, rescheduled, cancelled and dropped
 * timers.
 */
#include "platform/dispatch/DispatchSourceTimer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using platform::DispatchQueue;
using platform::Duration;
using platform::seconds;
using platform::TestEnvironment;
using platform::TimePoint;

// The suite's fixture takes the type's name, so the type is always named in full here.
class DispatchSourceTimer : public testing::Test {
protected:
    std::shared_ptr<platform::DispatchSourceTimer> makeTimer()
    {
        auto timer = platform::DispatchSourceTimer::create(queue);
        timer->setEventHandler([this] { fired.push_back(environment.now() - start); });
        return timer;
    }

    TestEnvironment environment;
    // Initialised from the environment, so it has to be declared after it.
    const TimePoint start = environment.now();
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::create("timer");
    std::vector<Duration> fired;
};

TEST_F(DispatchSourceTimer, OneShotFiresOnceAtItsDeadlineAfterResume)
{
    auto timer = makeTimer();
    timer->schedule(start + seconds(0.5), std::nullopt, Duration::zero());
    // Passes the 0.5 s deadline while the timer is suspended, which must not fire it.
    environment.advanceBy(seconds(1));
    EXPECT_TRUE(fired.empty()) << "a suspended timer fired";
    timer->resume();
    // Replaces the overdue deadline before the environment runs again, so resuming gives no event
    // for 0.5 s.
    timer->schedule(start + seconds(1.5), std::nullopt, Duration::zero());
    // Brings the clock to 1.499 s, just short of the new deadline.
    environment.advanceBy(seconds(0.499));
    EXPECT_TRUE(fired.empty());
    environment.advanceBy(seconds(10));
    EXPECT_EQ(fired, (std::vector<Duration> { seconds(1.5) }));
    EXPECT_FALSE(timer->isCancelled());
}

TEST_F(DispatchSourceTimer, PassedDeadlineFiresAtTheNextOpportunity)
{
    environment.advanceBy(seconds(5));
    auto timer = makeTimer();
    // The deadline lies 5 s in the past, so the event comes without advancing the clock and is
    // recorded at 5 s.
    timer->schedule(start, std::nullopt, Duration::zero());
    timer->resume();
    environment.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<Duration> { seconds(5) }));
}

TEST_F(DispatchSourceTimer, RepeatingFiresEveryIntervalUntilCancelledInItsHandler)
{
    auto timer = platform::DispatchSourceTimer::create(queue);
    // Captures the timer by reference; a copied pointer would make the timer own itself through
    // its handler.
    timer->setEventHandler([&] {
        fired.push_back(environment.now() - start);
        if (fired.size() == 4)
            timer->cancel();
    });
    // The nonzero leeway must not shift any event.
    timer->schedule(start + seconds(1), seconds(0.5), seconds(0.1));
    timer->resume();
    environment.advanceBy(seconds(2.2));
    EXPECT_EQ(fired, (std::vector<Duration> { seconds(1), seconds(1.5), seconds(2) }));
    // The fourth event, at 2.5 s, cancels the timer, so running on to 12.2 s adds none.
    environment.advanceBy(seconds(10));
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_TRUE(timer->isCancelled());
}

TEST_F(DispatchSourceTimer, RescheduleReplacesThePendingDeadline)
{
    auto timer = makeTimer();
    timer->resume();
    timer->schedule(start + seconds(1), seconds(1), Duration::zero());
    // Replaces the interval as well as the deadline: no event at 1 s or 2 s, and no repeat after 3
    // s.
    timer->schedule(start + seconds(3), std::nullopt, Duration::zero());
    environment.advanceBy(seconds(10));
    EXPECT_EQ(fired, (std::vector<Duration> { seconds(3) }));
}

TEST_F(DispatchSourceTimer, DroppedTimerStopsFiringAndMayBeDroppedInItsHandler)
{
    auto dropsItself = platform::DispatchSourceTimer::create(queue);
    dropsItself->setEventHandler([&] {
        fired.push_back(environment.now() - start);
        // Drops the last owning reference while the handler runs; deliverEvent() holds a temporary
        // one until the handler returns.
        dropsItself = nullptr;
    });
    dropsItself->schedule(start + seconds(1), seconds(1), Duration::zero());
    dropsItself->resume();

    auto dropped = makeTimer();
    dropped->schedule(start + seconds(2), std::nullopt, Duration::zero());
    dropped->resume();
    // Dropped ahead of its 2 s deadline, so only the other timer's event at 1 s is recorded.
    dropped = nullptr;

    environment.advanceBy(seconds(5));
    EXPECT_EQ(fired, (std::vector<Duration> { seconds(1) }));
}
