#pragma once

#include "platform/base/ThreadSafety.h"
#include "platform/bluetooth/BluetoothSystem.h"
#include "platform/dbus/DBusSignal.h"
#include "platform/foundation/Error.h"

#include <filesystem>
#include <map>

namespace platform {

class BlueZCentralManager;
class BlueZDevice;
class DBusConnection;

// Bluetooth from BlueZ, the Linux Bluetooth stack, on the system bus.
//
// It reads BlueZ's object manager once org.bluez has an owner and keeps what it read current from
// InterfacesAdded, InterfacesRemoved and PropertiesChanged; it reads everything again when org.bluez
// gets a new owner (the daemon restarted) and after the computer wakes. While org.bluez has no owner
// the system has no devices and its central is `unsupported` (logged once, not an error). The paired
// devices are the org.bluez.Device1 objects whose Paired is true, in object-path order (BlueZDevice);
// the central's state is the first adapter's (org.bluez.Adapter1). Keyboards and mice read their
// charge from the kernel's HID power supplies under `powerSupplyRoot`.
//
//     auto system = BluetoothSystemBlueZ::create(DBusConnection::systemBus());
//
// Nothing waits for the bus: every member answers from what was last read. The bus work runs on
// the main thread (started there at once when create() is called on it, else soon); every member
// may be called from any thread. Observers of changes are called on the main thread.
class BluetoothSystemBlueZ final : public BluetoothSystem, public std::enable_shared_from_this<BluetoothSystemBlueZ> {
public:
    static constexpr const char* defaultPowerSupplyRoot = "/sys/class/power_supply";

    struct GATTObject {
        std::string path;
        BluetoothUUID uuid;
    };

    static std::shared_ptr<BluetoothSystemBlueZ> create(std::shared_ptr<DBusConnection> bus, std::filesystem::path powerSupplyRoot = defaultPowerSupplyRoot);
    ~BluetoothSystemBlueZ() override;

    std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> pairedDevices() const override;
    std::shared_ptr<BluetoothHIDDevice> hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const override;
    std::shared_ptr<CentralManager> makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue) override;
    Subscription addChangeObserver(std::function<void()> changed) override;

    // For BlueZCentralManager and BlueZPeripheral.
    CentralManagerState centralState() const;
    // Starts or stops BlueZ's discovery to match whether any manager scans.
    void scanningChanged();
    std::vector<std::shared_ptr<Peripheral>> retrievePeripherals(const std::vector<BluetoothUUID>& identifiers) const;
    // The GATT services of the device at `devicePath`; the characteristics of the service at
    // `servicePath`.
    std::vector<GATTObject> services(const std::string& devicePath) const;
    std::vector<GATTObject> characteristics(const std::string& servicePath) const;
    // Reads a characteristic's value; `completion` runs on the main thread.
    void readCharacteristic(const std::string& path, std::function<void(std::optional<std::vector<std::uint8_t>>, std::optional<Error>)> completion);

private:
    struct GATTEntry {
        BluetoothUUID uuid;
        std::string parent;
    };

    BluetoothSystemBlueZ(std::shared_ptr<DBusConnection> bus, std::filesystem::path powerSupplyRoot);
    void start();
    void ownerChanged(const std::string& owner);
    bool isFromBlueZ(const DBusSignal& signal) const;
    void fetch();
    void replaceObjects(const DBusManagedObjects& objects);
    void clearObjects();
    void addInterfacesLocked(const std::string& path, const std::map<std::string, DBusProperties>& interfaces) PLATFORM_REQUIRES(m_mutex);
    void interfacesAdded(const DBusSignal& signal);
    void interfacesRemoved(const DBusSignal& signal);
    void propertiesChanged(const DBusSignal& signal);
    // After every change: the managers' state, the peripherals' connections, discovery, and (when
    // the paired devices or their answers changed) the observers, once per burst.
    void changed(bool devicesChanged);
    void updateDiscovery();
    std::vector<std::shared_ptr<BlueZCentralManager>> managers() const;
    std::optional<std::string> adapterPathLocked() const PLATFORM_REQUIRES(m_mutex);
    static std::vector<GATTObject> childrenLocked(const std::map<std::string, GATTEntry>& objects, const std::string& parent);

    const std::shared_ptr<DBusConnection> m_bus;
    const std::filesystem::path m_powerSupplyRoot;

    mutable Mutex m_mutex;
    bool m_isAvailable PLATFORM_GUARDED_BY(m_mutex) = false;
    bool m_hasReport PLATFORM_GUARDED_BY(m_mutex) = false;
    std::map<std::string, std::shared_ptr<BlueZDevice>> m_devices PLATFORM_GUARDED_BY(m_mutex);
    std::map<std::string, DBusProperties> m_adapters PLATFORM_GUARDED_BY(m_mutex);
    std::map<std::string, GATTEntry> m_services PLATFORM_GUARDED_BY(m_mutex);
    std::map<std::string, GATTEntry> m_characteristics PLATFORM_GUARDED_BY(m_mutex);
    std::vector<std::weak_ptr<BlueZCentralManager>> m_managers PLATFORM_GUARDED_BY(m_mutex);

    // Main thread only.
    Subscription m_ownerWatch;
    // The unique name of org.bluez's owner; empty while it has none.
    std::string m_owner;
    Subscription m_objectSignals;
    Subscription m_propertySignals;
    Subscription m_fetch;
    Subscription m_discoveryCall;
    Subscription m_wake;
    std::uint64_t m_generation = 0;
    bool m_loggedAbsence = false;
    bool m_isDiscovering = false;
    std::string m_discoveryAdapter;
    bool m_changeScheduled = false;
    std::uint64_t m_lastObserver = 0;
    std::map<std::uint64_t, std::function<void()>> m_observers;
};

}
