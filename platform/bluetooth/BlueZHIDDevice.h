#pragma once

#include "platform/bluetooth/BluetoothHIDDevice.h"

#include <filesystem>
#include <memory>

namespace platform {

class BlueZDevice;

// The HID side of a BlueZ keyboard, mouse or trackpad. Its charge is the kernel's power supply of
// the device (<root>/hid-<address>-battery: "capacity" in percent, "status"), else the device's
// Battery1, reported as the vendor classes' fraction of one; an object with neither is a plain
// bluetoothHIDDevice, which reports no charge. Charging is the supply's status "Charging".
//
// Every member reads anew; any thread.
class BlueZHIDDevice final : public BluetoothHIDDevice {
public:
    BlueZHIDDevice(std::weak_ptr<const BlueZDevice> device, std::filesystem::path powerSupplyRoot);

    BluetoothHIDDeviceClass hidDeviceClass() const override;
    std::optional<std::string> name() const override;
    std::optional<std::string> addressString() const override;
    bool isCharging() const override;
    bool isMouseDevice() const override;
    bool isTrackpadDevice() const override;
    bool isKeyboardDevice() const override;
    std::optional<float> batteryPercent() const override;

private:
    std::optional<std::string> supplyAttribute(const char* attribute) const;
    std::optional<int> percentage() const;

    const std::weak_ptr<const BlueZDevice> m_device;
    const std::filesystem::path m_powerSupplyRoot;
};

}
