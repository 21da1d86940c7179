#pragma once

#include "tools/artwork/ArtworkEntry.h"

#include <vector>

namespace ampora::artwork {

// The six parts of the battery glyph and the ambiguous battery, each at 1x and 2x (names end
// in "1x" and "2x").
class GlyphParts {
public:
    static std::vector<ArtworkEntry> render();
};

} // namespace ampora::artwork
