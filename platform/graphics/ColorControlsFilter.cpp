/*
 * Applies the contrast pixel by pixel to a new argb32 bitmap and leaves the input as it was.
 * Stored components are premultiplied, so each is divided by its alpha, adjusted and multiplied by
 * the alpha again.
 */
#include "platform/graphics/ColorControlsFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace platform {

std::optional<Bitmap> ColorControlsFilter::outputImage() const
{
    if (!m_inputImage || m_inputImage->pixelsWide() == 0 || m_inputImage->pixelsHigh() == 0)
        return std::nullopt;
    const Bitmap& input = *m_inputImage;
    Bitmap output(input.pixelsWide(), input.pixelsHigh(), PixelFormat::argb32);
    auto adjust = [this](double straight) { return std::clamp((straight - 0.5) * m_inputContrast + 0.5, 0.0, 1.0); };
    for (int y = 0; y < input.pixelsHigh(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(output.data() + std::size_t(y) * output.bytesPerRow());
        for (int x = 0; x < input.pixelsWide(); ++x) {
            std::uint32_t alpha = input.alphaAt(x, y);
            std::uint32_t pixel = 0;
            if (input.format() == PixelFormat::argb32) {
                std::memcpy(&pixel, input.data() + std::size_t(y) * input.bytesPerRow() + std::size_t(x) * 4, 4);
            } else {
                std::uint32_t grey = input.greyAt(x, y);
                // Grey input is widened to an opaque pixel with three equal components, so that
                // one loop serves both formats.
                pixel = 0xff000000u | grey << 16 | grey << 8 | grey;
            }
            std::uint32_t result = alpha << 24;
            for (int shift : { 16, 8, 0 }) {
                double premultiplied = double((pixel >> shift) & 0xff);
                // A transparent pixel skips the division by zero and stays 0, since the result is
                // multiplied by alpha 0. White at alpha 128 with contrast 0.3 gives 128 / 128 = 1,
                // then 0.65, then 0.65 × 128 = 83.
                double straight = alpha ? premultiplied / double(alpha) : 0;
                result |= std::uint32_t(std::lround(adjust(straight) * double(alpha))) << shift;
            }
            row[x] = result;
        }
    }
    return output;
}

} // namespace platform
