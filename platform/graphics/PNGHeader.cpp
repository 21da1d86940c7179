/*
 * Reads a picture's size from the first 33 bytes of PNG data and refuses what a decoder should not
 * be given. The checks build on each other: length and signature, then the chunk's own length and
 * type, then its CRC, and only then the values in its fields.
 */
#include "platform/graphics/PNGHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
constexpr std::size_t ihdrLength = 13;
// Signature, then the IHDR chunk: length, type, data, CRC.
constexpr std::size_t headerSize = sizeof(signature) + 8 + ihdrLength + 4;

// Gives the same result on a host of either byte order: 0, 0, 0x10, 0 becomes 4096.
std::uint32_t readBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

// The CRC-32 that PNG chunks carry (ISO 3309, reflected, polynomial 0xedb88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes)
{
    // Built at compile time; each entry is the effect of eight single-bit steps on that index, so
    // the loop below handles a byte at a time.
    static constexpr auto table = [] {
        std::array<std::uint32_t, 256> entries {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t byte : bytes)
        c = table[(c ^ byte) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The bit depths that each PNG colour type allows.
bool isValidFormat(std::uint8_t bitDepth, std::uint8_t colorType)
{
    switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    }
    return false;
}

} // namespace

std::optional<PNGHeader> PNGHeader::read(std::span<const std::uint8_t> data)
{
    // The length is tested first, which keeps every later read inside the data.
    if (data.size() < headerSize || !std::equal(std::begin(signature), std::end(signature), data.begin()))
        return std::nullopt;
    const std::uint8_t* chunk = data.data() + sizeof(signature);
    if (readBigEndian32(chunk) != ihdrLength || std::memcmp(chunk + 4, "IHDR", 4) != 0)
        return std::nullopt;
    // The CRC covers the chunk's type and data, 17 bytes in all, but not its length field.
    if (crc32({ chunk + 4, 4 + ihdrLength }) != readBigEndian32(chunk + 8 + ihdrLength))
        return std::nullopt;
    const std::uint8_t* fields = chunk + 8;
    // Held in 64 bits so that the product cannot wrap: in 32 bits, 65536 x 65536 would come out as
    // 0 and pass the limit.
    std::uint64_t width = readBigEndian32(fields);
    std::uint64_t height = readBigEndian32(fields + 4);
    // Compression and filter must be method 0; interlace may be 0 or 1.
    bool validMethods = fields[10] == 0 && fields[11] == 0 && fields[12] <= 1;
    if (width == 0 || height == 0 || width * height > maximumPixelCount || !validMethods || !isValidFormat(fields[8], fields[9]))
        return std::nullopt;
    // Neither side is zero and the product is within the limit, so each side is at most 16777216
    // and fits an int.
    return PNGHeader { int(width), int(height) };
}

} // namespace platform
