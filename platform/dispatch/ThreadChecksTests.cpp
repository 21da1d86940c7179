/*
 * Checks the thread assertions from both sides: silent where the rule holds, fatal elsewhere. The
 * death cases need NDEBUG unset, since the macros otherwise do nothing.
 */
#include "platform/dispatch/ThreadChecks.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(ThreadChecksDeathTest, MainThreadRuleHoldsOnlyOnTheMainThread)
{
    PLATFORM_ASSERT_MAIN_THREAD();
#ifndef NDEBUG
    EXPECT_DEATH(std::thread([] { PLATFORM_ASSERT_MAIN_THREAD(); }).join(), "must run on the main thread");
#endif
}

TEST(ThreadChecksDeathTest, QueueRuleHoldsOnlyInsideTheQueue)
{
    auto queue = DispatchQueue::create("test.thread-checks");
    queue->sync([&] { PLATFORM_ASSERT_ON_QUEUE(queue); });
#ifndef NDEBUG
    // The second "queue" is the text of the macro argument, not the label given to create().
    EXPECT_DEATH(PLATFORM_ASSERT_ON_QUEUE(queue), "must run on queue queue");
#endif
}

} // namespace
} // namespace platform
