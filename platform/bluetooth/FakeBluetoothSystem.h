#pragma once

#include "platform/bluetooth/BluetoothSystem.h"
#include "platform/bluetooth/FakeCentralManager.h"
#include "platform/bluetooth/FakePeripheral.h"

#include <mutex>

namespace platform {

// A Bluetooth system that tests (and the simulated world) fill in code: the paired devices
// (usually FakeBluetoothDevices, whose fields name their HID objects and peripherals), the
// low-energy peripherals its central managers know, and the radio's state.
//
//     auto system = FakeBluetoothSystem::create();
//     system->setPairedDevices({ { headset } });
//     system->setCentralState(CentralManagerState::poweredOn);   // reported by every manager
//
// Thread-safe.
class FakeBluetoothSystem final : public BluetoothSystem, public std::enable_shared_from_this<FakeBluetoothSystem> {
public:
    // No paired devices, no peripherals, the radio powered off.
    static std::shared_ptr<FakeBluetoothSystem> create();

    // Nothing makes pairedDevices() fail.
    void setPairedDevices(std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> devices);
    void setPeripherals(std::vector<std::shared_ptr<FakePeripheral>> peripherals);
    std::vector<std::shared_ptr<FakePeripheral>> peripherals() const;
    // The state of every central manager made so far, and the first state of later ones.
    void setCentralState(CentralManagerState state);
    // The managers made so far that are still alive, in order.
    std::vector<std::shared_ptr<FakeCentralManager>> centralManagers() const;

    std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> pairedDevices() const override;
    // The HID object named by a FakeBluetoothDevice's fields, when it is of that class.
    std::shared_ptr<BluetoothHIDDevice> hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const override;
    std::shared_ptr<CentralManager> makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue) override;

private:
    FakeBluetoothSystem() = default;

    mutable std::mutex m_mutex;
    std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> m_pairedDevices { std::in_place };
    std::vector<std::shared_ptr<FakePeripheral>> m_peripherals;
    CentralManagerState m_centralState = CentralManagerState::poweredOff;
    std::vector<std::weak_ptr<FakeCentralManager>> m_centralManagers;
};

}
