/*
 * Draws an image by calling its handler, after mapping the image's own coordinates onto the
 * destination rectangle. The handler is given only bounds, so the context must already be the
 * current one, as GraphicsContext::drawImage makes it.
 */
#include "platform/graphics/CustomImageRep.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform {

CustomImageRep::CustomImageRep(bool flipped, DrawingHandler handler)
    : m_flipped(flipped)
    , m_handler(std::move(handler))
{
}

bool CustomImageRep::draw(GraphicsContext& context, const Rect& rect, Size imageSize) const
{
    if (!m_handler || imageSize.width <= 0 || imageSize.height <= 0)
        return false;
    context.saveGraphicsState();
    // Like any image, a drawn one ends at its edges.
    context.clipToRect(rect);
    if (m_flipped) {
        // The origin moves to the top edge and y is mirrored: for an image 10 high in a rectangle
        // 20 high, the handler's y = 3 lands 6 below the top.
        context.translateBy(rect.minX(), rect.maxY());
        context.scaleBy(rect.size.width / imageSize.width, -rect.size.height / imageSize.height);
    } else {
        context.translateBy(rect.minX(), rect.minY());
        context.scaleBy(rect.size.width / imageSize.width, rect.size.height / imageSize.height);
    }
    bool drawn = m_handler(Rect { 0, 0, imageSize.width, imageSize.height });
    context.restoreGraphicsState();
    return drawn;
}

} // namespace platform
