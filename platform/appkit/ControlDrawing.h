#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Rect.h"
#include "platform/graphics/TextLayout.h"

#include <string_view>

namespace platform {

class GraphicsContext;

// Drawing shared by the controls: every control looks alike through these. Main thread.
struct ControlDrawing {
    // The colour as a disabled control shows it.
    static Color dimmed(const Color& color, bool enabled) { return enabled ? color : Color { color.red, color.green, color.blue, color.alpha * 0.4 }; }
    // A rounded rectangle filled and outlined (a hairline inside the rectangle).
    static void bezel(GraphicsContext& context, const Rect& rect, double radius, const Color& fill, const Color& border);
    // The keyboard focus ring around a control's rounded rectangle.
    static void focusRing(GraphicsContext& context, const Rect& rect, double radius);
    // One line of text centred vertically in `rect`, aligned horizontally as given.
    static void centredText(GraphicsContext& context, std::string_view text, const Font& font, const Color& color, const Rect& rect, TextAlignment alignment);
};

} // namespace platform
