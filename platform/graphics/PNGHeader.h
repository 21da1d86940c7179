#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// The pixel size of PNG data, read from its signature and IHDR chunk without decoding: none when
// they are missing, damaged (CRC), describe no valid PNG picture, or a picture beyond
// `maximumPixelCount` (refused before decoding, so that data from outside cannot make the process
// allocate gigabytes). Any thread.
struct PNGHeader {
    static constexpr std::uint64_t maximumPixelCount = 4096ull * 4096ull;

    int pixelsWide = 0;
    int pixelsHigh = 0;

    static std::optional<PNGHeader> read(std::span<const std::uint8_t> data);
};

} // namespace platform
