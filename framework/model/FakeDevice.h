/*
 * Gives tests a device built from one struct of values. The struct is moved in at construction and
 * read back by the overrides; an empty value among the last three fields sends the call to the
 * base class instead.
 */
#pragma once

#include "framework/model/Device.h"


namespace ampora {

// A device whose members are plain fields, for tests. Optional components stand in for
// `subDevices()`; without them the interface's defaults apply.
class FakeDevice final : public Device {
public:
    // Each field has a default, so a test names just the ones it cares about in a designated
    // initializer, in declaration order.
    struct Fields {
        std::string identifier {};
        std::string deviceName {};
        std::uint16_t batteryPercentLevel = 0;
        bool isCharging = false;
        std::shared_ptr<const platform::Image> icon {};
        DeviceType type = DeviceType::bluetoothDevice;
        std::string originalIdentifier {}; // empty: the device's own identifier
        std::string originalDeviceName {}; // empty: the device's own name
        DeviceList components {};         // empty: the device itself
    };

    static std::shared_ptr<FakeDevice> create(Fields fields) { return std::make_shared<FakeDevice>(std::move(fields)); }
    explicit FakeDevice(Fields fields)
        : m_fields(std::move(fields))
    {
    }

    std::string identifier() const override { return m_fields.identifier; }
    std::string deviceName() const override { return m_fields.deviceName; }
    std::uint16_t batteryPercentLevel() const override { return m_fields.batteryPercentLevel; }
    bool isCharging() const override { return m_fields.isCharging; }
    std::shared_ptr<const platform::Image> icon() const override { return m_fields.icon; }
    DeviceType type() const override { return m_fields.type; }

    DeviceList subDevices() const override
    {
        // An empty list selects the default, so a fake cannot report having no sub-devices at all.
        return m_fields.components.empty() ? Device::subDevices() : m_fields.components;
    }
    std::string originalIdentifier() const override
    {
        // The base is called explicitly; an unqualified call here would recurse without end.
        return m_fields.originalIdentifier.empty() ? Device::originalIdentifier() : m_fields.originalIdentifier;
    }
    std::string originalDeviceName() const override
    {
        return m_fields.originalDeviceName.empty() ? Device::originalDeviceName() : m_fields.originalDeviceName;
    }

private:
    // Private and without setters, so a device keeps its values once it is built.
    Fields m_fields;
};

}
