/*
 * Draws the bezel, focus ring and text line that controls share. The functions keep no state of
 * their own, but they leave the fill colour, stroke colour and line width they set in the context.
 */
#include "platform/appkit/ControlDrawing.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/SystemColors.h"

#include <cmath>

namespace platform {

void ControlDrawing::bezel(GraphicsContext& context, const Rect& rect, double radius, const Color& fill, const Color& border)
{
    context.setFillColor(border);
    context.fill(Path::roundedRect(rect, radius, radius));
    context.setFillColor(fill);
    // One device pixel in points: 0.5 at scale 2. The border is what remains visible of the larger
    // shape around the inset fill, and the inner radius shrinks equally to keep the corners
    // concentric.
    const double inset = 1.0 / context.scale();
    context.fill(Path::roundedRect(rect.insetBy(inset, inset), std::max(0.0, radius - inset), std::max(0.0, radius - inset)));
}

void ControlDrawing::focusRing(GraphicsContext& context, const Rect& rect, double radius)
{
    Color accent = SystemColors::controlAccent();
    context.setStrokeColor({ accent.red, accent.green, accent.blue, 0.5 });
    context.setLineWidth(3);
    // A 3 point line centred 1.5 points outside covers the band from the rectangle's edge to 3
    // points beyond it.
    context.stroke(Path::roundedRect(rect.insetBy(-1.5, -1.5), radius + 1.5, radius + 1.5));
}

void ControlDrawing::centredText(GraphicsContext& context, std::string_view text, const Font& font, const Color& color, const Rect& rect, TextAlignment alignment)
{
    Size size = TextLayout::measure(text, font);
    // Whole points keep the text on the same pixel grid at scale 1 and 2.
    double top = std::round(rect.center().y + size.height / 2);
    TextLayout::draw(context, text, font, color, { rect.minX(), top - size.height, rect.size.width, size.height }, { std::nullopt, 1, alignment });
}

} // namespace platform
