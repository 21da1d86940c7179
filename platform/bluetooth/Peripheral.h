#pragma once

#include "platform/bluetooth/BluetoothUUID.h"
#include "platform/bluetooth/GATTCharacteristic.h"
#include "platform/bluetooth/GATTService.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class PeripheralDelegate;

// A Bluetooth low-energy device and its GATT services. Requests are asynchronous: each result
// goes to the delegate on the queue of the central manager that connected the peripheral
// (CentralManager::connect); a request made while the peripheral is not connected has no result.
//
// Every member may be called from any thread. The delegate is held weakly.
class Peripheral {
public:
    virtual ~Peripheral() = default;

    // Stable for the device on this computer.
    virtual BluetoothUUID identifier() const = 0;
    virtual void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) = 0;

    // The services found by the last discovery; empty before the first.
    virtual std::vector<std::shared_ptr<GATTService>> services() const = 0;
    // Finds the services of the given types (all services without a list).
    virtual void discoverServices(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs) = 0;
    // Finds the characteristics of the given types (all without a list) of one of services().
    virtual void discoverCharacteristics(const std::optional<std::vector<BluetoothUUID>>& characteristicUUIDs, const std::shared_ptr<GATTService>& service) = 0;
    // Reads the value of one of a service's characteristics.
    virtual void readValue(const std::shared_ptr<GATTCharacteristic>& characteristic) = 0;
};

}
