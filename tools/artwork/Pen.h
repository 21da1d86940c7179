#pragma once

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace ampora::artwork {

// Drawing helpers for the artwork, in flipped coordinates (y grows downwards, as in the sizes
// of the picture tables), black ink only: the pictures are templates and only opacity counts.
class Pen {
public:
    explicit Pen(platform::GraphicsContext& context)
        : m_context(context)
    {
    }

    static platform::Path polygon(std::initializer_list<platform::Point> points, bool closed = true);

    void fill(const platform::Path& path, double opacity = 1);
    void stroke(const platform::Path& path, double width, double opacity = 1);
    // Fills and strokes the path, which widens it by half the width on every side.
    void fillWidened(const platform::Path& path, double width);
    // Removes ink under the path (cut-outs such as screens and gaps).
    void erase(const platform::Path& path);
    void eraseStroke(const platform::Path& path, double width);

    // Renders a drawing of `points` size at `scale` into PNG data (grey with alpha).
    static std::vector<std::uint8_t> render(platform::Size points, double scale, const std::function<void(Pen&)>& drawing,
        int& pixelsWide, int& pixelsHigh);

private:
    platform::GraphicsContext& m_context;
};

} // namespace ampora::artwork
