/*
 * Keeps pixels in one byte buffer and finds them by row length and column. PNG work goes to
 * GraphicsStack: decoding first sizes an argb32 bitmap from the header and then fills it. Colour
 * pixels are 32-bit words with alpha in the top byte and premultiplied colours, so grey levels are
 * unpremultiplied on reading.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/GraphicsStack.h"
#include "platform/graphics/PNGHeader.h"

#include <cstring>

namespace platform {

namespace {

// Rows start at multiples of 4 bytes.
int bytesPerRowFor(int pixelsWide, PixelFormat format)
{
    // A grey row of 5 pixels takes (5 + 3) & ~3 = 8 bytes.
    return format == PixelFormat::grey8 ? (pixelsWide + 3) & ~3 : pixelsWide * 4;
}

} // namespace

// One bad dimension zeroes both. The row length is computed from the corrected m_pixelsWide, so
// the members must stay declared in this order.
Bitmap::Bitmap(int pixelsWide, int pixelsHigh, PixelFormat format)
    : m_pixelsWide(pixelsWide > 0 && pixelsHigh > 0 ? pixelsWide : 0)
    , m_pixelsHigh(pixelsWide > 0 && pixelsHigh > 0 ? pixelsHigh : 0)
    , m_format(format)
    , m_bytesPerRow(bytesPerRowFor(m_pixelsWide, format))
    , m_data(std::size_t(m_bytesPerRow) * m_pixelsHigh, 0)
{
}

std::optional<Bitmap> Bitmap::fromPNGData(std::span<const std::uint8_t> data)
{
    auto header = PNGHeader::read(data);
    if (!header)
        return std::nullopt;
    Bitmap bitmap(header->pixelsWide, header->pixelsHigh, PixelFormat::argb32);
    if (!GraphicsStack::shared().decodePNG(data, bitmap))
        return std::nullopt;
    return bitmap;
}

std::vector<std::uint8_t> Bitmap::pngData() const
{
    if (m_pixelsWide == 0)
        return {};
    return GraphicsStack::shared().encodePNG(*this);
}

std::uint32_t Bitmap::argbAt(int x, int y) const
{
    std::uint32_t pixel;
    // Copying the bytes avoids reading the byte buffer through a pointer of another type.
    std::memcpy(&pixel, m_data.data() + std::size_t(y) * m_bytesPerRow + std::size_t(x) * 4, 4);
    return pixel;
}

std::uint8_t Bitmap::alphaAt(int x, int y) const
{
    return m_format == PixelFormat::grey8 ? 255 : std::uint8_t(argbAt(x, y) >> 24);
}

std::uint8_t Bitmap::greyAt(int x, int y) const
{
    if (m_format == PixelFormat::grey8)
        return m_data[std::size_t(y) * m_bytesPerRow + x];
    std::uint32_t pixel = argbAt(x, y);
    std::uint32_t sum = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
    return unpremultiplied(sum / 3, pixel >> 24);
}

} // namespace platform
