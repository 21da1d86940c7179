/*
 * Builds widget entries from short device descriptions, with no helper involved. sevenDevices()
 * supplies the samples, firstDevices() cuts them to a count, and entryOf() turns the list into a
 * SimpleEntry in the same order.
 */
#pragma once

// For the widget's tests: devices and entries as the provider makes them.

#include "extensions/widget/DisplayableDevice.h"
#include "extensions/widget/SimpleEntry.h"
#include "framework/catalogue/DeviceImageKind.h"
#include "framework/images/DeviceImages.h"

#include <string>
#include <vector>

namespace ampora::testing {

struct TestDevice {
    std::string name;
    // Whole percent; entryOf() divides by 100.0, so 49 becomes 0.49.
    int level;
    bool isCharging = false;
    // Without a kind the device gets a null image, as Earbuds does.
    std::optional<DeviceImageKind> picture = std::nullopt;
};

inline SimpleEntry entryOf(const std::vector<TestDevice>& devices, bool didFail = false)
{
    SimpleEntry entry { platform::Clock::now(), false, {}, didFail };
    for (const auto& device : devices) {
        // The id comes from the name, so names must differ within a list for ids to differ.
        entry.devices.push_back(std::make_shared<DisplayableDevice>("id-" + device.name, device.name, device.level / 100.0, device.isCharging,
            device.picture ? DeviceImages::image(*device.picture) : nullptr));
    }
    return entry;
}

// Seven devices: the first at 49 % (warm red), then 50 % (green) and charging, 0 %, 100 %, ...
inline std::vector<TestDevice> sevenDevices()
{
    return {
        { "Keyboard", 49, false, DeviceImageKind::keyboard },
        { "Mouse", 50, true, DeviceImageKind::mouse },
        { "Trackpad", 0, false, DeviceImageKind::trackpad },
        { "Phone", 100, false, DeviceImageKind::iPhoneFaceID },
        { "Earbuds", 29, false },
        { "Watch", 57, true, DeviceImageKind::appleWatch },
        { "Tablet", 58, false, DeviceImageKind::iPadAir },
    };
}

inline std::vector<TestDevice> firstDevices(std::size_t count)
{
    auto devices = sevenDevices();
    // A count above seven would append devices with an empty name and level 0.
    devices.resize(count);
    return devices;
}

}
