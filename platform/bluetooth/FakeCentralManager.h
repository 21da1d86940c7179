#pragma once

#include "platform/bluetooth/CentralManager.h"
#include "platform/bluetooth/CentralManagerDelegate.h"

#include <functional>
#include <mutex>

namespace platform {

class DispatchQueue;
class FakeBluetoothSystem;

// The central manager of a FakeBluetoothSystem. It knows the system's peripherals, connects
// FakePeripherals at once when asked while powered on, reports on its queue like a real manager
// and records what it was asked for, for tests to read.
//
// Thread-safe.
class FakeCentralManager final : public CentralManager, public std::enable_shared_from_this<FakeCentralManager> {
public:
    struct ScanRequest {
        std::optional<std::vector<BluetoothUUID>> serviceUUIDs;
        ScanOptions options;
    };

    // Reports `state` as its first state, soon, on `queue`.
    static std::shared_ptr<FakeCentralManager> create(std::weak_ptr<const FakeBluetoothSystem> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state);

    // Changes the radio's state and reports it; any state but `poweredOn` ends a scan.
    void setState(CentralManagerState state);
    // Every scan asked for while powered on, in order.
    std::vector<ScanRequest> scanRequests() const;
    // The identifiers of every connection asked for while powered on, in order.
    std::vector<BluetoothUUID> connectionRequests() const;

    CentralManagerState state() const override;
    bool isScanning() const override;
    void scanForPeripherals(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs, ScanOptions options) override;
    void stopScan() override;
    std::vector<std::shared_ptr<Peripheral>> retrievePeripherals(const std::vector<BluetoothUUID>& identifiers) override;
    void connect(const std::shared_ptr<Peripheral>& peripheral) override;

private:
    FakeCentralManager(std::weak_ptr<const FakeBluetoothSystem>, std::weak_ptr<CentralManagerDelegate>, std::shared_ptr<DispatchQueue>, CentralManagerState);
    void deliver(std::function<void(CentralManagerDelegate&, CentralManager&)> delivery);

    const std::weak_ptr<const FakeBluetoothSystem> m_system;
    const std::weak_ptr<CentralManagerDelegate> m_delegate;
    const std::shared_ptr<DispatchQueue> m_queue;
    mutable std::mutex m_mutex;
    CentralManagerState m_state;
    bool m_isScanning = false;
    std::vector<ScanRequest> m_scanRequests;
    std::vector<BluetoothUUID> m_connectionRequests;
};

}
