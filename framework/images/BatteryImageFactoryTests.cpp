#include "framework/images/BatteryImageFactory.h"

#include "framework/images/BatteryComponent.h"
#include "platform/graphics/NamedImages.h"
#include "platform/graphics/Screen.h"
#include "platform/system/SystemVersion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ampora {
namespace {

using platform::Bitmap;
using platform::Image;
using platform::Rect;

// Glyphs rendered at the main screen's scale, which the parameter sets.
class BatteryImageFactoryTest : public testing::TestWithParam<double> {
protected:
    void SetUp() override { resetBatteryComponentImagesForTesting(); }
    void TearDown() override { resetBatteryComponentImagesForTesting(); }

    double scale() const { return GetParam(); }

    platform::ScopedOverride<std::optional<platform::Screen::MainScreen>> m_screen { platform::Screen::mainScreenOverride(), platform::Screen::MainScreen { GetParam() } };

    Bitmap glyph(std::uint8_t level, bool showBolt = false, bool showPlug = false) const
    {
        return BatteryImageFactory::image(level, showBolt, showPlug)->renderBitmap(scale());
    }

    // The opacity of the pixel holding the point (x, y), y counted upwards from the bottom.
    int alpha(const Bitmap& pixels, double x, double y) const
    {
        int column = int(std::floor(x * scale()));
        int row = int(std::lround(12 * scale())) - 1 - int(std::floor(y * scale()));
        return pixels.alphaAt(column, row);
    }

    // The ink of the inner area (2 pt in from the edges, clear of the outline), in square points.
    double innerInk(const Bitmap& pixels) const
    {
        double total = 0;
        for (int row = 0; row < pixels.pixelsHigh(); ++row) {
            for (int column = 0; column < pixels.pixelsWide(); ++column) {
                double x = (column + 0.5) / scale();
                double y = 12 - (row + 0.5) / scale();
                if (x > 2 && x < 21 && y > 2 && y < 10)
                    total += pixels.alphaAt(column, row) / 255.0;
            }
        }
        return total / (scale() * scale());
    }

    // A part drawn where the glyph's body centres it, cut at the body's edges like the glyph.
    Bitmap centredInBody(BatteryComponent component) const
    {
        auto part = image(component);
        auto body = Image::createWithDrawingHandler({ 23, 12 }, false, [part](const Rect& bounds) {
            return part->draw(Rect::centered(bounds.center(), part->size()));
        });
        auto canvas = Image::createWithDrawingHandler({ 26, 12 }, false, [body](const Rect&) {
            return body->draw({ 0, 0, 23, 12 });
        });
        return canvas->renderBitmap(scale());
    }
};

TEST_P(BatteryImageFactoryTest, GlyphIsA26By12PointTemplate)
{
    for (bool showBolt : { false, true }) {
        for (bool showPlug : { false, true }) {
            auto glyph = BatteryImageFactory::image(42, showBolt, showPlug);
            EXPECT_EQ(glyph->size(), (platform::Size { 26, 12 }));
            EXPECT_TRUE(glyph->isTemplate());
        }
    }
    Bitmap pixels = glyph(42);
    EXPECT_EQ(pixels.pixelsWide(), int(26 * scale()));
    // Body up to 23 pt, a 1 pt gap, the terminal from 24 pt.
    EXPECT_GT(alpha(pixels, 22.5, 6), 0);
    EXPECT_EQ(alpha(pixels, 23.5, 6), 0);
    EXPECT_GT(alpha(pixels, 24.25, 6), 0);
}

TEST_P(BatteryImageFactoryTest, FullBarFillsTheInnerAreaAtTwoPoints)
{
    Bitmap pixels = glyph(100);
    for (double y : { 4.5, 6.0, 7.5 }) {
        SCOPED_TRACE(y);
        for (double x = 2.25; x < 21; x += 0.5)
            EXPECT_EQ(alpha(pixels, x, y), 255) << x;
        EXPECT_EQ(alpha(pixels, 1.75, y), 0);
        EXPECT_EQ(alpha(pixels, 21.25, y), 0);
    }
    for (double x : { 4.5, 11.5, 18.5 }) {
        SCOPED_TRACE(x);
        for (double y = 2.25; y < 10; y += 0.5)
            EXPECT_EQ(alpha(pixels, x, y), 255) << y;
        EXPECT_EQ(alpha(pixels, x, 1.75), 0);
        EXPECT_EQ(alpha(pixels, x, 10.25), 0);
    }
    // Rounded corners of radius 2: the corner pixel of the bar is not fully covered.
    EXPECT_LT(alpha(pixels, 2.25, 2.25), 255);
}

TEST_P(BatteryImageFactoryTest, BarWidthIsRoundedOutToWholePoints)
{
    struct Case {
        std::uint8_t level;
        double lastFilled; // the bar's far edge, in points
    };
    // 50 % of 19 pt is 9.5 pt, 1 % is 0.19 pt, 150 % is 28.5 pt cut at the body's edge.
    for (const Case& test : { Case { 50, 12 }, Case { 1, 3 }, Case { 99, 21 }, Case { 150, 23 } }) {
        SCOPED_TRACE(int(test.level));
        Bitmap pixels = glyph(test.level);
        EXPECT_EQ(alpha(pixels, 2.25, 6), 255);
        EXPECT_EQ(alpha(pixels, test.lastFilled - 0.25, 6), 255);
        EXPECT_EQ(alpha(pixels, test.lastFilled + 0.25, 6), 0);
    }
}

TEST_P(BatteryImageFactoryTest, EmptyLevelDrawsACentredDash)
{
    Bitmap pixels = glyph(0);
    EXPECT_NEAR(innerInk(pixels), 8.0, 0.05);
    EXPECT_EQ(alpha(pixels, 3, 6), 0);
    EXPECT_EQ(alpha(pixels, 11.5, 4), 0);
    if (scale() == 2.0) {
        for (double x = 7.75; x < 15.5; x += 0.5)
            EXPECT_EQ(alpha(pixels, x, 6.25), 255) << x;
        EXPECT_EQ(alpha(pixels, 7.25, 6.25), 0);
        EXPECT_EQ(alpha(pixels, 15.75, 6.25), 0);
        EXPECT_EQ(alpha(pixels, 11.5, 6.75), 0);
    } else {
        // At 1x the dash straddles two pixel rows: half a pixel of ink in each.
        EXPECT_NEAR(alpha(pixels, 11.5, 5.5), 128, 2);
        EXPECT_NEAR(alpha(pixels, 11.5, 6.5), 128, 2);
    }
}

TEST_P(BatteryImageFactoryTest, SymbolIsDrawnOverABodyCutAwayUnderItsMask)
{
    struct Case {
        std::uint8_t level;
        bool showBolt;
        bool showPlug;
        BatteryComponent symbol;
        BatteryComponent mask;
    };
    const Case cases[] = {
        { 0, true, false, BatteryComponent::bolt, BatteryComponent::boltMask },
        { 60, true, false, BatteryComponent::bolt, BatteryComponent::boltMask },
        { 100, false, true, BatteryComponent::plug, BatteryComponent::plugMask },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << int(test.level) << " bolt " << test.showBolt);
        Bitmap plain = glyph(test.level);
        Bitmap withSymbol = glyph(test.level, test.showBolt, test.showPlug);
        Bitmap symbol = centredInBody(test.symbol);
        Bitmap mask = centredInBody(test.mask);
        int cutAway = 0;
        for (int row = 0; row < plain.pixelsHigh(); ++row) {
            for (int column = 0; column < plain.pixelsWide(); ++column) {
                SCOPED_TRACE(testing::Message() << column << "," << row);
                int actual = withSymbol.alphaAt(column, row);
                int symbolInk = symbol.alphaAt(column, row);
                int plainInk = plain.alphaAt(column, row);
                if (mask.alphaAt(column, row) == 255) {
                    // Under the mask only the symbol shows.
                    EXPECT_NEAR(actual, symbolInk, 1);
                    cutAway += plainInk > symbolInk;
                } else if (mask.alphaAt(column, row) == 0) {
                    EXPECT_EQ(actual, plainInk);
                }
            }
        }
        // The outline (and dash, or bar) had ink under the mask that is gone.
        EXPECT_GT(cutAway, 0);
    }
}

TEST_P(BatteryImageFactoryTest, BoltWinsOverPlug)
{
    Bitmap both = glyph(30, true, true);
    EXPECT_EQ(both, glyph(30, true, false));
    EXPECT_NE(both, glyph(30, false, true));
}

INSTANTIATE_TEST_SUITE_P(Scales, BatteryImageFactoryTest, testing::Values(1.0, 2.0),
    [](const testing::TestParamInfo<double>& info) { return info.param == 1.0 ? "Scale1" : "Scale2"; });

TEST(BatteryImageFactory, BeforeElevenItIsTheSystemGlyphAsATemplateWhateverTheFlags)
{
    platform::ScopedOverride older(platform::SystemVersion::versionOverride(), platform::SystemVersion { 10, 15, 7 });
    auto empty = BatteryImageFactory::image(0, true, false);
    EXPECT_EQ(empty, platform::NamedImages::image("battery_ambiguous"));
    EXPECT_EQ(BatteryImageFactory::image(0, false, true), empty);
    EXPECT_TRUE(empty->isTemplate());
    EXPECT_EQ(empty->size(), (platform::Size { 26, 12 }));

    // This platform has no system battery glyphs: the stop-progress image stands in.
    auto half = BatteryImageFactory::image(50, false, false);
    EXPECT_EQ(half, platform::NamedImages::image(platform::NamedImages::stopProgressFreestandingTemplate));
    EXPECT_TRUE(half->isTemplate());
}

} // namespace
} // namespace ampora
