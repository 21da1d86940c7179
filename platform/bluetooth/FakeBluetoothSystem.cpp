/*
 * Stores the contents of a simulated Bluetooth system and hands them out as copies made under one
 * mutex. The system and its central managers refer to each other weakly, so neither keeps the
 * other alive, and a manager asks for the peripherals anew with each request.
 */
#include "platform/bluetooth/FakeBluetoothSystem.h"

#include "platform/bluetooth/FakeBluetoothDevice.h"

namespace platform {

std::shared_ptr<FakeBluetoothSystem> FakeBluetoothSystem::create()
{
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<FakeBluetoothSystem>(new FakeBluetoothSystem);
}

void FakeBluetoothSystem::setPairedDevices(std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> devices)
{
    std::lock_guard lock(m_mutex);
    m_pairedDevices = std::move(devices);
}

void FakeBluetoothSystem::setPeripherals(std::vector<std::shared_ptr<FakePeripheral>> peripherals)
{
    std::lock_guard lock(m_mutex);
    m_peripherals = std::move(peripherals);
}

std::vector<std::shared_ptr<FakePeripheral>> FakeBluetoothSystem::peripherals() const
{
    std::lock_guard lock(m_mutex);
    return m_peripherals;
}

void FakeBluetoothSystem::setCentralState(CentralManagerState state)
{
    {
        std::lock_guard lock(m_mutex);
        m_centralState = state;
    }
    // The lock is released first because centralManagers() takes the same mutex. The strong
    // pointers it returns keep each manager alive during its setState.
    for (auto& manager : centralManagers())
        manager->setState(state);
}

std::vector<std::shared_ptr<FakeCentralManager>> FakeBluetoothSystem::centralManagers() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<FakeCentralManager>> alive;
    for (const auto& weakManager : m_centralManagers) {
        if (auto manager = weakManager.lock())
            alive.push_back(std::move(manager));
    }
    return alive;
}

std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> FakeBluetoothSystem::pairedDevices() const
{
    std::lock_guard lock(m_mutex);
    return m_pairedDevices;
}

// The cast gives null for a null device and for any device that is not a FakeBluetoothDevice, so
// both answer null.
std::shared_ptr<BluetoothHIDDevice> FakeBluetoothSystem::hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const
{
    auto fake = std::dynamic_pointer_cast<FakeBluetoothDevice>(device);
    auto hid = fake ? fake->fields().hidDevice : nullptr;
    return hid && hid->isKindOfClass(hidDeviceClass) ? hid : nullptr;
}

std::shared_ptr<CentralManager> FakeBluetoothSystem::makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue)
{
    // Reading the state and adding the manager happen under one lock. A concurrent setCentralState
    // therefore either comes first and supplies the initial state, or comes later and finds the
    // manager in the list.
    std::lock_guard lock(m_mutex);
    auto manager = FakeCentralManager::create(weak_from_this(), std::move(delegate), std::move(queue), m_centralState);
    m_centralManagers.push_back(manager);
    return manager;
}

}
