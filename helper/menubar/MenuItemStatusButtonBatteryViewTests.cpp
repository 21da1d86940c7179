/*
 * Renders the status button's content with the percentage setting off and then on, and compares
 * both with golden images. The fixture supplies the home directory, desktop settings and power
 * sources, so the outcome does not hang on the user's own. One view serves both halves, which
 * shows that its body follows the setting without being built again.
 */
#include "helper/menubar/MenuItemStatusButtonBatteryView.h"

#include "helper/menubar/BatteryShowPercentageObserver.h"
#include "helper/menubar/MacDeviceObserver.h"
#include "helper/menubar/MenuBarTestSupport.h"
#include "platform/desktop/FakeDesktopSettings.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

using platform::Value;

// The suite's fixture takes the type's name, so the type is always named in full here.
class MenuItemStatusButtonBatteryView : public testing::Test {
protected:
    void SetUp() override
    {
        // A full battery gives the longest level text, "100%", so the images cover the tightest
        // fit.
        powerSources->setDescriptions({ Value::Dictionary { { "Current Capacity", 100 }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" } } });
    }

    // Declared before the variable that takes its path. Members are destroyed in reverse order, so
    // HOME is restored before the directory object goes.
    platform::TemporaryDirectory home;
    platform::ScopedEnvironmentVariable homeVariable { "HOME", home.path().string() };
    std::shared_ptr<platform::FakeDesktopSettings> desktop = std::make_shared<platform::FakeDesktopSettings>();
    platform::ScopedOverride<std::shared_ptr<platform::DesktopSettingsBackend>> desktopOverride { platform::DesktopSettings::backendOverride(), desktop };
    platform::TestEnvironment environment;
    // Created before the override that installs it; SetUp() then fills the same object through
    // this pointer.
    std::shared_ptr<platform::FakePowerSources> powerSources = std::make_shared<platform::FakePowerSources>();
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> powerSourcesOverride { platform::PowerSources::backendOverride(), powerSources };
};

// In the status button's 60 × 22 (percentage) or 26 × 22 points; the glyph alone when the
// setting is off, the level before it once a poll has seen the setting on.
TEST_F(MenuItemStatusButtonBatteryView, ShowsThePercentageOnlyWhenTheSettingIsOn)
{
    // Kept in a variable of its own, so the test can ask it for the setting that the view shares.
    auto percentage = ampora::BatteryShowPercentageObserver::create();
    ampora::MenuItemStatusButtonBatteryView view(ampora::MacDeviceObserver::create(), percentage);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(platform::GoldenImage::compare(ampora::testing::renderInMenu([&] { return view.body(); }, { 26, 22 }, scale),
            scale == 1 ? "helper/menubar/goldens/StatusGlyph@1x.png" : "helper/menubar/goldens/StatusGlyph@2x.png"));
    }

    desktop->setBool("org.gnome.desktop.interface", "show-battery-percentage", true);
    // Moves the test environment's time on by 15 seconds, which lets the observer's poll run
    // without a real wait.
    environment.advanceBy(platform::seconds(15));
    // Stops the test here if the change went unnoticed, since the image comparisons below would
    // then fail for a reason that is harder to see.
    ASSERT_TRUE(percentage->shouldShowBatteryPercentage);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(platform::GoldenImage::compare(ampora::testing::renderInMenu([&] { return view.body(); }, { 60, 22 }, scale),
            scale == 1 ? "helper/menubar/goldens/StatusPercentage@1x.png" : "helper/menubar/goldens/StatusPercentage@2x.png"));
    }
}
