/*
 * Keeps one manager's state and scanning flag under a mutex and passes events to its delegate
 * through its queue. State changes come in from the system through setState; scan requests go the
 * other way, changing the flag first and then telling the system. The system and the delegate are
 * held weakly, so either may be gone, in which case the step that needs it is skipped.
 */
#include "platform/bluetooth/BlueZCentralManager.h"

#include "platform/bluetooth/BlueZPeripheral.h"
#include "platform/bluetooth/BluetoothSystemBlueZ.h"
#include "platform/dispatch/DispatchQueue.h"

namespace platform {

std::shared_ptr<BlueZCentralManager> BlueZCentralManager::create(std::weak_ptr<BluetoothSystemBlueZ> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state)
{
    std::shared_ptr<BlueZCentralManager> manager(new BlueZCentralManager(std::move(system), std::move(delegate), std::move(queue), state));
    // The first state report has to wait until the shared_ptr owns the manager, because deliver
    // calls shared_from_this, which would throw in the constructor.
    manager->deliver([](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.centralManagerDidUpdateState(manager); });
    return manager;
}

BlueZCentralManager::BlueZCentralManager(std::weak_ptr<BluetoothSystemBlueZ> system, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue, CentralManagerState state)
    : m_system(std::move(system))
    , m_delegate(std::move(delegate))
    , m_queue(std::move(queue))
    , m_state(state)
{
}

BlueZCentralManager::~BlueZCentralManager()
{
    // A scan still running is reported here; weak references to this manager no longer lock at
    // this point.
    if (auto system = m_system.lock(); system && isScanning())
        system->scanningChanged();
}

void BlueZCentralManager::setState(CentralManagerState state)
{
    {
        MutexLocker lock(m_mutex);
        if (state == m_state)
            return;
        m_state = state;
        // Cleared in the same locked section as the state change, so no reader sees a scan running
        // in a state other than powered on.
        if (state != CentralManagerState::poweredOn)
            m_isScanning = false;
    }
    deliver([](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.centralManagerDidUpdateState(manager); });
}

void BlueZCentralManager::reportConnection(const std::shared_ptr<BlueZPeripheral>& peripheral)
{
    deliver([peripheral](CentralManagerDelegate& delegate, CentralManager& manager) { delegate.didConnectPeripheral(manager, peripheral); });
}

CentralManagerState BlueZCentralManager::state() const
{
    MutexLocker lock(m_mutex);
    return m_state;
}

bool BlueZCentralManager::isScanning() const
{
    MutexLocker lock(m_mutex);
    return m_isScanning;
}

void BlueZCentralManager::scanForPeripherals(const std::optional<std::vector<BluetoothUUID>>&, ScanOptions)
{
    {
        MutexLocker lock(m_mutex);
        if (m_state != CentralManagerState::poweredOn)
            return;
    }
    setScanning(true);
}

void BlueZCentralManager::stopScan()
{
    setScanning(false);
}

void BlueZCentralManager::setScanning(bool scanning)
{
    {
        MutexLocker lock(m_mutex);
        if (m_isScanning == scanning)
            return;
        m_isScanning = scanning;
    }
    // Called after the mutex is released, so the system may call isScanning on this manager
    // without deadlock.
    if (auto system = m_system.lock())
        system->scanningChanged();
}

std::vector<std::shared_ptr<Peripheral>> BlueZCentralManager::retrievePeripherals(const std::vector<BluetoothUUID>& identifiers)
{
    auto system = m_system.lock();
    return system ? system->retrievePeripherals(identifiers) : std::vector<std::shared_ptr<Peripheral>> {};
}

void BlueZCentralManager::connect(const std::shared_ptr<Peripheral>& peripheral)
{
    auto blueZPeripheral = std::dynamic_pointer_cast<BlueZPeripheral>(peripheral);
    if (!blueZPeripheral || state() != CentralManagerState::poweredOn)
        return;
    // The peripheral receives a shared reference to this manager, through which reportConnection
    // can later be called.
    blueZPeripheral->requestConnection(shared_from_this());
}

void BlueZCentralManager::deliver(std::function<void(CentralManagerDelegate&, CentralManager&)> delivery)
{
    // The block keeps the manager alive until it has run, but looks the delegate up only then, so
    // a delegate destroyed in the meantime is not called.
    m_queue->async([self = shared_from_this(), delivery = std::move(delivery)] {
        if (auto delegate = self->m_delegate.lock())
            delivery(*delegate, *self);
    });
}

}
