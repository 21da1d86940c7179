#pragma once

#include "platform/base/ThreadSafety.h"
#include "platform/bluetooth/BluetoothDevice.h"
#include "platform/dbus/DBusValue.h"

#include <filesystem>
#include <map>
#include <memory>

namespace platform {

class BluetoothSystemBlueZ;
class BlueZHIDDevice;
class BlueZPeripheral;

// One of BlueZ's org.bluez.Device1 objects, as BluetoothSystemBlueZ last learnt it from the bus:
// its properties and those of its org.bluez.Battery1, if any. The system keeps one object per
// object path, so wrappers of it follow every change.
//
//   - addressString: Address in the platform's form ("00-1a-7d-da-71-13");
//   - name: Name; getDisplayName: Alias; nameOrAddress: Name, else the address;
//   - batteryPercentSingle: Battery1.Percentage, 0 without one; never a multi-battery device;
//   - a keyboard, mouse or trackpad by its UUIDs (HID, HID over GATT), class of device or
//     appearance has an HID object (BlueZHIDDevice) that reads the kernel's power supply;
//   - a device that lists the Battery Service has a low-energy peripheral (peripheralKey).
//
// Every member may be called from any thread; the system updates the properties on the main
// thread.
class BlueZDevice final : public BluetoothDevice, public std::enable_shared_from_this<BlueZDevice> {
public:
    static std::shared_ptr<BlueZDevice> create(std::string path, std::weak_ptr<BluetoothSystemBlueZ> system, std::filesystem::path powerSupplyRoot);

    const std::string& path() const { return m_path; }

    // Replaces, merges or drops the properties of one interface (org.bluez.Device1,
    // org.bluez.Battery1).
    void setInterface(const std::string& interface, DBusProperties properties);
    void changeProperties(const std::string& interface, const DBusProperties& changed, const std::vector<std::string>& invalidated);
    void removeInterface(const std::string& interface);

    bool isPaired() const;
    // Connected and its GATT services resolved: when low-energy requests are answered.
    bool isConnectedAndResolved() const;
    // The address in BlueZ's form ("00:1A:7D:DA:71:13").
    std::optional<std::string> busAddress() const;
    std::optional<std::uint8_t> batteryPercentage() const;
    bool isHIDDevice() const;
    bool isMouse() const;
    bool isTrackpad() const;
    bool isKeyboard() const;
    std::shared_ptr<BlueZHIDDevice> hidObject();
    // The low-energy peripheral, made on first use; nothing unless the device lists the Battery
    // Service.
    std::shared_ptr<BlueZPeripheral> peripheral();
    // The peripheral when one was made.
    std::shared_ptr<BlueZPeripheral> existingPeripheral() const;

    std::optional<std::string> addressString() const override;
    std::optional<std::string> name() const override;
    std::optional<std::string> nameOrAddress() const override;
    std::optional<std::string> getDisplayName() const override;
    bool isConnected() const override;
    bool isMultiBatteryDevice() const override { return false; }
    std::uint8_t batteryPercentLeft() const override { return 0; }
    std::uint8_t batteryPercentRight() const override { return 0; }
    std::uint8_t batteryPercentCase() const override { return 0; }
    std::uint8_t batteryPercentSingle() const override;
    std::any valueForKey(std::string_view key) const override;

private:
    BlueZDevice(std::string path, std::weak_ptr<BluetoothSystemBlueZ> system, std::filesystem::path powerSupplyRoot);
    std::optional<DBusValue> property(const std::string& interface, const std::string& name) const;
    std::optional<std::string> text(const char* name) const;
    bool flag(const char* name) const;
    std::optional<std::uint64_t> number(const char* name) const;
    bool hasUUID(std::string_view uuid) const;

    const std::string m_path;
    const std::weak_ptr<BluetoothSystemBlueZ> m_system;
    const std::filesystem::path m_powerSupplyRoot;
    mutable Mutex m_mutex;
    std::map<std::string, DBusProperties> m_interfaces PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<BlueZHIDDevice> m_hidObject PLATFORM_GUARDED_BY(m_mutex);
    std::shared_ptr<BlueZPeripheral> m_peripheral PLATFORM_GUARDED_BY(m_mutex);
};

}
