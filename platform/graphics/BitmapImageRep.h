#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/ImageRep.h"

#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A representation holding fixed pixels. Drawing scales them to the destination rectangle with
// bilinear filtering. Immutable; safe to draw from several threads.
class BitmapImageRep final : public ImageRep {
public:
    explicit BitmapImageRep(Bitmap bitmap);
    ~BitmapImageRep() override;
    BitmapImageRep(const BitmapImageRep&) = delete;
    BitmapImageRep& operator=(const BitmapImageRep&) = delete;

    const Bitmap& bitmap() const { return m_bitmap; }
    // The pixels as a cairo source (grey bitmaps converted to opaque colour).
    cairo_surface_t* surface() const { return m_surface; }

    int pixelsWide() const override { return m_bitmap.pixelsWide(); }
    int pixelsHigh() const override { return m_bitmap.pixelsHigh(); }
    bool draw(GraphicsContext& context, const Rect& rect, Size imageSize) const override;

private:
    Bitmap m_bitmap;
    cairo_surface_t* m_surface;
};

} // namespace platform
