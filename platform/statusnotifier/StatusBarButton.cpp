/*
 * Keeps a status item's image and title, asks for a redraw when either is set, and draws the image
 * centred.
 */
#include "platform/statusnotifier/StatusBarButton.h"

#include "platform/dispatch/ThreadChecks.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform {

void StatusBarButton::setImage(std::shared_ptr<Image> image)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    changed("image", [&] { m_image = std::move(image); });
    setNeedsDisplay();
}

void StatusBarButton::setTitle(std::string title)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    if (title == m_title)
        return;
    changed("title", [&] { m_title = std::move(title); });
    setNeedsDisplay();
}

void StatusBarButton::draw(GraphicsContext& context)
{
    if (!m_image)
        return;
    const Size size = m_image->size();
    const Rect box = bounds();
    // A 16 by 16 image in a 26 by 22 button lands at (5, 3); a larger image gets a negative origin
    // and overhangs evenly.
    context.drawImage(*m_image, { box.size.width / 2 - size.width / 2, box.size.height / 2 - size.height / 2, size.width, size.height });
}

}
