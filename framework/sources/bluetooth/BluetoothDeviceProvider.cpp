/*
 * Keeps the list of connected Bluetooth devices up to date and fills in battery levels over low
 * energy. A refresh, started by the timer or a system change, reads the paired devices, wraps HID
 * objects first and the remaining connected devices second, then swaps both lists on the
 * synchronization queue and tells the delegate. On that queue the central manager connects the
 * cached peripherals, and its callbacks lead from service to characteristic to the battery byte,
 * stored in the same cached device the list hands out. The lists and both maps belong to that
 * queue.
 */
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"

#include "framework/sources/bluetooth/AppleBluetoothHIDDeviceWrapper.h"
#include "framework/support/ApplicationIdentifier.h"
#include "framework/support/Log.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoopTimer.h"
#include "platform/dispatch/ThreadChecks.h"

#include <algorithm>
#include <any>
#include <set>

namespace ampora {

namespace {

using platform::BluetoothDevice;
using platform::BluetoothHIDDevice;
using platform::BluetoothHIDDeviceClass;

// Tried in this order; the first class that has an HID object for the device wins.
constexpr BluetoothHIDDeviceClass hidDeviceClasses[] = {
    BluetoothHIDDeviceClass::appleBluetoothHIDDeviceGen2,
    BluetoothHIDDeviceClass::appleBluetoothHIDDevice,
    BluetoothHIDDeviceClass::bluetoothHIDDevice,
};

// Devices whose level other sources report (or that have none worth showing).
constexpr std::string_view excludedNameParts[] = { "iPhone", "iPad", "iPod", "Apple Watch" };

// Matches anywhere in the name and is case-sensitive: "Jo's iPhone" is left out, "my iphone" is
// not.
bool hasExcludedName(const std::string& name)
{
    return std::ranges::any_of(excludedNameParts, [&](auto part) { return name.find(part) != std::string::npos; });
}

// Skips null entries and gives null when nothing matches, so callers must test the result.
template <typename Object>
std::shared_ptr<Object> firstWithUUID(const std::vector<std::shared_ptr<Object>>& objects, const platform::BluetoothUUID& uuid)
{
    auto found = std::ranges::find_if(objects, [&](const auto& object) { return object && object->uuid() == uuid; });
    return found != objects.end() ? *found : nullptr;
}

std::shared_ptr<platform::Peripheral> peripheralOf(const BluetoothDevice& device)
{
    auto value = device.valueForKey(BluetoothDevice::peripheralKey);
    // The pointer form of the cast gives null for an empty value or another type instead of
    // throwing, so such a device simply has no peripheral.
    auto peripheral = std::any_cast<std::shared_ptr<platform::Peripheral>>(&value);
    return peripheral ? *peripheral : nullptr;
}

}

const platform::BluetoothUUID& BluetoothDeviceProvider::batteryServiceUUID()
{
    // Parsed once, on first use. 0x180F is the standard Battery Service, and 0x2A19 below its
    // Battery Level characteristic.
    static const auto uuid = *platform::BluetoothUUID::fromString("0x180F");
    return uuid;
}

const platform::BluetoothUUID& BluetoothDeviceProvider::batteryLevelCharacteristicUUID()
{
    static const auto uuid = *platform::BluetoothUUID::fromString("0x2A19");
    return uuid;
}

std::shared_ptr<BluetoothDeviceProvider> BluetoothDeviceProvider::create(std::shared_ptr<platform::BluetoothSystem> system)
{
    // The provider must be owned by a shared pointer before the manager is made, since it is
    // passed on as the delegate and later hands out weak pointers to itself.
    std::shared_ptr<BluetoothDeviceProvider> provider(new BluetoothDeviceProvider(std::move(system)));
    // Made on the queue so that the manager's first report, delivered there, finds it stored.
    provider->m_synchronizationQueue->sync([&] {
        provider->m_centralManager = provider->m_system->makeCentralManager(provider, provider->m_synchronizationQueue);
    });
    return provider;
}

BluetoothDeviceProvider::BluetoothDeviceProvider(std::shared_ptr<platform::BluetoothSystem> system)
    : m_system(std::move(system))
    , m_synchronizationQueue(platform::DispatchQueue::create(std::string(applicationIdentifier) + ".synchronization-queue"))
{
}

DeviceList BluetoothDeviceProvider::connectedDevices() const
{
    DeviceList devices;
    // Both lists are copied in one block, so a caller never gets HID devices of one refresh with
    // other devices of the next. Since this waits for the queue, do not call it from work running
    // there. HID devices come first, the rest in identifier order.
    m_synchronizationQueue->sync([&] {
        devices.assign(m_hidDeviceWrappers.begin(), m_hidDeviceWrappers.end());
        for (const auto& [identifier, cachedDevice] : m_nonHIDDevicesByID)
            devices.push_back(cachedDevice);
    });
    return devices;
}

void BluetoothDeviceProvider::start()
{
    m_isStopped = false;
    // Registered once, so a second start adds no second observer. The observer refreshes the lists
    // without scheduling a timer; otherwise each system change would begin another timer chain.
    if (!m_systemChanges) {
        m_systemChanges = m_system->addChangeObserver([weakSelf = weak_from_this()] {
            if (auto self = weakSelf.lock(); self && !self->m_isStopped)
                self->refreshLists();
        });
    }
    reloadPairedDevices();
}

void BluetoothDeviceProvider::stop()
{
    // A pending timer is not cancelled. It finds this flag set when it fires and schedules no
    // successor, and the lists keep their last contents.
    m_isStopped = true;
    m_centralManager->stopScan();
}

void BluetoothDeviceProvider::performTimerBasedUpdate()
{
    if (m_isStopped)
        return;
    reloadPairedDevices();
}

void BluetoothDeviceProvider::reloadPairedDevices()
{
    // The timer fires once, so each successful refresh arranges the next. A failed read arranges
    // none and the chain ends there.
    if (refreshLists())
        scheduleRefresh();
}

bool BluetoothDeviceProvider::refreshLists()
{
    auto paired = m_system->pairedDevices();
    // One null entry rejects the whole reading. Returning here leaves the old lists in place and
    // the delegate uninformed.
    if (!paired || std::ranges::any_of(*paired, [](const auto& device) { return !device; })) {
        Log::frameworkLog().error("paired devices cast failed, halting");
        return false;
    }

    std::vector<std::shared_ptr<BluetoothDevice>> connected;
    std::set<std::string> connectedAddresses;
    for (const auto& device : *paired) {
        if (!device->isConnected())
            continue;
        connected.push_back(device);
        if (auto address = device->addressString())
            connectedAddresses.insert(*address);
    }
    // Paired devices that are not connected, for the cable check in `hidObjects`. Comparing
    // addresses also drops a second record of a connected device, which could otherwise appear
    // twice; records without an address are dropped as well.
    std::vector<std::shared_ptr<BluetoothDevice>> others;
    for (const auto& device : *paired) {
        auto address = device->addressString();
        if (address && !connectedAddresses.contains(*address))
            others.push_back(device);
    }

    // The HID wrappers must come first, because `otherWrappers` uses them to leave out devices
    // already shown. The system is questioned before entering the queue, which is then held just
    // for the swap.
    auto hid = hidWrappers(hidObjects(connected, others));
    auto nonHID = otherWrappers(connected, hid);
    m_synchronizationQueue->sync([&] {
        m_hidDeviceWrappers = hid;
        rebuildPeripheralCache(nonHID);
    });
    // Sent after the queue is released, so a delegate that calls `connectedDevices()` at once does
    // not block and sees the new lists.
    notifyDelegate();
    return true;
}

std::vector<std::shared_ptr<BluetoothHIDDevice>> BluetoothDeviceProvider::hidObjects(const std::vector<std::shared_ptr<BluetoothDevice>>& connected, const std::vector<std::shared_ptr<BluetoothDevice>>& others) const
{
    std::vector<std::shared_ptr<BluetoothHIDDevice>> objects;
    for (const auto& device : connected) {
        if (auto object = hidObject(device))
            objects.push_back(std::move(object));
    }
    // Keyboards and mice charging over a cable are not connected over Bluetooth but still report.
    for (const auto& device : others) {
        if (auto object = hidObject(device); object && object->isCharging())
            objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<BluetoothHIDDevice> BluetoothDeviceProvider::hidObject(const std::shared_ptr<BluetoothDevice>& device) const
{
    for (auto hidDeviceClass : hidDeviceClasses) {
        if (auto object = m_system->hidDevice(hidDeviceClass, device))
            return object;
    }
    return nullptr;
}

std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>> BluetoothDeviceProvider::hidWrappers(const std::vector<std::shared_ptr<BluetoothHIDDevice>>& objects)
{
    std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>> wrappers;
    for (const auto& object : objects) {
        auto name = object->name();
        auto address = object->addressString();
        // Skips this object alone; the others are still wrapped.
        if (!name || !address) {
            Log::frameworkLog().error("device name/identifier missing, not returning device");
            continue;
        }
        std::shared_ptr<BluetoothHIDDeviceWrapper> wrapper;
        if (object->isKindOfClass(BluetoothHIDDeviceClass::appleBluetoothHIDDevice))
            wrapper = AppleBluetoothHIDDeviceWrapper::create(object, *name, *address);
        else
            wrapper = BluetoothHIDDeviceWrapper::create(object, *name, *address);
        // A null wrapper means the object was not well formed. It is then missing from the list
        // that `otherWrappers` checks, so the same device can still appear as an ordinary one if
        // it is connected.
        if (wrapper)
            wrappers.push_back(std::move(wrapper));
    }
    return wrappers;
}

std::vector<std::shared_ptr<IOBluetoothDeviceWrapper>> BluetoothDeviceProvider::otherWrappers(const std::vector<std::shared_ptr<BluetoothDevice>>& connected, const std::vector<std::shared_ptr<BluetoothHIDDeviceWrapper>>& hidWrappers)
{
    std::vector<std::shared_ptr<IOBluetoothDeviceWrapper>> wrappers;
    for (const auto& device : connected) {
        auto name = device->name();
        // A device without an address has no identifier to be shown under.
        if (!name || hasExcludedName(*name) || !device->addressString())
            continue;
        auto wrapper = IOBluetoothDeviceWrapper::create(device, IOBluetoothDeviceComponent::single);
        // Identifiers are compared as they stand, so both wrapper kinds must spell an address the
        // same way or a keyboard would be listed twice.
        bool shownAsHID = std::ranges::any_of(hidWrappers, [&](const auto& hid) { return hid->hidDeviceIdentifier() == wrapper->identifier(); });
        if (!shownAsHID)
            wrappers.push_back(std::move(wrapper));
    }
    return wrappers;
}

void BluetoothDeviceProvider::scheduleRefresh()
{
    // The weak pointer lets the provider go away while a timer is pending; the timer then does
    // nothing.
    platform::RunLoopTimer::scheduledTimer(platform::seconds(refreshInterval), false, [weakSelf = weak_from_this()](platform::RunLoopTimer&) {
        if (auto self = weakSelf.lock())
            self->performTimerBasedUpdate();
    });
}

void BluetoothDeviceProvider::rebuildPeripheralCache(const std::vector<std::shared_ptr<IOBluetoothDeviceWrapper>>& wrappers)
{
    PLATFORM_ASSERT_ON_QUEUE(m_synchronizationQueue);
    std::map<std::string, std::shared_ptr<BluetoothCachedDevice>> byID;
    for (const auto& wrapper : wrappers) {
        auto identifier = wrapper->identifier();
        std::shared_ptr<BluetoothCachedDevice> cachedDevice;
        // Reusing the cached object keeps its characteristic and last battery byte across
        // refreshes, so the level does not fall back to 0 until the next read. Devices missing
        // from `wrappers` are not carried over and lose theirs.
        if (auto existing = m_nonHIDDevicesByID.find(identifier); existing != m_nonHIDDevicesByID.end()) {
            cachedDevice = existing->second;
            cachedDevice->setDevice(wrapper);
        } else {
            cachedDevice = BluetoothCachedDevice::create(wrapper);
        }
        cachedDevice->setPeripheral(peripheralOf(*wrapper->bluetoothDevice()));
        byID[identifier] = std::move(cachedDevice);
    }
    m_nonHIDDevicesByID = std::move(byID);

    // A second index to the same objects, because callbacks name a peripheral and not an address.
    // Should two devices share a peripheral, the later one in identifier order is kept.
    std::map<platform::BluetoothUUID, std::shared_ptr<BluetoothCachedDevice>> byPeripheralID;
    for (const auto& [identifier, cachedDevice] : m_nonHIDDevicesByID) {
        if (auto peripheral = cachedDevice->peripheral())
            byPeripheralID.insert_or_assign(peripheral->identifier(), cachedDevice);
    }
    m_nonHIDDeviceByPeripheralID = std::move(byPeripheralID);
    connectPeripherals();
}

void BluetoothDeviceProvider::connectPeripherals()
{
    PLATFORM_ASSERT_ON_QUEUE(m_synchronizationQueue);
    // Nothing is lost by leaving early: the peripherals stay in the map, and
    // `centralManagerDidUpdateState` calls this again once the radio is on.
    if (!m_centralManager || m_centralManager->state() != platform::CentralManagerState::poweredOn)
        return;
    std::vector<platform::BluetoothUUID> identifiers;
    for (const auto& [identifier, cachedDevice] : m_nonHIDDeviceByPeripheralID)
        identifiers.push_back(identifier);
    for (const auto& peripheral : m_centralManager->retrievePeripherals(identifiers)) {
        // From here on the cached device holds the manager's own peripheral object, the one being
        // connected. Its identifier is the map key, so the index stays valid.
        if (auto cached = m_nonHIDDeviceByPeripheralID.find(peripheral->identifier()); cached != m_nonHIDDeviceByPeripheralID.end())
            cached->second->setPeripheral(peripheral);
        // Set before connecting, so that the discovery answers have somewhere to go.
        peripheral->setDelegate(weak_from_this());
        m_centralManager->connect(peripheral);
    }
}

void BluetoothDeviceProvider::centralManagerDidUpdateState(platform::CentralManager& manager)
{
    switch (manager.state()) {
    case platform::CentralManagerState::poweredOff:
        manager.stopScan();
        break;
    case platform::CentralManagerState::poweredOn:
        manager.scanForPeripherals(std::nullopt, { .allowDuplicates = false });
        // Picks up peripherals cached while the radio was off or still starting. It asserts the
        // synchronization queue, which is the one the manager was given for its reports.
        connectPeripherals();
        break;
    default:
        break;
    }
}

void BluetoothDeviceProvider::didConnectPeripheral(platform::CentralManager&, const std::shared_ptr<platform::Peripheral>& peripheral)
{
    // Starts the chain towards the battery byte. Naming the service keeps discovery from walking
    // through all the others.
    peripheral->discoverServices(std::vector { batteryServiceUUID() });
}

void BluetoothDeviceProvider::didDiscoverServices(const std::shared_ptr<platform::Peripheral>& peripheral, const std::optional<platform::Error>&)
{
    // The error is not looked at: a failed or empty discovery shows as a missing service, and the
    // chain ends with the stored byte unchanged.
    if (auto service = firstWithUUID(peripheral->services(), batteryServiceUUID()))
        peripheral->discoverCharacteristics(std::vector { batteryLevelCharacteristicUUID() }, service);
}

void BluetoothDeviceProvider::didDiscoverCharacteristics(const std::shared_ptr<platform::Peripheral>& peripheral, const std::shared_ptr<platform::GATTService>& service, const std::optional<platform::Error>&)
{
    auto characteristic = firstWithUUID(service->characteristics(), batteryLevelCharacteristicUUID());
    if (!characteristic)
        return;
    // A refresh may have dropped the device between connecting and this answer, in which case
    // there is nothing to read for.
    auto cachedDevice = this->cachedDevice(*peripheral);
    if (!cachedDevice)
        return;
    cachedDevice->setCharacteristic(characteristic);
    // The answer arrives in `didUpdateValue`.
    peripheral->readValue(characteristic);
}

void BluetoothDeviceProvider::didUpdateValue(const std::shared_ptr<platform::Peripheral>& peripheral, const std::shared_ptr<platform::GATTCharacteristic>& characteristic, const std::optional<platform::Error>&)
{
    auto value = characteristic->value();
    // A read without data keeps the previous byte instead of showing 0.
    if (!value || value->empty())
        return;
    if (auto cachedDevice = this->cachedDevice(*peripheral))
        cachedDevice->setBatteryPercentage(value->front());
}

// Reads the map without a lock, so it has to run on the synchronization queue, as the manager's
// callbacks do.
std::shared_ptr<BluetoothCachedDevice> BluetoothDeviceProvider::cachedDevice(const platform::Peripheral& peripheral) const
{
    auto found = m_nonHIDDeviceByPeripheralID.find(peripheral.identifier());
    return found != m_nonHIDDeviceByPeripheralID.end() ? found->second : nullptr;
}

}
