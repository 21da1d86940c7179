/*
 * Paints the built-in images with vector code. SystemImages::make matches the name and passes a
 * size, a template flag and a painter to drawnImage, which wraps the painter in a drawing handler.
 * The painter therefore runs when the image is drawn, not when it is made, and finds its target
 * through the current graphics context. Coordinates in each painter are tied to the size given in
 * make, so the two must change together.
 */
#include "platform/graphics/SystemImages.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/NamedImages.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace platform {

namespace {

using Painter = std::function<void(GraphicsContext&)>;

// Every system image is drawn in flipped coordinates (y grows downwards), like the artwork
// references they are drawn from.
std::shared_ptr<Image> drawnImage(Size size, bool isTemplate, Painter painter)
{
    // The handler owns the painter, because it outlives this call. It reports failure when there
    // is no current context to paint into.
    auto image = Image::createWithDrawingHandler(size, true, [painter = std::move(painter)](const Rect&) {
        auto context = GraphicsContext::current();
        if (!context)
            return false;
        painter(*context);
        return true;
    });
    image->setTemplate(isTemplate);
    return image;
}

// Sets all the stroke state it relies on, so a painter can call it in any order without depending
// on earlier strokes.
void strokeRound(GraphicsContext& context, const Path& path, double width, const Color& color)
{
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.setLineCap(LineCap::round);
    context.setLineJoin(LineJoin::round);
    context.stroke(path);
}

void fillPath(GraphicsContext& context, const Path& path, const Color& color)
{
    context.setFillColor(color);
    context.fill(path);
}

// The result is left open: nothing joins the last point to the first.
Path polyline(std::initializer_list<Point> points)
{
    Path path;
    bool first = true;
    for (Point point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

void bluetooth(GraphicsContext& context)
{
    // A single stroke without lifting the pen. Both diagonals cross the vertical line at (6, 9),
    // the middle of the 12 by 18 image.
    strokeRound(context, polyline({ { 2.5, 5.5 }, { 9.5, 12.5 }, { 6, 16 }, { 6, 2 }, { 9.5, 5.5 }, { 2.5, 12.5 } }), 1.5, Color::black());
}

void stopProgress(GraphicsContext& context)
{
    // Two separate strokes, since one polyline through all four points would also draw a line
    // between the diagonals.
    strokeRound(context, polyline({ { 3.5, 3.5 }, { 10.5, 10.5 } }), 2, Color::black());
    strokeRound(context, polyline({ { 10.5, 3.5 }, { 3.5, 10.5 } }), 2, Color::black());
}

void alarm(GraphicsContext& context)
{
    strokeRound(context, Path::oval({ 3, 4, 12, 12 }), 1.5, Color::black());
    // The hands meet at (9, 10), which is the centre of the ring above.
    strokeRound(context, polyline({ { 9, 6.5 }, { 9, 10 }, { 11.5, 11.5 } }), 1.5, Color::black());
    strokeRound(context, polyline({ { 5, 15 }, { 3.5, 17 } }), 1.5, Color::black());
    strokeRound(context, polyline({ { 13, 15 }, { 14.5, 17 } }), 1.5, Color::black());
    fillPath(context, Path::oval({ 0.5, 0.5, 5, 5 }), Color::black());
    fillPath(context, Path::oval({ 12.5, 0.5, 5, 5 }), Color::black());
}

void computer(GraphicsContext& context)
{
    // Painted from back to front: the screen covers the case except for a border 2 wide, and the
    // stand starts at y 23, the lower edge of the case.
    fillPath(context, Path::roundedRect({ 2, 4, 28, 19 }, 2, 2), Color::grey(0.25));
    fillPath(context, Path::rect({ 4, 6, 24, 15 }), Color { 0.35, 0.62, 0.95, 1 });
    fillPath(context, polyline({ { 13, 23 }, { 19, 23 }, { 20, 27 }, { 12, 27 } }), Color::grey(0.55));
    fillPath(context, Path::roundedRect({ 9, 27, 14, 2 }, 1, 1), Color::grey(0.45));
}

void statusLight(GraphicsContext& context, const Color& rim, const Color& body)
{
    fillPath(context, Path::oval({ 2, 2, 12, 12 }), rim);
    // The body is inset by 1 on each side, so that much of the rim stays visible around it.
    fillPath(context, Path::oval({ 3, 3, 10, 10 }), body);
    fillPath(context, Path::oval({ 5, 4, 6, 3.5 }), Color::white(0.45));
}

void gear(GraphicsContext& context)
{
    constexpr int teeth = 8;
    constexpr double centre = 16;
    Path outline;
    for (int step = 0; step < teeth * 4; ++step) {
        // Each tooth takes four steps of 11.25 degrees, two at the outer radius and two at the
        // inner one. Turning back by half a step centres the first tooth on angle 0, with its
        // corners at -5.625 and 5.625 degrees.
        double angle = step * std::numbers::pi / (teeth * 2) - std::numbers::pi / (teeth * 4);
        double radius = (step % 4 < 2) ? 14 : 10.5;
        Point point { centre + radius * std::cos(angle), centre + radius * std::sin(angle) };
        if (step == 0)
            outline.moveTo(point);
        else
            outline.lineTo(point);
    }
    outline.close();
    fillPath(context, outline, Color::grey(0.45));
    fillPath(context, Path::oval({ 8, 8, 16, 16 }), Color::grey(0.62));
    // The middle is painted in a light grey, not cut out, so it stays opaque on any background.
    fillPath(context, Path::oval({ 12.5, 12.5, 7, 7 }), Color::grey(0.92));
}

} // namespace

std::shared_ptr<Image> SystemImages::make(std::string_view name)
{
    // The images made as templates are painted in plain black; the others keep their own colours.
    if (name == NamedImages::bluetoothTemplate)
        return drawnImage({ 12, 18 }, true, bluetooth);
    if (name == NamedImages::stopProgressFreestandingTemplate)
        return drawnImage({ 14, 14 }, true, stopProgress);
    if (name == NamedImages::touchBarAlarmTemplate)
        return drawnImage({ 18, 18 }, true, alarm);
    if (name == NamedImages::computer)
        return drawnImage({ 32, 32 }, false, computer);
    if (name == NamedImages::statusAvailable)
        return drawnImage({ 16, 16 }, false, [](GraphicsContext& context) { statusLight(context, { 0.1, 0.5, 0.15, 1 }, { 0.2, 0.78, 0.3, 1 }); });
    if (name == NamedImages::statusUnavailable)
        return drawnImage({ 16, 16 }, false, [](GraphicsContext& context) { statusLight(context, { 0.6, 0.1, 0.1, 1 }, { 0.9, 0.22, 0.2, 1 }); });
    if (name == NamedImages::preferencesGeneral)
        return drawnImage({ 32, 32 }, false, gear);
    return nullptr;
}

} // namespace platform
