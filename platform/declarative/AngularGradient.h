#pragma once

#include "platform/declarative/ViewColor.h"

#include <vector>

namespace platform::declarative {

// Colours laid out by angle about the centre of the shape it paints: from `startAngle` to
// `endAngle` (degrees, clockwise on screen from the positive x axis) the colours follow each other
// evenly; the rest of the turn takes the last one.
struct AngularGradient {
    std::vector<ViewColor> colors;
    double startAngle = 0;
    double endAngle = 360;
};

} // namespace platform::declarative
