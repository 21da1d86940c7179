/*
 * Checks the item view at three levels: its outlets for single devices, the end of the process
 * when the interface file is missing, and the look of a whole strip against a stored picture. The
 * first two call makeView() directly, while the last goes through the controller, with an
 * offscreen window system and a fake tap. The built helper bundle supplies the real interface
 * file, so these tests also cover its outlets and item size.
 */
#include "helper/touchbar/TouchBarItemView.h"

#include "framework/images/BatteryImageFactory.h"
#include "framework/images/DeviceImages.h"

#include "helper/touchbar/TouchBarController.h"
#include "helper/touchbar/TouchBarTestSupport.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/Layer.h"
#include "platform/appkit/OffscreenWindowSystem.h"
#include "platform/appkit/TextField.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/eventtap/FakeEventTap.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/touchbar/TouchBar.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ampora {
namespace {

// Two devices cover both sides of each condition: level 0 and not charging, then level 57 and
// charging.
TEST(TouchBarItemView, FillsItsOutletsFromTheDevice)
{
    platform::TestEnvironment environment;
    auto bundle = builtHelperBundle();
    ListDelegate list;
    list.add("Mouse", 0);
    list.add("Phone", 57, true);

    auto idle = TouchBarItemView::makeView(list.devices[0], *bundle);
    EXPECT_EQ(idle->frame().size, (platform::Size { 260, 30 }));
    EXPECT_EQ(idle->deviceNameLabel->stringValue(), "Mouse");
    EXPECT_EQ(idle->batteryPercentageLabel->stringValue(), "") << "level 0 shows no percentage";
    EXPECT_NE(idle->batteryImageView->image(), nullptr) << "but still a glyph";
    EXPECT_TRUE(idle->isChargingImageView->isHidden());
    EXPECT_EQ(idle->layer()->cornerRadius(), 5);
    EXPECT_EQ(idle->layer()->backgroundColor(), (platform::Color { 54 / 255.0, 54 / 255.0, 54 / 255.0, 1 }));

    auto charging = TouchBarItemView::makeView(list.devices[1], *bundle);
    EXPECT_EQ(charging->batteryPercentageLabel->stringValue(), "57%");
    EXPECT_FALSE(charging->isChargingImageView->isHidden());
    // The glyph never shows a bolt or a plug: it is the plain glyph of the level.
    EXPECT_TRUE(charging->batteryImageView->image()->renderBitmap(2.0) == BatteryImageFactory::image(57, false, false)->renderBitmap(2.0));
}

TEST(TouchBarItemViewDeathTest, AMissingInterfaceFileEndsTheProcess)
{
    // In this style the child process runs the test program anew and repeats the test up to the
    // death statement, instead of continuing from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    platform::TemporaryDirectory folder;
    // The bundle has a Resources folder with nothing in it, so it opens and the failure comes from
    // loading the interface file.
    std::filesystem::create_directories(folder.path() / "Empty.app/Contents/Resources");
    auto bundle = platform::Bundle::atPath((folder.path() / "Empty.app").string());
    ASSERT_TRUE(bundle);
    ListDelegate list;
    list.add("Mouse", 10);
    // The environment is created inside the statement, so it exists in the process that is
    // expected to die.
    EXPECT_DEATH(
        {
            platform::TestEnvironment environment;
            TouchBarItemView::makeView(list.devices[0], *bundle);
        },
        "Couldn't instantiate TouchBarItemView");
}

// The three devices show a full battery, level 0 without a percentage, and a charging one at 42.
// Their items of 260 points take 780 of the screen's 820, so all of them fit in the picture.
TEST(TouchBarItemView, AStripOfThreeDevicesAtScaleTwo)
{
    platform::TestEnvironment environment;
    auto offscreen = std::make_shared<platform::OffscreenWindowSystem>(2.0, platform::Rect { 0, 0, 820, 600 });
    platform::ScopedOverride chosen(platform::WindowSystem::sharedOverride(), std::shared_ptr<platform::WindowSystem>(offscreen));
    auto tap = std::make_shared<platform::FakeEventTap>();
    // Both overrides come before the monitor and the controller, which would otherwise pick up the
    // default window system and tap.
    platform::ScopedOverride chosenTap(platform::EventTap::sharedOverride(), std::shared_ptr<platform::EventTap>(tap));
    auto delegate = std::make_shared<ListDelegate>();
    delegate->add("Magic Keyboard", 100, false, DeviceImages::image(DeviceImageKind::keyboard));
    delegate->add("Left Bud", 0, false, DeviceImages::image(DeviceImageKind::airpodsLeft));
    delegate->add("iPhone", 42, true, DeviceImages::image(DeviceImageKind::iPhoneFaceID));
    auto center = HotKeyCenter::create();
    auto controller = TouchBarController::create(builtHelperBundle(), [center] { return center; });
    controller->setDelegate(delegate);
    controller->setShouldShowInTouchBar(true);
    controller->applyShowInTouchBarPreference();
    tap->post(platform::ModifierFlags::control);
    environment.advanceBy(platform::seconds(1.5));

    auto window = controller->touchBar()->stripWindow();
    // Stops the test here if the strip didn't appear, since the checks below dereference the
    // window.
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->frame(), (platform::Rect { 0, 0, 820, platform::TouchBar::stripHeight }));
    EXPECT_TRUE(platform::GoldenImage::compare(window->renderBitmap(), "helper/touchbar/goldens/TouchBarStrip@2x.png"));
}

}
}
