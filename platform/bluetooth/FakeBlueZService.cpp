/*
 * Plays the BlueZ daemon on a test's bus by exporting objects and then changing their properties.
 * The constructor exports the object manager and the adapter before it asks for the name, so a
 * client that sees the name owned finds them in place. Registrations of the service itself live in
 * one list and those of each device under its address, so a device can be withdrawn alone. Method
 * handlers read the shared state, which the setters keep in step with the exported properties.
 */
#include "platform/bluetooth/FakeBlueZService.h"

#include "platform/dbus/DBusConnection.h"

namespace platform {

namespace {

constexpr const char* adapterInterface = "org.bluez.Adapter1";
constexpr const char* deviceInterface = "org.bluez.Device1";
constexpr const char* batteryInterface = "org.bluez.Battery1";

DBusInterface batteryOf(std::uint8_t percentage)
{
    return { batteryInterface, { { "Percentage", DBusValue::byte(percentage) }, { "Source", DBusValue::string("HFP") } } };
}

// ServicesResolved is true only while the device is also connected, whatever its stored flag says.
// Class and Appearance are left out when unset, so a client sees them as absent and not as zero.
DBusProperties deviceProperties(const FakeBlueZService::Device& device)
{
    DBusProperties properties {
        { "Address", DBusValue::string(device.address) },
        { "AddressType", DBusValue::string("public") },
        { "Name", DBusValue::string(device.name) },
        { "Alias", DBusValue::string(device.name) },
        { "UUIDs", DBusValue::strings(device.uuids) },
        { "Paired", DBusValue::boolean(device.paired) },
        { "Connected", DBusValue::boolean(device.connected) },
        { "ServicesResolved", DBusValue::boolean(device.connected && device.servicesResolved) },
        { "Adapter", DBusValue::objectPath(FakeBlueZService::adapterPath) },
    };
    if (device.deviceClass)
        properties.emplace("Class", DBusValue::uint32(*device.deviceClass));
    if (device.appearance)
        properties.emplace("Appearance", DBusValue::uint16(*device.appearance));
    return properties;
}

// An empty reply: no error and no return values.
DBusReply ok()
{
    return {};
}

}

// D-Bus object paths may not contain colons, so "00:1A:7D:DA:71:13" becomes
// "/org/bluez/hci0/dev_00_1A_7D_DA_71_13".
std::string FakeBlueZService::devicePath(const std::string& address)
{
    std::string path = std::string(adapterPath) + "/dev_" + address;
    for (auto& c : path) {
        if (c == ':')
            c = '_';
    }
    return path;
}

FakeBlueZService::FakeBlueZService(std::shared_ptr<DBusConnection> bus, bool powered, std::function<void()> nameOwned)
    : m_bus(std::move(bus))
{
    m_registrations.push_back(m_bus->addObjectManager("/"));
    exportAdapter(powered);
    // The callback holds the shared flag and not this object. It also runs with false, which
    // clears the flag again without calling `nameOwned`.
    m_registrations.push_back(m_bus->requestName("org.bluez", [owns = m_ownsName, nameOwned = std::move(nameOwned)](bool owned) {
        *owns = owned;
        if (owned && nameOwned)
            nameOwned();
    }));
}

// Members go in reverse order of declaration: device objects first, then the service's
// registrations, and the bus pointer last, so the bus is still held while they are dropped.
FakeBlueZService::~FakeBlueZService() = default;

void FakeBlueZService::exportAdapter(bool powered)
{
    // Serves both StartDiscovery and StopDiscovery, keeping the recorded flag and the exported
    // property equal. It captures this object, so the adapter's registration must not outlive it.
    auto setDiscovering = [this](bool discovering) {
        m_state->discovering = discovering;
        m_bus->setProperties(adapterPath, adapterInterface, { { "Discovering", DBusValue::boolean(discovering) } });
        return ok();
    };
    DBusInterface adapter { adapterInterface,
        { { "Address", DBusValue::string("00:11:22:33:44:55") }, { "Powered", DBusValue::boolean(powered) }, { "Discovering", DBusValue::boolean(false) } },
        { { "StartDiscovery", [setDiscovering](const DBusValue::Elements&) { return setDiscovering(true); } },
            { "StopDiscovery", [setDiscovering](const DBusValue::Elements&) { return setDiscovering(false); } },
            { "SetDiscoveryFilter", [state = m_state](const DBusValue::Elements& arguments) {
                 auto filter = arguments.size() == 1 ? arguments[0].propertiesValue() : std::nullopt;
                 if (!filter)
                     return DBusReply { DBusError { "org.bluez.Error.InvalidArguments", "a{sv} expected" }, {} };
                 auto transport = filter->find("Transport");
                 // Each accepted filter replaces the last one: without a text "Transport", the
                 // recorded value becomes empty again.
                 state->transport = transport != filter->end() && transport->second.stringValue() ? *transport->second.stringValue() : "";
                 return ok();
             } } } };
    m_registrations.push_back(m_bus->exportObject(adapterPath, { std::move(adapter) }));
}

void FakeBlueZService::addDevice(Device device)
{
    const auto path = devicePath(device.address);
    std::vector<DBusInterface> interfaces { { deviceInterface, deviceProperties(device) } };
    if (device.battery)
        interfaces.push_back(batteryOf(*device.battery));
    auto& objects = m_deviceObjects[device.address];
    // Adding an address a second time drops its earlier exports first, so the same path is free to
    // be exported again.
    objects.clear();
    objects.push_back(m_bus->exportObject(path, std::move(interfaces)));
    // ReadValue looks the device up here by address, so the entry has to exist once the
    // characteristic is exported.
    m_state->devices[device.address] = device;
    if (device.gattBatteryLevel)
        exportGATT(device);
}

void FakeBlueZService::exportGATT(const Device& device)
{
    const auto service = devicePath(device.address) + "/service000c";
    const auto characteristic = service + "/char000d";
    // Uses the same list as the device's own object, so removing or adding the device again also
    // withdraws its service and characteristic.
    auto& objects = m_deviceObjects[device.address];
    objects.push_back(m_bus->exportObject(service, { { "org.bluez.GattService1",
        { { "UUID", DBusValue::string("0000180f-0000-1000-8000-00805f9b34fb") }, { "Device", DBusValue::objectPath(devicePath(device.address)) }, { "Primary", DBusValue::boolean(true) } } } }));
    // Captures the address and not the device, so a read sees the connection state of that moment.
    // Reads refused while disconnected are not counted.
    auto readValue = [state = m_state, address = device.address](const DBusValue::Elements&) {
        const auto& current = state->devices.at(address);
        if (!current.connected)
            return DBusReply { DBusError { "org.bluez.Error.NotConnected", "Not Connected" }, {} };
        ++state->reads[address];
        return DBusReply { std::nullopt, { DBusValue::bytes({ current.gattBatteryLevel.value_or(0) }) } };
    };
    objects.push_back(m_bus->exportObject(characteristic, { { "org.bluez.GattCharacteristic1",
        { { "UUID", DBusValue::string("00002a19-0000-1000-8000-00805f9b34fb") }, { "Service", DBusValue::objectPath(service) }, { "Flags", DBusValue::strings({ "read", "notify" }) } },
        { { "ReadValue", readValue } } } }));
}

void FakeBlueZService::removeDevice(const std::string& address)
{
    // The exports go before the state entry, because a ReadValue arriving in between would look up
    // a missing address and throw. The read count is kept after removal.
    m_deviceObjects.erase(address);
    m_state->devices.erase(address);
}

void FakeBlueZService::setConnected(const std::string& address, bool connected)
{
    // The device must have been added; at() throws for an unknown address.
    auto& device = m_state->devices.at(address);
    device.connected = connected;
    // The stored servicesResolved flag is left alone, so a device that disconnects and reconnects
    // reports its services as resolved again if they were before.
    m_bus->setProperties(devicePath(address), deviceInterface,
        { { "Connected", DBusValue::boolean(connected) }, { "ServicesResolved", DBusValue::boolean(connected && device.servicesResolved) } });
}

void FakeBlueZService::setServicesResolved(const std::string& address, bool resolved)
{
    auto& device = m_state->devices.at(address);
    device.servicesResolved = resolved;
    // While the device is disconnected the property stays false; the new flag takes effect with
    // the next setConnected(true).
    m_bus->setProperties(devicePath(address), deviceInterface, { { "ServicesResolved", DBusValue::boolean(device.connected && resolved) } });
}

void FakeBlueZService::setBattery(const std::string& address, std::optional<std::uint8_t> percentage, bool signalled)
{
    auto& device = m_state->devices.at(address);
    const auto path = devicePath(address);
    // The old level picks the action, so it is overwritten only at the end. From none to 80 adds
    // the interface, from 80 to 70 changes only Percentage, and none removes the interface.
    // `signalled` matters only for a change.
    if (!percentage)
        m_bus->removeInterface(path, batteryInterface);
    else if (!device.battery)
        m_bus->addInterface(path, batteryOf(*percentage));
    else
        m_bus->setProperties(path, batteryInterface, { { "Percentage", DBusValue::byte(*percentage) } }, signalled);
    device.battery = percentage;
}

void FakeBlueZService::setPowered(bool powered)
{
    // Powering off ends discovery, and powering on again does not resume it.
    if (!powered)
        m_state->discovering = false;
    m_bus->setProperties(adapterPath, adapterInterface, { { "Powered", DBusValue::boolean(powered) }, { "Discovering", DBusValue::boolean(m_state->discovering) } });
}

int FakeBlueZService::gattReadCount(const std::string& address) const
{
    // Uses find so that asking about an address never read gives 0 without adding an entry.
    auto found = m_state->reads.find(address);
    return found != m_state->reads.end() ? found->second : 0;
}

}
