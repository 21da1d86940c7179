/*
 * Implements the drawing operations and turns a drawing function into PNG data. The operations set
 * the context state they depend on before painting, so callers can mix them in any order, while
 * the ink itself accumulates in call order. The render function supplies the context: it wraps the
 * drawing in an image handler and rasterises that image at the requested scale.
 */
#include "tools/artwork/Pen.h"

namespace ampora::artwork {

using platform::Color;
using platform::CompositingOperation;
using platform::Path;

Path Pen::polygon(std::initializer_list<platform::Point> points, bool closed)
{
    Path path;
    bool first = true;
    for (auto point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    if (closed)
        path.close();
    return path;
}

void Pen::fill(const Path& path, double opacity)
{
    m_context.setCompositingOperation(CompositingOperation::sourceOver);
    m_context.setFillColor(Color::black(opacity));
    m_context.fill(path);
}

void Pen::stroke(const Path& path, double width, double opacity)
{
    m_context.setCompositingOperation(CompositingOperation::sourceOver);
    m_context.setStrokeColor(Color::black(opacity));
    m_context.setLineWidth(width);
    // Round caps lengthen an open line by half its width at each end.
    m_context.setLineCap(platform::LineCap::round);
    m_context.setLineJoin(platform::LineJoin::round);
    m_context.stroke(path);
}

void Pen::fillWidened(const Path& path, double width)
{
    // Both steps use full opacity; with less, the overlap of fill and line would come out darker.
    fill(path);
    stroke(path, width);
}

void Pen::erase(const Path& path)
{
    // This mode keeps the existing ink in proportion to one minus the source's alpha, so opaque
    // black removes it completely and the colour is irrelevant.
    m_context.setCompositingOperation(CompositingOperation::destinationOut);
    m_context.setFillColor(Color::black());
    m_context.fill(path);
    m_context.setCompositingOperation(CompositingOperation::sourceOver);
}

void Pen::eraseStroke(const Path& path, double width)
{
    m_context.setCompositingOperation(CompositingOperation::destinationOut);
    m_context.setStrokeColor(Color::black());
    m_context.setLineWidth(width);
    m_context.setLineCap(platform::LineCap::round);
    m_context.setLineJoin(platform::LineJoin::round);
    m_context.stroke(path);
    m_context.setCompositingOperation(CompositingOperation::sourceOver);
}

std::vector<std::uint8_t> Pen::render(platform::Size points, double scale, const std::function<void(Pen&)>& drawing,
    int& pixelsWide, int& pixelsHigh)
{
    // The handler captures by reference, which holds because the image is rendered before this
    // function returns.
    auto image = platform::Image::createWithDrawingHandler(points, true, [&](const platform::Rect&) {
        Pen pen(*platform::GraphicsContext::current());
        drawing(pen);
        return true;
    });
    platform::Bitmap pixels = image->renderBitmap(scale);
    // Read from the bitmap, so the caller gets the real size: 23 by 12 points at scale 2 give 46
    // by 24.
    pixelsWide = pixels.pixelsWide();
    pixelsHigh = pixels.pixelsHigh();
    return pixels.pngData();
}

} // namespace ampora::artwork
