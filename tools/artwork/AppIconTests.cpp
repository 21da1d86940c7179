/*
 * Compares the rendered icon with golden images at two sizes, then checks dimensions, transparency
 * and PNG colour type for every listed size.
 */
#include "tools/artwork/AppIcon.h"

#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

namespace ampora::artwork {
namespace {

TEST(AppIcon, LooksAsCommittedAtALargeAndTheSmallestSize)
{
    EXPECT_TRUE(platform::GoldenImage::compare(AppIcon::render(128), "tools/artwork/goldens/AppIcon-128.png"));
    EXPECT_TRUE(platform::GoldenImage::compare(AppIcon::render(16), "tools/artwork/goldens/AppIcon-16.png"));
}

TEST(AppIcon, EverySizeIsSquareInColourWithTransparentCorners)
{
    for (int pixels : AppIcon::pixelSizes()) {
        SCOPED_TRACE(pixels);
        auto icon = AppIcon::render(pixels);
        // A wrong size ends the test here, before pixels are read at positions derived from it.
        ASSERT_EQ(icon.pixelsWide(), pixels);
        ASSERT_EQ(icon.pixelsHigh(), pixels);
        // The tile starts 4 points in, which is one pixel at size 16, so the corner stays
        // uncovered.
        EXPECT_EQ(icon.alphaAt(0, 0), 0);
        EXPECT_EQ(icon.alphaAt(pixels - 1, pixels - 1), 0);
        EXPECT_EQ(icon.alphaAt(pixels / 2, pixels / 2), 255);
        // Colour type 6: RGBA, so the tile's colour survives.
        EXPECT_EQ(icon.pngData().at(25), 6);
    }
    EXPECT_EQ(AppIcon::render(0).pixelsWide(), 0);
}

} // namespace
} // namespace ampora::artwork
