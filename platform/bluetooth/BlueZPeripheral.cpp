/*
 * Answers discoveries and reads for one device from the system's object table and passes each
 * result to the delegate as a block on a manager's queue. m_queue doubles as the sign of a
 * reported connection: reportConnectionLocked() sets it, a disconnection clears it, and
 * discoveries and reads do nothing while it is null. The calls build on each other, because
 * discoverServices() records the bus paths that discoverCharacteristics() looks up, and that in
 * turn records the paths readValue() needs. m_mutex guards all of this state, and the lock is
 * released before a delegate is called.
 */
#include "platform/bluetooth/BlueZPeripheral.h"

#include "platform/bluetooth/BlueZCentralManager.h"
#include "platform/bluetooth/BluetoothSystemBlueZ.h"
#include "platform/bluetooth/GATTLookup.h"
#include "platform/dispatch/DispatchQueue.h"

namespace platform {

std::optional<BluetoothUUID> BlueZPeripheral::identifierFor(const std::string& address)
{
    // 00000000-0000-0000-0000-<address without colons>
    std::string digits;
    // Dropping the colons turns "00:1A:7D:DA:71:13" into "001A7DDA7113", twelve digits that
    // exactly fill the last group of the UUID text.
    for (char c : address) {
        if (c != ':')
            digits += c;
    }
    // Only the length is checked here, so an empty or shortened address gives no identifier.
    if (digits.size() != 12)
        return std::nullopt;
    return BluetoothUUID::fromString("00000000-0000-0000-0000-" + digits);
}

std::shared_ptr<BlueZPeripheral> BlueZPeripheral::create(std::weak_ptr<BluetoothSystemBlueZ> system, std::string devicePath, const std::string& address)
{
    auto identifier = identifierFor(address);
    // An address without an identifier gives a null pointer, which callers have to expect.
    if (!identifier)
        return nullptr;
    // The constructor is private, which rules out std::make_shared; the object must be owned by a
    // shared_ptr before shared_from_this() can work.
    return std::shared_ptr<BlueZPeripheral>(new BlueZPeripheral(std::move(system), std::move(devicePath), *identifier));
}

BlueZPeripheral::BlueZPeripheral(std::weak_ptr<BluetoothSystemBlueZ> system, std::string devicePath, BluetoothUUID identifier)
    : m_system(std::move(system))
    , m_devicePath(std::move(devicePath))
    , m_identifier(identifier)
{
}

void BlueZPeripheral::requestConnection(const std::shared_ptr<BlueZCentralManager>& manager)
{
    MutexLocker lock(m_mutex);
    // One request waits at a time: a later one replaces a manager that has not had its report yet.
    m_requester = manager;
    // A device that is already connected may not change again, so the report can't be left to
    // deviceChanged().
    if (m_isConnected)
        reportConnectionLocked();
}

void BlueZPeripheral::deviceChanged(bool connectedAndResolved)
{
    MutexLocker lock(m_mutex);
    m_isConnected = connectedAndResolved;
    if (!connectedAndResolved) {
        // Without a queue, new requests and late read results are dropped. Blocks already queued
        // still run, and m_services and m_objectPaths keep their entries.
        m_queue = nullptr;
        return;
    }
    reportConnectionLocked();
}

void BlueZPeripheral::reportConnectionLocked()
{
    // Taking the requester out answers each request at most once, although deviceChanged() comes
    // here after every change of a connected device. With no live requester, m_queue stays as it
    // was.
    auto manager = std::exchange(m_requester, {}).lock();
    if (!manager)
        return;
    m_queue = manager->queue();
    manager->reportConnection(shared_from_this());
}

void BlueZPeripheral::setDelegate(std::weak_ptr<PeripheralDelegate> delegate)
{
    MutexLocker lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::vector<std::shared_ptr<GATTService>> BlueZPeripheral::services() const
{
    MutexLocker lock(m_mutex);
    return m_services;
}

void BlueZPeripheral::discoverServices(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs)
{
    auto system = m_system.lock();
    if (!system)
        return;
    // services() takes the system's own lock, so it is called before m_mutex is held and the two
    // locks are not nested.
    auto exported = system->services(m_devicePath);
    MutexLocker lock(m_mutex);
    if (!m_queue)
        return;
    std::vector<std::shared_ptr<GATTService>> services;
    for (const auto& object : exported) {
        if (!gatt::isWanted(serviceUUIDs, object.uuid))
            continue;
        auto service = gatt::reuse(m_services, object.uuid);
        m_objectPaths[service.get()] = object.path;
        services.push_back(std::move(service));
    }
    // The new list replaces the old one, so a discovery limited to some UUIDs also narrows what
    // services() returns.
    m_services = std::move(services);
    deliverLocked([](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& self) { delegate.didDiscoverServices(self, std::nullopt); });
}

void BlueZPeripheral::discoverCharacteristics(const std::optional<std::vector<BluetoothUUID>>& characteristicUUIDs, const std::shared_ptr<GATTService>& service)
{
    auto system = m_system.lock();
    if (!system || !service)
        return;
    std::string servicePath;
    {
        MutexLocker lock(m_mutex);
        auto found = m_objectPaths.find(service.get());
        if (found == m_objectPaths.end())
            return;
        // The path is copied out so that m_mutex is free while the system is asked. A
        // disconnection in that gap is caught by the m_queue check that follows.
        servicePath = found->second;
    }
    auto exported = system->characteristics(servicePath);
    MutexLocker lock(m_mutex);
    if (!m_queue)
        return;
    std::vector<std::shared_ptr<GATTCharacteristic>> characteristics;
    auto existing = service->characteristics();
    for (const auto& object : exported) {
        if (!gatt::isWanted(characteristicUUIDs, object.uuid))
            continue;
        auto characteristic = gatt::reuse(existing, object.uuid);
        m_objectPaths[characteristic.get()] = object.path;
        characteristics.push_back(std::move(characteristic));
    }
    service->setCharacteristics(std::move(characteristics));
    deliverLocked([service](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& self) { delegate.didDiscoverCharacteristics(self, service, std::nullopt); });
}

void BlueZPeripheral::readValue(const std::shared_ptr<GATTCharacteristic>& characteristic)
{
    auto system = m_system.lock();
    if (!system || !characteristic)
        return;
    std::string path;
    {
        MutexLocker lock(m_mutex);
        auto found = m_objectPaths.find(characteristic.get());
        if (!m_queue || found == m_objectPaths.end())
            return;
        path = found->second;
    }
    // The weak pointer lets the peripheral go away while a read is pending; the characteristic is
    // held until the answer comes.
    system->readCharacteristic(path, [weakThis = weak_from_this(), characteristic](std::optional<std::vector<std::uint8_t>> value, std::optional<Error> error) {
        auto self = weakThis.lock();
        if (!self)
            return;
        MutexLocker lock(self->m_mutex);
        // A read that comes back after a disconnection has no result.
        if (!self->m_queue)
            return;
        // A failed read leaves the earlier value in place, and the delegate receives the error
        // instead.
        if (value)
            characteristic->setValue(std::move(value));
        self->deliverLocked([characteristic, error](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& peripheral) {
            delegate.didUpdateValue(peripheral, characteristic, error);
        });
    });
}

// Callers must have checked that m_queue is set. The block keeps the peripheral alive until it has
// run, and looks the delegate up only then, so a delegate replaced in the meantime gets the
// result. The lock is released before the call, which lets the delegate call back into this
// object.
void BlueZPeripheral::deliverLocked(Delivery delivery)
{
    m_queue->async([self = shared_from_this(), delivery = std::move(delivery)] {
        std::shared_ptr<PeripheralDelegate> delegate;
        {
            MutexLocker lock(self->m_mutex);
            delegate = self->m_delegate.lock();
        }
        if (delegate)
            delivery(*delegate, self);
    });
}

}
