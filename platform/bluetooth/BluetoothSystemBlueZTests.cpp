/*
 * Runs the BlueZ backend against a private bus daemon, on which a fake BlueZ answers from a second
 * connection, while a temporary directory stands in for the kernel's power supplies. A test
 * changes the fake, runs the environment until the backend's answers catch up, and then checks the
 * rest. That wait matters because the backend answers from what it last read: an expectation
 * placed straight after a change could still see the old state. The tests cover absence and late
 * arrival of the daemon, device description, scanning, waking and malformed input.
 */
#include "platform/bluetooth/BluetoothSystemBlueZ.h"

#include "platform/bluetooth/FakeBlueZService.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

// Written in upper case with colons, as given to the fake. The backend reports the same address in
// lower case with dashes, so lookups use "00-1a-7d-da-71-13".
constexpr const char* keyboardAddress = "00:1A:7D:DA:71:13";
constexpr const char* hidUUID = "00001124-0000-1000-8000-00805f9b34fb";

// Keeps each reported state in order, so a test can check how many reports came as well as the
// latest one.
class RecordingCentralDelegate final : public CentralManagerDelegate {
public:
    void centralManagerDidUpdateState(CentralManager& manager) override { states.push_back(manager.state()); }
    std::vector<CentralManagerState> states;
};

// The backend on a private bus, and the tests' own BlueZ on another connection to it.
class BluetoothSystemBlueZTest : public testing::Test {
protected:
    // Returns once the central has left `unknown`, that is, once the backend has learned whether
    // BlueZ is there. Without the wait, a test could mistake the initial state for an answer.
    std::shared_ptr<BluetoothSystemBlueZ> makeSystem()
    {
        auto system = BluetoothSystemBlueZ::create(DBusConnection::connect(m_daemon.address()), m_sysfs.path());
        m_environment.runUntil([&] { return system->centralState() != CentralManagerState::unknown; });
        return system;
    }

    // Waits until the fake owns its bus name, so a system made afterwards finds the daemon
    // present. The caller owns the fake; destroying it takes BlueZ off the bus again.
    std::unique_ptr<FakeBlueZService> startBlueZ(bool powered = true)
    {
        auto bluez = std::make_unique<FakeBlueZService>(DBusConnection::connect(m_daemon.address()), powered);
        EXPECT_TRUE(m_environment.runUntil([&] { return bluez->ownsName(); }));
        return bluez;
    }

    // Lays out one supply folder with `capacity` and `status`, each ending in a newline. The
    // streams are temporaries, closed at the end of their statements, so both files are complete
    // on return. Callers give the address in lower case with colons.
    void writeSupply(const std::string& address, const std::string& capacity, const std::string& status)
    {
        const auto folder = m_sysfs.path() / ("hid-" + address + "-battery");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "capacity") << capacity << "\n";
        std::ofstream(folder / "status") << status << "\n";
    }

    // Expects the backend's form of the address, lower case with dashes. A device without an
    // address compares unequal and is passed over, and an absent list counts as empty.
    std::shared_ptr<BluetoothDevice> pairedDevice(BluetoothSystem& system, std::string_view address)
    {
        for (const auto& device : system.pairedDevices().value_or(std::vector<std::shared_ptr<BluetoothDevice>> {})) {
            if (device->addressString() == address)
                return device;
        }
        return nullptr;
    }

    // Members are destroyed in reverse order, so the environment outlives the daemon and the
    // directory. Systems and fakes are locals of the test bodies and are gone before any of them.
    TestEnvironment m_environment;
    PrivateBusDaemon m_daemon;
    TemporaryDirectory m_sysfs;
};

TEST_F(BluetoothSystemBlueZTest, WithoutBlueZItIsEmptyAndUnsupportedWithOneLogLineUntilBlueZAppears)
{
    // Must exist before the system does, or the absence line would be logged before anyone counts
    // it.
    LogCapture capture;
    auto system = makeSystem();
    EXPECT_EQ(system->centralState(), CentralManagerState::unsupported);
    // An empty list, not `nullopt`: having no daemon still counts as an answer.
    EXPECT_EQ(system->pairedDevices(), std::vector<std::shared_ptr<BluetoothDevice>> {});
    EXPECT_EQ(capture.count("is not on the system bus"), 1u);

    // The same system object has to notice the new owner by itself; nothing is created again.
    auto bluez = startBlueZ();
    bluez->addDevice({ .address = keyboardAddress, .name = "K380", .deviceClass = 0x002540 });
    ASSERT_TRUE(m_environment.runUntil([&] { return system->pairedDevices()->size() == 1; }));
    EXPECT_EQ(system->centralState(), CentralManagerState::poweredOn);
    EXPECT_EQ(capture.count("is not on the system bus"), 1u);
}

TEST_F(BluetoothSystemBlueZTest, DescribesPairedDevicesAndTheirHIDSide)
{
    auto bluez = startBlueZ();
    auto system = makeSystem();
    writeSupply("00:1a:7d:da:71:13", "64", "Discharging");
    writeSupply("aa:bb:cc:dd:ee:01", "100", "Charging");
    // The four flags read hid, mouse, trackpad, keyboard. `batteryPercent` is what the HID object
    // reports, not the classic device.
    struct Case {
        FakeBlueZService::Device device;
        bool hid, mouse, trackpad, keyboard;
        std::optional<float> batteryPercent;
        bool charging;
    };
    // The rows reach the HID side by different routes: device class, appearance, or only a service
    // UUID, which is in upper case for "Combo" and gives no specific kind. The expected charge is
    // the percentage plus a half, over 100: 64 gives 0.645 and 100 gives 1.005, both from the
    // supply files, while 40 gives 0.405 from BlueZ's own battery. "Headset" has a battery but no
    // HID object to report it.
    const Case cases[] = {
        { { .address = keyboardAddress, .name = "K380", .deviceClass = 0x002540, .uuids = { hidUUID } }, true, false, false, true, 0.645f, false },
        { { .address = "AA:BB:CC:DD:EE:01", .name = "Magic Trackpad", .deviceClass = 0x002594 }, true, false, true, false, 1.005f, true },
        { { .address = "AA:BB:CC:DD:EE:02", .name = "MX Master 3", .appearance = 0x03C2, .battery = 40 }, true, true, false, false, 0.405f, false },
        { { .address = "AA:BB:CC:DD:EE:03", .name = "Combo", .uuids = { "00001812-0000-1000-8000-00805F9B34FB" } }, true, false, false, false, std::nullopt, false },
        { { .address = "AA:BB:CC:DD:EE:04", .name = "Headset", .deviceClass = 0x240404, .battery = 80 }, false, false, false, false, std::nullopt, false },
    };
    for (const auto& test : cases)
        bluez->addDevice(test.device);
    // Must stay out of the list: if it were counted, the exact sizes awaited here and after the
    // removal below would not match.
    bluez->addDevice({ .address = "AA:BB:CC:DD:EE:05", .name = "Not paired", .paired = false });
    ASSERT_TRUE(m_environment.runUntil([&] { return system->pairedDevices()->size() == std::size(cases); }));

    for (const auto& test : cases) {
        SCOPED_TRACE(test.device.name);
        std::string address = test.device.address;
        for (auto& c : address)
            c = c == ':' ? '-' : static_cast<char>(std::tolower(c));
        auto device = pairedDevice(*system, address);
        ASSERT_TRUE(device);
        EXPECT_EQ(device->name(), test.device.name);
        EXPECT_EQ(device->getDisplayName(), test.device.name);
        EXPECT_TRUE(device->isConnected());
        // The keyboard has a supply file but no BlueZ battery, so 0 is expected here although its
        // HID object reports 0.645.
        EXPECT_EQ(device->batteryPercentSingle(), test.device.battery.value_or(0));
        auto hid = system->hidDevice(BluetoothHIDDeviceClass::bluetoothHIDDevice, device);
        ASSERT_EQ(hid != nullptr, test.hid);
        if (!hid)
            continue;
        EXPECT_EQ(hid->addressString(), address);
        EXPECT_EQ(hid->isMouseDevice(), test.mouse);
        EXPECT_EQ(hid->isTrackpadDevice(), test.trackpad);
        EXPECT_EQ(hid->isKeyboardDevice(), test.keyboard);
        EXPECT_EQ(hid->isCharging(), test.charging);
        EXPECT_EQ(hid->batteryPercent(), test.batteryPercent);
        // The Apple class is expected exactly when a charge is known, so "Combo" has a plain HID
        // object but not this one.
        EXPECT_EQ(system->hidDevice(BluetoothHIDDeviceClass::appleBluetoothHIDDevice, device) != nullptr, test.batteryPercent.has_value());
        EXPECT_EQ(system->hidDevice(BluetoothHIDDeviceClass::appleBluetoothHIDDeviceGen2, device), nullptr);
    }

    // Held across the next changes to show that a device object is updated in place and keeps its
    // identity in the list.
    auto keyboard = pairedDevice(*system, "00-1a-7d-da-71-13");
    bluez->setConnected(keyboardAddress, false);
    bluez->removeDevice("AA:BB:CC:DD:EE:04");
    ASSERT_TRUE(m_environment.runUntil([&] { return !keyboard->isConnected() && system->pairedDevices()->size() == std::size(cases) - 1; }));
    EXPECT_EQ(pairedDevice(*system, "aa-bb-cc-dd-ee-04"), nullptr);
    EXPECT_EQ(pairedDevice(*system, "00-1a-7d-da-71-13"), keyboard);
}

TEST_F(BluetoothSystemBlueZTest, CentralFollowsTheAdapterAndScansOnlyWhileAsked)
{
    auto bluez = startBlueZ();
    auto system = makeSystem();
    auto queue = DispatchQueue::create("central");
    // The manager takes the delegate as a weak pointer, so this local is what keeps it alive.
    auto delegate = std::make_shared<RecordingCentralDelegate>();
    auto manager = system->makeCentralManager(delegate, queue);
    m_environment.runUntilIdle();
    // The current state is reported once without any change having happened.
    EXPECT_EQ(delegate->states, std::vector { CentralManagerState::poweredOn });

    manager->scanForPeripherals(std::nullopt, {});
    ASSERT_TRUE(m_environment.runUntil([&] { return bluez->isDiscovering(); }));
    EXPECT_EQ(bluez->discoveryTransport(), "le");
    manager->stopScan();
    ASSERT_TRUE(m_environment.runUntil([&] { return !bluez->isDiscovering(); }));

    manager->scanForPeripherals(std::nullopt, {});
    ASSERT_TRUE(m_environment.runUntil([&] { return bluez->isDiscovering(); }));
    // Powering off in the middle of a scan must end it, and a scan requested while off must not
    // count as scanning.
    bluez->setPowered(false);
    ASSERT_TRUE(m_environment.runUntil([&] { return delegate->states.size() == 2; }));
    EXPECT_EQ(delegate->states.back(), CentralManagerState::poweredOff);
    EXPECT_FALSE(manager->isScanning());
    manager->scanForPeripherals(std::nullopt, {});
    EXPECT_FALSE(manager->isScanning());

    bluez->setPowered(true);
    ASSERT_TRUE(m_environment.runUntil([&] { return delegate->states.size() == 3; }));
    // The scan that power-off ended is asked for afresh, to set up the next check.
    manager->scanForPeripherals(std::nullopt, {});
    ASSERT_TRUE(m_environment.runUntil([&] { return bluez->isDiscovering(); }));
    // Dropping the manager without `stopScan()` must also end discovery.
    manager.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return !bluez->isDiscovering(); }));

    bluez.reset();
    ASSERT_TRUE(m_environment.runUntil([&] { return system->centralState() == CentralManagerState::unsupported; }));
}

TEST_F(BluetoothSystemBlueZTest, ReadsEverythingAgainAfterTheComputerWakes)
{
    auto bluez = startBlueZ();
    auto system = makeSystem();
    bluez->addDevice({ .address = "AA:BB:CC:DD:EE:04", .name = "Headset", .battery = 80 });
    bluez->addDevice({ .address = "AA:BB:CC:DD:EE:05", .name = "Speaker" });
    ASSERT_TRUE(m_environment.runUntil([&] { return system->pairedDevices()->size() == 2; }));
    auto headset = pairedDevice(*system, "aa-bb-cc-dd-ee-04");
    auto speaker = pairedDevice(*system, "aa-bb-cc-dd-ee-05");

    // The new charge is set without being announced. The speaker's disconnection, sent after it,
    // serves as a marker: once that has arrived, an earlier signal from the same connection would
    // have arrived too, so still reading 80 shows that none was sent.
    bluez->setBattery("AA:BB:CC:DD:EE:04", 30, false);
    bluez->setConnected("AA:BB:CC:DD:EE:05", false);
    ASSERT_TRUE(m_environment.runUntil([&] { return !speaker->isConnected(); }));
    EXPECT_EQ(headset->batteryPercentSingle(), 80);

    Workspace::shared().postDidWake();
    ASSERT_TRUE(m_environment.runUntil([&] { return headset->batteryPercentSingle() == 30; }));
    // Reading everything again must refresh the existing object, not replace it.
    EXPECT_EQ(pairedDevice(*system, "aa-bb-cc-dd-ee-04"), headset);
}

TEST_F(BluetoothSystemBlueZTest, MalformedObjectsAndSignalsAreIgnored)
{
    // Shared with the fake so that the raw signals below come from the connection that owns
    // BlueZ's name.
    auto bus = DBusConnection::connect(m_daemon.address());
    FakeBlueZService bluez(bus);
    ASSERT_TRUE(m_environment.runUntil([&] { return bluez.ownsName(); }));
    auto system = makeSystem();
    const std::string path = "/org/bluez/hci0/dev_bad";
    // Every property has the wrong type. `Paired` is a text here, so the device joins the list
    // only when a real Boolean follows below.
    auto bad = bus->exportObject(path, { { "org.bluez.Device1",
        { { "Address", DBusValue::uint32(5) }, { "Paired", DBusValue::string("yes") }, { "Name", DBusValue::bytes({ 1, 2 }) }, { "UUIDs", DBusValue::uint16(3) } } },
        { "org.bluez.Battery1", { { "Percentage", DBusValue::string("full") } } } });
    bus->emitSignal("/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", { DBusValue::uint32(1) });
    bus->emitSignal("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", { DBusValue::objectPath(path), DBusValue::uint32(1) });
    bus->emitSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged", { DBusValue::string("org.bluez.Device1"), DBusValue::strings({ "x" }), DBusValue::byte(0) });
    bus->setProperties(path, "org.bluez.Device1", { { "Paired", DBusValue::boolean(true) } });
    // Sent last: its arrival shows that the backend still handles signals after the bad ones. The
    // count of 2 is this keyboard and the malformed device.
    bluez.addDevice({ .address = keyboardAddress, .name = "K380", .deviceClass = 0x002540 });
    ASSERT_TRUE(m_environment.runUntil([&] { return system->pairedDevices()->size() == 2; }));

    std::shared_ptr<BluetoothDevice> malformed;
    // Copied first because the loop would otherwise run over a vector inside a temporary that is
    // already gone.
    const auto paired = *system->pairedDevices();
    for (const auto& device : paired) {
        if (!device->addressString())
            malformed = device;
    }
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->name(), std::nullopt);
    EXPECT_EQ(malformed->nameOrAddress(), std::nullopt);
    EXPECT_EQ(malformed->batteryPercentSingle(), 0);
    EXPECT_FALSE(malformed->valueForKey(BluetoothDevice::peripheralKey).has_value());
    EXPECT_EQ(system->hidDevice(BluetoothHIDDeviceClass::bluetoothHIDDevice, malformed), nullptr);
    EXPECT_TRUE(pairedDevice(*system, "00-1a-7d-da-71-13"));
}

}
}
