#pragma once

#include "framework/model/Device.h"

namespace ampora {

// Supplies the devices the Touch Bar strip shows, read on the main thread each time the strip is
// shown. The helper's device service answers with the visible devices.
class TouchBarControllerDelegate {
public:
    virtual ~TouchBarControllerDelegate() = default;
    virtual DeviceList devicesToShow() const = 0;
};

}
