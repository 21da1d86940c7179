#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Rect.h"

#include <vector>

namespace platform {

// An outline made of straight and cubic Bézier segments, in points, filled (non-zero winding rule)
// or stroked by a `GraphicsContext`. A value type.
class Path {
public:
    enum class ElementKind { moveTo, lineTo, curveTo, close };
    struct Element {
        ElementKind kind;
        Point points[3];
    };

    static Path rect(const Rect& rect);
    // Corner radii are limited to half the rectangle's width and height.
    static Path roundedRect(const Rect& rect, double xRadius, double yRadius);
    static Path oval(const Rect& rect);
    // An open arc of the circle from `startAngle` to `endAngle` (radians, in the direction of
    // growing angles; at most one full turn).
    static Path arc(Point center, double radius, double startAngle, double endAngle);

    void moveTo(Point point);
    void lineTo(Point point);
    void curveTo(Point end, Point control1, Point control2);
    void close();
    // Adds another path's elements to this one.
    void append(const Path& other);

    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements;
};

} // namespace platform
