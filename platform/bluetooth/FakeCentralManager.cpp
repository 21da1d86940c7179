/*
 * Acts as the central manager of a simulated radio. A scan or connection is checked against the
 * power state and recorded under the lock, then answered by posting a delegate call to the
 * manager's queue. The power state is checked when the request is made, not when its answer runs,
 * so an answer already posted still arrives after the radio goes off.
 */
#include "platform/bluetooth/FakeCentralManager.h"

#include "platform/bluetooth/FakeBluetoothSystem.h"
#include "platform/bluetooth/FakePeripheral.h"
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>

namespace platform {

namespace {

// What a nearby peripheral's signal strength typically reads, in dBm.
constexpr int fakeSignalStrength = -60;

// A manager may outlive its system; it then finds no peripherals instead of failing.
std::vector<std::shared_ptr<FakePeripheral>> peripheralsOf(const std::weak_ptr<const FakeBluetoothSystem>& system)
{
    auto strongSystem = system.lock();
    return strongSystem ? strongSystem->peripherals() : std::vector<std::shared_ptr<FakePeripheral>> {};
}

}

std::shared_ptr<FakeCentralManager> FakeCentralManager::create(std::weak_ptr<const FakeBluetoothSystem> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state)
{
    std::shared_ptr<FakeCentralManager> manager(new FakeCentralManager(std::move(system), std::move(delegate), std::move(queue), state));
    // Posted here and not in the constructor because deliver calls shared_from_this, which throws
    // until a shared_ptr owns the object.
    manager->deliver([](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.centralManagerDidUpdateState(manager); });
    return manager;
}

FakeCentralManager::FakeCentralManager(std::weak_ptr<const FakeBluetoothSystem> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state)
    : m_system(std::move(system))
    , m_delegate(std::move(delegate))
    , m_queue(std::move(queue))
    , m_state(state)
{
}

// The report carries no state of its own; the delegate reads state() when the call runs. Two quick
// changes can therefore produce two reports that both show the later state. Powering on again does
// not resume a scan that an earlier change ended.
void FakeCentralManager::setState(CentralManagerState state)
{
    {
        std::lock_guard lock(m_mutex);
        m_state = state;
        if (state != CentralManagerState::poweredOn)
            m_isScanning = false;
    }
    deliver([](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.centralManagerDidUpdateState(manager); });
}

std::vector<FakeCentralManager::ScanRequest> FakeCentralManager::scanRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_scanRequests;
}

std::vector<BluetoothUUID> FakeCentralManager::connectionRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionRequests;
}

CentralManagerState FakeCentralManager::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool FakeCentralManager::isScanning() const
{
    std::lock_guard lock(m_mutex);
    return m_isScanning;
}

void FakeCentralManager::scanForPeripherals(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs, ScanOptions options)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != CentralManagerState::poweredOn)
            return;
        m_isScanning = true;
        m_scanRequests.push_back({ serviceUUIDs, options });
    }
    // Peripherals are those the system has at this moment, each reported once for this call. The
    // lock is already released, so the manager's mutex and the system's are not held together.
    for (auto& peripheral : peripheralsOf(m_system)) {
        deliver([peripheral](CentralManagerDelegate& delegate, CentralManager& manager) {
            delegate.didDiscoverPeripheral(manager, peripheral, fakeSignalStrength);
        });
    }
}

void FakeCentralManager::stopScan()
{
    std::lock_guard lock(m_mutex);
    m_isScanning = false;
}

// Results follow the system's order, not that of `identifiers`. Unknown identifiers are skipped, a
// repeated one adds nothing, and the radio need not be on.
std::vector<std::shared_ptr<Peripheral>> FakeCentralManager::retrievePeripherals(const std::vector<BluetoothUUID>& identifiers)
{
    std::vector<std::shared_ptr<Peripheral>> retrieved;
    for (auto& peripheral : peripheralsOf(m_system)) {
        if (std::ranges::find(identifiers, peripheral->identifier()) != identifiers.end())
            retrieved.push_back(peripheral);
    }
    return retrieved;
}

void FakeCentralManager::connect(const std::shared_ptr<Peripheral>& peripheral)
{
    if (!peripheral)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != CentralManagerState::poweredOn)
            return;
        m_connectionRequests.push_back(peripheral->identifier());
    }
    // A peripheral of another class stays in the recorded requests but is neither connected nor
    // reported.
    auto fake = std::dynamic_pointer_cast<FakePeripheral>(peripheral);
    if (!fake)
        return;
    // Must come before the report: the peripheral ignores requests until it has a queue, and a
    // delegate usually starts discovering services from inside didConnectPeripheral.
    fake->connectOn(m_queue);
    deliver([peripheral](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.didConnectPeripheral(manager, peripheral); });
}

// The posted call holds the manager strongly, so it lives until the call has run. The delegate is
// looked up only then, and a delegate that has gone by that time drops the report. No lock is held
// around `delivery`, so the delegate may call back into the manager.
void FakeCentralManager::deliver(std::function<void(CentralManagerDelegate&, CentralManager&)> delivery)
{
    m_queue->async([self = shared_from_this(), delivery = std::move(delivery)] {
        if (auto delegate = self->m_delegate.lock())
            delivery(*delegate, *self);
    });
}

}
