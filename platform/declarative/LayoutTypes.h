#pragma once

#include "platform/graphics/Rect.h"

#include <optional>

namespace platform::declarative {

// The size a parent offers a child: per dimension a length, infinity (as much as the child
// wants) or none (the child's ideal length).
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize ideal() { return {}; }
    static ProposedSize of(Size size) { return { size.width, size.height }; }

    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment topLeading() { return { HorizontalAlignment::leading, VerticalAlignment::top }; }
    static constexpr Alignment leading() { return { HorizontalAlignment::leading, VerticalAlignment::center }; }

    // Where a child of `child` size sits in `container` (layout coordinates, y downwards).
    Point position(Size child, const Rect& container) const;
};

// Edges of a view, as a set.
enum class Edge : unsigned { top = 1, leading = 2, bottom = 4, trailing = 8 };

struct Edges {
    unsigned bits = 0;

    constexpr Edges(Edge edge) : bits(unsigned(edge)) {}
    constexpr explicit Edges(unsigned value) : bits(value) {}
    static constexpr Edges all() { return Edges(15u); }
    static constexpr Edges horizontal() { return Edges(unsigned(Edge::leading) | unsigned(Edge::trailing)); }
    static constexpr Edges vertical() { return Edges(unsigned(Edge::top) | unsigned(Edge::bottom)); }
    constexpr bool contains(Edge edge) const { return bits & unsigned(edge); }
    friend constexpr Edges operator|(Edges a, Edges b) { return Edges(a.bits | b.bits); }
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    EdgeInsets() = default;
    EdgeInsets(double top, double leading, double bottom, double trailing)
        : top(top), leading(leading), bottom(bottom), trailing(trailing)
    {
    }
    EdgeInsets(Edges edges, double amount);

    double horizontal() const { return leading + trailing; }
    double vertical() const { return top + bottom; }
};

// How a stroke is drawn along a shape's outline.
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
struct StrokeStyle {
    double lineWidth = 1;
    StrokeCap lineCap = StrokeCap::butt;
    StrokeJoin lineJoin = StrokeJoin::miter;
    double miterLimit = 10;
};

} // namespace platform::declarative
