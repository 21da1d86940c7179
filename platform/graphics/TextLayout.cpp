/*
 * Passes measuring to the shared graphics stack and drawing to the context's canvas, so a text can
 * be measured without a context.
 */
#include "platform/graphics/TextLayout.h"

#include "platform/graphics/GraphicsCanvas.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/GraphicsStack.h"

namespace platform {

Size TextLayout::measure(std::string_view text, const Font& font, const TextOptions& options)
{
    return GraphicsStack::shared().measureText(text, font, options);
}

void TextLayout::draw(GraphicsContext& context, std::string_view text, const Font& font, const Color& color, const Rect& rect, const TextOptions& options)
{
    // Only drawing skips empty text; measuring it still has to give a line height.
    if (text.empty())
        return;
    context.canvas().drawText(text, font, color, rect, options);
}

} // namespace platform
