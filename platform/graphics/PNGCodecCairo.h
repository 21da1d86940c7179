#pragma once

#include "platform/graphics/Bitmap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// PNG decoding with cairo and encoding with libpng, for GraphicsStackCairo (see
// GraphicsStack::decodePNG and encodePNG). Any thread.
struct PNGCodecCairo {
    static bool decode(std::span<const std::uint8_t> data, Bitmap& pixels);
    static std::vector<std::uint8_t> encode(const Bitmap& bitmap);
};

} // namespace platform
