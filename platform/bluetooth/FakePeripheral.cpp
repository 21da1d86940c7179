/*
 * Plays a peripheral with two separate sets of data: what it offers, set by tests, and the service
 * objects that clients have discovered. Discovery builds the second from the first, and a read
 * copies offered bytes into the client's characteristic. These changes are made at once under the
 * lock, while the report to the delegate is posted to the queue given by connectOn. Without a
 * queue the peripheral counts as disconnected and drops requests silently.
 */
#include "platform/bluetooth/FakePeripheral.h"

#include "platform/bluetooth/GATTLookup.h"
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>

namespace platform {

std::shared_ptr<FakePeripheral> FakePeripheral::create(BluetoothUUID identifier)
{
    return std::shared_ptr<FakePeripheral>(new FakePeripheral(identifier));
}

// Finds the service and then the characteristic, adding whichever is missing. Offering { 57 } and
// later { 56 } under the same two UUIDs leaves one entry holding { 56 }. Characteristics that
// clients already hold keep their bytes until the next readValue.
void FakePeripheral::setOfferedValue(const BluetoothUUID& service, const BluetoothUUID& characteristic, GATTCharacteristic::Data value)
{
    std::lock_guard lock(m_mutex);
    auto offeredService = std::ranges::find_if(m_offered, [&](const auto& offered) { return offered.uuid == service; });
    // insert is used for the iterator it returns; growing the vector invalidates the old end
    // iterator.
    if (offeredService == m_offered.end())
        offeredService = m_offered.insert(m_offered.end(), { service, {} });
    auto& characteristics = offeredService->characteristics;
    auto offered = std::ranges::find_if(characteristics, [&](const auto& entry) { return entry.uuid == characteristic; });
    if (offered == characteristics.end())
        characteristics.push_back({ characteristic, std::move(value) });
    else
        offered->value = std::move(value);
}

// Services already discovered stay in services() until the next discoverServices replaces them.
void FakePeripheral::removeOfferedServices()
{
    std::lock_guard lock(m_mutex);
    m_offered.clear();
}

// A later connection replaces the queue for new reports; those already posted stay on the earlier
// one.
void FakePeripheral::connectOn(std::shared_ptr<DispatchQueue> queue)
{
    std::lock_guard lock(m_mutex);
    m_queue = std::move(queue);
}

bool FakePeripheral::isConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_queue != nullptr;
}

std::shared_ptr<PeripheralDelegate> FakePeripheral::delegate() const
{
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

int FakePeripheral::readCount() const
{
    std::lock_guard lock(m_mutex);
    return m_readCount;
}

void FakePeripheral::setDelegate(std::weak_ptr<PeripheralDelegate> delegate)
{
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

std::vector<std::shared_ptr<GATTService>> FakePeripheral::services() const
{
    std::lock_guard lock(m_mutex);
    return m_services;
}

void FakePeripheral::discoverServices(const std::optional<std::vector<BluetoothUUID>>& serviceUUIDs)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue)
        return;
    // Built aside and moved in at the end because gatt::reuse still needs the previous list for
    // each wanted service.
    std::vector<std::shared_ptr<GATTService>> services;
    for (const auto& offered : m_offered) {
        if (gatt::isWanted(serviceUUIDs, offered.uuid))
            services.push_back(gatt::reuse(m_services, offered.uuid));
    }
    m_services = std::move(services);
    deliverLocked([](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& self) { delegate.didDiscoverServices(self, std::nullopt); });
}

// A service that is no longer offered ends up with no characteristics, and this is reported
// without an error.
void FakePeripheral::discoverCharacteristics(const std::optional<std::vector<BluetoothUUID>>& characteristicUUIDs, const std::shared_ptr<GATTService>& service)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue || !service)
        return;
    std::vector<std::shared_ptr<GATTCharacteristic>> characteristics;
    if (auto offered = offeredServiceLocked(service->uuid())) {
        auto existing = service->characteristics();
        for (const auto& characteristic : offered->characteristics) {
            if (gatt::isWanted(characteristicUUIDs, characteristic.uuid))
                characteristics.push_back(gatt::reuse(existing, characteristic.uuid));
        }
    }
    service->setCharacteristics(std::move(characteristics));
    deliverLocked([service](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& self) { delegate.didDiscoverCharacteristics(self, service, std::nullopt); });
}

void FakePeripheral::readValue(const std::shared_ptr<GATTCharacteristic>& characteristic)
{
    std::lock_guard lock(m_mutex);
    if (!m_queue || !characteristic)
        return;
    // Counts reads that end in an error too, but not those ignored above.
    ++m_readCount;
    // The read starts out as failed, and a matching UUID among the offered characteristics clears
    // the error. Without a match setValue is not called, which is what keeps the old value. On
    // success the new bytes are visible before the delegate hears of them.
    std::optional<Error> error = Error("BluetoothATTErrorDomain", 10, { { Error::localizedDescriptionKey, Value("The attribute could not be found.") } });
    for (const auto& service : m_offered) {
        for (const auto& offered : service.characteristics) {
            if (offered.uuid == characteristic->uuid()) {
                characteristic->setValue(offered.value);
                error.reset();
            }
        }
    }
    deliverLocked([characteristic, error](PeripheralDelegate& delegate, const std::shared_ptr<Peripheral>& self) { delegate.didUpdateValue(self, characteristic, error); });
}

// Call with m_mutex held, and use the pointer only while it is: it points into m_offered, where
// adding or clearing services makes it dangle. Null means the service is not offered.
const FakePeripheral::OfferedService* FakePeripheral::offeredServiceLocked(const BluetoothUUID& uuid) const
{
    auto found = std::ranges::find_if(m_offered, [&](const auto& offered) { return offered.uuid == uuid; });
    return found != m_offered.end() ? &*found : nullptr;
}

// Call with m_mutex held and m_queue set. The posted call fetches the delegate through delegate(),
// which locks the mutex itself, so it has to run after the caller has let go. A delegate set after
// the request but before the report still receives it. The lock is free again during `delivery`,
// which lets a callback make the next request.
void FakePeripheral::deliverLocked(Delivery delivery)
{
    m_queue->async([self = shared_from_this(), delivery = std::move(delivery)] {
        if (auto delegate = self->delegate())
            delivery(*delegate, self);
    });
}

}
