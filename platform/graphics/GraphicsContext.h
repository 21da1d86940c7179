#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/CompositingOperation.h"
#include "platform/graphics/LineStyle.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <vector>

namespace platform {

class GraphicsCanvas;
class Image;

// A place to draw: for now an offscreen bitmap, drawn by the GraphicsStack (which the first
// context loads). Coordinates are in points with the origin at the bottom left and y growing
// upwards (not flipped); a point covers `scale()` × `scale()` pixels.
//
// Each thread has its own current context (`current`), which image drawing handlers draw into.
// A context belongs to the thread that draws into it; it is not synchronised.
//
//     auto context = GraphicsContext::createBitmapContext(46, 24, PixelFormat::argb32, 2.0);
//     GraphicsContext::setCurrent(context);
//     image->draw({ 0, 0, 23, 12 });
//     GraphicsContext::setCurrent(nullptr);
//     Bitmap pixels = context->bitmap();
class GraphicsContext : public std::enable_shared_from_this<GraphicsContext> {
public:
    // A bitmap of the given pixel size, cleared to zero: black for grey8, transparent for argb32.
    // A grey8 context has no transparency: what is drawn is composited over its grey pixels.
    // None when a size is not positive or `scale` is not positive.
    static std::shared_ptr<GraphicsContext> createBitmapContext(int pixelsWide, int pixelsHigh, PixelFormat format, double scale = 1.0);

    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The calling thread's current context, or none.
    static std::shared_ptr<GraphicsContext> current();
    static void setCurrent(std::shared_ptr<GraphicsContext> context);

    double scale() const { return m_scale; }
    Size size() const;

    // Drawing state, saved and restored as a whole (clips included).
    void saveGraphicsState();
    void restoreGraphicsState();
    void setFillColor(const Color& color);
    void setStrokeColor(const Color& color);
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // The limit of a miter join's length, in line widths, beyond which it is bevelled (10 by default).
    void setMiterLimit(double limit);
    CompositingOperation compositingOperation() const;
    void setCompositingOperation(CompositingOperation operation);

    // Changes the coordinate system of later drawing, until the state is restored: translateBy
    // moves the origin by (dx, dy) points; angles are in radians, counter-clockwise while y grows
    // upwards.
    void translateBy(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotateBy(double radians);
    // Limits later drawing to the rectangle or the path's inside, until the state is restored.
    void clipToRect(const Rect& rect);
    void clipToPath(const Path& path);

    // Draws everything until the matching end into a transparent layer of its own, then
    // composites the layer at `alpha` (source-over). Layers nest; each saves the drawing state.
    void beginTransparencyLayer();
    void endTransparencyLayer(double alpha = 1.0);

    // Fill and stroke use the state's colours, line width and compositing operation.
    void fill(const Path& path);
    void stroke(const Path& path);
    // Fills a rectangle with the fill colour using `operation`, whatever the state's operation.
    void fillRect(const Rect& rect, CompositingOperation operation);
    // Fills or strokes (with the state's line style), painted by angle about `center` instead of
    // the state's colour: from `startAngle` to `endAngle` (radians, in the direction of growing
    // angles) the colours follow each other at even steps; the rest of the turn takes the last one.
    enum class PathDrawingMode { fill, stroke };
    void drawWithAngularGradient(const Path& path, PathDrawingMode mode, Point center, double startAngle, double endAngle, const std::vector<Color>& colors);

    // Limits later drawing to the mask stretched over `rect` until the state is restored: a grey
    // bitmap mask (without alpha) lets white pixels through and stops black ones; any other mask
    // lets its opaque pixels through. Without a saved state the clip lasts until `bitmap()`.
    void clipToMask(const Rect& rect, const Image& mask);

    // Draws the image scaled into `rect`; false when it has nothing to draw or its drawing
    // handler reports failure.
    bool drawImage(const Image& image, const Rect& rect, CompositingOperation operation = CompositingOperation::sourceOver);

    // The pixels drawn so far. Ends every saved state first, so that pending clipped drawing is
    // applied.
    Bitmap bitmap();
    // An image with a copy of the pixels, sized in points (pixels divided by the scale).
    std::shared_ptr<Image> makeImage();

    // For platform code that draws through the stack directly (text, image representations).
    GraphicsCanvas& canvas() const { return *m_canvas; }

private:
    struct State {
        Color fillColor = Color::black();
        Color strokeColor = Color::black();
        StrokeStyle strokeStyle;
        CompositingOperation operation = CompositingOperation::sourceOver;
        // Masks begun in this state, ended when it is restored.
        int maskCount = 0;
    };

    GraphicsContext(int pixelsWide, int pixelsHigh, PixelFormat format, double scale);
    void endMasks(State& state);

    // argb32 (opaque for a grey8 context); the canvas draws into its memory.
    Bitmap m_pixels;
    std::unique_ptr<GraphicsCanvas> m_canvas;
    PixelFormat m_format;
    double m_scale;
    std::vector<State> m_states;
};

} // namespace platform
