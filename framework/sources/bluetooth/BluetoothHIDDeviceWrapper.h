#pragma once

#include "framework/model/Device.h"
#include "platform/bluetooth/BluetoothHIDDevice.h"

#include <memory>

namespace ampora {

// A paired keyboard, mouse or trackpad served by the platform's HID classes, as a Device of kind
// `bluetoothHIDDevice`. Name and identifier are those the source read at creation; charging
// state, icon and (in AppleBluetoothHIDDeviceWrapper) level are read live. This class reports no
// level (0).
//
// Immutable; any thread.
class BluetoothHIDDeviceWrapper : public Device {
public:
    // None, with an error log, when the object is not well formed (see isWellFormed).
    static std::shared_ptr<BluetoothHIDDeviceWrapper> create(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier);

    const std::shared_ptr<platform::BluetoothHIDDevice>& hidDevice() const { return m_hidDevice; }
    const std::string& hidDeviceName() const { return m_hidDeviceName; }
    const std::string& hidDeviceIdentifier() const { return m_hidDeviceIdentifier; }

    std::string identifier() const override { return m_hidDeviceIdentifier; }
    std::string deviceName() const override { return m_hidDeviceName; }
    std::uint16_t batteryPercentLevel() const override { return 0; }
    bool isCharging() const override { return m_hidDevice->isCharging(); }
    // By the object's flags, first match: mouse, trackpad, keyboard; else the system's Bluetooth
    // template image.
    std::shared_ptr<const platform::Image> icon() const override;
    DeviceType type() const override { return DeviceType::bluetoothHIDDevice; }

protected:
    BluetoothHIDDeviceWrapper(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier);
    // Logs and answers false when the object is not well formed.
    static bool checkWellFormed(const platform::BluetoothHIDDevice& hidDevice);

private:
    const std::shared_ptr<platform::BluetoothHIDDevice> m_hidDevice;
    const std::string m_hidDeviceName;
    const std::string m_hidDeviceIdentifier;
};

}
