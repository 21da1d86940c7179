#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ampora::artwork {

// One built-in picture: the name of its constant in the generated source and its PNG data.
struct ArtworkEntry {
    std::string name;
    int pixelsWide;
    int pixelsHigh;
    std::vector<std::uint8_t> png;
};

} // namespace ampora::artwork
