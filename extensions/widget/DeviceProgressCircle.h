#pragma once

#include "extensions/widget/Displayable.h"
#include "platform/declarative/View.h"
#include "platform/graphics/Color.h"

namespace ampora {

// A device's ring: its fraction in warm red below 0.5, green from 0.5 up, its charging mark and
// its picture. A value; any thread.
struct DeviceProgressCircle {
    std::shared_ptr<const Displayable> device;

    platform::Color ringColor() const;
    platform::declarative::View body() const;
};

}
