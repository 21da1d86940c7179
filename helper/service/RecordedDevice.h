#pragma once

#include "framework/model/Device.h"

namespace ampora {

// What one refresh saw of a device: every member that isEqualTo() compares, read once. Sources
// change their live devices in place, so the next refresh compares its list with these records,
// not with the objects it read from. Immutable; any thread.
class RecordedDevice final : public Device {
public:
    static std::shared_ptr<const RecordedDevice> create(const Device&);
    // One record per device, in order.
    static DeviceList recordAll(const DeviceList&);

    std::string identifier() const override { return m_identifier; }
    std::string deviceName() const override { return m_deviceName; }
    std::uint16_t batteryPercentLevel() const override { return m_batteryPercentLevel; }
    bool isCharging() const override { return m_isCharging; }
    std::shared_ptr<const platform::Image> icon() const override { return m_icon; }
    DeviceType type() const override { return m_type; }
    std::string originalIdentifier() const override { return m_originalIdentifier; }
    std::string originalDeviceName() const override { return m_originalDeviceName; }

    explicit RecordedDevice(const Device&);

private:
    const std::string m_identifier;
    const std::string m_deviceName;
    const std::uint16_t m_batteryPercentLevel;
    const bool m_isCharging;
    const std::shared_ptr<const platform::Image> m_icon;
    const DeviceType m_type;
    const std::string m_originalIdentifier;
    const std::string m_originalDeviceName;
};

}
