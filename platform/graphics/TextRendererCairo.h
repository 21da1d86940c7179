#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/TextLayout.h"

#include <string_view>

typedef struct _cairo cairo_t;

namespace platform {

// Text measured and drawn with pango, for the graphics module (see TextLayout). Any thread
// (pango's font map is per thread).
struct TextRendererCairo {
    static Size measure(std::string_view text, const Font& font, const TextOptions& options);
    static void draw(cairo_t* cairo, std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options);
};

} // namespace platform
