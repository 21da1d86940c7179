/*
 * Draws into small bitmaps and reads single pixels back through bitmap() to check how
 * GraphicsContext places, clips and composites. Drawing coordinates count points upwards from the
 * bottom left while bitmap rows count from the top, so an expected row mirrors the drawn one. The
 * contexts from colourContext start transparent, so a pixel's alpha alone tells whether a fill
 * reached it. The tests of masks, layers and images use only one or two rows, which keeps each
 * expected value easy to work out by hand.
 */
#include "platform/graphics/GraphicsContext.h"

#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>

namespace platform {
namespace {

std::shared_ptr<GraphicsContext> colourContext(int width, int height, double scale = 1.0)
{
    auto context = GraphicsContext::createBitmapContext(width, height, PixelFormat::argb32, scale);
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions return without a value
    // and do not compile in a function that returns one.
    EXPECT_TRUE(context);
    return context;
}

// A grey mask `width` pixels wide and one high: white on the left half, black on the right.
std::shared_ptr<Image> leftHalfMask(int width)
{
    // A grey8 context starts black, so only the white half has to be painted. For a width of 8 the
    // fill spans x 0 to 4; an even width keeps its edge on a pixel boundary, so no pixel comes out
    // half grey.
    auto maskContext = GraphicsContext::createBitmapContext(width, 1, PixelFormat::grey8);
    maskContext->setFillColor(Color::white());
    maskContext->fillRect({ 0, 0, width / 2.0, 1 }, CompositingOperation::sourceOver);
    return maskContext->makeImage();
}

TEST(GraphicsContext, OriginIsBottomLeftAndPointsCoverScaleSquaredPixels)
{
    auto context = colourContext(4, 4, 2.0);
    EXPECT_EQ(context->size(), (Size { 2, 2 }));
    // One point at scale 2 is 2 × 2 pixels. At the bottom left of a bitmap 4 rows high, these are
    // columns 0 and 1 of rows 2 and 3.
    context->fillRect({ 0, 0, 1, 1 }, CompositingOperation::sourceOver);
    Bitmap pixels = context->bitmap();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(pixels.alphaAt(x, y), (x < 2 && y >= 2) ? 255 : 0);
        }
    }
}

TEST(GraphicsContext, GreyContextHasNoTransparency)
{
    auto context = GraphicsContext::createBitmapContext(2, 1, PixelFormat::grey8);
    ASSERT_TRUE(context);
    context->setFillColor(Color::white());
    context->fillRect({ 1, 0, 1, 1 }, CompositingOperation::sourceOver);
    context->setFillColor(Color::white(0.5));
    context->fillRect({ 0, 0, 1, 1 }, CompositingOperation::sourceOver);
    Bitmap pixels = context->bitmap();
    EXPECT_EQ(pixels.format(), PixelFormat::grey8);
    // Half-opaque white over the initial black gives 0.5 × 255 = 127.5, hence the tolerance of 1.
    // The alpha still reads 255, since the blend ends up in the grey value.
    EXPECT_NEAR(pixels.greyAt(0, 0), 128, 1);
    EXPECT_EQ(pixels.greyAt(1, 0), 255);
    EXPECT_EQ(pixels.alphaAt(0, 0), 255);
}

TEST(GraphicsContext, RejectsEmptySizesAndScales)
{
    // Each call has a single bad argument (zero width, negative height, zero scale), so each is
    // rejected on its own account.
    EXPECT_FALSE(GraphicsContext::createBitmapContext(0, 4, PixelFormat::argb32));
    EXPECT_FALSE(GraphicsContext::createBitmapContext(4, -1, PixelFormat::grey8));
    EXPECT_FALSE(GraphicsContext::createBitmapContext(4, 4, PixelFormat::argb32, 0));
}

TEST(GraphicsContext, GreyMaskClipsUntilTheStateIsRestored)
{
    // An 8 × 1 mask over the 8 × 2 context.
    auto mask = leftHalfMask(8);

    auto context = colourContext(8, 2);
    context->saveGraphicsState();
    context->clipToMask({ 0, 0, 8, 2 }, *mask);
    // From y 1 to 2 this is the upper row, read back as bitmap row 0. The mask's single row is
    // stretched over both rows, so only x 0 to 3 come through.
    context->fillRect({ 0, 1, 8, 1 }, CompositingOperation::sourceOver);
    context->restoreGraphicsState();
    // Drawn after the restore and under the black half of the mask: these two pixels would stay
    // empty if the clip were still in force.
    context->fillRect({ 6, 0, 2, 1 }, CompositingOperation::sourceOver);

    Bitmap pixels = context->bitmap();
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixels.alphaAt(x, 0), x < 4 ? 255 : 0);
        EXPECT_EQ(pixels.alphaAt(x, 1), x >= 6 ? 255 : 0);
    }
}

TEST(GraphicsContext, TransparencyLayersCompositeOnceAndApplyTheirClips)
{
    // A mask letting the left half through, used inside a layer drawn at half opacity: two fills
    // that overlap inside the layer composite as one (not 0.75), and only where the mask lets them.
    auto mask = leftHalfMask(4);

    auto context = colourContext(4, 1);
    context->beginTransparencyLayer();
    // Clipping after the layer has begun ties the mask to the layer's own state, so
    // endTransparencyLayer ends it without a separate save and restore.
    context->clipToMask({ 0, 0, 4, 1 }, *mask);
    context->fillRect({ 0, 0, 4, 1 }, CompositingOperation::sourceOver);
    context->fillRect({ 0, 0, 4, 1 }, CompositingOperation::sourceOver);
    context->endTransparencyLayer(0.5);
    context->fillRect({ 3, 0, 1, 1 }, CompositingOperation::sourceOver);

    Bitmap pixels = context->bitmap();
    // The layer is fully opaque here after either fill; its alpha is applied once at the end,
    // giving 0.5 × 255 = 127.5.
    EXPECT_NEAR(pixels.alphaAt(0, 0), 128, 1);
    EXPECT_NEAR(pixels.alphaAt(1, 0), 128, 1);
    EXPECT_EQ(pixels.alphaAt(2, 0), 0);
    EXPECT_EQ(pixels.alphaAt(3, 0), 255); // the clip ended with the layer
}

TEST(GraphicsContext, AngularGradientsFollowTheAngle)
{
    // A thick ring about the centre, red at angle 0 (right) turning to blue at π (left); the
    // rest of the turn (the lower half, y upwards) keeps blue.
    auto context = colourContext(40, 40);
    // The oval is a circle of radius 14 about (20, 20), so a stroke 8 wide covers radii 10 to 18.
    // The pixels sampled below lie 13 to 15 from the centre, well inside the ring.
    context->setLineWidth(8);
    context->drawWithAngularGradient(Path::oval({ 6, 6, 28, 28 }), GraphicsContext::PathDrawingMode::stroke, { 20, 20 },
        0, M_PI, { Color { 1, 0, 0, 1 }, Color { 0, 0, 1, 1 } });
    Bitmap pixels = context->bitmap();
    auto channels = [&](int x, int y) {
        // Reads the argb32 pixel as one 32-bit word, with red in bits 16 to 23 and blue in bits 0
        // to 7. The row is found through bytesPerRow instead of assuming width × 4.
        std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(pixels.data() + std::size_t(y) * pixels.bytesPerRow())[x];
        return std::pair<int, int>((pixel >> 16) & 0xff, pixel & 0xff);
    };
    // The pixel's middle is 14.5 right of and 2.5 above the centre. 10° of the 180° sweep is about
    // 0.05, so red should be near 241 and blue near 14.
    auto [rightRed, rightBlue] = channels(34, 17); // just above the start: angle about 10°
    EXPECT_GT(rightRed, 200);
    EXPECT_LT(rightBlue, 60);
    auto [topRed, topBlue] = channels(20, 6); // angle π/2: halfway
    EXPECT_NEAR(topRed, 128, 20);
    EXPECT_NEAR(topBlue, 128, 20);
    // Row 34 is below the centre, at an angle near 3π/2 and so past the end angle, where the last
    // colour holds.
    auto [bottomRed, bottomBlue] = channels(20, 34);
    EXPECT_LT(bottomRed, 30);
    EXPECT_GT(bottomBlue, 220);
}

TEST(GraphicsContext, DrawsImagesWithTheirCompositingOperationInsideTheRectOnly)
{
    // Only the left one of the image's two points is inked, at half opacity; the right one stays
    // empty to show what each operation does where the source is transparent.
    auto half = Image::createWithDrawingHandler({ 2, 1 }, false, [](const Rect&) {
        auto context = GraphicsContext::current();
        context->setFillColor(Color::black(0.5));
        context->fill(Path::rect({ 0, 0, 1, 1 }));
        return true;
    });

    struct Case {
        CompositingOperation operation;
        std::uint8_t insideInk;
        std::uint8_t insideEmpty;
    };
    // The destination is opaque. Under the ink, sourceOver gives 0.5 + 1 × (1 − 0.5) = 1, copy
    // takes the source's 0.5 and destinationOut keeps 1 × (1 − 0.5) = 0.5. Under the empty half
    // the source alpha is 0, so copy erases and the other two leave 255.
    for (const Case& test : { Case { CompositingOperation::sourceOver, 255, 255 },
             Case { CompositingOperation::copy, 128, 0 },
             Case { CompositingOperation::destinationOut, 128, 255 } }) {
        SCOPED_TRACE(int(test.operation));
        auto context = colourContext(4, 1);
        context->fillRect({ 0, 0, 4, 1 }, CompositingOperation::sourceOver);
        EXPECT_TRUE(context->drawImage(*half, { 0, 0, 2, 1 }, test.operation));
        Bitmap pixels = context->bitmap();
        EXPECT_NEAR(pixels.alphaAt(0, 0), test.insideInk, 1);
        EXPECT_EQ(pixels.alphaAt(1, 0), test.insideEmpty);
        // Pixel 3 is outside the target rectangle, so even copy must leave it alone.
        EXPECT_EQ(pixels.alphaAt(3, 0), 255);
    }
}

TEST(GraphicsContext, ImageDrawingIsSourceOverWhateverTheLastFillUsed)
{
    auto transparent = Image::createWithBitmap(Bitmap(2, 1, PixelFormat::argb32), { 2, 1 });
    auto context = GraphicsContext::createBitmapContext(2, 1, PixelFormat::grey8);
    context->setFillColor(Color::white());
    context->fillRect({ 0, 0, 2, 1 }, CompositingOperation::copy);
    // With no operation passed, the default source-over applies. If the copy of the preceding fill
    // carried over, the empty image would replace the white.
    context->drawImage(*transparent, { 0, 0, 2, 1 });
    EXPECT_EQ(context->bitmap().greyAt(0, 0), 255);
}

TEST(GraphicsContext, CurrentContextBelongsToTheThread)
{
    auto context = colourContext(1, 1);
    GraphicsContext::setCurrent(context);
    // Starts out non-null so that a null afterwards proves the other thread ran and stored its own
    // answer; join makes that write visible here.
    std::shared_ptr<GraphicsContext> seenElsewhere = context;
    std::thread([&] { seenElsewhere = GraphicsContext::current(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_EQ(GraphicsContext::current(), context);
    // The current context outlives the test body on this thread, so it is cleared to keep later
    // tests from inheriting it.
    GraphicsContext::setCurrent(nullptr);
}

} // namespace
} // namespace platform
