#pragma once

#include "framework/sources/bluetooth/IOBluetoothDeviceWrapper.h"
#include "platform/bluetooth/GATTCharacteristic.h"
#include "platform/bluetooth/Peripheral.h"

#include <mutex>
#include <optional>

namespace ampora {

// A classic device of BluetoothDeviceProvider together with what its low-energy side told: the
// peripheral, its Battery Level characteristic and the last byte read from it. The byte stands
// in for the level while the classic device reports none (0). The provider keeps one per
// identifier across refreshes, replacing `device` each time.
//
// Thread-safe: the provider writes the fields on its synchronization queue while the observer's
// callers read the Device answers elsewhere; each field is read and written under a lock.
class BluetoothCachedDevice final : public Device {
public:
    static std::shared_ptr<BluetoothCachedDevice> create(std::shared_ptr<const IOBluetoothDeviceWrapper> device);
    explicit BluetoothCachedDevice(std::shared_ptr<const IOBluetoothDeviceWrapper> device);

    std::shared_ptr<const IOBluetoothDeviceWrapper> device() const;
    void setDevice(std::shared_ptr<const IOBluetoothDeviceWrapper> device);
    std::shared_ptr<platform::Peripheral> peripheral() const;
    void setPeripheral(std::shared_ptr<platform::Peripheral> peripheral);
    std::shared_ptr<platform::GATTCharacteristic> characteristic() const;
    void setCharacteristic(std::shared_ptr<platform::GATTCharacteristic> characteristic);
    std::optional<std::uint16_t> batteryPercentage() const;
    void setBatteryPercentage(std::optional<std::uint16_t> batteryPercentage);

    std::string identifier() const override { return device()->identifier(); }
    std::string deviceName() const override { return device()->deviceName(); }
    // The classic level when it is not 0, else the low-energy byte, else 0.
    std::uint16_t batteryPercentLevel() const override;
    bool isCharging() const override { return false; }
    std::shared_ptr<const platform::Image> icon() const override { return device()->icon(); }
    DeviceType type() const override { return DeviceType::bluetoothDevice; }
    // This device itself while the classic device shows as one; its parts otherwise (they do not
    // use the low-energy byte).
    DeviceList subDevices() const override;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const IOBluetoothDeviceWrapper> m_device;
    std::shared_ptr<platform::Peripheral> m_peripheral;
    std::shared_ptr<platform::GATTCharacteristic> m_characteristic;
    std::optional<std::uint16_t> m_batteryPercentage;
};

}
