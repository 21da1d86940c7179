#pragma once

#include "extensions/widget/Displayable.h"
#include "platform/declarative/View.h"
#include "platform/graphics/Font.h"

namespace ampora {

// A device's square ring, with its percentage below it when `showsPercentage` (none for 0 %).
// A value; any thread.
struct DeviceCircularBatteryView {
    std::shared_ptr<const Displayable> device;
    bool showsPercentage = false;
    platform::declarative::HorizontalAlignment alignment = platform::declarative::HorizontalAlignment::center;
    platform::Font font;

    platform::declarative::View body() const;
};

}
