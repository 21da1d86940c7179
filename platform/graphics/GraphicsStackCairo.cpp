/*
 * Forwards each GraphicsStack operation to the cairo canvas, PNG codec or text renderer. The
 * methods keep no state between calls, and bitmaps are passed on by reference, so a canvas or a
 * decode works on the caller's own Bitmap.
 */
#include "platform/graphics/GraphicsStackCairo.h"

#include "platform/graphics/GraphicsCanvasCairo.h"
#include "platform/graphics/PNGCodecCairo.h"
#include "platform/graphics/TextRendererCairo.h"

namespace platform {

std::unique_ptr<GraphicsCanvas> GraphicsStackCairo::createCanvas(Bitmap& pixels, bool opaque, double scale)
{
    return GraphicsCanvasCairo::create(pixels, opaque, scale);
}

bool GraphicsStackCairo::decodePNG(std::span<const std::uint8_t> data, Bitmap& pixels)
{
    return PNGCodecCairo::decode(data, pixels);
}

std::vector<std::uint8_t> GraphicsStackCairo::encodePNG(const Bitmap& bitmap)
{
    return PNGCodecCairo::encode(bitmap);
}

Size GraphicsStackCairo::measureText(std::string_view text, const Font& font, const TextOptions& options)
{
    return TextRendererCairo::measure(text, font, options);
}

} // namespace platform
