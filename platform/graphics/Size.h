#pragma once

namespace platform {

// A width and height in points (or in pixels where a member says so).
struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

} // namespace platform
