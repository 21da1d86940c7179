/*
 * Feeds the header reader hand-written bytes: two headers it must accept, one of them exactly at
 * the pixel limit, and a list it must refuse. Each refused case is aimed at one check, and those
 * with bad fields carry a CRC made for them so that they get past the CRC test.
 */
#include "platform/graphics/PNGHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

// The signature and IHDR chunk of a PNG file: `fields` are the chunk's 13 data bytes and its CRC
// (computed apart, with zlib).
std::vector<std::uint8_t> header(std::initializer_list<std::uint8_t> fields)
{
    // These 16 bytes and the 17 from `fields` make 33, the shortest input the reader accepts.
    std::vector<std::uint8_t> bytes { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    for (std::uint8_t field : fields)
        bytes.push_back(field);
    return bytes;
}

TEST(PNGHeader, ReadsThePixelSizeOfAValidHeaderOnly)
{
    // Width 3, height 5, bit depth 8 and colour type 6, then three method bytes and the CRC.
    const auto rgba3x5 = header({ 0, 0, 0, 3, 0, 0, 0, 5, 8, 6, 0, 0, 0, 0x80, 0x71, 0x56, 0xa2 });
    auto size = PNGHeader::read(rgba3x5);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->pixelsWide, 3);
    EXPECT_EQ(size->pixelsHigh, 5);
    // 0x1000 is 4096, so this picture has exactly maximumPixelCount pixels and still passes.
    auto largest = PNGHeader::read(header({ 0, 0, 0x10, 0, 0, 0, 0x10, 0, 8, 6, 0, 0, 0, 0xf2, 0xa3, 0x24, 0x17 }));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->pixelsWide, 4096);

    auto damaged = rgba3x5;
    damaged[20] = 6; // the height, with the CRC of 5
    auto longChunk = rgba3x5;
    // Byte 11 is the low byte of the chunk length. The CRC does not cover it, so only the length
    // check can refuse this.
    longChunk[11] = 14;
    auto notPNG = rgba3x5;
    notPNG[1] = 'p';
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    // The width 0x1001 is 4097, one column over the limit. The product 65535 x 65535 is
    // 4294836225, more than a signed 32-bit integer holds.
    const Case refused[] = {
        { "empty", {} },
        { "truncated before the CRC", { rgba3x5.begin(), rgba3x5.end() - 1 } },
        { "another signature", notPNG },
        { "a CRC that does not match", damaged },
        { "an IHDR of another length", longChunk },
        { "no width", header({ 0, 0, 0, 0, 0, 0, 0, 5, 8, 6, 0, 0, 0, 0x6b, 0x46, 0xed, 0xa1 }) },
        { "beyond the pixel limit", header({ 0, 0, 0x10, 0x01, 0, 0, 0x10, 0, 8, 6, 0, 0, 0, 0x1d, 0x61, 0x4f, 0x29 }) },
        { "65535 x 65535", header({ 0, 0, 0xff, 0xff, 0, 0, 0xff, 0xff, 8, 6, 0, 0, 0, 0xb6, 0x05, 0xd9, 0x50 }) },
        { "bit depth 3", header({ 0, 0, 0, 3, 0, 0, 0, 5, 3, 6, 0, 0, 0, 0xf7, 0xa1, 0x67, 0xb3 }) },
        { "a 16-bit palette", header({ 0, 0, 0, 3, 0, 0, 0, 5, 16, 3, 0, 0, 0, 0xe7, 0x3f, 0x7a, 0xd3 }) },
        { "interlace method 2", header({ 0, 0, 0, 3, 0, 0, 0, 5, 8, 6, 0, 0, 2, 0x6e, 0x7f, 0x37, 0x8e }) },
    };
    for (const Case& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        EXPECT_FALSE(PNGHeader::read(testCase.data));
    }
}

} // namespace
} // namespace platform
