/*
 * Records outlines as a flat list of elements in the order they were added. The rectangle, oval
 * and arc factories compose them from moveTo, lineTo, curveTo and close, and each of those appends
 * one element without looking at what came before. Round shapes are approximated by cubic Béziers
 * of at most a quarter turn each.
 */
#include "platform/graphics/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// Control-point distance of a cubic Bézier quarter circle, as a fraction of the radius.
constexpr double kappa = 0.5522847498307936;

} // namespace

Path Path::rect(const Rect& rect)
{
    Path path;
    path.moveTo({ rect.minX(), rect.minY() });
    path.lineTo({ rect.maxX(), rect.minY() });
    path.lineTo({ rect.maxX(), rect.maxY() });
    path.lineTo({ rect.minX(), rect.maxY() });
    path.close();
    return path;
}

Path Path::roundedRect(const Rect& rect, double xRadius, double yRadius)
{
    // The clamp needs a width and height that are not negative, since std::clamp requires its
    // lower bound not to exceed the upper one.
    double rx = std::clamp(xRadius, 0.0, rect.size.width / 2);
    double ry = std::clamp(yRadius, 0.0, rect.size.height / 2);
    if (rx == 0 || ry == 0)
        return Path::rect(rect);
    double cx = rx * kappa;
    double cy = ry * kappa;
    double x0 = rect.minX(), x1 = rect.maxX(), y0 = rect.minY(), y1 = rect.maxY();

    Path path;
    path.moveTo({ x0 + rx, y0 });
    path.lineTo({ x1 - rx, y0 });
    // In a 10 by 10 rectangle at the origin with radii 5, this curve runs from (5, 0) to (10, 5)
    // with controls near (7.76, 0) and (10, 2.24).
    path.curveTo({ x1, y0 + ry }, { x1 - rx + cx, y0 }, { x1, y0 + ry - cy });
    path.lineTo({ x1, y1 - ry });
    path.curveTo({ x1 - rx, y1 }, { x1, y1 - ry + cy }, { x1 - rx + cx, y1 });
    path.lineTo({ x0 + rx, y1 });
    path.curveTo({ x0, y1 - ry }, { x0 + rx - cx, y1 }, { x0, y1 - ry + cy });
    path.lineTo({ x0, y0 + ry });
    path.curveTo({ x0 + rx, y0 }, { x0, y0 + ry - cy }, { x0 + rx - cx, y0 });
    path.close();
    return path;
}

Path Path::oval(const Rect& rect)
{
    return roundedRect(rect, rect.size.width / 2, rect.size.height / 2);
}

Path Path::arc(Point center, double radius, double startAngle, double endAngle)
{
    // An end angle before the start gives an empty sweep; it does not wrap round.
    double sweep = std::clamp(endAngle - startAngle, 0.0, 2 * std::numbers::pi);
    // One segment per quarter turn or part of one. The small subtraction keeps rounding noise in a
    // half turn from adding a third segment, and the minimum of one keeps the division below
    // defined for an empty sweep.
    int segments = std::max(1, int(std::ceil(sweep / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // Control-point distance of a cubic Bézier arc of `step` radians, as a fraction of the radius.
    double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
    auto at = [&](double angle) { return Point { center.x + radius * std::cos(angle), center.y + radius * std::sin(angle) }; };
    Path path;
    path.moveTo(at(startAngle));
    for (int i = 0; i < segments; ++i) {
        double from = startAngle + step * i;
        double to = from + step;
        Point start = at(from);
        Point end = at(to);
        // The controls lie on the tangents: forwards from the start point and backwards from the
        // end point.
        path.curveTo(end, { start.x - handle * std::sin(from), start.y + handle * std::cos(from) },
            { end.x + handle * std::sin(to), end.y - handle * std::cos(to) });
    }
    return path;
}

void Path::moveTo(Point point)
{
    m_elements.push_back({ ElementKind::moveTo, { point, {}, {} } });
}

void Path::lineTo(Point point)
{
    m_elements.push_back({ ElementKind::lineTo, { point, {}, {} } });
}

void Path::curveTo(Point end, Point control1, Point control2)
{
    // Stored in drawing order, so the end point is points[2] although it is the first parameter.
    m_elements.push_back({ ElementKind::curveTo, { control1, control2, end } });
}

void Path::close()
{
    m_elements.push_back({ ElementKind::close, {} });
}

void Path::append(const Path& other)
{
    m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end());
}

} // namespace platform
