/*
 * Drives a centre through a fake event tap and checks what its delegate hears and which hot keys
 * fire. Posting flags plays a modifier change, pressHotKey() plays a grabbed combination, and the
 * environment moves time and the main queue. Double-tap hot keys here use the session queue, so
 * `invoked` is up to date as soon as post() returns; main-queue actions need the queue to be run
 * first.
 */
#include "helper/hotkeys/HotKeyCenter.h"

#include "platform/appkit/Event.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/eventtap/FakeEventTap.h"

#include <gtest/gtest.h>

#include <vector>

namespace ampora {
namespace {

namespace Flags = platform::ModifierFlags;

class RecordingDelegate : public HotKeyCenterDelegate {
public:
    void didReceiveModifiersEvent(const platform::FlagsChangedEvent& event) override { flags.push_back(event.flags); }
    std::vector<std::uint64_t> flags;
};

class HotKeyCenterTest : public ::testing::Test {
protected:
    // A double-tap hot key of `modifier` that counts its invocations.
    void registerDoubleTap(CocoaModifiers modifier, std::string identifier)
    {
        // The factory's result is dereferenced unchecked, so `modifier` must be exactly one of the
        // four modifiers.
        auto hotKey = HotKey::create(identifier, *KeyCombo::doubledCocoaModifiers(modifier), ActionQueue::session,
            [this, identifier](HotKey&) { invoked.push_back(identifier); });
        ASSERT_TRUE(center->registerHotKey(hotKey));
    }

    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakeEventTap> tap = std::make_shared<platform::FakeEventTap>();
    // Declared before `center` because members are initialised in order: create() asks for the
    // shared tap at once and must already find the fake one.
    platform::ScopedOverride<std::shared_ptr<platform::EventTap>> chosen { platform::EventTap::sharedOverride(), tap };
    std::shared_ptr<HotKeyCenter> center = HotKeyCenter::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::vector<std::string> invoked;
};

TEST_F(HotKeyCenterTest, TheDelegateHearsEveryPressAndReleaseAsItIs)
{
    center->setDelegate(delegate);
    // Includes releases, a chord and Caps Lock, on which the centre's own tracking returns early;
    // the delegate is called before those exits and so still hears them.
    const std::vector<std::uint64_t> presses { Flags::control, 0, Flags::control, Flags::control | Flags::shift, Flags::control,
        0, Flags::control | Flags::capsLock, Flags::capsLock };
    for (auto flags : presses)
        tap->post(flags);
    EXPECT_EQ(delegate->flags, presses);
}

TEST_F(HotKeyCenterTest, ASecondPressOfTheSameModifierWithinThreeTenthsOfASecondIsADoubleTap)
{
    registerDoubleTap(Flags::option, "option");
    registerDoubleTap(Flags::control, "control");
    center->setDelegate(delegate);

    tap->post(Flags::option);
    tap->post(0);
    // Just inside the 0.3 s window, so the first press is still remembered.
    environment.advanceBy(platform::seconds(0.29));
    tap->post(Flags::option);
    tap->post(0);
    EXPECT_EQ(invoked, std::vector<std::string> { "option" });

    // Too slow: the first tap is forgotten after 0.3 s.
    tap->post(Flags::option);
    tap->post(0);
    environment.advanceBy(platform::seconds(0.3));
    tap->post(Flags::option);
    tap->post(0);
    // The press after the pause found nothing remembered and became a first tap itself, so the
    // count stays at the one earlier double tap.
    EXPECT_EQ(invoked.size(), 1u);
    // Lets the pending clearing blocks run out, so none of them falls between the Control presses
    // below.
    environment.advanceBy(platform::seconds(1));

    // Caps Lock is not a modifier: Control with it is Control alone.
    tap->post(Flags::control | Flags::capsLock);
    // These flags are not 0, yet none of the four modifiers is in them, so the centre takes this
    // as a full release.
    tap->post(Flags::capsLock);
    tap->post(Flags::control | Flags::capsLock);
    EXPECT_EQ(invoked, (std::vector<std::string> { "option", "control" }));
    // Four posts for the quick pair, four for the slow pair and three with Caps Lock: 4 + 4 + 3 =
    // 11.
    EXPECT_EQ(delegate->flags.size(), 11u);
}

TEST_F(HotKeyCenterTest, AChordIsNoTapAndWithoutADelegateEventsAreStillCounted)
{
    registerDoubleTap(Flags::control, "control");
    // Control and Shift together, then down to Control: the single Control that ends a chord is no
    // tap, so the next press of Control is a first tap only.
    tap->post(Flags::control | Flags::shift);
    tap->post(Flags::control);
    tap->post(0);
    tap->post(Flags::control);
    EXPECT_TRUE(invoked.empty());
    tap->post(0);
    tap->post(Flags::control);
    EXPECT_EQ(invoked, std::vector<std::string> { "control" });

    center->setDelegate(delegate);
    // An empty weak pointer locks to null, so the centre skips the delegate and carries on with
    // its own tracking.
    center->setDelegate({});
    tap->post(Flags::control);
    EXPECT_TRUE(delegate->flags.empty());
}

TEST_F(HotKeyCenterTest, RegistrationRefusesRepeatsAndGrabsOnlyKeyCombinations)
{
    // Key code 0 is valid, since only negative codes are refused.
    auto combo = *KeyCombo::withCocoaModifiers(0, Flags::command);
    int pressed = 0;
    auto hotKey = HotKey::create("a", combo, ActionQueue::main, [&](HotKey&) { ++pressed; });
    ASSERT_TRUE(center->registerHotKey(hotKey));
    EXPECT_EQ(hotKey->hotKeyId(), 0u);
    // Refused by its identifier before any grab is tried.
    EXPECT_FALSE(center->registerHotKey(HotKey::create("a", combo, ActionQueue::main, nullptr)));
    EXPECT_FALSE(center->registerHotKey(HotKey::create("b", combo, ActionQueue::main, nullptr))) << "the input system holds the combination";
    registerDoubleTap(Flags::shift, "shift");
    // The double tap took id 1 but no grab, so the only grab is that of "a".
    EXPECT_EQ(tap->hotKeyCount(), 1u);

    EXPECT_TRUE(tap->pressHotKey(0, KeyTransformer::carbonCommand));
    EXPECT_EQ(pressed, 0) << "main-queue actions run later";
    environment.runUntilIdle();
    EXPECT_EQ(pressed, 1);

    center->unregisterAll();
    EXPECT_EQ(tap->hotKeyCount(), 0u);
    EXPECT_EQ(hotKey->hotKeyId(), std::nullopt);
    EXPECT_EQ(hotKey->hotKeyRef(), nullptr);
    EXPECT_TRUE(center->registerHotKey(hotKey));
    // Ids 0 and 1 went to "a" and "shift". The two refusals used none and unregistering does not
    // rewind the counter, so the next id is 2.
    EXPECT_EQ(hotKey->hotKeyId(), 2u);
}

}
}
