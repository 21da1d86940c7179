/*
 * Checks how a Bitmap is turned into PNG bytes and back: the colour type picked for its pixels,
 * the data that is refused and the result of a negative size. The tests build small bitmaps, write
 * pixels straight into their memory where needed, then look at the encoded bytes or decode them
 * again.
 */
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace platform {
namespace {

void setARGB(Bitmap& bitmap, int x, int y, std::uint32_t pixel)
{
    // Pixels are premultiplied, with alpha in the top byte; memcpy makes no demand on the
    // alignment of the row.
    std::memcpy(bitmap.data() + y * bitmap.bytesPerRow() + x * 4, &pixel, 4);
}

int colorType(const std::vector<std::uint8_t>& png)
{
    // A PNG starts with 8 bytes of signature, then 4 of chunk length, 4 of chunk type, 4 of width,
    // 4 of height and 1 of bit depth, which puts the colour type at offset 25.
    return png.at(25);
}

bool hasChunk(const std::vector<std::uint8_t>& png, const char* type)
{
    return std::string(png.begin(), png.end()).find(type) != std::string::npos;
}

TEST(Bitmap, EncodesGreyInkAsGreyWithAlphaAndDecodesTheSamePixels)
{
    Bitmap ink(3, 2, PixelFormat::argb32);
    setARGB(ink, 0, 0, 0xff000000u);
    setARGB(ink, 1, 0, 0x80000000u);
    // Premultiplied 0x40 at opacity 0x40 is white at a quarter opacity, hence the grey of 64 / 64
    // × 255 = 255 expected after decoding.
    setARGB(ink, 2, 1, 0x40404040u);

    auto png = ink.pngData();
    EXPECT_EQ(colorType(png), 4);
    EXPECT_FALSE(hasChunk(png, "pHYs"));
    EXPECT_FALSE(hasChunk(png, "tIME"));
    EXPECT_EQ(ink.pngData(), png);

    auto decoded = Bitmap::fromPNGData(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, ink);
    EXPECT_EQ(decoded->alphaAt(1, 0), 0x80);
    EXPECT_EQ(decoded->greyAt(2, 1), 255);
}

TEST(Bitmap, ChoosesThePNGColourTypeOfThePixels)
{
    Bitmap colour(1, 1, PixelFormat::argb32);
    setARGB(colour, 0, 0, 0xffff0000u);
    EXPECT_EQ(colorType(colour.pngData()), 6);

    Bitmap grey(2, 2, PixelFormat::grey8);
    grey.data()[0] = 200;
    auto png = grey.pngData();
    EXPECT_EQ(colorType(png), 0);
    auto decoded = Bitmap::fromPNGData(png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->greyAt(0, 0), 200);
    EXPECT_EQ(decoded->alphaAt(1, 1), 255);
}

TEST(Bitmap, RefusesDataThatIsNotAReasonablePNG)
{
    Bitmap ink(4, 4, PixelFormat::argb32);
    auto png = ink.pngData();

    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<std::uint8_t> text { 'n', 'o', 't', ' ', 'p', 'n', 'g' };
    auto huge = png;
    // IHDR width and height of 65535 × 65535 pixels.
    for (int offset : { 16, 20 }) {
        // PNG stores numbers with the most significant byte first, so 00 00 ff ff reads as 65535.
        huge[offset] = 0;
        huge[offset + 1] = 0;
        huge[offset + 2] = 0xff;
        huge[offset + 3] = 0xff;
    }
    for (const auto* data : { &truncated, &text, &huge }) {
        SCOPED_TRACE(data->size());
        EXPECT_FALSE(Bitmap::fromPNGData(*data));
    }
    EXPECT_FALSE(Bitmap::fromPNGData({}));
}

TEST(Bitmap, NonPositiveSizeIsEmpty)
{
    // One negative side is enough: the height becomes 0 too, although 5 was asked for.
    Bitmap empty(-3, 5, PixelFormat::argb32);
    EXPECT_EQ(empty.pixelsWide(), 0);
    EXPECT_EQ(empty.pixelsHigh(), 0);
    EXPECT_TRUE(empty.pngData().empty());
}

} // namespace
} // namespace platform
