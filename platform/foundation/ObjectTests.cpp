/*
 * Checks the observer behaviour of Object through a small subclass with one property: call order,
 * removal by token, changes made during a notification, copying and concurrent use. Handlers
 * record into local variables, and the tests compare what was recorded after setLevel returns,
 * which works because notification is synchronous.
 */
#include "platform/foundation/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform {
namespace {

class Counter : public Object {
public:
    Counter() = default;
    // Has to be written out because std::atomic cannot be copied. Passing `other` to Object runs
    // its copy constructor, which starts without observers.
    Counter(const Counter& other)
        : Object(other)
        , m_level(other.m_level.load())
    {
    }
    void setLevel(int level)
    {
        willChangeValueForKey("level");
        m_level = level;
        didChangeValueForKey("level");
    }
    AnyValue valueForKey(const std::string& key) const override
    {
        if (key == "level")
            return Value(m_level.load());
        return Object::valueForKey(key);
    }

private:
    // Set from several threads at once in RegistrationFromManyThreads.
    std::atomic<int> m_level { 0 };
};

TEST(Object, NotifiesObserversOfTheKeyInOrder)
{
    Counter counter;
    std::vector<std::string> calls;
    auto first = counter.addObserver("level", [&](const std::string& key) { calls.push_back("first " + key); });
    auto other = counter.addObserver("name", [&](const std::string& key) { calls.push_back("other " + key); });
    auto second = counter.addObserver("level", [&](const std::string& key) { calls.push_back("second " + key); });
    counter.setLevel(5);
    EXPECT_EQ(calls, (std::vector<std::string> { "first level", "second level" }));
    EXPECT_EQ(counter.valueForKey("level"), Value(5));
    EXPECT_EQ(counter.valueForKey("unknown"), std::nullopt);
}

TEST(Object, TokensRemoveObservers)
{
    Counter counter;
    int calls = 0;
    Subscription moved;
    {
        auto token = counter.addObserver("level", [&](const std::string&) { ++calls; });
        counter.setLevel(1);
        // Moving the token out before the scope ends keeps the registration alive. Levels 1 and 2
        // are counted, and level 3 comes after the reset, hence two calls.
        moved = std::move(token);
    }
    counter.setLevel(2);
    moved.reset();
    counter.setLevel(3);
    EXPECT_EQ(calls, 2);

    auto outlives = std::make_unique<Subscription>();
    {
        Counter shortLived;
        *outlives = shortLived.addObserver("level", [](const std::string&) {});
    }
    // The Counter and its list are gone by now, so ending the subscription must do nothing.
    outlives.reset();
}

TEST(Object, ObserversMayChangeRegistrationDuringNotification)
{
    Counter counter;
    std::vector<std::string> calls;
    Subscription second;
    Subscription added;
    // Registered first, so it removes `second` in the same round before its turn comes.
    auto first = counter.addObserver("level", [&](const std::string&) {
        calls.push_back("first");
        second.reset();
    });
    second = counter.addObserver("level", [&](const std::string&) { calls.push_back("second"); });
    auto adder = counter.addObserver("level", [&](const std::string&) {
        calls.push_back("adder");
        // This observer joins after the round has chosen its handlers, so it is first heard at
        // level 2.
        added = counter.addObserver("level", [&](const std::string&) { calls.push_back("added"); });
    });
    counter.setLevel(1);
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "adder" }));
    calls.clear();
    // Left in place, the adder would run before "added" in the next round and replace that
    // registration, so "added" would not be called.
    adder.reset();
    counter.setLevel(2);
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "added" }));
}

TEST(Object, CopiesDoNotShareObservers)
{
    Counter counter;
    int calls = 0;
    auto token = counter.addObserver("level", [&](const std::string&) { ++calls; });
    Counter copy = counter;
    copy.setLevel(1);
    EXPECT_EQ(calls, 0);
}

TEST(Object, RegistrationFromManyThreads)
{
    Counter counter;
    std::atomic<int> calls { 0 };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int index = 0; index < 200; ++index) {
                auto token = counter.addObserver("level", [&](const std::string&) { ++calls; });
                counter.setLevel(index);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each of the 4 x 200 changes happens while that thread's own token is registered, giving at
    // least 800 calls. Tokens of other threads that overlap add more, so the exact number varies.
    EXPECT_GE(calls.load(), 800);
}

} // namespace
} // namespace platform
