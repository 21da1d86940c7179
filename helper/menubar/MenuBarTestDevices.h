#pragma once

// For the menu bar's tests: the four devices both kinds of row are shown with.

#include "framework/images/DeviceImages.h"
#include "framework/model/FakeDevice.h"

namespace ampora::testing {

// A mouse at 80 %, a keyboard at 100 %, an earbud case at 0 % charging, and a phone at 15 %
// charging without an icon. Icons are looked up when called, so call after setting the scale.
inline DeviceList menuDevices()
{
    return {
        FakeDevice::create({ .identifier = "mouse", .deviceName = "Magic Mouse", .batteryPercentLevel = 80, .icon = DeviceImages::image(DeviceImageKind::mouse) }),
        FakeDevice::create({ .identifier = "keyboard", .deviceName = "Magic Keyboard", .batteryPercentLevel = 100, .icon = DeviceImages::image(DeviceImageKind::keyboard) }),
        FakeDevice::create({ .identifier = "case", .deviceName = "AirPods Case", .batteryPercentLevel = 0, .isCharging = true, .icon = DeviceImages::image(DeviceImageKind::airpodsCase) }),
        FakeDevice::create({ .identifier = "phone", .deviceName = "Phone", .batteryPercentLevel = 15, .isCharging = true }),
    };
}

}
