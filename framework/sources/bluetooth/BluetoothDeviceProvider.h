#pragma once

#include "framework/observer/DeviceProvider.h"
#include "framework/sources/bluetooth/BluetoothCachedDevice.h"
#include "framework/sources/bluetooth/BluetoothHIDDeviceWrapper.h"
#include "platform/bluetooth/BluetoothSystem.h"
#include "platform/bluetooth/PeripheralDelegate.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace platform {
class DispatchQueue;
}

namespace ampora {

// The device source for paired classic Bluetooth devices. Each refresh takes the system's
// paired list and shows:
//   - keyboards, mice and trackpads through their HID objects (connected ones, and unconnected
//     ones whose HID object is charging), as BluetoothHIDDeviceWrappers;
//   - every other connected device with a name (except phones, tablets, players and watches, and
//     devices already shown as HID devices) as a BluetoothCachedDevice.
// For the cached devices it connects their low-energy peripherals and reads the standard Battery
// Level once per connection; that byte is shown while the classic device reports no level.
//
//     auto provider = BluetoothDeviceProvider::create();
//     observer->registerDeviceProvider(provider);
//     provider->start();   // refreshes now, then every 60 seconds on this thread's run loop
//
// Threads: start(), stop() and the refresh run on the thread that owns the observer (the main
// thread in the helper); the refresh enters the synchronization queue synchronously, so it must
// never run on that queue. The lists and the cached devices' fields are touched only on the
// synchronization queue, where the central manager delivers every callback. connectedDevices()
// may be read from any thread but the synchronization queue. The delegate is told on the
// refreshing thread.
//
// Each refresh arms one new 60-second one-shot timer, and no timer is ever cancelled: stop()
// makes the pending timer fire once without effect and end the chain; start() while a timer is
// pending starts a second chain. A backend that learns of changes on its own (BlueZ's signals)
// also makes a started source refresh at once, without arming a timer, so a level or a
// connection shows without waiting for the minute.
class BluetoothDeviceProvider : public DeviceProvider,
                                public platform::CentralManagerDelegate,
                                public platform::PeripheralDelegate,
                                public std::enable_shared_from_this<BluetoothDeviceProvider> {
public:
    static constexpr double refreshInterval = 60.0;
    // "0x180F" and "0x2A19".
    static const platform::BluetoothUUID& batteryServiceUUID();
    static const platform::BluetoothUUID& batteryLevelCharacteristicUUID();

    // Makes the central manager at once; it reports the radio's state from then on, even before
    // start().
    static std::shared_ptr<BluetoothDeviceProvider> create(std::shared_ptr<platform::BluetoothSystem> system = platform::BluetoothSystem::shared());

    // The HID wrappers in refresh order, then the cached devices by identifier.
    DeviceList connectedDevices() const override;
    void start() override;
    // Stops scanning; lists, caches and connections stay.
    void stop() override;
    bool isStopped() const { return m_isStopped; }
    // The refresh timer's action: refreshes unless stopped.
    void performTimerBasedUpdate();

    // The refresh, on the calling thread.
    virtual void reloadPairedDevices();

    void centralManagerDidUpdateState(platform::CentralManager& manager) override;
    void didConnectPeripheral(platform::CentralManager& manager, const std::shared_ptr<platform::Peripheral>& peripheral) override;
    void didDiscoverServices(const std::shared_ptr<platform::Peripheral>& peripheral, const std::optional<platform::Error>& error) override;
    void didDiscoverCharacteristics(const std::shared_ptr<platform::Peripheral>& peripheral, const std::shared_ptr<platform::GATTService>& service, const std::optional<platform::Error>& error) override;
    void didUpdateValue(const std::shared_ptr<platform::Peripheral>& peripheral, const std::shared_ptr<platform::GATTCharacteristic>& characteristic, const std::optional<platform::Error>& error) override;

protected:
    explicit BluetoothDeviceProvider(std::shared_ptr<platform::BluetoothSystem> system);

    // On the synchronization queue: keeps the cached device of each wrapper's identifier (or makes
    // one), drops the others, re-indexes them by peripheral and connects the peripherals.
    virtual void rebuildPeripheralCache(const std::vector<std::shared_ptr<IOBluetoothDeviceWrapper>>& wrappers);
    // On the synchronization queue: while powered on, asks the central manager to connect the
    // cached devices' peripherals.
    virtual void connectPeripherals();

private:
    // The refresh without its timer: the lists from the paired devices, then the delegate. False
    // when the system gave no list.
    bool refreshLists();
    std::vector<std::shared_ptr<platform::BluetoothHIDDevice>> hidObjects(const std::vector<std::shared_ptr<platform::BluetoothDevice>>& connected, const std::vector<std::shared_ptr<platform::BluetoothDevice>>& others) const;
    std::shared_ptr<platform::BluetoothHIDDevice> hidObject(const std::shared_ptr<platform::BluetoothDevice>& device) const;
    static std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>> hidWrappers(const std::vector<std::shared_ptr<platform::BluetoothHIDDevice>>& objects);
    static std::vector<std::shared_ptr<IOBluetoothDeviceWrapper>> otherWrappers(const std::vector<std::shared_ptr<platform::BluetoothDevice>>& connected, const std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>>& hidWrappers);
    void scheduleRefresh();
    std::shared_ptr<BluetoothCachedDevice> cachedDevice(const platform::Peripheral& peripheral) const;

    const std::shared_ptr<platform::BluetoothSystem> m_system;
    const std::shared_ptr<platform::DispatchQueue> m_synchronizationQueue;
    std::shared_ptr<platform::CentralManager> m_centralManager;
    std::atomic<bool> m_isStopped { true };
    platform::Subscription m_systemChanges;
    std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>> m_hidDeviceWrappers;
    std::map<std::string, std::shared_ptr<BluetoothCachedDevice>> m_nonHIDDevicesByID;
    std::map<platform::BluetoothUUID, std::shared_ptr<BluetoothCachedDevice>> m_nonHIDDeviceByPeripheralID;
};

}
