#include "platform/graphics/CustomImageRep.h"

#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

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
    cairo_t* cr = context.cairoContext();
    context.saveGraphicsState();
    // Like any image, a drawn one ends at its edges.
    cairo_rectangle(cr, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
    cairo_clip(cr);
    if (m_flipped) {
        cairo_translate(cr, rect.minX(), rect.maxY());
        cairo_scale(cr, rect.size.width / imageSize.width, -rect.size.height / imageSize.height);
    } else {
        cairo_translate(cr, rect.minX(), rect.minY());
        cairo_scale(cr, rect.size.width / imageSize.width, rect.size.height / imageSize.height);
    }
    bool drawn = m_handler(Rect { 0, 0, imageSize.width, imageSize.height });
    context.restoreGraphicsState();
    return drawn;
}

} // namespace platform
