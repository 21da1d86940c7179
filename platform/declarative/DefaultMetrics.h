#pragma once

namespace platform::declarative {

// The framework's standard amounts, in points, in one place: what a stack, padding, spacer,
// divider or shape uses when the view tree names no amount of its own.
struct DefaultMetrics {
    // Between the children of a stack made without a spacing.
    static constexpr double spacing = 8;
    // On each named edge of `padding()` without an amount.
    static constexpr double padding = 16;
    // The least length of a spacer along its stack.
    static constexpr double spacerMinLength = 0;
    // The thickness of a divider's line.
    static constexpr double dividerThickness = 1;
    // The ideal side of a shape, colour or geometry reader that is offered no size.
    static constexpr double idealShapeLength = 10;
};

} // namespace platform::declarative
