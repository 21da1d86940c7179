#pragma once

#include "framework/model/DeviceType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

namespace ampora {

class Device;
using DeviceList = std::vector<std::shared_ptr<const Device>>;

// One battery-carrying device, as every source describes it. The observer, the snapshots and
// the helper know devices only through this interface. Devices are read from the main queue and
// from the threads that serve clients at the same time, so every conformer answers its members
// safely from any thread. Lists own their devices through shared pointers.
//
// A device with separately powered components (earbuds and their case) lists one device per
// component in `subDevices()`; each component's `originalIdentifier()` and
// `originalDeviceName()` name the physical device it belongs to.
class Device : public std::enable_shared_from_this<Device> {
public:
    virtual ~Device() = default;

    virtual std::string identifier() const = 0;
    virtual std::string deviceName() const = 0;
    // Charge in percent, 0-100; 0 means no reading.
    virtual std::uint16_t batteryPercentLevel() const = 0;
    virtual bool isCharging() const = 0;
    virtual std::shared_ptr<const platform::Image> icon() const = 0;
    virtual DeviceType type() const = 0;

    // Defaults: the device itself as the only element, its own identifier and name.
    virtual DeviceList subDevices() const;
    virtual std::string originalIdentifier() const;
    virtual std::string originalDeviceName() const;

    // Not replaceable by conformers.
    std::uint64_t sortOrder() const;
    // Member-wise equality in the order identifier, name, level, charging state, icon (the same
    // image object), type, original identifier, original name; stops at the first difference.
    // The sub-devices take no part.
    bool isEqualTo(const Device& other) const;
};

}
