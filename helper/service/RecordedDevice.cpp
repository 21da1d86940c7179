/*
 * Copies the values of a device into a record that cannot change, so that a refresh can keep the
 * whole list as it was at that moment and compare later readings with it after the live objects
 * have moved on.
 */
#include "helper/service/RecordedDevice.h"

namespace ampora {

std::shared_ptr<const RecordedDevice> RecordedDevice::create(const Device& device)
{
    return std::make_shared<const RecordedDevice>(device);
}

DeviceList RecordedDevice::recordAll(const DeviceList& devices)
{
    DeviceList records;
    records.reserve(devices.size());
    for (auto& device : devices)
        records.push_back(create(*device));
    return records;
}

RecordedDevice::RecordedDevice(const Device& device)
    : m_identifier(device.identifier())
    , m_deviceName(device.deviceName())
    , m_batteryPercentLevel(device.batteryPercentLevel())
    , m_isCharging(device.isCharging())
    , m_icon(device.icon())
    , m_type(device.type())
    , m_originalIdentifier(device.originalIdentifier())
    , m_originalDeviceName(device.originalDeviceName())
{
}

}
