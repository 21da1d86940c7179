#pragma once

#include "platform/appkit/View.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

// For tests: content of a status button, a rectangle filled with one colour (transparent around
// it in a wider button). Header only; main thread only.
class TestSwatch final : public View {
public:
    explicit TestSwatch(Color color, Rect frame = { 0, 0, 22, 22 })
        : View(frame)
        , m_color(color)
    {
    }
    void setColor(Color color)
    {
        m_color = color;
        setNeedsDisplay();
    }
    void draw(GraphicsContext& context) override
    {
        context.setFillColor(m_color);
        context.fillRect(bounds(), CompositingOperation::copy);
    }

private:
    Color m_color;
};

}
