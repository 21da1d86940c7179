#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class GraphicsContext;
class Image;

// What a view draws beneath its content and how its content is cut out, once the view has a layer
// (View::setWantsLayer): a background colour, a corner radius, contents (an image stretched over the
// bounds) and a mask layer whose contents' opacity lets the view's drawing through.
//
// Geometry follows the original platform's layers: `bounds` (origin 0,0 and a size), `position`
// (where the centre of the bounds lies in the superlayer's coordinates) and `frame`, which is the
// two combined; setting the frame sets position and bounds. A view's own layer always has the
// view's bounds as its frame. `contentsScale` is the pixels per point of the contents' image (kept;
// images carry their own size in points).
//
//     auto mask = std::make_shared<Layer>();
//     mask->setContentsScale(2);
//     mask->setFrame({ 0, 0, glyph->size().width, glyph->size().height });
//     mask->setPosition(host->bounds().center());
//     mask->setContents(glyph);
//     host->setMask(mask);
//
// Main thread only.
class Layer {
public:
    Layer() = default;

    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return { 0, 0, m_size.width, m_size.height }; }
    void setBounds(const Rect& bounds) { m_size = bounds.size; }
    Point position() const { return m_position; }
    void setPosition(Point position) { m_position = position; }

    std::optional<Color> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color) { m_backgroundColor = color; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    std::shared_ptr<Image> contents() const { return m_contents; }
    void setContents(std::shared_ptr<Image> image) { m_contents = std::move(image); }
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }
    std::shared_ptr<Layer> mask() const { return m_mask; }
    void setMask(std::shared_ptr<Layer> mask) { m_mask = std::move(mask); }

    // For the view that owns the layer: draws the background and contents in the layer's bounds
    // (rounded by the corner radius), then `content`, everything clipped to the rounded bounds and
    // through the mask.
    void render(GraphicsContext& context, const std::function<void()>& content) const;

private:
    Size m_size;
    Point m_position;
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius = 0;
    std::shared_ptr<Image> m_contents;
    double m_contentsScale = 1;
    std::shared_ptr<Layer> m_mask;
};

} // namespace platform
