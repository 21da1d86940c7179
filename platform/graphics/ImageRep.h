#pragma once

#include "platform/graphics/Rect.h"

namespace platform {

class GraphicsContext;

// One way of producing an image's pixels. Representations are immutable once made and may be
// drawn from several threads at once.
class ImageRep {
public:
    virtual ~ImageRep() = default;

    // The pixel size, or 0 × 0 for a representation that draws at any resolution.
    virtual int pixelsWide() const = 0;
    virtual int pixelsHigh() const = 0;

    // Draws into `rect` (in the context's current coordinates) an image whose size in points is
    // `imageSize`; false when nothing was drawn.
    virtual bool draw(GraphicsContext& context, const Rect& rect, Size imageSize) const = 0;
};

} // namespace platform
