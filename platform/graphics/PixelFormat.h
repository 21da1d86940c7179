#pragma once

namespace platform {

// Layout of a bitmap's pixels.
enum class PixelFormat {
    // One byte per pixel, 0 black to 255 white, no transparency.
    grey8,
    // Four bytes per pixel in one native-endian 32-bit word: alpha in the high byte, then red,
    // green and blue, the colours premultiplied by alpha.
    argb32,
};

} // namespace platform
