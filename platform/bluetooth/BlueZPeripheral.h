#pragma once

#include "platform/base/ThreadSafety.h"
#include "platform/bluetooth/Peripheral.h"
#include "platform/bluetooth/PeripheralDelegate.h"

#include <functional>
#include <map>
#include <string>

namespace platform {

class BluetoothSystemBlueZ;
class BlueZCentralManager;
class DispatchQueue;

// The low-energy side of a BlueZ device: its GATT services and characteristics as BlueZ exports
// them below the device's object (org.bluez.GattService1, org.bluez.GattCharacteristic1). Its
// identifier holds the device's address in its last six bytes.
//
// A connection asked for (BlueZCentralManager::connect) is reported once the device is connected
// and its services are resolved: BlueZ keeps the connection, this never opens one. From then
// until the device disconnects, discoveries are answered from what BlueZ exported and a read is
// GattCharacteristic1.ReadValue on the bus; results go to the delegate on the queue of the manager
// that asked. Requests while not connected have no result.
//
// Every member may be called from any thread.
class BlueZPeripheral final : public Peripheral, public std::enable_shared_from_this<BlueZPeripheral> {
public:
    static std::shared_ptr<BlueZPeripheral> create(std::weak_ptr<BluetoothSystemBlueZ> system, std::string devicePath, const std::string& address);
    // The identifier of the device with BlueZ address `address` ("00:1A:7D:DA:71:13").
    static std::optional<BluetoothUUID> identifierFor(const std::string& address);

    // From BlueZCentralManager::connect.
    void requestConnection(const std::shared_ptr<BlueZCentralManager>& manager);
    // From the system after every change of the device: reports a connection asked for once the
    // device is connected and resolved, and forgets the connection when it is not.
    void deviceChanged(bool connectedAndResolved);

    BluetoothUUID identifier() const override { return m_identifier; }
    void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override;
    std::vector<std::shared_ptr<GATTService>> services() const override;
    void discoverServices(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs) override;
    void discoverCharacteristics(const std::optional<std::vector<BluetoothUUID>>& characteristicUUIDs, const std::shared_ptr<GATTService>& service) override;
    void readValue(const std::shared_ptr<GATTCharacteristic>& characteristic) override;

private:
    using Delivery = std::function<void(PeripheralDelegate&, const std::shared_ptr<Peripheral>&)>;

    BlueZPeripheral(std::weak_ptr<BluetoothSystemBlueZ> system, std::string devicePath, BluetoothUUID identifier);
    void deliverLocked(Delivery delivery) PLATFORM_REQUIRES(m_mutex);
    void reportConnectionLocked() PLATFORM_REQUIRES(m_mutex);

    const std::weak_ptr<BluetoothSystemBlueZ> m_system;
    const std::string m_devicePath;
    const BluetoothUUID m_identifier;
    mutable Mutex m_mutex;
    std::weak_ptr<PeripheralDelegate> m_delegate PLATFORM_GUARDED_BY(m_mutex);
    std::weak_ptr<BlueZCentralManager> m_requester PLATFORM_GUARDED_BY(m_mutex);
    bool m_isConnected PLATFORM_GUARDED_BY(m_mutex) = false;
    std::shared_ptr<DispatchQueue> m_queue PLATFORM_GUARDED_BY(m_mutex);
    std::vector<std::shared_ptr<GATTService>> m_services PLATFORM_GUARDED_BY(m_mutex);
    // The bus object of every service and characteristic handed out.
    std::map<const void*, std::string> m_objectPaths PLATFORM_GUARDED_BY(m_mutex);
};

}
