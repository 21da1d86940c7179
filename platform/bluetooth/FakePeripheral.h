#pragma once

#include "platform/bluetooth/Peripheral.h"
#include "platform/bluetooth/PeripheralDelegate.h"

#include <functional>
#include <mutex>

namespace platform {

class DispatchQueue;

// A low-energy peripheral whose GATT database tests (and the simulated world) set, offering
// characteristic values by service. It answers requests only once a FakeCentralManager has
// connected it, on that manager's queue, as a real peripheral does:
//
//     auto peripheral = FakePeripheral::create(identifier);
//     peripheral->setOfferedValue(batteryService, batteryLevel, { 57 });
//     system->setPeripherals({ peripheral });
//
// Reading a characteristic that is not offered (any more) reports an error and leaves its value
// as it was. Thread-safe.
class FakePeripheral final : public Peripheral, public std::enable_shared_from_this<FakePeripheral> {
public:
    static std::shared_ptr<FakePeripheral> create(BluetoothUUID identifier);

    // Offers (or replaces) one characteristic's value; the service is offered with it.
    void setOfferedValue(const BluetoothUUID& service, const BluetoothUUID& characteristic, GATTCharacteristic::Data value);
    // Offers nothing: every service and characteristic disappears.
    void removeOfferedServices();

    // Called by FakeCentralManager::connect: results go to `queue` from now on.
    void connectOn(std::shared_ptr<DispatchQueue> queue);
    bool isConnected() const;
    std::shared_ptr<PeripheralDelegate> delegate() const;
    // How many reads were asked for while connected.
    int readCount() const;

    BluetoothUUID identifier() const override { return m_identifier; }
    void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override;
    std::vector<std::shared_ptr<GATTService>> services() const override;
    void discoverServices(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs) override;
    void discoverCharacteristics(const std::optional<std::vector<BluetoothUUID>>& characteristicUUIDs, const std::shared_ptr<GATTService>& service) override;
    void readValue(const std::shared_ptr<GATTCharacteristic>& characteristic) override;

private:
    struct OfferedCharacteristic {
        BluetoothUUID uuid;
        GATTCharacteristic::Data value;
    };
    struct OfferedService {
        BluetoothUUID uuid;
        std::vector<OfferedCharacteristic> characteristics;
    };
    using Delivery = std::function<void(PeripheralDelegate&, const std::shared_ptr<Peripheral>&)>;

    explicit FakePeripheral(BluetoothUUID identifier)
        : m_identifier(identifier)
    {
    }
    const OfferedService* offeredServiceLocked(const BluetoothUUID& uuid) const;
    void deliverLocked(Delivery delivery);

    const BluetoothUUID m_identifier;
    mutable std::mutex m_mutex;
    std::vector<OfferedService> m_offered;
    std::vector<std::shared_ptr<GATTService>> m_services;
    std::shared_ptr<DispatchQueue> m_queue;
    std::weak_ptr<PeripheralDelegate> m_delegate;
    int m_readCount = 0;
};

}
