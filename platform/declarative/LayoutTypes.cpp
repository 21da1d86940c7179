/*
 * Computes where an aligned child goes in its container, and insets that give one amount to chosen
 * edges and 0 to the others.
 */
#include "platform/declarative/LayoutTypes.h"

namespace platform::declarative {

Point Alignment::position(Size child, const Rect& container) const
{
    // Negative when the child is larger than the container: a centred child 30 wide in a width of
    // 20 starts at -5 and overhangs both sides equally.
    double freeWidth = container.size.width - child.width;
    double freeHeight = container.size.height - child.height;
    double x = horizontal == HorizontalAlignment::leading ? 0 : horizontal == HorizontalAlignment::center ? freeWidth / 2 : freeWidth;
    double y = vertical == VerticalAlignment::top ? 0 : vertical == VerticalAlignment::center ? freeHeight / 2 : freeHeight;
    return { container.minX() + x, container.minY() + y };
}

EdgeInsets::EdgeInsets(Edges edges, double amount)
    : top(edges.contains(Edge::top) ? amount : 0)
    , leading(edges.contains(Edge::leading) ? amount : 0)
    , bottom(edges.contains(Edge::bottom) ? amount : 0)
    , trailing(edges.contains(Edge::trailing) ? amount : 0)
{
}

} // namespace platform::declarative
