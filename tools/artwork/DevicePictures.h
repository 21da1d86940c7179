#pragma once

#include "tools/artwork/ArtworkEntry.h"

#include <vector>

namespace ampora::artwork {

// The 26 device pictures, each drawn once at its pixel size (one point per pixel).
class DevicePictures {
public:
    static std::vector<ArtworkEntry> render();
};

} // namespace ampora::artwork
