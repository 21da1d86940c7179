/*
 * Checks text metrics by comparing sizes with each other, and drawing by looking for ink in
 * bitmaps. Few exact numbers are expected, because they would depend on the fonts installed.
 */
#include "platform/graphics/TextLayout.h"

#include "platform/graphics/GraphicsContext.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextLayout, MeasuresWiderForLongerAndBolderTextAndTallerForMoreLines)
{
    const Font font = Font::systemFont(13);
    Size word = TextLayout::measure("Battery", font);
    EXPECT_GT(word.width, 30);
    EXPECT_GT(TextLayout::measure("Battery level", font).width, word.width);
    EXPECT_GT(TextLayout::measure("Battery", font.withBold()).width, word.width);
    EXPECT_GT(TextLayout::measure("Battery", Font::preferredFont(TextStyle::title2)).height, word.height);

    Size empty = TextLayout::measure("", font);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, word.height);

    const std::string sentence = "Note: Low Battery notifications are only available for some devices";
    // A line limit of 0 lets the sentence wrap freely within 120 points.
    Size wrapped = TextLayout::measure(sentence, font, { 120.0, 0, TextAlignment::left });
    EXPECT_LE(wrapped.width, 120);
    EXPECT_GE(wrapped.height, 3 * word.height);
    Size twoLines = TextLayout::measure(sentence, font, { 120.0, 2, TextAlignment::left });
    // The explicit line break gives a reference of exactly two lines, so the limited sentence must
    // be just as high.
    EXPECT_EQ(twoLines.height, TextLayout::measure("a\nb", font, { 120.0, 2, TextAlignment::left }).height);
    Size oneLine = TextLayout::measure(sentence, font, { 120.0, 1, TextAlignment::left });
    EXPECT_EQ(oneLine.height, word.height);
    EXPECT_LE(oneLine.width, 120);
}

TEST(TextLayout, MetricsDoNotDependOnTheScaleTextIsDrawnAt)
{
    // Drawn at scale 1 and 2, the ink of the same text covers the same area in points.
    auto inkWidth = [](double scale) {
        // The pixel size grows with the scale, so both bitmaps cover 100 by 20 points.
        auto context = GraphicsContext::createBitmapContext(int(100 * scale), int(20 * scale), PixelFormat::argb32, scale);
        TextLayout::draw(*context, "Mouse 42%", Font::systemFont(13), Color::black(), { 0, 0, 100, 20 });
        Bitmap pixels = context->bitmap();
        int right = 0;
        for (int y = 0; y < pixels.pixelsHigh(); ++y)
            for (int x = 0; x < pixels.pixelsWide(); ++x)
                if (pixels.alphaAt(x, y) > 128)
                    right = std::max(right, x);
        // Converts the rightmost inked column from pixels back to points, so the two scales can be
        // compared.
        return right / scale;
    };
    EXPECT_NEAR(inkWidth(1), inkWidth(2), 1.0);
    EXPECT_GT(inkWidth(1), 40);
}

TEST(TextLayout, DrawsTheFirstLineAtTheTopOfTheRectangle)
{
    auto context = GraphicsContext::createBitmapContext(60, 60, PixelFormat::argb32, 1);
    TextLayout::draw(*context, "Ag", Font::systemFont(13), Color::black(), { 0, 0, 60, 60 });
    Bitmap pixels = context->bitmap();
    auto rowHasInk = [&](int y) {
        for (int x = 0; x < 60; ++x)
            if (pixels.alphaAt(x, y) > 0)
                return true;
        return false;
    };
    bool top = false, bottom = false;
    // Row 0 is the top of the bitmap. One line of 13 point text belongs in the upper 20 rows; rows
    // 20 to 29 are left unchecked as a margin, and ink from row 30 down would mean the text was
    // placed too low.
    for (int y = 0; y < 20; ++y)
        top = top || rowHasInk(y);
    for (int y = 30; y < 60; ++y)
        bottom = bottom || rowHasInk(y);
    EXPECT_TRUE(top);
    EXPECT_FALSE(bottom);
}

} // namespace
} // namespace platform
