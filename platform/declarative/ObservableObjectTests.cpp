/*
 * Checks when an observable object's will-change publisher calls its subscribers: ahead of each
 * assignment, not after cancellation, and with subscriptions that are released after the object.
 */
#include "platform/declarative/ObservableObject.h"

#include "platform/dispatch/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::declarative {
namespace {

class Battery : public ObservableObject {
public:
    Published<int> level { *this, 0 };
};

TEST(ObservableObject, AnnouncesEveryAssignmentBeforeTheValueChanges)
{
    TestEnvironment environment;
    Battery battery;
    std::vector<int> seen;
    Subscription subscription = battery.objectWillChange().sink([&] { seen.push_back(battery.level); });
    battery.level = 80;
    battery.level = 80;
    // The subscriber reads the level before it changes: 0 ahead of the first assignment, 80 ahead
    // of the second, which announces although the value stays equal.
    EXPECT_EQ(seen, (std::vector<int> { 0, 80 }));
    EXPECT_EQ(battery.level.get(), 80);
}

TEST(ObservableObject, CancelledSubscriptionsAreNotCalled)
{
    TestEnvironment environment;
    Battery battery;
    int first = 0;
    int second = 0;
    Subscription a = battery.objectWillChange().sink([&] { ++first; });
    Subscription b;
    b = battery.objectWillChange().sink([&] {
        ++second;
        a.reset(); // cancelled during a send: not called from the next send on
    });
    battery.level = 1;
    battery.level = 2;
    // In the first send `a` runs before `b` cancels it, so `first` reaches 1 and stays there while
    // `second` goes on to 2.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    b.reset();
    battery.level = 3;
    EXPECT_EQ(second, 2);
}

TEST(ObservableObject, SubscriptionsMayOutliveTheObject)
{
    TestEnvironment environment;
    Subscription subscription;
    {
        Battery battery;
        subscription = battery.objectWillChange().sink([] { });
    }
    subscription.reset();
}

} // namespace
} // namespace platform::declarative
