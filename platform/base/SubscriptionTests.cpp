/*
 * Counts cancellations to show that a registration ends once, whether its token is moved, reset,
 * reset again, assigned over or destroyed.
 */
#include "platform/base/Subscription.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Subscription, CancelsExactlyOnceWhateverEndsIt)
{
    int cancelled = 0;
    {
        Subscription subscription([&] { ++cancelled; });
        EXPECT_TRUE(subscription);
        // The registration now belongs to `moved`; the emptied source adds nothing to the count
        // when the scope ends.
        Subscription moved = std::move(subscription);
        EXPECT_EQ(cancelled, 0);
        moved.reset();
        EXPECT_EQ(cancelled, 1);
        moved.reset();
        EXPECT_FALSE(moved);
    }
    EXPECT_EQ(cancelled, 1);
}

TEST(Subscription, AssigningCancelsTheOneHeldBefore)
{
    int first = 0;
    int second = 0;
    Subscription subscription([&] { ++first; });
    subscription = Subscription([&] { ++second; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    subscription = Subscription();
    EXPECT_EQ(second, 1);
}

} // namespace
} // namespace platform
