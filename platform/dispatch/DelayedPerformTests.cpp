/*
 * Drives delayed calls with the mock time of a TestEnvironment, so the delays are exact and
 * nothing really waits. Each test records what ran and compares it with what should have survived
 * cancelling.
 */
#include "platform/dispatch/DelayedPerform.h"

#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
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
    // Time is now 0.5 + 1.49 = 1.99 s: past the cancelled call's 1 s and just short of the other's
    // 2 s.
    environment.advanceBy(seconds(1.49));
    EXPECT_TRUE(ran.empty());
    environment.advanceBy(seconds(5));
    // The advance ended at 6.99 s, yet the task saw 2 s, so it ran at its own deadline and not at
    // the end of the advance.
    EXPECT_EQ(ran, (std::vector<Duration> { seconds(2) }));
}

TEST(DelayedPerform, CancellingANamedPerformCancelsEveryPendingOneOfThatTargetAndSelector)
{
    TestEnvironment environment;
    int target = 0, other = 0;
    std::vector<std::string> ran;
    DelayedPerform::perform(&target, "show", seconds(1), [&] { ran.push_back("show 1"); });
    DelayedPerform::perform(&target, "show", seconds(2), [&] { ran.push_back("show 2"); });
    DelayedPerform::perform(&target, "hide", seconds(1), [&] { ran.push_back("hide"); });
    DelayedPerform::perform(&other, "show", seconds(1), [&] { ran.push_back("other show"); });
    environment.advanceBy(seconds(0.5));
    DelayedPerform::cancelPreviousPerformRequests(&target, "show");
    environment.advanceBy(seconds(5));
    // Only the pair of target and selector counts: "hide" shares the target and "other show" the
    // selector, and both survive.
    EXPECT_EQ(ran, (std::vector<std::string> { "hide", "other show" }));

    // A perform that has run is no longer pending: cancelling afterwards touches only new ones.
    DelayedPerform::perform(&target, "show", seconds(1), [&] { ran.push_back("show 3"); });
    environment.advanceBy(seconds(1));
    // "show 3" ran at its deadline and left the table, so this call has nothing to cancel.
    DelayedPerform::cancelPreviousPerformRequests(&target, "show");
    EXPECT_EQ(ran.back(), "show 3");
}
