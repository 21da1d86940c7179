#include "platform/graphics/BitmapImageRep.h"

#include "platform/graphics/GraphicsContext.h"

#include <cairo.h>

#include <cstring>

namespace platform {

namespace {

cairo_surface_t* makeSurface(const Bitmap& bitmap)
{
    if (bitmap.format() == PixelFormat::argb32) {
        return cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(bitmap.data()), CAIRO_FORMAT_ARGB32,
            bitmap.pixelsWide(), bitmap.pixelsHigh(), bitmap.bytesPerRow());
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.pixelsWide(), bitmap.pixelsHigh());
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < bitmap.pixelsHigh(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(y) * stride);
        for (int x = 0; x < bitmap.pixelsWide(); ++x) {
            std::uint32_t grey = bitmap.greyAt(x, y);
            row[x] = 0xff000000u | (grey << 16) | (grey << 8) | grey;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace

BitmapImageRep::BitmapImageRep(Bitmap bitmap)
    : m_bitmap(std::move(bitmap))
    , m_surface(makeSurface(m_bitmap))
{
}

BitmapImageRep::~BitmapImageRep()
{
    cairo_surface_destroy(m_surface);
}

bool BitmapImageRep::draw(GraphicsContext& context, const Rect& rect, Size) const
{
    if (m_bitmap.pixelsWide() == 0 || rect.size.width <= 0 || rect.size.height <= 0)
        return false;
    cairo_t* cr = context.cairoContext();
    cairo_save(cr);
    // Rows run top to bottom while y grows upwards: start at the top edge and mirror.
    cairo_translate(cr, rect.minX(), rect.maxY());
    cairo_scale(cr, rect.size.width / m_bitmap.pixelsWide(), -rect.size.height / m_bitmap.pixelsHigh());
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, m_bitmap.pixelsWide(), m_bitmap.pixelsHigh());
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}

} // namespace platform
