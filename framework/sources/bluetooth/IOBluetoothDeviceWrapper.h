#pragma once

#include "framework/model/Device.h"
#include "framework/sources/bluetooth/IOBluetoothDeviceComponent.h"
#include "platform/bluetooth/BluetoothDevice.h"

#include <memory>

namespace ampora {

// A paired classic Bluetooth device that no HID class serves (headphones, earbuds, speakers),
// or one part of it, as a Device of kind `bluetoothDevice`. Every member asks the platform
// device anew; nothing is cached.
//
// The whole-device wrapper (`single`) splits itself into part wrappers in subDevices(): both
// buds when their levels differ by more than 4 points, else one `single`, plus the case while
// it reports a level. Every part names the physical device in originalIdentifier() (the bare
// address) and originalDeviceName() (the base name), so all parts share one settings entry.
//
// Immutable; any thread. Several wrappers may share one platform device.
class IOBluetoothDeviceWrapper final : public Device {
public:
    static std::shared_ptr<IOBluetoothDeviceWrapper> create(std::shared_ptr<platform::BluetoothDevice> bluetoothDevice, IOBluetoothDeviceComponent component);
    IOBluetoothDeviceWrapper(std::shared_ptr<platform::BluetoothDevice> bluetoothDevice, IOBluetoothDeviceComponent component);

    const std::shared_ptr<platform::BluetoothDevice>& bluetoothDevice() const { return m_bluetoothDevice; }
    IOBluetoothDeviceComponent component() const { return m_component; }

    // The address followed by the part's suffix; a device without an address gives the suffix
    // alone.
    std::string identifier() const override;
    // The base name, followed for the parts by a space and the part's localised marker.
    std::string deviceName() const override;
    std::uint16_t batteryPercentLevel() const override;
    bool isCharging() const override { return false; }
    // A device picture chosen by deviceName(), else the system's Bluetooth template image.
    std::shared_ptr<const platform::Image> icon() const override;
    DeviceType type() const override { return DeviceType::bluetoothDevice; }

    DeviceList subDevices() const override;
    std::string originalIdentifier() const override;
    std::string originalDeviceName() const override;

private:
    std::string displayName() const;
    std::string baseName() const;

    const std::shared_ptr<platform::BluetoothDevice> m_bluetoothDevice;
    const IOBluetoothDeviceComponent m_component;
};

}
