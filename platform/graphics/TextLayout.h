#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Rect.h"

#include <optional>
#include <string_view>

namespace platform {

class GraphicsContext;

enum class TextAlignment { left, center, right };

// How a text is broken into lines: without a width it is one line of its natural width; with a
// width, it wraps at word boundaries into at most `maximumNumberOfLines` lines (0: no limit), and
// the last line that does not fit ends in an ellipsis.
struct TextOptions {
    std::optional<double> width;
    int maximumNumberOfLines = 1;
    TextAlignment alignment = TextAlignment::left;
};

// Measures and draws text (with pango, in GraphicsStack). Metrics do not depend on the scale a
// text is drawn at (no hinting of metrics, unrounded glyph positions), so a view laid out once
// looks the same at scale 1 and 2. Any thread (pango's font map is per thread).
//
//     Size size = TextLayout::measure("Battery", Font::boldSystemFont(13));
//     TextLayout::draw(context, "Battery", Font::boldSystemFont(13), SystemColors::label(), { 10, 10, size.width, size.height });
class TextLayout {
public:
    // The size of the laid-out text in points, rounded up to whole points. An empty text has the
    // height of one line and no width.
    static Size measure(std::string_view text, const Font& font, const TextOptions& options = {});
    // Draws the text with its first line at the top of `rect` (y grows upwards in the context),
    // wrapped and aligned within rect's width as `options` say (options.width is ignored: the
    // rectangle's width is used). Nothing is clipped to the rectangle.
    static void draw(GraphicsContext& context, std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options = {});
};

} // namespace platform
