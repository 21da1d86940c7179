#pragma once

#include "platform/declarative/AngularGradient.h"
#include "platform/declarative/View.h"

#include <variant>

namespace platform::declarative {

// A shape as a view: by default filled with the foreground colour; it takes all the room it is
// offered. Shape modifiers (inset, trim) come before stroke and fill, as they change the outline.
//
//     Circle().inset(2).stroke(ViewColor(Color::black(0.3)), { .lineWidth = 4 })
class Shape : public View {
public:
    using Paint = std::variant<std::monostate, ViewColor, AngularGradient>;

    enum class Kind { circle };
    struct Outline {
        Kind kind = Kind::circle;
        double inset = 0;
        double trimFrom = 0;
        double trimTo = 1;
    };

    explicit Shape(Outline outline);

    // The outline moved inwards by `amount` on every side.
    Shape inset(double amount) const;
    // Only the part of the outline between the two fractions of its length (0...1).
    Shape trim(double from, double to) const;
    View fill(Paint paint) const;
    View stroke(Paint paint, StrokeStyle style) const;
    View stroke(StrokeStyle style) const { return stroke(std::monostate {}, style); }

private:
    Outline m_outline;
};

// The largest circle centred in its rectangle. Its outline starts at the rightmost point and runs
// clockwise on screen.
Shape Circle();

} // namespace platform::declarative
