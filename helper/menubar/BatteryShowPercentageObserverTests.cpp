/*
 * Runs the observer against a temporary home directory, a fake desktop backend and a test clock,
 * so neither the user's settings nor real time plays a part. The tests change the suite or the
 * desktop setting, advance the clock to the next 15-second tick and check the published value.
 * They also cover which source wins, what happens when neither can be read, and that polling stops
 * with the observer.
 */
#include "helper/menubar/BatteryShowPercentageObserver.h"

#include "helper/menubar/BatteryShowPercentage.h"
#include "platform/desktop/FakeDesktopSettings.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

using ampora::controlCenterBatteryShowPercentage;
using ampora::setBatteryShowPercentage;

// A temporary home whose desktop keeps no percentage setting unless a test sets one. The suite's
// fixture takes the type's name, so the type is always named in full here.
class BatteryShowPercentageObserver : public testing::Test {
protected:
    // The order of these members matters: homeVariable reads the path of home, and desktopOverride
    // takes the backend made just before it. They are destroyed in reverse, so the overrides end
    // before what they refer to.
    platform::TemporaryDirectory home;
    platform::ScopedEnvironmentVariable homeVariable { "HOME", home.path().string() };
    std::shared_ptr<platform::FakeDesktopSettings> desktop = std::make_shared<platform::FakeDesktopSettings>();
    platform::ScopedOverride<std::shared_ptr<platform::DesktopSettingsBackend>> desktopOverride { platform::DesktopSettings::backendOverride(), desktop };
    platform::TestEnvironment environment;

    void setSuiteValue(bool shown)
    {
        auto defaults = platform::UserDefaults::createWithSuiteName("com.apple.controlcenter");
        // A failed assertion leaves only this helper, not the calling test.
        ASSERT_TRUE(defaults);
        setBatteryShowPercentage(*defaults, shown);
    }
};

TEST_F(BatteryShowPercentageObserver, AChangeIsSeenAtTheNextPollAndPassedToOnChangeFirst)
{
    auto observer = ampora::BatteryShowPercentageObserver::create();
    EXPECT_FALSE(observer->shouldShowBatteryPercentage);

    std::vector<std::string> events;
    // Records the published value as seen from inside the callback, which proves that the callback
    // runs before the change is published.
    observer->onChange = [&](bool shown) { events.push_back(std::string("onChange ") + (shown ? "true" : "false") + " published " + (observer->shouldShowBatteryPercentage ? "true" : "false")); };
    platform::Subscription subscription = observer->objectWillChange().sink([&] { events.push_back("willChange"); });

    setSuiteValue(true);
    // 14.9 seconds stop just short of the first tick; the further 0.1 reaches 15.
    environment.advanceBy(platform::seconds(14.9));
    EXPECT_TRUE(events.empty());
    environment.advanceBy(platform::seconds(0.1));
    EXPECT_EQ(events, (std::vector<std::string> { "onChange true published false", "willChange" }));
    EXPECT_TRUE(observer->shouldShowBatteryPercentage);

    // An unchanged value at later ticks does nothing.
    environment.advanceBy(platform::seconds(30));
    EXPECT_EQ(events.size(), 2u);

    setSuiteValue(false);
    environment.advanceBy(platform::seconds(15));
    EXPECT_FALSE(observer->shouldShowBatteryPercentage);
    // The change back adds two more events, one from onChange and one from willChange: 2 + 2 = 4.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(BatteryShowPercentageObserver, TheDesktopsOwnChoiceWinsOverTheSuite)
{
    setSuiteValue(false);
    // The two sources disagree on purpose, so the result shows which one was used.
    desktop->setBool("org.gnome.desktop.interface", "show-battery-percentage", true);
    EXPECT_EQ(controlCenterBatteryShowPercentage(), true);
    auto observer = ampora::BatteryShowPercentageObserver::create();
    EXPECT_TRUE(observer->shouldShowBatteryPercentage);

    // Removing the desktop's value, rather than setting it to false, makes the next poll fall back
    // to the suite, which holds false.
    desktop->setBool("org.gnome.desktop.interface", "show-battery-percentage", std::nullopt);
    environment.advanceBy(platform::seconds(15));
    EXPECT_FALSE(observer->shouldShowBatteryPercentage);
}

TEST_F(BatteryShowPercentageObserver, AnUnreadableSuiteReadsAsHidden)
{
    // Without HOME the suite cannot be opened, and the desktop has no value either.
    platform::ScopedEnvironmentVariable noHome("HOME", std::nullopt);
    EXPECT_EQ(controlCenterBatteryShowPercentage(), std::nullopt);
    EXPECT_FALSE(ampora::BatteryShowPercentageObserver::create()->shouldShowBatteryPercentage);
}

TEST_F(BatteryShowPercentageObserver, ThePollEndsWithTheObserver)
{
    bool called = false;
    {
        auto observer = ampora::BatteryShowPercentageObserver::create();
        observer->onChange = [&](bool) { called = true; };
    }
    // The observer is gone by now; a timer still polling would see this change at the tick below.
    setSuiteValue(true);
    environment.advanceBy(platform::seconds(15));
    EXPECT_FALSE(called);
}

