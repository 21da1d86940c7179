#pragma once

namespace platform {

// How a stroke ends and how its segments meet.
enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };

// The line style of a stroke.
struct StrokeStyle {
    double width = 1.0;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    double miterLimit = 10.0;
};

} // namespace platform
