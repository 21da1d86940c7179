#pragma once

#include "platform/foundation/ArchiveClass.h"

namespace platform {

// Image's secure coding: an image travels in keyed archives as its PNG data ("pngData", the
// largest bitmap or a rendering), its size in points ("width", "height") and its template flag
// ("isTemplate"), recorded as "NSImage". Decoding fails for data that is not a PNG picture and for
// sizes that are negative, not finite or beyond sizeLimit points. Any thread.
struct ImageCoding {
    static constexpr double sizeLimit = 100000;

    static const ArchiveClass& archiveClass();
};

} // namespace platform
