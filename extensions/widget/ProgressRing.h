#pragma once

#include "platform/declarative/View.h"
#include "platform/graphics/Color.h"

#include <memory>

namespace platform {
class Image;
}

namespace ampora {

// A battery ring filling the space offered: with m the shorter side, a track and an arc
// (`progress` of the circle from the top, clockwise) stroked 0.125 × m wide, the icon in at most
// 0.4 × m, and, when charging, the bolt on the top of the ring over its mask. The track and the
// mask take the environment's colour scheme. A value; any thread.
struct ProgressRing {
    static constexpr double lineWidthRatio = 0.125;
    static constexpr double iconRatio = 0.4;

    double progress = 0;
    platform::Color color;
    bool isCharging = false;
    std::shared_ptr<const platform::Image> image;

    platform::declarative::View body() const;
};

}
