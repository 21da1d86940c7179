/*
 * Draws three pixels with a GraphicsContext, runs them through the filter and compares grey and
 * opacity with values worked out by hand.
 */
#include "platform/graphics/ColorControlsFilter.h"

#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ColorControlsFilter, ContrastPullsColoursTowardsMidGreyAndKeepsOpacity)
{
    // Opaque black, white at half opacity, and transparent.
    auto context = GraphicsContext::createBitmapContext(3, 1, PixelFormat::argb32);
    // No colour has been set yet, so this relies on the context's initial fill colour being opaque
    // black.
    context->fillRect({ 0, 0, 1, 1 }, CompositingOperation::sourceOver);
    context->setFillColor(Color::white(0.5));
    context->fillRect({ 1, 0, 1, 1 }, CompositingOperation::sourceOver);
    ColorControlsFilter filter;
    filter.setInputImage(context->bitmap());
    filter.setInputContrast(0.3);
    auto output = filter.outputImage();
    ASSERT_TRUE(output);
    EXPECT_NEAR(output->greyAt(0, 0), 89, 1); // (0 − 0.5) × 0.3 + 0.5 = 0.35
    EXPECT_EQ(output->alphaAt(0, 0), 255);
    // The tolerance covers rounding at half opacity: 0.65 × 128 is stored as 83, and 83 / 128 ×
    // 255 is about 165.
    EXPECT_NEAR(output->greyAt(1, 0), 166, 2); // (1 − 0.5) × 0.3 + 0.5 = 0.65
    EXPECT_NEAR(output->alphaAt(1, 0), 128, 1);
    EXPECT_EQ(output->alphaAt(2, 0), 0);

    EXPECT_FALSE(ColorControlsFilter().outputImage());
}

} // namespace
} // namespace platform
