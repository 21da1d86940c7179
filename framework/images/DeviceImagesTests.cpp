/*
 * Checks which picture a device kind gets, its size in points and what is remembered between
 * requests. A table of pixel sizes drives the size checks at two screen scales; the other tests
 * cover the remembered scale, the cache by kind and the Bluetooth picture given to kinds without
 * one. DeviceImages keeps its state across calls, so the fixture resets it around each test, and a
 * test that changes the scale midway sees the new one only after another reset.
 */
#include "framework/images/DeviceImages.h"

#include "platform/graphics/NamedImages.h"
#include "platform/graphics/Screen.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace ampora {
namespace {

class DeviceImagesTest : public testing::Test {
protected:
    void SetUp() override { DeviceImages::resetForTesting(); }
    void TearDown() override
    {
        // Pictures made under a test's screen override must not reach later tests that use
        // DeviceImages without this fixture.
        DeviceImages::resetForTesting();
    }
};

const std::map<DeviceImageKind, platform::Size>& pixelSizes()
{
    using K = DeviceImageKind;
    static const std::map<DeviceImageKind, platform::Size> sizes {
        { K::iPhoneGeneric, { 27, 45 } }, { K::iPhoneFaceID, { 21, 35 } }, { K::iPadAir, { 27, 37 } },
        { K::iPadMini, { 27, 37 } }, { K::iPadFaceID, { 27, 37 } }, { K::appleWatch, { 15, 22 } },
        { K::appleTV, { 43, 43 } }, { K::iPodTouch, { 18, 29 } }, { K::airpods, { 27, 26 } },
        { K::airpodsLeft, { 14, 32 } }, { K::airpodsRight, { 14, 32 } }, { K::airpodsCase, { 35, 43 } },
        { K::airpodsPro, { 44, 29 } }, { K::airpodsMax, { 35, 36 } }, { K::airpodsProLeft, { 28, 38 } },
        { K::airpodsProRight, { 28, 38 } }, { K::airpodsProCase, { 48, 38 } }, { K::powerbeats, { 61, 43 } },
        { K::powerbeatsPro, { 46, 31 } }, { K::powerbeatsProCase, { 43, 43 } }, { K::beatsSolo, { 43, 45 } },
        { K::beatsStudio, { 43, 45 } }, { K::beatsX, { 32, 40 } }, { K::beats, { 43, 43 } },
        { K::beatsFlex, { 32, 40 } }, { K::mouse, { 27, 48 } }, { K::trackpad, { 32, 40 } },
        { K::keyboard, { 54, 34 } }, { K::macbook, { 61, 35 } }, { K::imac, { 51, 43 } },
    };
    return sizes;
}

TEST_F(DeviceImagesTest, PicturesHaveTheirPixelSizeInPointsAtScaleOneAndHalfOfItAtTwo)
{
    // The map would silently drop a kind listed twice, so the count guards the table itself.
    EXPECT_EQ(pixelSizes().size(), 30u);
    for (double scale : { 1.0, 2.0 }) {
        // The scale is remembered after the first picture, so without this reset the second pass
        // would still get the sizes of scale 1.
        DeviceImages::resetForTesting();
        platform::ScopedOverride screen(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { scale });
        for (const auto& [kind, pixels] : pixelSizes()) {
            SCOPED_TRACE(testing::Message() << rawValue(kind) << " at " << scale);
            auto picture = DeviceImages::image(kind);
            ASSERT_TRUE(picture);
            // Points are pixels divided by scale: the keyboard's 54 x 34 pixels give 54 x 34
            // points at scale 1 and 27 x 17 at scale 2.
            EXPECT_EQ(picture->size(), (platform::Size { pixels.width / scale, pixels.height / scale }));
            EXPECT_TRUE(picture->isTemplate());
            // The bitmap keeps its full pixel size at either scale.
            EXPECT_EQ(picture->representations().front()->pixelsWide(), int(pixels.width));
            EXPECT_EQ(picture->representations().front()->pixelsHigh(), int(pixels.height));
        }
    }
    // The override ended with the loop body; the answer is the picture cached in the last pass, 61
    // / 2 by 35 / 2.
    EXPECT_EQ(DeviceImages::image(DeviceImageKind::macbook)->size(), (platform::Size { 30.5, 17.5 }));
}

TEST_F(DeviceImagesTest, ScaleIsReadAtTheFirstMissOnlyAndNoScreenCountsAsOne)
{
    platform::ScopedOverride screen2(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { std::nullopt });
    EXPECT_EQ(DeviceImages::image(DeviceImageKind::macbook)->size(), (platform::Size { 61, 35 }));
    // The next kind has not been requested yet, so its picture is a miss, but the scale is already
    // fixed at 1; at scale 2 it would measure 13.5 x 22.5.
    platform::ScopedOverride screen3(platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { 2.0 });
    EXPECT_EQ(DeviceImages::image(DeviceImageKind::iPhoneGeneric)->size(), (platform::Size { 27, 45 }));
}

TEST_F(DeviceImagesTest, CacheIsKeyedByKindNotByPicture)
{
    auto mini = DeviceImages::image(DeviceImageKind::iPadMini);
    EXPECT_EQ(DeviceImages::image(DeviceImageKind::iPadMini), mini);
    auto air = DeviceImages::image(DeviceImageKind::iPadAir);
    EXPECT_NE(air, mini);
    // The two kinds share the same PNG bytes and still get separate image objects.
    EXPECT_EQ(air->pngData(), mini->pngData());
    EXPECT_NE(DeviceImages::image(DeviceImageKind::airpodsLeft)->pngData(), DeviceImages::image(DeviceImageKind::airpodsRight)->pngData());
}

TEST_F(DeviceImagesTest, KindsWithoutPictureLogAndGetTheBluetoothImageOnEveryRequest)
{
    auto bluetooth = platform::NamedImages::image(platform::NamedImages::bluetoothTemplate);
    for (DeviceImageKind kind : { DeviceImageKind::beatsPill, DeviceImageKind::unknown }) {
        SCOPED_TRACE(rawValue(kind));
        // Made anew for each kind, so the count of 2 below covers just the two requests of this
        // pass.
        platform::LogCapture capture;
        std::string message = "nil image for productType: " + std::string(rawValue(kind));
        EXPECT_EQ(DeviceImages::image(kind), bluetooth);
        EXPECT_EQ(DeviceImages::image(kind), bluetooth);
        EXPECT_EQ(capture.count(message), 2u);
        EXPECT_EQ(capture.entries().front().level, platform::LogLevel::error);
        EXPECT_EQ(capture.entries().front().category, "Framework");
        EXPECT_TRUE(bluetooth->isTemplate());
    }
}

} // namespace
} // namespace ampora
