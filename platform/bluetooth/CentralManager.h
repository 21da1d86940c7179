#pragma once

#include "platform/bluetooth/BluetoothUUID.h"
#include "platform/bluetooth/CentralManagerState.h"
#include "platform/bluetooth/Peripheral.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The computer's Bluetooth low-energy central role: scans for peripherals, finds known ones by
// identifier and connects them. Made by BluetoothSystem::makeCentralManager with a delegate and a
// queue; every delegate call, and every result of the peripherals it connects, arrives on that
// queue.
//
// Every member may be called from any thread.
class CentralManager {
public:
    struct ScanOptions {
        // Report a peripheral on every advertisement rather than once per scan.
        bool allowDuplicates = false;
    };

    virtual ~CentralManager() = default;

    virtual CentralManagerState state() const = 0;
    virtual bool isScanning() const = 0;

    // Scans for peripherals offering any of the services (every peripheral without a list) until
    // stopScan(); ignored unless powered on. A radio that powers off stops the scan.
    virtual void scanForPeripherals(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs, ScanOptions options) = 0;
    virtual void stopScan() = 0;

    // The peripherals known to the system among the identifiers, in no particular order.
    virtual std::vector<std::shared_ptr<Peripheral>> retrievePeripherals(const std::vector<BluetoothUUID>& identifiers) = 0;
    // Asks for a connection; didConnectPeripheral reports it. No time limit: a peripheral out of
    // range is connected whenever it comes back. Ignored unless powered on.
    virtual void connect(const std::shared_ptr<Peripheral>& peripheral) = 0;
};

}
