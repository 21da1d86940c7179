#pragma once

#include "platform/base/ThreadSafety.h"
#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/CentralManagerDelegate.h"

#include <functional>

namespace platform {

class BluetoothSystemBlueZ;
class BlueZPeripheral;
class DispatchQueue;

// A central manager over BlueZ (BluetoothSystemBlueZ::makeCentralManager). Its state is the
// system's: unsupported without BlueZ or an adapter, powered off or on by the adapter's Powered.
// A scan is BlueZ's discovery with the low-energy transport filter, run while any manager scans;
// the service list is not passed on. Connections are those BlueZ keeps (BlueZPeripheral).
//
// Thread-safe; the delegate hears everything on the manager's queue.
class BlueZCentralManager final : public CentralManager, public std::enable_shared_from_this<BlueZCentralManager> {
public:
    static std::shared_ptr<BlueZCentralManager> create(std::weak_ptr<BluetoothSystemBlueZ> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state);
    ~BlueZCentralManager() override;

    // From the system: a new state, reported to the delegate when it differs; a scan ends unless
    // powered on.
    void setState(CentralManagerState state);
    // From a peripheral whose connection this manager asked for.
    void reportConnection(const std::shared_ptr<BlueZPeripheral>& peripheral);
    const std::shared_ptr<DispatchQueue>& queue() const { return m_queue; }

    CentralManagerState state() const override;
    bool isScanning() const override;
    void scanForPeripherals(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs, ScanOptions options) override;
    void stopScan() override;
    std::vector<std::shared_ptr<Peripheral>> retrievePeripherals(const std::vector<BluetoothUUID>& identifiers) override;
    void connect(const std::shared_ptr<Peripheral>& peripheral) override;

private:
    BlueZCentralManager(std::weak_ptr<BluetoothSystemBlueZ>, std::weak_ptr<CentralManagerDelegate>, std::shared_ptr<DispatchQueue>, CentralManagerState);
    void deliver(std::function<void(CentralManagerDelegate&, CentralManager&)> delivery);
    void setScanning(bool scanning);

    const std::weak_ptr<BluetoothSystemBlueZ> m_system;
    const std::weak_ptr<CentralManagerDelegate> m_delegate;
    const std::shared_ptr<DispatchQueue> m_queue;
    mutable Mutex m_mutex;
    CentralManagerState m_state PLATFORM_GUARDED_BY(m_mutex);
    bool m_isScanning PLATFORM_GUARDED_BY(m_mutex) = false;
};

}
