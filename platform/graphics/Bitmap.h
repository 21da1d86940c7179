#pragma once

#include "platform/graphics/PixelFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Pixels in memory: rows from top to bottom, each `bytesPerRow()` long (a multiple of 4, as
// GraphicsStack draws them). A value type; it also converts to and from PNG data (through
// GraphicsStack, which those two calls load).
//
// Not synchronised: share a Bitmap between threads only for reading.
class Bitmap {
public:
    // A bitmap of the given size with every byte zero (black, or transparent for argb32). A
    // width or height that is not positive gives an empty bitmap (0 × 0).
    Bitmap(int pixelsWide, int pixelsHigh, PixelFormat format);

    // Decodes PNG data of any colour type into an argb32 bitmap; none when the data is not PNG
    // (see PNGHeader for what is refused before decoding).
    static std::optional<Bitmap> fromPNGData(std::span<const std::uint8_t> data);

    // Encodes as PNG without ancillary chunks: a grey8 bitmap as greyscale, an argb32 bitmap as
    // greyscale with alpha when every pixel is grey, else as RGBA. The same pixels always give
    // the same bytes.
    std::vector<std::uint8_t> pngData() const;

    int pixelsWide() const { return m_pixelsWide; }
    int pixelsHigh() const { return m_pixelsHigh; }
    PixelFormat format() const { return m_format; }
    int bytesPerRow() const { return m_bytesPerRow; }
    std::uint8_t* data() { return m_data.data(); }
    const std::uint8_t* data() const { return m_data.data(); }

    // The pixel's opacity, 0-255 (always 255 for grey8). x and y lie inside the bitmap and count
    // from its top left corner.
    std::uint8_t alphaAt(int x, int y) const;
    // The pixel's grey level, 0-255, unpremultiplied (the average of red, green and blue).
    std::uint8_t greyAt(int x, int y) const;

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    std::uint32_t argbAt(int x, int y) const;

    int m_pixelsWide;
    int m_pixelsHigh;
    PixelFormat m_format;
    int m_bytesPerRow;
    std::vector<std::uint8_t> m_data;
};

} // namespace platform
