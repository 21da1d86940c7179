#pragma once

#include "platform/graphics/GraphicsStack.h"

namespace platform {

// The graphics module's GraphicsStack: cairo, pango and libpng (see GraphicsStack).
class GraphicsStackCairo final : public GraphicsStack {
public:
    std::unique_ptr<GraphicsCanvas> createCanvas(Bitmap& pixels, bool opaque, double scale) override;
    bool decodePNG(std::span<const std::uint8_t> data, Bitmap& pixels) override;
    std::vector<std::uint8_t> encodePNG(const Bitmap& bitmap) override;
    Size measureText(std::string_view text, const Font& font, const TextOptions& options) override;
};

} // namespace platform
