#pragma once

#include "platform/graphics/ImageRep.h"

#include <functional>

namespace platform {

// A representation drawn on demand: each time the image is drawn, the handler draws into the
// current graphics context, given the image's bounds (0, 0, width, height) in the image's own
// coordinates, which the context maps onto the destination; drawing outside the bounds is cut
// off. In a flipped representation y grows downwards from the top edge. The handler returns
// false when it drew nothing.
//
// The handler runs on the thread that draws the image, possibly on several threads at once.
class CustomImageRep final : public ImageRep {
public:
    using DrawingHandler = std::function<bool(const Rect& bounds)>;

    CustomImageRep(bool flipped, DrawingHandler handler);

    bool isFlipped() const { return m_flipped; }

    int pixelsWide() const override { return 0; }
    int pixelsHigh() const override { return 0; }
    bool draw(GraphicsContext& context, const Rect& rect, Size imageSize) const override;

private:
    bool m_flipped;
    DrawingHandler m_handler;
};

} // namespace platform
