#pragma once

namespace platform {

// A position in points. In a context that is not flipped, y grows upwards.
struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

} // namespace platform
