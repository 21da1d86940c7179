/*
 * Declares the cairo drawing engine, which is obtained through create and owns its cairo context
 * and surface but not the pixels under them. The bitmap given to create must therefore outlive the
 * canvas and keep its memory in place.
 */
#pragma once

#include "platform/graphics/GraphicsCanvas.h"

#include <memory>
#include <vector>

// Repeats cairo's own typedefs, which C++ allows, so that including this header does not pull in
// cairo.h.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A GraphicsCanvas drawn with cairo over a bitmap's memory (see GraphicsCanvas).
class GraphicsCanvasCairo final : public GraphicsCanvas {
public:
    // None when cairo cannot draw into the pixels.
    static std::unique_ptr<GraphicsCanvasCairo> create(Bitmap& pixels, bool opaque, double scale);
    ~GraphicsCanvasCairo() override;

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    double deviceWidth(double width) const override;

    void setCompositingOperation(CompositingOperation operation) override;
    void clip(const Path& path) override;
    void fill(const Path& path, const Color& color, CompositingOperation operation) override;
    void stroke(const Path& path, const Color& color, const StrokeStyle& style, CompositingOperation operation) override;
    void drawWithAngularGradient(const Path& path, const AngularGradient& gradient, const StrokeStyle* strokeStyle, CompositingOperation operation) override;

    void beginGroup() override;
    void endGroup(double alpha) override;
    void endGroup(const Path& clipPath, CompositingOperation operation) override;
    void beginMask(Bitmap alpha, const Rect& rect) override;
    void endMask() override;

    void drawBitmap(const Bitmap& pixels, const Rect& rect) override;
    void drawText(std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options) override;

    void flush() override;

private:
    // A mask that has begun and not yet ended. The surface borrows the memory of alpha and must be
    // destroyed by hand before it. The matrix maps mask pixels to device, in the order
    // cairo_matrix_init takes: xx, yx, xy, yy, x0, y0.
    struct Mask {
        Bitmap alpha;
        cairo_surface_t* surface;
        double matrix[6];
    };

    // Takes over the caller's reference to the surface.
    GraphicsCanvasCairo(cairo_surface_t* surface, double scale);
    void addPath(const Path& path);
    void applyStrokeStyle(const StrokeStyle& style, CompositingOperation operation);

    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
    // A stack with the innermost mask last; endMask takes from the back.
    std::vector<Mask> m_masks;
};

} // namespace platform
