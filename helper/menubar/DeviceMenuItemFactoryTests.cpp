/*
 * Checks which row view the factory makes for a system version and what the legacy row then shows.
 * The first test runs without overrides and expects the declarative view. The others set the
 * version to 10.15.7 and name a main bundle, so that the factory goes to an interface file. The
 * overrides are scoped objects and must be in place before a row is made. The golden test draws
 * the rows of menuDevices() into one bitmap per scale.
 */
#include "helper/menubar/DeviceMenuItemFactory.h"

#include "framework/images/BatteryComponent.h"
#include "helper/menubar/LegacyDeviceMenuItemView.h"
#include "helper/menubar/MenuBarTestDevices.h"
#include "platform/appkit/ImageView.h"
#include "platform/appkit/Layer.h"
#include "platform/appkit/TextField.h"
#include "platform/declarative/HostingView.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"
#include "platform/system/SystemVersion.h"
#include "platform/testsupport/GoldenImage.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

// The suite's fixture takes the type's name, so the types are always named in full here.
class DeviceMenuItemFactory : public testing::Test {
protected:
    // Makes the test's thread the main one, which the assertion in
    // LegacyDeviceMenuItemView::update() needs.
    platform::TestEnvironment environment;
};

namespace {

// The helper's bundle in the build tree stands in for the running helper's own.
class LegacySystem {
    // Both overrides are needed together: the version picks the legacy branch, the bundle supplies
    // its interface file.
    platform::ScopedOverride<std::optional<platform::SystemVersion>> m_version { platform::SystemVersion::versionOverride(), platform::SystemVersion { 10, 15, 7 } };
    platform::ScopedOverride<std::shared_ptr<platform::Bundle>> m_bundle { platform::Bundle::mainOverride(), platform::Bundle::atPath(AMPORA_HELPER_BUNDLE) };
};

// Null after a failed cast. EXPECT_TRUE is used because the ASSERT macros return without a value,
// which this function cannot do.
std::shared_ptr<ampora::LegacyDeviceMenuItemView> legacyRow(std::shared_ptr<const ampora::Device> device)
{
    // The cast tells the two kinds of row apart: a declarative hosting view would come out null
    // here.
    auto view = std::dynamic_pointer_cast<ampora::LegacyDeviceMenuItemView>(ampora::DeviceMenuItemFactory::makeDeviceMenuItemView(std::move(device)));
    EXPECT_TRUE(view);
    if (view)
        view->setFrame({ 0, 0, 300, 20 });
    return view;
}

}

TEST_F(DeviceMenuItemFactory, TheCurrentSystemTakesTheDeclarativeRow)
{
    auto view = ampora::DeviceMenuItemFactory::makeDeviceMenuItemView(ampora::testing::menuDevices()[0]);
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::declarative::HostingView>(view));
}

TEST_F(DeviceMenuItemFactory, OlderSystemsTakeTheLegacyRowFilledFromTheDevice)
{
    // Must stand before the first legacyRow() call, since the factory reads the version while
    // making the view.
    LegacySystem legacy;
    auto devices = ampora::testing::menuDevices();
    auto mouse = legacyRow(devices[0]);
    ASSERT_TRUE(mouse);
    EXPECT_EQ(mouse->deviceNameLabel->stringValue(), "Magic Mouse");
    EXPECT_EQ(mouse->batteryPercentageLabel->stringValue(), "80%");
    EXPECT_TRUE(mouse->iconView->image());
    EXPECT_FALSE(mouse->iconView->image()->isTemplate()); // the low-contrast copy
    EXPECT_TRUE(mouse->isChargingImageView->isHidden());
    // update() takes the image away: the glyph is drawn by the layer's colour through the mask,
    // and an image would be painted as well.
    EXPECT_FALSE(mouse->batteryImageView->image());
    ASSERT_TRUE(mouse->batteryImageView->layer() && mouse->batteryImageView->layer()->mask());
    // The glyph's mask: the glyph at its own size, centred on the 26 × 12 image view, over its
    // light grey.
    auto mask = mouse->batteryImageView->layer()->mask();
    ASSERT_TRUE(mask->contents());
    EXPECT_EQ(mask->bounds().size, mask->contents()->size());
    // Half the image view on each axis: 26 / 2 = 13 and 12 / 2 = 6.
    EXPECT_EQ(mask->position(), (platform::Point { 13, 6 }));
    EXPECT_EQ(mouse->batteryImageView->layer()->backgroundColor(), platform::Color::grey(0.7));

    // Level 0 shows no level; a charging device shows the separate mark; no icon, no image.
    auto earbudCase = legacyRow(devices[2]);
    EXPECT_EQ(earbudCase->batteryPercentageLabel->stringValue(), "");
    EXPECT_FALSE(earbudCase->isChargingImageView->isHidden());
    EXPECT_TRUE(earbudCase->isChargingImageView->layer()->mask());
    // The mark's image has moved into the mask checked above, so finding it gone shows that
    // update() ran its one-time step.
    EXPECT_FALSE(earbudCase->isChargingImageView->image());
    EXPECT_FALSE(legacyRow(devices[3])->iconView->image());
}

TEST_F(DeviceMenuItemFactory, LegacyRowsLookLikeTheirGoldens)
{
    LegacySystem legacy;
    // The drawing stays 300 × 80 points; at scale 2 the bitmap has 600 × 160 pixels.
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale });
        // The resets follow the screen override and precede the first row, so that images are made
        // for this scale and not taken over from the last one.
        ampora::resetBatteryComponentImagesForTesting();
        ampora::DeviceImages::resetForTesting();
        auto context = platform::GraphicsContext::createBitmapContext(int(300 * scale), int(80 * scale), platform::PixelFormat::argb32, scale);
        context->setFillColor(platform::Color::white());
        context->fillRect({ 0, 0, 300, 80 }, platform::CompositingOperation::sourceOver);
        // The first four rows land at 60, 40, 20 and 0, which fills the 80 points exactly.
        double top = 60;
        for (const auto& device : ampora::testing::menuDevices()) {
            auto row = legacyRow(device);
            // Saving and restoring around each row keeps `top` an absolute offset; without it the
            // translations would add up.
            context->saveGraphicsState();
            context->translateBy(0, top);
            row->displayTree(*context);
            context->restoreGraphicsState();
            top -= 20;
        }
        EXPECT_TRUE(platform::GoldenImage::compare(context->bitmap(), scale == 1 ? "helper/menubar/goldens/LegacyRows@1x.png" : "helper/menubar/goldens/LegacyRows@2x.png"));
    }
    // Leaves no images made at scale 2 for the tests that follow.
    ampora::resetBatteryComponentImagesForTesting();
    ampora::DeviceImages::resetForTesting();
}

TEST_F(DeviceMenuItemFactory, AMissingInterfaceFileStopsTheProcess)
{
    // A fresh process for the death, whose test environment makes its thread the main one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An existing folder with nothing in it, so the bundle has no interface file to load.
    platform::TemporaryDirectory emptyBundle;
    platform::ScopedOverride version(platform::SystemVersion::versionOverride(), platform::SystemVersion { 10, 15, 7 });
    platform::ScopedOverride bundle(platform::Bundle::mainOverride(), platform::Bundle::atPath(emptyBundle.path().string()));
    // The statement runs in a child process. In the threadsafe style that child runs this test
    // again from its start, so the overrides above hold there too.
    EXPECT_DEATH(ampora::DeviceMenuItemFactory::makeDeviceMenuItemView(ampora::testing::menuDevices()[0]), "Couldn't instantiate LegacyDeviceMenuItemView");
}
