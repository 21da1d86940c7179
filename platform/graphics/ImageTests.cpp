/*
 * Covers images made from PNG data and images drawn by a handler: their size, the bitmap chosen
 * for a scale, the PNG data they give and their equality. Most tests render to a bitmap and read
 * single pixels, so the helpers draw shapes and greys whose expected values are plain.
 */
#include "platform/graphics/Image.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Screen.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

// An image whose handler fills the lower half of its bounds (in its own coordinates).
std::shared_ptr<Image> lowerHalfImage(bool flipped)
{
    // The handler finds its target through the current context and reports false when there is
    // none, which is what lets a draw without a context be seen to fail.
    return Image::createWithDrawingHandler({ 2, 2 }, flipped, [](const Rect& bounds) {
        auto context = GraphicsContext::current();
        if (!context)
            return false;
        // For the 2 x 2 image this is the rectangle from y = 0 to y = 1; which edge that touches
        // depends on the flipped flag.
        context->fill(Path::rect({ 0, 0, bounds.size.width, bounds.size.height / 2 }));
        return true;
    });
}

// `white` runs from 0 for black to 1 for white, read back as 0 and 255 by greyAt.
std::vector<std::uint8_t> opaquePNG(int width, int height, double white)
{
    auto context = GraphicsContext::createBitmapContext(width, height, PixelFormat::argb32);
    context->setFillColor(Color::grey(white));
    context->fillRect({ 0, 0, double(width), double(height) }, CompositingOperation::sourceOver);
    return context->bitmap().pngData();
}

TEST(Image, FromPNGDataMeasuresOnePointPerPixel)
{
    auto png = opaquePNG(3, 5, 0);
    auto image = Image::createWithPNGData(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size { 3, 5 }));
    EXPECT_FALSE(image->isTemplate());
    EXPECT_EQ(image->pngData(), png);

    // With a size given, the 3 x 5 pixels count as two per point in each direction.
    auto travelled = Image::createWithPNGData(png, { 1.5, 2.5 }, true);
    ASSERT_TRUE(travelled);
    EXPECT_EQ(travelled->size(), (Size { 1.5, 2.5 }));
    EXPECT_TRUE(travelled->isTemplate());

    EXPECT_FALSE(Image::createWithPNGData(std::vector<std::uint8_t>(10, 0)));
}

TEST(Image, PNGDataIsSizedByItsHeaderAndDecodedWhenDrawn)
{
    // Only the header is read at creation: a damaged body still makes an image of the header's
    // size, which draws nothing. Its PNG data is the data it was made from, never re-encoded.
    auto png = opaquePNG(3, 5, 1);
    // The header stands at the front, so cutting the last 16 bytes leaves it readable.
    const std::vector<std::uint8_t> cut(png.begin(), png.end() - 16);
    auto damaged = Image::createWithPNGData(cut);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->size(), (Size { 3, 5 }));
    EXPECT_EQ(damaged->renderBitmap(1.0).alphaAt(1, 1), 0);
    EXPECT_EQ(damaged->pngData(), cut);

    // Drawn from several threads at once, it decodes once and every drawing sees the pixels.
    auto image = Image::createWithPNGData(png);
    // The vector has its full length before a thread starts, so it does not reallocate and each
    // thread writes only its own element. The elements are read after the joins.
    std::vector<Bitmap> renderings(4, Bitmap(0, 0, PixelFormat::argb32));
    std::vector<std::thread> threads;
    for (auto& rendering : renderings)
        threads.emplace_back([&] { rendering = image->renderBitmap(1.0); });
    for (auto& thread : threads)
        thread.join();
    // Column 2, row 4 is the last pixel of the 3 x 5 picture, so a decode that stopped early would
    // show here.
    for (const auto& rendering : renderings)
        EXPECT_EQ(rendering.greyAt(2, 4), 255);
    EXPECT_EQ(image->pngData(), std::vector<std::uint8_t>(png.begin(), png.end()));
}

TEST(Image, DrawingHandlerCoordinatesFollowTheFlippedFlag)
{
    for (bool flipped : { false, true }) {
        SCOPED_TRACE(flipped);
        // Two points at scale 2 give four pixels, so each half of the image covers two rows.
        Bitmap pixels = lowerHalfImage(flipped)->renderBitmap(2.0);
        ASSERT_EQ(pixels.pixelsWide(), 4);
        ASSERT_EQ(pixels.pixelsHigh(), 4);
        // Rows count from the top: not flipped, y = 0 is the bottom edge.
        EXPECT_EQ(pixels.alphaAt(1, 3), flipped ? 0 : 255);
        EXPECT_EQ(pixels.alphaAt(1, 0), flipped ? 255 : 0);
    }
}

TEST(Image, DrawsTheBitmapThatFitsTheResolution)
{
    // One image of 2 x 2 points holds a black bitmap of 2 x 2 pixels and a white one of 4 x 4.
    // Scale 1 needs two pixels across and gets black; scale 2 needs four and gets white.
    auto image = Image::createWithPNGData(opaquePNG(2, 2, 0), { 2, 2 }, false);
    image->addRepresentation(Image::createWithPNGData(opaquePNG(4, 4, 1))->representations().front());
    EXPECT_EQ(image->renderBitmap(1.0).greyAt(0, 0), 0);
    EXPECT_EQ(image->renderBitmap(2.0).greyAt(0, 0), 255);
    // The larger bitmap supplies the PNG data although it was added second.
    EXPECT_EQ(image->pngData(), opaquePNG(4, 4, 1));
}

TEST(Image, DrawnImagePNGDataIsRenderedAtTheMainScreenScale)
{
    std::optional<Bitmap> atTwo, withoutScreen;
    {
        // The override lasts until the end of its block, so the second case does not see this
        // scale.
        ScopedOverride two(Screen::mainScreenOverride(), Screen::MainScreen { 2.0 });
        atTwo = Bitmap::fromPNGData(lowerHalfImage(false)->pngData());
    }
    {
        // With no screen scale the two points become two pixels, which is a scale of 1.
        ScopedOverride none(Screen::mainScreenOverride(), Screen::MainScreen { std::nullopt });
        withoutScreen = Bitmap::fromPNGData(lowerHalfImage(false)->pngData());
    }

    ASSERT_TRUE(atTwo && withoutScreen);
    EXPECT_EQ(atTwo->pixelsWide(), 4);
    EXPECT_EQ(withoutScreen->pixelsWide(), 2);
}

TEST(Image, DrawsNothingWithoutACurrentContext)
{
    // Cleared here so that the result does not depend on an earlier context.
    GraphicsContext::setCurrent(nullptr);
    EXPECT_FALSE(lowerHalfImage(false)->draw({ 0, 0, 2, 2 }));
}

TEST(Image, IsEqualOnlyToItself)
{
    // Both images share the same bytes, so a comparison by content would wrongly find them equal.
    auto png = opaquePNG(1, 1, 0);
    auto first = Image::createWithPNGData(png);
    auto second = Image::createWithPNGData(png);
    EXPECT_TRUE(*first == *first);
    EXPECT_FALSE(*first == *second);
}

} // namespace
} // namespace platform
