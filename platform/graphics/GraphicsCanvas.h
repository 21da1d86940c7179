#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/CompositingOperation.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/LineStyle.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/TextLayout.h"

#include <string_view>
#include <vector>

namespace platform {

// Colours painted by angle about a centre (see GraphicsContext::drawWithAngularGradient).
struct AngularGradient {
    Point center;
    double startAngle = 0;
    double endAngle = 0;
    std::vector<Color> colors;
};

// The drawing engine behind a GraphicsContext, made by GraphicsStack over the context's pixels.
// Its state (transform, clip, current compositing operation, groups, pending masks) changes only
// through these calls; save and restore keep the transform, the clip and the current operation.
// Fills and strokes make their operation the current one; text and bitmaps are drawn with the
// current one. The canvas starts with y growing upwards and `scale` pixels per point.
//
// Used by one thread at a time (that of its context).
class GraphicsCanvas {
public:
    virtual ~GraphicsCanvas() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double radians) = 0;
    // The device width, in pixels, of a horizontal distance in current coordinates.
    virtual double deviceWidth(double width) const = 0;

    virtual void setCompositingOperation(CompositingOperation operation) = 0;
    // Intersects the clip with the path's inside (non-zero winding rule).
    virtual void clip(const Path& path) = 0;
    virtual void fill(const Path& path, const Color& color, CompositingOperation operation) = 0;
    virtual void stroke(const Path& path, const Color& color, const StrokeStyle& style, CompositingOperation operation) = 0;
    // Fills (no style) or strokes the path painted by the gradient.
    virtual void drawWithAngularGradient(const Path& path, const AngularGradient& gradient, const StrokeStyle* strokeStyle, CompositingOperation operation) = 0;

    // Draws into a transparent group until the matching end, which paints the group over what
    // was there at `alpha` (source-over), or with `operation` inside `clipPath`.
    virtual void beginGroup() = 0;
    virtual void endGroup(double alpha) = 0;
    virtual void endGroup(const Path& clipPath, CompositingOperation operation) = 0;
    // Draws into a group until the matching endMask, which paints the group through `alpha`
    // (a grey8 bitmap of opacities, its edges padded) stretched over `rect`.
    virtual void beginMask(Bitmap alpha, const Rect& rect) = 0;
    virtual void endMask() = 0;

    // Draws argb32 pixels scaled into `rect` with bilinear filtering, the first row at the top.
    virtual void drawBitmap(const Bitmap& pixels, const Rect& rect) = 0;
    // See TextLayout::draw.
    virtual void drawText(std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options) = 0;

    // Finishes pending drawing, so that the pixels can be read.
    virtual void flush() = 0;
};

} // namespace platform
