#pragma once

#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"

#include <cmath>

namespace platform {

// A rectangle given by its origin (the corner of smallest coordinates) and its size.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    Point center() const { return { origin.x + size.width / 2, origin.y + size.height / 2 }; }

    // Shrinks the rectangle by dx on the left and right and by dy at the bottom and top.
    Rect insetBy(double dx, double dy) const
    {
        return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
    }

    // The smallest rectangle of whole coordinates that holds this one: origin rounded down,
    // far edges rounded up.
    Rect integral() const
    {
        double x = std::floor(minX());
        double y = std::floor(minY());
        return { x, y, std::ceil(maxX()) - x, std::ceil(maxY()) - y };
    }

    // The rectangle of `size` whose centre is `center`.
    static Rect centered(Point center, Size size)
    {
        return { center.x - size.width / 2, center.y - size.height / 2, size.width, size.height };
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace platform
