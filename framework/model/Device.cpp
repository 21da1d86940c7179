/*
 * Supplies the defaults for a device without separate components, and an equality that reads both
 * sides through their virtual getters, so overrides count.
 */
#include "framework/model/Device.h"

namespace ampora {

DeviceList Device::subDevices() const
{
    // The device must already be owned by a shared_ptr; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    return { shared_from_this() };
}

std::string Device::originalIdentifier() const
{
    return identifier();
}

std::string Device::originalDeviceName() const
{
    return deviceName();
}

std::uint64_t Device::sortOrder() const
{
    return rawValue(type());
}

bool Device::isEqualTo(const Device& other) const
{
    return identifier() == other.identifier()
        && deviceName() == other.deviceName()
        && batteryPercentLevel() == other.batteryPercentLevel()
        && isCharging() == other.isCharging()
        && icon() == other.icon()
        && type() == other.type()
        && originalIdentifier() == other.originalIdentifier()
        && originalDeviceName() == other.originalDeviceName();
}

}
