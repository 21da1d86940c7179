#pragma once

#include <cstdint>

namespace platform {

// Layout of a bitmap's pixels.
enum class PixelFormat {
    // One byte per pixel, 0 black to 255 white, no transparency.
    grey8,
    // Four bytes per pixel in one native-endian 32-bit word: alpha in the high byte, then red,
    // green and blue, the colours premultiplied by alpha.
    argb32,
};

// A premultiplied colour component (0-255) of a pixel with opacity `alpha` (0-255), straight.
inline std::uint8_t unpremultiplied(std::uint32_t component, std::uint32_t alpha)
{
    return alpha ? std::uint8_t((component * 255 + alpha / 2) / alpha) : 0;
}

} // namespace platform
