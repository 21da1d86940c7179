/*
 * Mirrors BlueZ's objects on the system bus in tables of adapters, devices, services and
 * characteristics, and answers queries from them. A full read fills the tables when BlueZ gets an
 * owner on the bus and after a wake; signals keep them current in between. Each update ends in
 * changed(), which passes the new state to managers, peripherals, discovery and observers. The
 * tables are guarded by m_mutex and can be queried from any thread, while discovery and observers
 * are handled on the main thread.
 */
#include "platform/bluetooth/BluetoothSystemBlueZ.h"

#include "platform/bluetooth/BlueZCentralManager.h"
#include "platform/bluetooth/BlueZDevice.h"
#include "platform/bluetooth/BlueZHIDDevice.h"
#include "platform/bluetooth/BlueZPeripheral.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"
#include "platform/log/LogHandle.h"
#include "platform/workspace/Workspace.h"

#include <algorithm>
#include <set>

namespace platform {

namespace {

constexpr const char* service = "org.bluez";
constexpr const char* adapterInterface = "org.bluez.Adapter1";
constexpr const char* deviceInterface = "org.bluez.Device1";
constexpr const char* batteryInterface = "org.bluez.Battery1";
constexpr const char* gattServiceInterface = "org.bluez.GattService1";
constexpr const char* gattCharacteristicInterface = "org.bluez.GattCharacteristic1";

// The Device1 properties that change what the system answers; others (RSSI, advertising data
// while discovering) change often and nothing that is shown.
bool isRelevantDeviceProperty(const std::string& name)
{
    static const std::set<std::string, std::less<>> relevant {
        "Address", "Alias", "Appearance", "Class", "Connected", "Name", "Paired", "ServicesResolved", "UUIDs",
    };
    return relevant.contains(name);
}

const LogHandle& blueZLog()
{
    return LogHandle::named("platform", "Bluetooth");
}

// On the main thread: now when already there, else soon.
void onMainThread(std::function<void()> work)
{
    if (RunLoop::isMainThread())
        work();
    else
        RunLoop::main().perform(std::move(work));
}

// The path in the result stays empty because the caller stores the object under its own key.
// `parentKey` is "Device" for a service and "Service" for a characteristic, and `parent` receives
// that path. A missing or non-string property, or a UUID that does not parse, gives nothing, and
// the caller then skips the object.
std::optional<BluetoothSystemBlueZ::GATTObject> gattObject(const DBusProperties& properties, const char* parentKey, std::string& parent)
{
    auto uuid = properties.find("UUID");
    auto owner = properties.find(parentKey);
    if (uuid == properties.end() || owner == properties.end() || !uuid->second.stringValue() || !owner->second.stringValue())
        return std::nullopt;
    auto parsed = BluetoothUUID::fromString(*uuid->second.stringValue());
    if (!parsed)
        return std::nullopt;
    parent = *owner->second.stringValue();
    return BluetoothSystemBlueZ::GATTObject { {}, *parsed };
}

}

std::shared_ptr<BluetoothSystemBlueZ> BluetoothSystemBlueZ::create(std::shared_ptr<DBusConnection> bus, std::filesystem::path powerSupplyRoot)
{
    std::shared_ptr<BluetoothSystemBlueZ> system(new BluetoothSystemBlueZ(std::move(bus), std::move(powerSupplyRoot)));
    // start() needs weak_from_this(), which works only once a shared_ptr owns the object, so it
    // can't run in the constructor. When create() is called off the main thread it may return
    // before start() has run.
    onMainThread([weakSystem = std::weak_ptr(system)] {
        if (auto system = weakSystem.lock())
            system->start();
    });
    return system;
}

BluetoothSystemBlueZ::BluetoothSystemBlueZ(std::shared_ptr<DBusConnection> bus, std::filesystem::path powerSupplyRoot)
    : m_bus(std::move(bus))
    , m_powerSupplyRoot(std::move(powerSupplyRoot))
{
}

BluetoothSystemBlueZ::~BluetoothSystemBlueZ()
{
    // Discovery is never left running behind us.
    if (m_isDiscovering && m_bus->isConnected() && RunLoop::isMainThread())
        auto stop = m_bus->call({ service, m_discoveryAdapter, adapterInterface, "StopDiscovery" }, [](const DBusReply&) { });
}

void BluetoothSystemBlueZ::start()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    // The handlers hold the system weakly; a strong pointer would form a cycle, since the system
    // keeps their subscriptions.
    auto weakThis = weak_from_this();
    m_objectSignals = m_bus->matchSignal({ .sender = service, .interface = "org.freedesktop.DBus.ObjectManager" }, [weakThis](const DBusSignal& signal) {
        auto self = weakThis.lock();
        if (!self || !self->isFromBlueZ(signal))
            return;
        if (signal.member == "InterfacesAdded")
            self->interfacesAdded(signal);
        else if (signal.member == "InterfacesRemoved")
            self->interfacesRemoved(signal);
    });
    m_propertySignals = m_bus->matchSignal({ .sender = service, .pathNamespace = "/org/bluez", .interface = "org.freedesktop.DBus.Properties", .member = "PropertiesChanged" },
        [weakThis](const DBusSignal& signal) {
            if (auto self = weakThis.lock(); self && self->isFromBlueZ(signal))
                self->propertiesChanged(signal);
        });
    // The owner watch comes after the signal matches because its report leads to the first
    // fetch(). A change made after BlueZ has listed its objects is then already subscribed to.
    m_ownerWatch = m_bus->watchNameOwner(service, [weakThis](const std::string& owner) {
        if (auto self = weakThis.lock())
            self->ownerChanged(owner);
    });
    m_wake = Workspace::shared().addDidWakeObserver(DispatchQueue::main(), [weakThis] {
        auto self = weakThis.lock();
        // Without an owner there is nobody to ask; ownerChanged() fetches when one appears.
        if (self && !self->m_owner.empty())
            self->fetch();
    });
}

bool BluetoothSystemBlueZ::isFromBlueZ(const DBusSignal& signal) const
{
    // The bus routes by the well-known name; this makes sure no other peer's signal is taken.
    return !m_owner.empty() && signal.sender == m_owner;
}

void BluetoothSystemBlueZ::ownerChanged(const std::string& owner)
{
    // Set before fetch(), so signals from the new owner pass isFromBlueZ() at once. When one owner
    // directly follows another, the old tables stay until the new read replaces them.
    m_owner = owner;
    if (!owner.empty()) {
        blueZLog().info("BlueZ is on the system bus (%@): reading its devices", owner);
        fetch();
        return;
    }
    // The absence is logged only the first time; the flag is not cleared when BlueZ comes back.
    if (!m_loggedAbsence)
        blueZLog().info("BlueZ (org.bluez) is not on the system bus: no Bluetooth devices until it appears");
    m_loggedAbsence = true;
    // A reply still under way belongs to the owner that left. The higher generation makes its
    // handler ignore it, so it can't refill the tables that are about to be cleared.
    ++m_generation;
    m_fetch.reset();
    // Discovery ended with the BlueZ process. With the flag cleared, updateDiscovery() starts it
    // afresh once an adapter is back and a manager is still scanning.
    m_isDiscovering = false;
    clearObjects();
}

void BluetoothSystemBlueZ::fetch()
{
    // Only the latest read counts: if read 5 starts while read 4 is pending, the reply to 4 finds
    // m_generation at 5 and is dropped.
    const auto generation = ++m_generation;
    m_fetch = m_bus->getManagedObjects(service, "/", [weakThis = weak_from_this(), generation](const auto& objects, const auto& error) {
        auto self = weakThis.lock();
        if (!self || generation != self->m_generation)
            return;
        if (!objects) {
            // A failed read leaves the tables and the reported state as they were.
            blueZLog().error("Cannot read BlueZ's devices: %@ (%@)", error->message, error->name);
            return;
        }
        self->replaceObjects(*objects);
    });
}

void BluetoothSystemBlueZ::replaceObjects(const DBusManagedObjects& objects)
{
    {
        MutexLocker lock(m_mutex);
        auto previous = std::move(m_devices);
        // A moved-from map is valid but its content is unspecified, so it is cleared before it is
        // filled again.
        m_devices.clear();
        m_adapters.clear();
        m_services.clear();
        m_characteristics.clear();
        for (const auto& [path, interfaces] : objects) {
            // Devices keep their objects across a refetch, so wrappers of them stay valid.
            if (auto kept = previous.find(path); kept != previous.end() && interfaces.contains(deviceInterface)) {
                // Both interfaces are removed before the new ones are added. Otherwise a Battery1
                // that is missing from this report would live on in the kept device.
                kept->second->removeInterface(deviceInterface);
                kept->second->removeInterface(batteryInterface);
                m_devices.insert(*kept);
            }
            addInterfacesLocked(path, interfaces);
        }
        m_isAvailable = true;
        m_hasReport = true;
    }
    // changed() locks m_mutex itself, so it must be called after the lock's scope has ended.
    changed(true);
}

void BluetoothSystemBlueZ::clearObjects()
{
    {
        MutexLocker lock(m_mutex);
        m_devices.clear();
        m_adapters.clear();
        m_services.clear();
        m_characteristics.clear();
        m_isAvailable = false;
        m_hasReport = true;
    }
    // With the tables empty, managers are told `unsupported` and observers get to see an empty
    // device list.
    changed(true);
}

void BluetoothSystemBlueZ::addInterfacesLocked(const std::string& path, const std::map<std::string, DBusProperties>& interfaces)
{
    for (const auto& [interface, properties] : interfaces) {
        std::string parent;
        if (interface == adapterInterface) {
            m_adapters[path] = properties;
        } else if (interface == deviceInterface || interface == batteryInterface) {
            // Either interface may create the device. In a report with both, Battery1 comes first
            // because the map is sorted by name, so the entry exists before Device1 is set on it.
            auto& device = m_devices[path];
            if (!device)
                device = BlueZDevice::create(path, weak_from_this(), m_powerSupplyRoot);
            device->setInterface(interface, properties);
        } else if (interface == gattServiceInterface) {
            if (auto object = gattObject(properties, "Device", parent))
                m_services.insert_or_assign(path, GATTEntry { object->uuid, parent });
        } else if (interface == gattCharacteristicInterface) {
            if (auto object = gattObject(properties, "Service", parent))
                m_characteristics.insert_or_assign(path, GATTEntry { object->uuid, parent });
        }
    }
}

void BluetoothSystemBlueZ::interfacesAdded(const DBusSignal& signal)
{
    // InterfacesAdded carries the object's path and a dictionary from interface name to
    // properties; a signal of another shape is ignored.
    if (signal.arguments.size() != 2 || !signal.arguments[0].stringValue())
        return;
    auto byInterface = signal.arguments[1].propertiesValue();
    if (!byInterface)
        return;
    std::map<std::string, DBusProperties> interfaces;
    // An interface whose properties can't be read is still added, with no properties.
    for (const auto& [name, properties] : *byInterface)
        interfaces[name] = properties.propertiesValue().value_or(DBusProperties {});
    bool devicesChanged;
    {
        MutexLocker lock(m_mutex);
        // Until a full read has filled the tables there is nothing to add to, and that read will
        // bring the object anyway.
        if (!m_isAvailable)
            return;
        const auto& path = *signal.arguments[0].stringValue();
        addInterfacesLocked(path, interfaces);
        auto device = m_devices.find(path);
        // Only a paired device concerns the observers. Unpaired devices found while scanning are
        // stored but do not wake them.
        devicesChanged = device != m_devices.end() && device->second->isPaired();
    }
    changed(devicesChanged);
}

void BluetoothSystemBlueZ::interfacesRemoved(const DBusSignal& signal)
{
    if (signal.arguments.size() != 2 || !signal.arguments[0].stringValue())
        return;
    const auto& path = *signal.arguments[0].stringValue();
    auto names = signal.arguments[1].stringsValue();
    if (!names)
        return;
    bool devicesChanged = false;
    {
        MutexLocker lock(m_mutex);
        auto device = m_devices.find(path);
        // Asked before the loop, because once Device1 is erased there is no device left to ask.
        devicesChanged = device != m_devices.end() && device->second->isPaired();
        for (const auto& interface : *names) {
            if (interface == adapterInterface)
                m_adapters.erase(path);
            else if (interface == deviceInterface)
                m_devices.erase(path);
            else if (interface == batteryInterface && m_devices.contains(path))
                m_devices.at(path)->removeInterface(interface);
            else if (interface == gattServiceInterface)
                m_services.erase(path);
            else if (interface == gattCharacteristicInterface)
                m_characteristics.erase(path);
        }
    }
    changed(devicesChanged);
}

void BluetoothSystemBlueZ::propertiesChanged(const DBusSignal& signal)
{
    // PropertiesChanged carries the interface, the changed values and the names of properties that
    // were invalidated without a value.
    if (signal.arguments.size() != 3 || !signal.arguments[0].stringValue())
        return;
    const auto& interface = *signal.arguments[0].stringValue();
    auto changedProperties = signal.arguments[1].propertiesValue();
    auto invalidated = signal.arguments[2].stringsValue();
    if (!changedProperties || !invalidated)
        return;
    bool devicesChanged = false;
    {
        MutexLocker lock(m_mutex);
        if (interface == adapterInterface) {
            auto adapter = m_adapters.find(signal.path);
            if (adapter == m_adapters.end())
                return;
            for (const auto& [name, value] : *changedProperties)
                adapter->second.insert_or_assign(name, value);
            for (const auto& name : *invalidated)
                adapter->second.erase(name);
        } else if (interface == deviceInterface || interface == batteryInterface) {
            auto device = m_devices.find(signal.path);
            if (device == m_devices.end())
                return;
            // Pairing is read before and after the change so that both directions count. When
            // Paired goes from true to false, the device is no longer paired afterwards, yet
            // observers must learn that it left the list.
            const bool wasPaired = device->second->isPaired();
            device->second->changeProperties(interface, *changedProperties, *invalidated);
            const bool relevant = interface == batteryInterface
                || std::ranges::any_of(*changedProperties, [](const auto& entry) { return isRelevantDeviceProperty(entry.first); })
                || std::ranges::any_of(*invalidated, isRelevantDeviceProperty);
            devicesChanged = relevant && (wasPaired || device->second->isPaired());
        } else {
            // Changes on other interfaces, GATT objects included, alter nothing kept here, so
            // changed() is skipped altogether.
            return;
        }
    }
    changed(devicesChanged);
}

// Must run on the main thread without m_mutex held: it takes that lock several times, and
// updateDiscovery() asserts the thread. Managers, peripherals and discovery are updated on every
// call; `devicesChanged` only decides whether the observers are called.
void BluetoothSystemBlueZ::changed(bool devicesChanged)
{
    const auto state = centralState();
    for (const auto& manager : managers())
        manager->setState(state);
    // A radio that is off or gone no longer discovers. Clearing the flag lets a later
    // updateDiscovery() send a new start instead of taking discovery to be running.
    if (state != CentralManagerState::poweredOn)
        m_isDiscovering = false;
    // The devices are copied out so that peripherals, which take their own lock, are called
    // without m_mutex held.
    std::vector<std::shared_ptr<BlueZDevice>> devices;
    {
        MutexLocker lock(m_mutex);
        for (const auto& [path, device] : m_devices)
            devices.push_back(device);
    }
    for (const auto& device : devices) {
        if (auto peripheral = device->existingPeripheral())
            peripheral->deviceChanged(device->isConnectedAndResolved());
    }
    updateDiscovery();

    // Changes are gathered: three signals handled before the main loop gets to the scheduled work
    // lead to one call of each observer.
    if (!devicesChanged || m_changeScheduled)
        return;
    m_changeScheduled = true;
    RunLoop::main().perform([weakThis = weak_from_this()] {
        auto self = weakThis.lock();
        if (!self)
            return;
        // Cleared before the observers run, so a change that happens during their calls schedules
        // another round.
        self->m_changeScheduled = false;
        // The loop runs over a copy because an observer may add or drop subscriptions. One that is
        // dropped during the round can still be called in it.
        auto observers = self->m_observers;
        for (const auto& [identifier, observer] : observers)
            observer();
    });
}

std::optional<std::vector<std::shared_ptr<BluetoothDevice>>> BluetoothSystemBlueZ::pairedDevices() const
{
    // The answer is always a list: it is empty while BlueZ is absent or has no paired devices.
    MutexLocker lock(m_mutex);
    std::vector<std::shared_ptr<BluetoothDevice>> paired;
    for (const auto& [path, device] : m_devices) {
        if (device->isPaired())
            paired.push_back(device);
    }
    return paired;
}

std::shared_ptr<BluetoothHIDDevice> BluetoothSystemBlueZ::hidDevice(BluetoothHIDDeviceClass hidDeviceClass, const std::shared_ptr<BluetoothDevice>& device) const
{
    // The cast gives null for a null device and for one from another backend, and both end in no
    // HID object.
    auto blueZDevice = std::dynamic_pointer_cast<BlueZDevice>(device);
    auto hid = blueZDevice ? blueZDevice->hidObject() : nullptr;
    // A request for a general class accepts a more special object: asking for bluetoothHIDDevice
    // also returns an appleBluetoothHIDDevice, but not the other way round.
    return hid && hid->isKindOfClass(hidDeviceClass) ? hid : nullptr;
}

std::shared_ptr<CentralManager> BluetoothSystemBlueZ::makeCentralManager(std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<DispatchQueue> queue)
{
    // centralState() locks m_mutex, so it is evaluated before the lock below is taken.
    auto manager = BlueZCentralManager::create(weak_from_this(), std::move(delegate), std::move(queue), centralState());
    MutexLocker lock(m_mutex);
    // Managers are held weakly and belong to the caller. Entries of those that are gone are swept
    // out here, so the list does not grow without end.
    std::erase_if(m_managers, [](const auto& weakManager) { return weakManager.expired(); });
    m_managers.push_back(manager);
    return manager;
}

Subscription BluetoothSystemBlueZ::addChangeObserver(std::function<void()> observer)
{
    PLATFORM_ASSERT_MAIN_THREAD();
    const auto identifier = ++m_lastObserver;
    m_observers.emplace(identifier, std::move(observer));
    // The subscription holds the system weakly and may therefore outlive it.
    return Subscription([weakThis = weak_from_this(), identifier] {
        if (auto self = weakThis.lock())
            self->m_observers.erase(identifier);
    });
}

// Returns strong pointers, so that callers can use the managers after m_mutex is released without
// one vanishing midway.
std::vector<std::shared_ptr<BlueZCentralManager>> BluetoothSystemBlueZ::managers() const
{
    MutexLocker lock(m_mutex);
    std::vector<std::shared_ptr<BlueZCentralManager>> alive;
    for (const auto& weakManager : m_managers) {
        if (auto manager = weakManager.lock())
            alive.push_back(std::move(manager));
    }
    return alive;
}

std::optional<std::string> BluetoothSystemBlueZ::adapterPathLocked() const
{
    if (m_adapters.empty())
        return std::nullopt;
    // The first adapter stands for the computer's radio. centralState() reads the same entry, so
    // the reported state and discovery concern the same adapter.
    return m_adapters.begin()->first;
}

CentralManagerState BluetoothSystemBlueZ::centralState() const
{
    MutexLocker lock(m_mutex);
    // `unknown` holds until the first read or the news that BlueZ is absent; after that, no BlueZ
    // or no adapter means `unsupported`.
    if (!m_hasReport)
        return CentralManagerState::unknown;
    if (!m_isAvailable || m_adapters.empty())
        return CentralManagerState::unsupported;
    const auto& adapter = m_adapters.begin()->second;
    auto powered = adapter.find("Powered");
    // A Powered property that is missing or not a boolean counts as off.
    return powered != adapter.end() && powered->second.boolValue().value_or(false) ? CentralManagerState::poweredOn : CentralManagerState::poweredOff;
}

void BluetoothSystemBlueZ::scanningChanged()
{
    // Scanning may be switched on any thread, but the discovery state belongs to the main thread.
    onMainThread([weakThis = weak_from_this()] {
        if (auto self = weakThis.lock())
            self->updateDiscovery();
    });
}

void BluetoothSystemBlueZ::updateDiscovery()
{
    PLATFORM_ASSERT_MAIN_THREAD();
    auto all = managers();
    // All managers share one discovery: it runs while at least one scans and is stopped when the
    // last one ends.
    const bool wanted = std::ranges::any_of(all, [](const auto& manager) { return manager->isScanning(); });
    if (wanted == m_isDiscovering)
        return;
    std::optional<std::string> adapter;
    {
        MutexLocker lock(m_mutex);
        adapter = adapterPathLocked();
    }
    // The flag is left alone when there is no adapter, so the next changed() tries again.
    if (!adapter)
        return;
    // Set before any reply arrives, so further calls in the meantime see no difference and send
    // nothing twice.
    m_isDiscovering = wanted;
    auto report = [](const char* what) {
        return [what](const DBusReply& reply) {
            if (reply.error)
                blueZLog().error("BlueZ refused to %@ discovery: %@ (%@)", std::string(what), reply.error->message, reply.error->name);
        };
    };
    if (!wanted) {
        // The stop goes to the adapter that discovery was started on, which need not be the first
        // one any more.
        m_discoveryCall = m_bus->call({ service, m_discoveryAdapter, adapterInterface, "StopDiscovery" }, report("stop"));
        return;
    }
    m_discoveryAdapter = *adapter;
    auto filter = DBusValue::properties({ { "Transport", DBusValue::string("le") } });
    // Discovery starts only from the reply to the filter call, so that the low-energy filter is in
    // place first. A refused filter is logged and the start is sent all the same.
    m_discoveryCall = m_bus->call({ service, *adapter, adapterInterface, "SetDiscoveryFilter", { filter } },
        [weakThis = weak_from_this(), adapter = *adapter, report](const DBusReply& reply) {
            auto self = weakThis.lock();
            // Scanning may have ended while the filter call was pending, and then no start may
            // follow.
            if (!self || !self->m_isDiscovering)
                return;
            report("filter")(reply);
            self->m_discoveryCall = self->m_bus->call({ service, adapter, adapterInterface, "StartDiscovery" }, report("start"));
        });
}

std::vector<std::shared_ptr<Peripheral>> BluetoothSystemBlueZ::retrievePeripherals(const std::vector<BluetoothUUID>& identifiers) const
{
    // The devices are copied first, so that their addresses and peripherals are asked for without
    // m_mutex held.
    std::vector<std::shared_ptr<BlueZDevice>> devices;
    {
        MutexLocker lock(m_mutex);
        for (const auto& [path, device] : m_devices)
            devices.push_back(device);
    }
    std::vector<std::shared_ptr<Peripheral>> retrieved;
    for (const auto& device : devices) {
        auto address = device->busAddress();
        auto identifier = address ? BlueZPeripheral::identifierFor(*address) : std::nullopt;
        // The result follows the order of the device table, not that of `identifiers`. Identifiers
        // without a device, and devices without a usable address, are left out.
        if (!identifier || std::ranges::find(identifiers, *identifier) == identifiers.end())
            continue;
        if (auto peripheral = device->peripheral())
            retrieved.push_back(std::move(peripheral));
    }
    return retrieved;
}

// Goes through the whole table and compares the stored parent path for equality, so only direct
// children match. The result is ordered by object path because the map is.
std::vector<BluetoothSystemBlueZ::GATTObject> BluetoothSystemBlueZ::childrenLocked(const std::map<std::string, GATTEntry>& objects, const std::string& parent)
{
    std::vector<GATTObject> found;
    for (const auto& [path, entry] : objects) {
        if (entry.parent == parent)
            found.push_back({ path, entry.uuid });
    }
    return found;
}

std::vector<BluetoothSystemBlueZ::GATTObject> BluetoothSystemBlueZ::services(const std::string& devicePath) const
{
    MutexLocker lock(m_mutex);
    return childrenLocked(m_services, devicePath);
}

std::vector<BluetoothSystemBlueZ::GATTObject> BluetoothSystemBlueZ::characteristics(const std::string& servicePath) const
{
    MutexLocker lock(m_mutex);
    return childrenLocked(m_characteristics, servicePath);
}

// Once the call is made, its reply gives `completion` either the bytes or an error. If the system
// is gone before the work reaches the main thread, `completion` is not called.
void BluetoothSystemBlueZ::readCharacteristic(const std::string& path, std::function<void(std::optional<std::vector<std::uint8_t>>, std::optional<Error>)> completion)
{
    onMainThread([weakThis = weak_from_this(), path, completion = std::move(completion)] {
        auto self = weakThis.lock();
        if (!self)
            return;
        // The reply handler keeps the call's token, so the call lives until it is answered (or
        // times out).
        auto token = std::make_shared<Subscription>();
        *token = self->m_bus->call({ service, path, gattCharacteristicInterface, "ReadValue", { DBusValue::properties({}) } },
            [token, completion](const DBusReply& reply) {
                // A good reply has exactly one argument, a byte array. An empty array is still a
                // value; any other shape is reported as org.bluez.Error.Failed.
                auto bytes = !reply.error && reply.arguments.size() == 1 ? reply.arguments[0].bytesValue() : std::nullopt;
                if (bytes)
                    completion(std::move(bytes), std::nullopt);
                else
                    completion(std::nullopt, Error(reply.error ? reply.error->name : "org.bluez.Error.Failed", 0,
                                                 { { Error::localizedDescriptionKey, Value(reply.error ? reply.error->message : "the value is not a byte array") } }));
            });
    });
}

}
