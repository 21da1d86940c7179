/*
 * Plays short timelines on a mock clock and records each applied state with its time and queue.
 * Tests move the clock by hand and then look at `applied`, so nothing waits in real time.
 */
#include "platform/world/WorldPlayer.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using platform::DispatchQueue;
using platform::Duration;
using platform::seconds;
using platform::TestEnvironment;
using platform::TimePoint;
using platform::Value;

namespace {

struct Applied {
    std::string state;
    Duration at;
    bool onQueue;
};

}

// The suite's fixture takes the type's name, so the type is always named in full here.
class WorldPlayer : public testing::Test {
protected:
    std::shared_ptr<platform::WorldPlayer> play(std::vector<platform::WorldStep> steps)
    {
        return platform::WorldPlayer::play(std::move(steps), queue, [this](const Value& state) {
            applied.push_back({ *state.stringValue(), environment.now() - start, queue->isCurrent() });
        });
    }

    TestEnvironment environment;
    // The order of these members matters: `start` reads the clock of `environment`, which must
    // therefore be declared first.
    const TimePoint start = environment.now();
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::create("world");
    std::vector<Applied> applied;
};

TEST_F(WorldPlayer, AppliesTheFirstStepAtOnceAndLaterOnesAtTheirTimes)
{
    // The first step's time of 5 is ignored, and two steps share second 10 to show that both run,
    // in order.
    auto player = play({ { 5, "first" }, { 10, "second" }, { 10, "third" }, { 70, "fourth" } });
    environment.runUntilIdle();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].state, "first");
    EXPECT_EQ(applied[0].at, Duration::zero());
    // Stopping at 9.999 and then adding 0.001 checks both sides of the deadline at 10.
    environment.advanceBy(seconds(9.999));
    EXPECT_EQ(applied.size(), 1u);
    environment.advanceBy(seconds(0.001));
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied[1].state, "second");
    EXPECT_EQ(applied[2].state, "third");
    EXPECT_EQ(applied[2].at, seconds(10));
    environment.advanceBy(seconds(100));
    ASSERT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied[3].at, seconds(70)) << "times count from the start, not from the previous step";
    for (const auto& step : applied)
        EXPECT_TRUE(step.onQueue);
}

TEST_F(WorldPlayer, StopAndDroppingCancelTheRest)
{
    // This player is still held after stop(), so only the flag can cancel "b". The other is never
    // stopped, so only the lost reference can cancel "d".
    auto stopped = play({ { 0, "a" }, { 10, "b" } });
    environment.runUntilIdle();
    stopped->stop();
    auto dropped = play({ { 0, "c" }, { 10, "d" } });
    environment.runUntilIdle();
    dropped = nullptr;
    environment.advanceBy(seconds(20));
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].state, "a");
    EXPECT_EQ(applied[1].state, "c");
    // An empty timeline still gives a player, with nothing queued.
    EXPECT_TRUE(play({}) != nullptr);
}
