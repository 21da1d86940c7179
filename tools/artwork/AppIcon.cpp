/*
 * Draws the application icon from vector shapes on a 64-point canvas and rasterises it at the
 * pixel size asked for. The scale is set once on the bitmap context, so the drawing code works in
 * points whatever the size.
 */
#include "tools/artwork/AppIcon.h"

#include "platform/graphics/GraphicsContext.h"

namespace ampora::artwork {

namespace {

constexpr double canvas = 64;
constexpr platform::Color tile { 0.05, 0.37, 0.43 };
constexpr platform::Color ink = platform::Color::white();
constexpr platform::Color charge { 0.47, 0.87, 0.43 };

// In points, origin at the bottom left: the tile, then the battery standing upright on it.
void draw(platform::GraphicsContext& context)
{
    context.setFillColor(tile);
    context.fill(platform::Path::roundedRect({ 4, 4, 56, 56 }, 13, 13));
    context.setStrokeColor(ink);
    context.setLineWidth(3.5);
    // The line reaches 1.75 points beyond its path, so the body's top edge is at 48.25 + 1.75 =
    // 50, exactly where the nub begins.
    context.stroke(platform::Path::roundedRect({ 21.75, 11.75, 20.5, 36.5 }, 5, 5));
    context.setFillColor(ink);
    context.fill(platform::Path::roundedRect({ 27, 50, 10, 4.5 }, 1.5, 1.5));
    context.setFillColor(charge);
    context.fill(platform::Path::roundedRect({ 26, 16, 12, 21 }, 2, 2));
}

} // namespace

const std::vector<int>& AppIcon::pixelSizes()
{
    static const std::vector<int> sizes { 16, 22, 24, 32, 48, 64, 128, 256, 512 };
    return sizes;
}

platform::Bitmap AppIcon::render(int pixels)
{
    // Dividing by a double keeps fractional scales: 16 pixels give 0.25.
    auto context = platform::GraphicsContext::createBitmapContext(pixels, pixels, platform::PixelFormat::argb32, pixels / canvas);
    if (!context)
        return platform::Bitmap(0, 0, platform::PixelFormat::argb32);
    draw(*context);
    return context->bitmap();
}

} // namespace ampora::artwork
