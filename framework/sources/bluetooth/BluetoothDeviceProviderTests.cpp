/*
 * Checks the provider on a fake Bluetooth system and mock time: which devices it lists and in what
 * form, when it refreshes, and how a level read from a low-energy peripheral reaches the cached
 * device. Tests build fake devices with the helpers, put them in a BluetoothWorld, make a provider
 * and start it. They then move the clock in steps around the 60-second refresh, or run the
 * environment until idle so that the central manager's callbacks are delivered. Results are read
 * from the provider's list, from the recording delegate's count and from the fake central
 * manager's recorded requests.
 */
#include "framework/sources/bluetooth/BluetoothDeviceProvider.h"

#include "framework/observer/DeviceObserver.h"
#include "framework/sources/bluetooth/AppleBluetoothHIDDeviceWrapper.h"
#include "platform/bluetooth/FakeBluetoothDevice.h"
#include "platform/bluetooth/FakeBluetoothHIDDevice.h"
#include "platform/bluetooth/FakeBluetoothSystem.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace ampora {
namespace {

using platform::BluetoothHIDDeviceClass;
using platform::CentralManagerState;
using platform::FakeBluetoothDevice;
using platform::FakeBluetoothHIDDevice;
using platform::FakePeripheral;
using platform::seconds;
using Data = platform::GATTCharacteristic::Data;

// Connected by default, and with level 0, which the provider treats as no level reported, so a
// peripheral's byte can show through.
std::shared_ptr<FakeBluetoothDevice> classic(std::string address, std::optional<std::string> name, std::uint8_t level = 0, std::shared_ptr<FakePeripheral> peripheral = nullptr)
{
    return FakeBluetoothDevice::create({ .addressString = std::move(address),
        .name = std::move(name),
        .isConnected = true,
        .batteryPercentSingle = level,
        .peripheral = std::move(peripheral) });
}

// A paired keyboard whose HID object is of `hidDeviceClass`, reporting a battery fraction.
std::shared_ptr<FakeBluetoothDevice> keyboard(std::string address, bool connected, BluetoothHIDDeviceClass hidDeviceClass, float batteryPercent = 0.5f, bool charging = false)
{
    // The HID object and the paired device share address and name, so a device refused as HID can
    // still be listed as a classic one under the same identifier. The level is a fraction: 0.25
    // shows as 25.
    auto hid = FakeBluetoothHIDDevice::create({ .hidDeviceClass = hidDeviceClass,
        .name = "Magic Keyboard",
        .addressString = address,
        .isCharging = charging,
        .isKeyboardDevice = true,
        .batteryPercent = batteryPercent });
    return FakeBluetoothDevice::create({ .addressString = address, .name = "Magic Keyboard", .isConnected = connected, .hidDevice = hid });
}

std::shared_ptr<FakePeripheral> batteryPeripheral(int number, Data value)
{
    // The sum always gives eight digits, as 1 gives "10000001", a form fromString can parse; the
    // result is dereferenced unchecked, so keep numbers small and not negative. Different numbers
    // give peripherals with different identifiers.
    auto peripheral = FakePeripheral::create(*platform::BluetoothUUID::fromString(std::to_string(10000000 + number)));
    peripheral->setOfferedValue(BluetoothDeviceProvider::batteryServiceUUID(), BluetoothDeviceProvider::batteryLevelCharacteristicUUID(), std::move(value));
    return peripheral;
}

// "<identifier> <how it is shown>", for comparing lists.
std::vector<std::string> described(const DeviceList& devices)
{
    std::vector<std::string> result;
    for (const auto& device : devices) {
        // Goes from the most derived wrapper to the least, since a vendor wrapper also passes the
        // plain HID cast. "other" matches no expected list, so an unforeseen type fails the test.
        const char* form = "other";
        if (dynamic_cast<const AppleBluetoothHIDDeviceWrapper*>(device.get()))
            form = "vendor HID";
        else if (dynamic_cast<const BluetoothHIDDeviceWrapper*>(device.get()))
            form = "HID";
        else if (dynamic_cast<const BluetoothCachedDevice*>(device.get()))
            form = "classic";
        result.push_back(device->identifier() + " " + form);
    }
    return result;
}

class RecordingDelegate final : public DeviceProviderDelegate {
public:
    void deviceProviderDidUpdateDeviceList(DeviceProvider&) override
    {
        ++count;
        // Once a call comes from another thread this stays false, so one check at the end of a
        // test covers every earlier call.
        onMainThread = onMainThread && platform::RunLoop::isMainThread();
    }
    int count = 0;
    bool onMainThread = true;
};

// A fake Bluetooth system on mock time, and a provider over it that reports to a recorder.
struct BluetoothWorld {
    std::shared_ptr<BluetoothDeviceProvider> makeProvider()
    {
        auto provider = BluetoothDeviceProvider::create(system);
        provider->setDelegate(delegate);
        return provider;
    }
    void setPaired(std::vector<std::shared_ptr<FakeBluetoothDevice>> devices)
    {
        // A vector of fake pointers does not convert to a vector of base pointers, so the list is
        // rebuilt element by element.
        system->setPairedDevices(std::vector<std::shared_ptr<platform::BluetoothDevice>>(devices.begin(), devices.end()));
    }
    // Needs a provider made beforehand, since creating one is what makes a central manager; with
    // several, this is the latest.
    platform::FakeCentralManager& central() { return *system->centralManagers().back(); }

    // Declared first, so mock time is in place before the fake system is made and is torn down
    // after it.
    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakeBluetoothSystem> system = platform::FakeBluetoothSystem::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST(BluetoothDeviceProvider, RefreshShowsHIDAndOtherConnectedDevices)
{
    using enum BluetoothHIDDeviceClass;
    auto unnamedHID = keyboard("dd", true, bluetoothHIDDevice);
    // Clears the name on the HID object only. The paired device is still called "Magic Keyboard",
    // which is why its case expects a classic entry instead of none.
    std::static_pointer_cast<FakeBluetoothHIDDevice>(unnamedHID->fields().hidDevice)->update([](auto& fields) { fields.name.reset(); });
    auto unaddressed = classic("", "Speaker");
    // An empty address and no address are different values; classic() takes a plain string, so the
    // address is removed afterwards.
    unaddressed->update([](auto& fields) { fields.addressString.reset(); });

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<FakeBluetoothDevice>> paired;
        std::vector<std::string> expected;
        // Null means the case expects no particular message and the log is not checked.
        const char* log = nullptr;
    };
    // The 150 is far outside a battery fraction, so that keyboard is refused as HID and falls back
    // to classic. Among the names, "My iPhone Speaker" is left out although the word is in the
    // middle, while "apple watch strap" stays, so the match is on part of the name and minds case.
    // The last case pairs its devices as zz, bb, aa, cc to show that the result does not follow
    // the paired order.
    const Case cases[] = {
        { "connected vendor keyboard, shown once", { keyboard("aa", true, appleBluetoothHIDDevice) }, { "aa vendor HID" } },
        { "second generation class", { keyboard("aa", true, appleBluetoothHIDDeviceGen2) }, { "aa vendor HID" } },
        { "generic HID class", { keyboard("aa", true, bluetoothHIDDevice) }, { "aa HID" } },
        { "keyboard not well formed is a classic device", { keyboard("aa", true, appleBluetoothHIDDevice, 150) }, { "aa classic" }, "is not well formed, bailing early" },
        { "HID object without name is a classic device", { unnamedHID }, { "dd classic" }, "device name/identifier missing, not returning device" },
        { "unconnected charging keyboard", { keyboard("aa", false, appleBluetoothHIDDevice, 0.5f, true) }, { "aa vendor HID" } },
        { "unconnected keyboard not charging", { keyboard("aa", false, appleBluetoothHIDDevice) }, {} },
        { "unconnected headset", { FakeBluetoothDevice::create({ .addressString = "aa", .name = "Headset" }) }, {} },
        { "phones, tablets, players and watches by name",
            { classic("a1", "My iPhone Speaker"), classic("a2", "iPad"), classic("a3", "iPod touch"), classic("a4", "Apple Watch"), classic("a5", "apple watch strap") },
            { "a5 classic" } },
        { "no name or no address", { classic("aa", std::nullopt), unaddressed }, {} },
        { "order: connected HID, charging HID, others by identifier",
            { classic("zz", "Speaker"), keyboard("bb", false, appleBluetoothHIDDevice, 0.5f, true), classic("aa", "Headset"), keyboard("cc", true, bluetoothHIDDevice) },
            { "cc HID", "bb vendor HID", "aa classic", "zz classic" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BluetoothWorld world;
        world.setPaired(testCase.paired);
        auto provider = world.makeProvider();
        // Must exist before start(), because the first refresh and its messages happen inside that
        // call.
        platform::LogCapture capture;
        provider->start();
        EXPECT_EQ(described(provider->connectedDevices()), testCase.expected);
        if (testCase.log) {
            EXPECT_TRUE(capture.contains(testCase.log));
        }
        // Holds for the cases with an empty result as well: a refresh that finds nothing to show
        // still tells the delegate once.
        EXPECT_EQ(world.delegate->count, 1);
    }
}

TEST(BluetoothDeviceProvider, UnreadablePairedListHaltsTheRefreshes)
{
    BluetoothWorld world;
    // No list at all, as opposed to an empty one, which would count as a normal refresh.
    world.system->setPairedDevices(std::nullopt);
    auto provider = world.makeProvider();
    platform::LogCapture capture;
    provider->start();
    EXPECT_TRUE(capture.contains("paired devices cast failed, halting"));

    world.setPaired({ classic("aa", "Headset") });
    // Three refresh intervals with a readable list bring nothing, because the failed refresh armed
    // no further timer.
    world.environment.advanceBy(seconds(180));
    EXPECT_EQ(world.delegate->count, 0);
    EXPECT_TRUE(provider->connectedDevices().empty());
}

TEST(BluetoothDeviceProvider, RefreshesEverySixtySecondsUntilStopped)
{
    BluetoothWorld world;
    auto headset = classic("aa", "Headset");
    world.setPaired({ headset });
    auto provider = world.makeProvider();

    provider->start();
    EXPECT_EQ(world.delegate->count, 1);
    // 59 seconds and then 1 pin the interval from both sides: nothing early, and one refresh
    // exactly at 60.
    world.environment.advanceBy(seconds(59));
    EXPECT_EQ(world.delegate->count, 1);
    world.environment.advanceBy(seconds(1));
    EXPECT_EQ(world.delegate->count, 2);
    world.environment.advanceBy(seconds(60));
    EXPECT_EQ(world.delegate->count, 3);
    EXPECT_TRUE(world.delegate->onMainThread);

    provider->stop();
    EXPECT_TRUE(provider->isStopped());
    // Running out the pending timer also matters for the restart below. Were it still pending at
    // start(), two chains would run and the next 60 seconds would add two refreshes, giving 6
    // instead of 5.
    world.environment.advanceBy(seconds(60)); // the pending timer fires without effect
    world.environment.advanceBy(seconds(300));
    EXPECT_EQ(world.delegate->count, 3);

    // Changed while stopped, so the empty list after start() shows that the restart refreshes at
    // once and does not wait for the timer.
    headset->update([](auto& fields) { fields.isConnected = false; });
    provider->start();
    EXPECT_EQ(world.delegate->count, 4);
    EXPECT_TRUE(provider->connectedDevices().empty());
    world.environment.advanceBy(seconds(60));
    EXPECT_EQ(world.delegate->count, 5);
}

TEST(BluetoothDeviceProvider, CachedDevicesLastWhileTheDeviceStaysConnectedAndNotHID)
{
    BluetoothWorld world;
    auto headset = classic("aa", "Headset");
    world.setPaired({ headset });
    auto provider = world.makeProvider();
    provider->start();
    auto first = provider->connectedDevices();
    ASSERT_EQ(first.size(), 1u);

    world.environment.advanceBy(seconds(60));
    // Compares shared pointers, so it passes only if the refresh kept the very same object, not an
    // equal new one.
    EXPECT_EQ(provider->connectedDevices(), first);

    headset->update([](auto& fields) { fields.isConnected = false; });
    world.environment.advanceBy(seconds(60));
    EXPECT_TRUE(provider->connectedDevices().empty());

    headset->update([](auto& fields) { fields.isConnected = true; });
    world.environment.advanceBy(seconds(60));
    auto again = provider->connectedDevices();
    ASSERT_EQ(again.size(), 1u);
    // The variable first still owns the old object, so a new one cannot happen to get the same
    // memory address and the comparison is reliable.
    EXPECT_NE(again, first);

    // The same address now served as an HID device.
    world.setPaired({ keyboard("aa", true, BluetoothHIDDeviceClass::appleBluetoothHIDDevice) });
    // The identifier "aa" stays the same, but the device must move from the cached devices to the
    // HID wrappers and not appear in both.
    world.environment.advanceBy(seconds(60));
    EXPECT_EQ(described(provider->connectedDevices()), std::vector<std::string> { "aa vendor HID" });
}

TEST(BluetoothDeviceProvider, LowEnergyBatteryLevelStandsInForAMissingClassicLevel)
{
    struct Case {
        const char* name;
        std::uint8_t classicLevel;
        std::optional<Data> value; // none: no peripheral
        std::uint16_t expected;
    };
    // The byte counts only where the classic level is 0: 0 with byte 57 gives 57, while 64 with
    // byte 57 stays 64. An empty value brings no byte, so the level stays 0 as it does without a
    // peripheral.
    const Case cases[] = {
        { "classic 0, byte 57", 0, Data { 57 }, 57 },
        { "classic 64 wins", 64, Data { 57 }, 64 },
        { "several bytes: the first counts", 0, Data { 33, 99 }, 33 },
        { "empty value", 0, Data {}, 0 },
        { "no peripheral", 0, std::nullopt, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        BluetoothWorld world;
        std::shared_ptr<FakePeripheral> peripheral;
        // Data {} still makes a peripheral, one that answers with nothing; only nullopt leaves the
        // device without one.
        if (testCase.value) {
            peripheral = batteryPeripheral(1, *testCase.value);
            world.system->setPeripherals({ peripheral });
        }
        world.setPaired({ classic("aa", "Headset", testCase.classicLevel, peripheral) });
        // Peripherals are connected only while the radio is on, so without this no byte would ever
        // be read.
        world.system->setCentralState(CentralManagerState::poweredOn);
        auto provider = world.makeProvider();
        provider->start();
        // Connecting, discovering and reading each end in a callback, so the level is complete
        // only once these have all run.
        world.environment.runUntilIdle();

        auto devices = provider->connectedDevices();
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices.front()->batteryPercentLevel(), testCase.expected);
        EXPECT_EQ(devices.front()->subDevices(), devices) << "the cached device stands for itself";
    }
}

TEST(BluetoothDeviceProvider, ByteIsKeptUntilANewOneIsRead)
{
    BluetoothWorld world;
    auto peripheral = batteryPeripheral(1, { 57 });
    world.system->setPeripherals({ peripheral });
    world.setPaired({ classic("aa", "Headset", 0, peripheral) });
    world.system->setCentralState(CentralManagerState::poweredOn);
    auto provider = world.makeProvider();
    provider->start();
    world.environment.runUntilIdle();
    // Held through all the steps, so the later checks can tell that the provider updates this
    // object and does not replace it.
    auto headset = std::dynamic_pointer_cast<const BluetoothCachedDevice>(provider->connectedDevices().front());
    ASSERT_TRUE(headset);
    EXPECT_EQ(headset->batteryPercentLevel(), 57);
    EXPECT_TRUE(headset->characteristic());

    struct Step {
        const char* name;
        std::function<void()> change;
        bool readsAgain;
        std::uint16_t expected;
    };
    // The steps build on each other and their order matters. The first two must leave the 57 read
    // before the loop in place, once after a read that gives nothing and once with no read
    // possible; the third offers the service again and replaces 57 with 41.
    const Step steps[] = {
        { "empty value", [&] { peripheral->setOfferedValue(BluetoothDeviceProvider::batteryServiceUUID(), BluetoothDeviceProvider::batteryLevelCharacteristicUUID(), {}); }, true, 57 },
        { "battery service gone", [&] { peripheral->removeOfferedServices(); }, false, 57 },
        { "new byte", [&] { peripheral->setOfferedValue(BluetoothDeviceProvider::batteryServiceUUID(), BluetoothDeviceProvider::batteryLevelCharacteristicUUID(), { 41 }); }, true, 41 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken before the change, so that only reads caused by this step count.
        int reads = peripheral->readCount();
        step.change();
        // Each refresh connects again and so reads again.
        world.environment.advanceBy(seconds(60));
        // Compares two truth values, so it fails both when an expected read is missing and when an
        // unexpected one happens.
        EXPECT_EQ(peripheral->readCount() > reads, step.readsAgain);
        EXPECT_EQ(headset->batteryPercentLevel(), step.expected);
        EXPECT_EQ(provider->connectedDevices().front(), headset);
    }
}

TEST(BluetoothDeviceProvider, PowerStateDrivesScanningAndReconnection)
{
    BluetoothWorld world;
    auto peripheral = batteryPeripheral(1, { 57 });
    world.system->setPeripherals({ peripheral });
    world.setPaired({ classic("aa", "Headset", 0, peripheral) });
    world.system->setCentralState(CentralManagerState::poweredOn);
    auto provider = world.makeProvider();
    // The state reaches the provider by callback; start() has not been called, so the scan seen
    // below comes from that callback alone.
    world.environment.runUntilIdle();

    // Powered on before start(): the scan runs, with nothing cached to connect yet.
    ASSERT_EQ(world.central().scanRequests().size(), 1u);
    // No service filter and no duplicate reports: the scan is for peripherals of any kind, each
    // reported without repeats.
    EXPECT_FALSE(world.central().scanRequests().front().serviceUUIDs);
    EXPECT_FALSE(world.central().scanRequests().front().options.allowDuplicates);
    EXPECT_TRUE(world.central().connectionRequests().empty());

    provider->start();
    world.environment.runUntilIdle();
    // The refresh in start() fills the cache and asks for the one connection. The provider must
    // also be the peripheral's delegate, or the discovery and read results would not reach it.
    EXPECT_EQ(world.central().connectionRequests().size(), 1u);
    EXPECT_EQ(peripheral->delegate(), provider);

    world.system->setCentralState(CentralManagerState::poweredOff);
    world.environment.runUntilIdle();
    EXPECT_FALSE(world.central().isScanning());
    world.environment.advanceBy(seconds(60)); // a refresh while off connects nothing
    // Still the single request from start(), although the device stayed cached through the
    // refresh.
    EXPECT_EQ(world.central().connectionRequests().size(), 1u);

    world.system->setCentralState(CentralManagerState::poweredOn);
    world.environment.runUntilIdle();
    EXPECT_TRUE(world.central().isScanning());
    // No time has passed since the power came back, so the second request comes from the state
    // change itself and not from a refresh.
    EXPECT_EQ(world.central().connectionRequests().size(), 2u);
    EXPECT_EQ(provider->connectedDevices().front()->batteryPercentLevel(), 57);

    // Stopping must end the scan even though the radio is still on.
    provider->stop();
    EXPECT_FALSE(world.central().isScanning());
}

TEST(BluetoothDeviceProvider, DevicesReachTheObserverSplitIntoParts)
{
    BluetoothWorld world;
    // Numbers 2 and 3 keep the identifiers apart; cached devices are looked up by peripheral, so a
    // shared one would mix up their bytes.
    auto budsPeripheral = batteryPeripheral(2, { 57 });
    auto headsetPeripheral = batteryPeripheral(3, { 57 });
    world.system->setPeripherals({ budsPeripheral, headsetPeripheral });
    // Buds far apart show as parts, which do not use the byte.
    auto farBuds = FakeBluetoothDevice::create({ .addressString = "bb",
        .name = "Buds",
        .isConnected = true,
        .isMultiBatteryDevice = true,
        .batteryPercentLeft = 80,
        .batteryPercentRight = 70,
        .peripheral = budsPeripheral });
    // Has the same byte, 57, as the buds but no classic level, so it is the one device here whose
    // shown level comes from the byte.
    auto headset = classic("cc", "Headset", 0, headsetPeripheral);
    world.setPaired({ farBuds, headset, keyboard("aa", true, BluetoothHIDDeviceClass::appleBluetoothHIDDevice, 0.25f) });
    world.system->setCentralState(CentralManagerState::poweredOn);

    auto observer = DeviceObserver::create();
    auto provider = world.makeProvider();
    observer->registerDeviceProvider(provider);
    // The provider is not started by hand in this test; starting the observer has to bring its
    // devices in.
    observer->start();
    world.environment.runUntilIdle();

    std::vector<std::string> shown;
    for (const auto& device : observer->allConnectedDevices())
        shown.push_back(device->identifier() + " " + device->deviceName() + " " + std::to_string(device->batteryPercentLevel()));
    // One pair of buds becomes two entries, whose identifiers add the side to "bb" and whose
    // levels are their own 80 and 70. The keyboard's 0.25 shows as 25, and it comes first although
    // it was paired last.
    EXPECT_EQ(shown, (std::vector<std::string> { "aa Magic Keyboard 25", "bb-(left) Buds 🅛 80", "bb-(right) Buds 🅡 70", "cc Headset 57" }));
}

}
}
