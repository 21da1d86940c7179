/*
 * Runs EventTapX11 against a test X server: keys pressed on the display travel through the server
 * to the tap's own connection and come back as callbacks. Delivery is asynchronous, so the tests
 * run the loop until the expected result appears. A second tap on a connection of its own plays
 * the competing client.
 */
#include "platform/eventtap/EventTapX11.h"

#include "platform/appkit/Event.h"
#include "platform/appkit/XcbTestDisplay.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

constexpr std::uint32_t shiftKey = 0xffe1, controlKey = 0xffe3, capsLockKey = 0xffe5, altKey = 0xffe9;

class EventTapX11Test : public ::testing::Test {
protected:
    // Must stay declared before the tap, which connects to its server: members are built in this
    // order and destroyed in reverse.
    XcbTestDisplay display;
    std::shared_ptr<EventTapX11> tap = EventTapX11::create(XcbConnection::open(display.server().displayName()));
};

TEST_F(EventTapX11Test, DeliversEachChangeOfTheModifiersOnceAsFlags)
{
    ASSERT_TRUE(tap);
    std::vector<std::uint64_t> seen;
    auto subscription = tap->tapFlagsChanged([&](const FlagsChangedEvent& event) { seen.push_back(event.flags); });
    ASSERT_TRUE(subscription);

    display.pressKey(controlKey);
    display.pressKey(shiftKey);
    display.releaseKey(shiftKey);
    display.pressKey(altKey);
    display.releaseKey(altKey);
    display.releaseKey(controlKey);
    // The first stroke locks Caps Lock and the second unlocks it, giving the last two expected
    // values, capsLock and 0.
    display.typeKey(capsLockKey);
    display.typeKey(capsLockKey);
    const std::vector<std::uint64_t> expected { ModifierFlags::control, ModifierFlags::control | ModifierFlags::shift,
        ModifierFlags::control, ModifierFlags::control | ModifierFlags::option, ModifierFlags::control, 0,
        ModifierFlags::capsLock, 0 };
    ASSERT_TRUE(display.runUntil([&] { return seen.size() >= expected.size(); })) << "got " << seen.size() << " changes";
    EXPECT_EQ(seen, expected);

    subscription.reset();
    display.pressKey(controlKey);
    display.releaseKey(controlKey);
    display.connection().sync();
    // The condition is never true, so the loop runs for the full 50 ms, time for an unwanted
    // delivery to show up.
    display.runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(EventTapX11Test, HotKeysAreGrabsOnTheRootAndKeysAreNamedByTheLayout)
{
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->translateKeyCode(0, 0), "a");
    EXPECT_EQ(tap->translateKeyCode(0, 0x200), "A");
    EXPECT_EQ(tap->translateKeyCode(18, 0), "1");
    EXPECT_EQ(tap->translateKeyCode(10, 0), std::nullopt);

    int pressed = 0;
    auto hotKey = tap->registerHotKey(0, 0x1000, [&] { ++pressed; });
    ASSERT_TRUE(hotKey);
    // Key code 10 has no name above and is refused here as a hot key as well.
    EXPECT_FALSE(tap->registerHotKey(10, 0x1000, [] { }));
    display.pressKey(controlKey);
    display.typeKey('a');
    display.releaseKey(controlKey);
    ASSERT_TRUE(display.runUntil([&] { return pressed == 1; }));

    // Another client cannot take a combination that is grabbed already.
    auto other = EventTapX11::create(XcbConnection::open(display.server().displayName()));
    EXPECT_FALSE(other->registerHotKey(0, 0x1000, [] { }));
}

}
