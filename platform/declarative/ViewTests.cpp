/*
 * Checks view trees at two levels: the leaf frames and sizes that layout computes, and the pixels
 * that rendering leaves in a bitmap. The layout tests build small trees from fixed boxes and
 * compare exact rectangles, so a changed rule shows up as a moved number. The pixel tests read
 * single alpha or colour values, and the last one compares a picture with many kinds of view
 * against stored images at two scales.
 */
#include "platform/declarative/Views.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/testsupport/GoldenImage.h"

#include <gtest/gtest.h>

namespace platform::declarative {

// Writes x, y, width and height in the order in which the expected frames below are listed.
std::ostream& operator<<(std::ostream& stream, const Rect& rect)
{
    return stream << "{" << rect.minX() << ", " << rect.minY() << ", " << rect.size.width << ", " << rect.size.height << "}";
}

namespace {

// A colour fills whatever it is offered, so the fixed frame around it decides the size. That makes
// the box a leaf with known numbers, whatever room its parent has.
View box(double width, double height)
{
    return ColorView(Color::black()).frame(width, height);
}

std::shared_ptr<platform::Image> picture(double width, double height)
{
    // The handler paints nothing, because the layout cases depend only on the image's size.
    return Image::createWithDrawingHandler({ width, height }, false, [](const Rect&) { return true; });
}

// One row of the table: the tree is laid out in `size`, and `frames` holds the expected rectangle
// of each leaf in tree order. Spacers are leaves too, so they need an entry although they draw
// nothing.
struct LayoutCase {
    const char* name;
    View tree;
    Size size;
    std::vector<Rect> frames;
};

TEST(View, ChildrenGetTheFramesOfTheLayoutRules)
{
    std::vector<std::string> items { "a", "b", "c" };
    // A tree smaller than the room it gets is centred in it. In the first case the row is 10 high
    // in a room of 20, so the boxes start at y 5, and the spacer, with no height, sits on the
    // middle line at y 10. In the default spacing case two boxes and a gap of 8 make 28, which
    // leaves 72 of 100 and puts the first box at y 36.
    LayoutCase cases[] = {
        { "a spacer takes the free room of its stack, centred across it",
            HStack(VerticalAlignment::center, 0, { box(10, 10), Spacer(), box(20, 10) }), { 100, 20 },
            { { 0, 5, 10, 10 }, { 10, 10, 70, 0 }, { 80, 5, 20, 10 } } },
        { "default spacing and default padding",
            VStack({ box(10, 10), box(10, 10) }).padding(), { 100, 100 },
            { { 45, 36, 10, 10 }, { 45, 54, 10, 10 } } },
        { "a leading-aligned stack",
            VStack(HorizontalAlignment::leading, 0, { box(10, 10), box(30, 10) }), { 30, 20 },
            { { 0, 0, 10, 10 }, { 0, 10, 30, 10 } } },
        { "padding on one edge",
            ColorView(Color::black()).padding(Edge::leading, 44), { 100, 10 },
            { { 44, 0, 56, 10 } } },
        { "a maximum width lets the view shrink, not grow",
            ColorView(Color::black()).frame(FlexibleFrame { .maxWidth = 40 }), { 100, 30 },
            { { 30, 0, 40, 30 } } },
        { "a maximum height larger than the offer takes the offer",
            ColorView(Color::black()).frame(FlexibleFrame { .maxHeight = 44 }), { 100, 30 },
            { { 0, 0, 100, 30 } } },
        { "the least flexible child is served first",
            HStack(VerticalAlignment::center, 0, { ColorView(Color::black()), ColorView(Color::black()).frame(FlexibleFrame { .maxWidth = 20 }) }), { 100, 10 },
            { { 0, 0, 80, 10 }, { 80, 0, 20, 10 } } },
        { "aspect ratio 1 (fit) in a wide offer",
            ColorView(Color::black()).aspectRatio(1.0), { 100, 40 },
            { { 30, 0, 40, 40 } } },
        { "aspect ratio 2 (fit) in a square offer",
            ColorView(Color::black()).aspectRatio(2.0), { 100, 100 },
            { { 0, 25, 100, 50 } } },
        { "aspect ratio (fit) of the view's own ratio",
            ImageView(picture(20, 10)).resizable().aspectRatio(), { 100, 100 },
            { { 0, 25, 100, 50 } } },
        { "a fixed image keeps its size",
            ImageView(picture(20, 10)), { 100, 100 },
            { { 40, 45, 20, 10 } } },
        { "an offset moves the view, not the room it takes",
            HStack(VerticalAlignment::center, 0, { box(10, 10).offset(5, -3), box(10, 10) }), { 20, 10 },
            { { 5, -3, 10, 10 }, { 10, 0, 10, 10 } } },
        { "an overlay centres its children and takes the largest",
            ZStack({ ColorView(Color::black()), box(10, 10) }), { 40, 20 },
            { { 0, 0, 40, 20 }, { 15, 5, 10, 10 } } },
        { "a geometry reader hands its content the offered size, top leading",
            GeometryReader([](Size size) { return box(size.width / 2, size.height / 4); }), { 80, 40 },
            { { 0, 0, 40, 10 } } },
        { "a divider across a vertical stack",
            VStack(HorizontalAlignment::center, 0, { ColorView(Color::black()).frame(std::nullopt, 10), Divider() }), { 50, 20 },
            { { 0, 4.5, 50, 10 }, { 0, 14.5, 50, 1 } } },
        { "a divider inset on its leading edge",
            Divider().padding(Edge::leading, 44), { 100, 10 },
            { { 44, 4.5, 56, 1 } } },
        { "repeated children join their stack",
            HStack(VerticalAlignment::center, 2, { ForEach(items, [](const std::string& item) { return item; }, [](const std::string&) { return box(10, 10); }) }), { 34, 10 },
            { { 0, 0, 10, 10 }, { 12, 0, 10, 10 }, { 24, 0, 10, 10 } } },
        { "a circle stroke inset by half its width fills a square",
            Circle().inset(5).stroke({ .lineWidth = 10 }).aspectRatio(1.0), { 60, 40 },
            { { 10, 0, 40, 40 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact. That works because the expected values are whole numbers or
        // halves, which a double holds without rounding. A mismatch does not stop the loop, so the
        // remaining cases still run.
        EXPECT_EQ(c.tree.leafFrames(c.size, Environment {}), c.frames);
    }
}

// The modifier sits outside the stack, so the dark scheme has to travel down through the stack to
// the reader. The box is 20 wide only if the reader saw it; otherwise it would be 10, and the
// spacer would get 30 instead of 20.
TEST(View, AnEnvironmentReaderBuildsFromTheEnvironmentItIsLaidOutIn)
{
    View tree = HStack(VerticalAlignment::center, 0, {
        EnvironmentReader([](const Environment& environment) { return box(environment.colorScheme == ColorScheme::dark ? 20 : 10, 10); }),
        Spacer(),
    }).environment([](Environment& environment) { environment.colorScheme = ColorScheme::dark; });
    EXPECT_EQ(tree.leafFrames({ 40, 10 }, Environment {}), (std::vector<Rect> { { 0, 0, 20, 10 }, { 20, 5, 20, 0 } }));
}

TEST(View, IdealSizesWithoutAnOffer)
{
    // What a hosting view measures for its intrinsic size.
    View row = HStack(VerticalAlignment::center, 4, { box(20, 20), Spacer(), box(38, 20) }).padding(Edges::horizontal(), 10);
    // The width is 10 + 20 + 4 + 0 + 4 + 38 + 10 = 86: without an offer the spacer shrinks to its
    // minimum, but the spacing on both of its sides still counts.
    EXPECT_EQ(row.sizeThatFits(ProposedSize::ideal(), Environment {}), (Size { 86, 20 }));
    // A shape has no size of its own, so without an offer it falls back to the ideal shape length.
    EXPECT_EQ(Circle().sizeThatFits(ProposedSize::ideal(), Environment {}), (Size { 10, 10 }));
    // An empty view takes no room even when it is offered some.
    EXPECT_EQ(View().sizeThatFits({ 100, 100 }, Environment {}), (Size { 0, 0 }));
}

TEST(View, OpacitiesMultiplyAndOffsetsMoveTheDrawing)
{
    View tree = ColorView(Color::black()).frame(2, 2).opacity(0.5).opacity(0.5).offset(2, 0);
    Bitmap pixels = tree.renderBitmap({ 6, 2 }, 1.0, Environment {});
    // Laid out at x 2 (centred), drawn at x 4.
    EXPECT_EQ(pixels.alphaAt(2, 0), 0);
    // Two opacities of 0.5 leave 0.25, and 0.25 of 255 is about 64. The tolerance of 1 allows for
    // rounding in the blending.
    EXPECT_NEAR(pixels.alphaAt(4, 0), 64, 1);
    EXPECT_NEAR(pixels.alphaAt(5, 1), 64, 1);
    // Full transparency is checked separately, as here the result must be exactly 0.
    EXPECT_EQ(ColorView(Color::black()).opacity(0).renderBitmap({ 2, 2 }, 1.0, Environment {}).alphaAt(0, 0), 0);
}

TEST(View, TemplateImagesTakeTheForegroundColourAndItsMultiply)
{
    auto context = GraphicsContext::createBitmapContext(2, 2, PixelFormat::argb32);
    // Fills the whole glyph, so that any pixel of the result can be sampled.
    context->fillRect({ 0, 0, 2, 2 }, CompositingOperation::sourceOver);
    auto glyph = context->makeImage();
    glyph->setTemplate(true);
    View tree = ImageView(glyph).foregroundColor(ViewColor(Color::white())).colorMultiply(Color { 1, 0, 0, 0.5 });
    Bitmap pixels = tree.renderBitmap({ 2, 2 }, 1.0, Environment {});
    // Opaque white times an alpha of 0.5 gives about 128 of 255.
    EXPECT_NEAR(pixels.alphaAt(1, 1), 128, 1);
    // Red only (premultiplied): green is multiplied away.
    const auto* pixel = reinterpret_cast<const std::uint32_t*>(pixels.data());
    EXPECT_EQ((pixel[0] >> 8) & 0xff, 0u);
    // Premultiplied red is about 128 here as well, so the bound of 100 leaves ample room for
    // colour conversion.
    EXPECT_GT((pixel[0] >> 16) & 0xff, 100u);
}

// Every kind of leaf and modifier in one picture: a ring (inset track, trimmed and rotated arc
// with round caps and an angular gradient), a bold text, a divider, a faded row with a spacer.
View gallery()
{
    View ring = GeometryReader([](Size size) {
        double side = std::min(size.width, size.height);
        // The line width follows the side: in the 40 by 40 frame used below it is 5, and the
        // insets are 2.5. Insetting the track and padding the arc by half a line puts both strokes
        // on the same circle, 35 across, with their outer edges on the frame. The arc covers 0.7
        // of a turn, which is 252 degrees, the same span as the gradient from -90 to 162.
        double line = 0.125 * side;
        return ZStack({
            Circle().inset(line / 2).stroke(ViewColor(Color::black(0.3)), { .lineWidth = line }),
            Circle().trim(0, 0.7).stroke(AngularGradient { { ViewColor(Color { 0.85, 0.38, 0.3, 1 }), ViewColor(Color { 0.4, 0.8, 0.4, 1 }) }, -90, 162 },
                { .lineWidth = line, .lineCap = StrokeCap::round, .lineJoin = StrokeJoin::miter, .miterLimit = 10 })
                .rotationEffect(-90).aspectRatio().padding(line / 2),
        });
    }).aspectRatio(1.0);
    return ZStack({
        ColorView(Color::white()),
        VStack(HorizontalAlignment::leading, 4, {
            HStack(VerticalAlignment::center, std::nullopt, { ring.frame(40, 40), Text("Ampora").bold().font(Font::preferredFont(TextStyle::title2)) }),
            Divider(),
            HStack({ Text("Left"), Spacer(), Text("Right").foregroundColor(ViewColor::secondary()) }).opacity(0.6),
            Text("A long line that wraps onto a second line and is cut after it").lineLimit(2).font(Font::preferredFont(TextStyle::callout)),
        }).padding(8),
    });
}

TEST(View, RendersLikeItsGolden)
{
    // The layout size is the same at both scales, so a difference between the two results points
    // to rasterising rather than to layout.
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        std::string name = scale == 1 ? "platform/declarative/goldens/Gallery@1x.png" : "platform/declarative/goldens/Gallery@2x.png";
        EXPECT_TRUE(GoldenImage::compare(gallery().renderBitmap({ 180, 130 }, scale, Environment {}), name));
    }
}

} // namespace
} // namespace platform::declarative
