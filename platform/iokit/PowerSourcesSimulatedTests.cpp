/*
 * Plays one timeline on the test environment's clock and checks the list and the notification
 * count after each step. The steps cover an unchanged list, a changed one, a state of the wrong
 * type and an empty list.
 */
#include "platform/iokit/PowerSourcesSimulated.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

Value battery(int level)
{
    return Value::Dictionary { { "Name", "BAT0" }, { "Current Capacity", level }, { "Max Capacity", 100 } };
}

TEST(PowerSourcesSimulated, PlaysTheTimelineAndNotifiesOnChange)
{
    TestEnvironment environment;
    LogCapture capture;
    auto backend = PowerSourcesSimulated::create({
        { 0, Value::Array { battery(35) } },
        { 60, Value::Array { battery(35) } },
        { 120, Value::Array { battery(30) } },
        { 180, Value("broken") },
        { 240, Value::Array {} },
    });
    EXPECT_EQ(backend->descriptions(), std::vector<Value> { battery(35) }) << "the first step holds from the start";
    int notified = 0;
    // Added after create(), so the first step is not counted.
    auto watch = backend->watch(RunLoop::main(), [&] { ++notified; });

    environment.advanceBy(seconds(60));
    EXPECT_EQ(notified, 0) << "an identical step notified";
    environment.advanceBy(seconds(60));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(backend->descriptions(), std::vector<Value> { battery(30) });
    // At 180 seconds the broken step is logged and the list from 120 seconds stays.
    environment.advanceBy(seconds(60));
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(capture.contains("not an array"));
    EXPECT_EQ(backend->descriptions(), std::vector<Value> { battery(30) });
    environment.advanceBy(seconds(60));
    // An empty array is a valid state, unlike the broken one, so it replaces the list and
    // notifies.
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(backend->descriptions().empty());

    EXPECT_TRUE(PowerSourcesSimulated::create({})->descriptions().empty());
}

}
}
