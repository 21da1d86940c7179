/*
 * Runs the provider against the real BlueZ backend, with a fake BlueZ service on a private message
 * bus and a temporary folder in place of sysfs. Each test changes a device on the fake service,
 * then runs the environment until the provider's list, turned into short strings, equals the
 * expected one. The three shared devices each get their level by a different route: a kernel power
 * supply file, a battery value on the bus and a GATT read. SetUp needs the supply files and the
 * service in place before it starts the provider.
 */
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"

#include "framework/sources/bluetooth/AppleBluetoothHIDDeviceWrapper.h"
#include "platform/bluetooth/BluetoothSystemBlueZ.h"
#include "platform/bluetooth/FakeBlueZService.h"
#include "platform/dbus/DBusConnection.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/testsupport/PrivateBusDaemon.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ampora {
namespace {

using platform::FakeBlueZService;

// Has no battery value of its own; the 64 in the expected lists comes from the capacity file
// written by SetUp.
const FakeBlueZService::Device keyboard { .address = "00:1A:7D:DA:71:13", .name = "K380", .deviceClass = 0x002540,
    .uuids = { "00001124-0000-1000-8000-00805f9b34fb" } };
const FakeBlueZService::Device headset { .address = "AA:BB:CC:DD:EE:01", .name = "Headset", .deviceClass = 0x240404, .battery = 80 };
// Sets gattBatteryLevel but not battery, so a shown 57 must have been read over GATT.
const FakeBlueZService::Device lowEnergy { .address = "AA:BB:CC:DD:EE:02", .name = "Tracker", .appearance = 0x0200,
    .uuids = { "0000180f-0000-1000-8000-00805f9b34fb" }, .gattBatteryLevel = 57 };

// "<identifier> <how it is shown> <level>", in the source's order.
std::vector<std::string> described(const DeviceList& devices)
{
    std::vector<std::string> result;
    for (const auto& device : devices) {
        // The vendor type is tested first, because a vendor wrapper is also a
        // BluetoothHIDDeviceWrapper and would otherwise be called "HID".
        const char* form = dynamic_cast<const AppleBluetoothHIDDeviceWrapper*>(device.get()) ? "vendor-HID"
            : dynamic_cast<const BluetoothHIDDeviceWrapper*>(device.get())                    ? "HID"
                                                                                              : "classic";
        result.push_back(device->identifier() + " " + form + " " + std::to_string(device->batteryPercentLevel()));
    }
    return result;
}

// The source on the BlueZ backend, on a private bus where the tests' own BlueZ runs, with the
// keyboard's kernel power supply in a temporary sysfs folder.
class BluetoothDeviceProviderOverBlueZ : public testing::Test {
protected:
    void SetUp() override
    {
        // The folder name holds the keyboard's address in lower case with its colons, unlike the
        // constant's upper case and the identifier's dashes.
        const auto supply = m_sysfs.path() / "hid-00:1a:7d:da:71:13-battery";
        std::filesystem::create_directories(supply);
        std::ofstream(supply / "capacity") << "64\n";
        std::ofstream(supply / "status") << "Discharging\n";
        startBlueZ();
        m_provider = BluetoothDeviceProvider::create(platform::BluetoothSystemBlueZ::create(platform::DBusConnection::connect(m_daemon.address()), m_sysfs.path()));
        m_provider->start();
    }

    void startBlueZ()
    {
        // Opens a fresh connection to the same daemon each time, so a test can drop the service
        // and call this again.
        m_bluez = std::make_unique<FakeBlueZService>(platform::DBusConnection::connect(m_daemon.address()));
        for (const auto& device : { keyboard, headset, lowEnergy })
            m_bluez->addDevice(device);
        ASSERT_TRUE(m_environment.runUntil([&] { return m_bluez->ownsName(); }));
    }

    bool listBecomes(const std::vector<std::string>& expected)
    {
        // Compares the whole vector, so a wrong order or an extra device also keeps it waiting.
        return m_environment.runUntil([&] { return described(m_provider->connectedDevices()) == expected; });
    }

    // Members are destroyed in reverse order: the provider goes first, and the daemon and
    // environment it runs on outlive it.
    platform::TestEnvironment m_environment;
    platform::PrivateBusDaemon m_daemon;
    platform::TemporaryDirectory m_sysfs;
    std::unique_ptr<FakeBlueZService> m_bluez;
    std::shared_ptr<BluetoothDeviceProvider> m_provider;
};

TEST_F(BluetoothDeviceProviderOverBlueZ, ListsKeyboardHeadsetAndLowEnergyDeviceAndFollowsThem)
{
    const std::vector<std::string> all { "00-1a-7d-da-71-13 vendor-HID 64", "aa-bb-cc-dd-ee-01 classic 80", "aa-bb-cc-dd-ee-02 classic 57" };
    ASSERT_TRUE(listBecomes(all)) << testing::PrintToString(described(m_provider->connectedDevices()));

    // No mock time is advanced here, so the new level has to arrive through the backend's change
    // signal.
    m_bluez->setBattery(headset.address, 30);
    EXPECT_TRUE(listBecomes({ all[0], "aa-bb-cc-dd-ee-01 classic 30", all[2] }));

    m_bluez->setConnected(headset.address, false);
    m_bluez->setConnected(lowEnergy.address, false);
    EXPECT_TRUE(listBecomes({ all[0] }));
}

TEST_F(BluetoothDeviceProviderOverBlueZ, ReadsTheLowEnergyLevelOnlyOnceServicesAreResolved)
{
    // Reuses the address SetUp already added; the lambda alters a copy, leaving the shared
    // constant as it is for the other tests.
    m_bluez->addDevice([] {
        auto unresolved = lowEnergy;
        unresolved.servicesResolved = false;
        return unresolved;
    }());
    ASSERT_TRUE(listBecomes({ "00-1a-7d-da-71-13 vendor-HID 64", "aa-bb-cc-dd-ee-01 classic 80", "aa-bb-cc-dd-ee-02 classic 0" }));
    // Lets one timed refresh pass as well, to show that a refresh does not cause an early read
    // either.
    m_environment.advanceBy(platform::seconds(BluetoothDeviceProvider::refreshInterval));
    EXPECT_EQ(m_bluez->gattReadCount(lowEnergy.address), 0);

    m_bluez->setServicesResolved(lowEnergy.address, true);
    EXPECT_TRUE(listBecomes({ "00-1a-7d-da-71-13 vendor-HID 64", "aa-bb-cc-dd-ee-01 classic 80", "aa-bb-cc-dd-ee-02 classic 57" }));
    // A lower bound, since the number of reads depends on how many refreshes and connections took
    // place.
    EXPECT_GE(m_bluez->gattReadCount(lowEnergy.address), 1);
}

TEST_F(BluetoothDeviceProviderOverBlueZ, SurvivesBlueZRestarting)
{
    ASSERT_TRUE(listBecomes({ "00-1a-7d-da-71-13 vendor-HID 64", "aa-bb-cc-dd-ee-01 classic 80", "aa-bb-cc-dd-ee-02 classic 57" }));

    // The keyboard must vanish too, although its supply files are still there.
    m_bluez.reset();
    ASSERT_TRUE(listBecomes({}));

    startBlueZ();
    // 75 differs from the constant's 80, so the list can match only if the provider follows the
    // new service's signals.
    m_bluez->setBattery(headset.address, 75);
    EXPECT_TRUE(listBecomes({ "00-1a-7d-da-71-13 vendor-HID 64", "aa-bb-cc-dd-ee-01 classic 75", "aa-bb-cc-dd-ee-02 classic 57" }))
        << testing::PrintToString(described(m_provider->connectedDevices()));
}

}
}
