#include "platform/dispatch/DelayedPerform.h"

#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(DelayedPerform, RunsAfterItsDelayUnlessCancelled)
{
    TestEnvironment environment;
    const TimePoint start = environment.now();
    std::vector<Duration> ran;
    DelayedPerform::schedule(seconds(2), [&] { ran.push_back(environment.now() - start); });
    auto cancelled = DelayedPerform::schedule(seconds(1), [&] { ran.push_back(Duration::max()); });
    environment.advanceBy(seconds(0.5));
    cancelled->cancel();
    environment.advanceBy(seconds(1.49));
    EXPECT_TRUE(ran.empty());
    environment.advanceBy(seconds(5));
    EXPECT_EQ(ran, (std::vector<Duration> { seconds(2) }));
}
