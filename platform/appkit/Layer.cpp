/*
 * Converts between a layer's centre-based position and its frame, and draws background, contents
 * and a view's own drawing under one clip.
 */
#include "platform/appkit/Layer.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform {

Rect Layer::frame() const
{
    return { m_position.x - m_size.width / 2, m_position.y - m_size.height / 2, m_size.width, m_size.height };
}

void Layer::setFrame(const Rect& frame)
{
    m_size = frame.size;
    // A frame of 10, 20, 40, 10 gives position 30, 25, from which frame() gets back 10, 20.
    m_position = frame.center();
}

void Layer::render(GraphicsContext& context, const std::function<void()>& content) const
{
    const Rect rect = bounds();
    context.saveGraphicsState();
    if (m_cornerRadius > 0)
        context.clipToPath(Path::roundedRect(rect, m_cornerRadius, m_cornerRadius));
    // A mask without contents clips to an empty rectangle, so nothing is drawn.
    if (m_mask) {
        if (m_mask->m_contents)
            context.clipToMask(m_mask->frame(), *m_mask->m_contents);
        else
            context.clipToRect({});
    }
    if (m_backgroundColor) {
        context.setFillColor(*m_backgroundColor);
        context.fillRect(rect, CompositingOperation::sourceOver);
    }
    if (m_contents)
        context.drawImage(*m_contents, rect);
    content();
    context.restoreGraphicsState();
}

} // namespace platform
