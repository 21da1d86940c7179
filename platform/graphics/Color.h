#pragma once

namespace platform {

// A colour with straight (not premultiplied) components between 0 and 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color black(double alpha = 1) { return { 0, 0, 0, alpha }; }
    static constexpr Color white(double alpha = 1) { return { 1, 1, 1, alpha }; }
    static constexpr Color grey(double white, double alpha = 1) { return { white, white, white, alpha }; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
