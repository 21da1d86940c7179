/*
 * Checks the provider from the power-source backend through to the delegate. The fixture installs
 * a fake backend that posts changes on request; two tests lay a sysfs folder reader or a simulated
 * timeline over it. Notifications arrive through the run loop, so a test posts a change or
 * advances the environment's time before it looks at the results.
 */
#include "framework/sources/mac/MacDeviceProvider.h"

#include "framework/sources/mac/MacDevice.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"
#include "platform/foundation/PropertyList.h"
#include "platform/iokit/PowerSourcesSimulated.h"
#include "platform/iokit/PowerSourcesSysfs.h"
#include "platform/testsupport/TemporaryDirectory.h"
#include "platform/world/DeviceWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using ampora::DeviceProvider;
using ampora::DeviceProviderDelegate;
using ampora::MacDevice;
using platform::Value;

namespace {

// Reads the list back from inside the callback, so a provider that told its delegate before
// storing the new list would record the old levels here.
class RecordingDelegate final : public DeviceProviderDelegate {
public:
    void deviceProviderDidUpdateDeviceList(DeviceProvider& provider) override
    {
        // Once false it stays false, so a single callback off the main thread is enough to fail
        // the check.
        onMainThread = onMainThread && platform::RunLoop::isMainThread();
        levels.push_back({});
        for (const auto& device : provider.connectedDevices())
            levels.back().push_back(device->batteryPercentLevel());
    }

    std::vector<std::vector<std::uint16_t>> levels;
    bool onMainThread = true;
};

Value battery(std::string serial, int level)
{
    return Value::Dictionary { { "Hardware Serial Number", std::move(serial) }, { "Current Capacity", level }, { "Max Capacity", 100 } };
}

}

// The suite's fixture takes the type's name, so the type is always named in full here.
class MacDeviceProvider : public testing::Test {
protected:
    // Members are destroyed in reverse order, so the provider goes before the backend override and
    // the environment.
    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakePowerSources> fake = std::make_shared<platform::FakePowerSources>();
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> installed { platform::PowerSources::backendOverride(), fake };
    std::shared_ptr<ampora::MacDeviceProvider> provider = ampora::MacDeviceProvider::create();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MacDeviceProvider, StartUpdatesAtOnceThenOnEveryNotification)
{
    // The middle entry is a string, not a dictionary, and must drop out: three sources give two
    // devices, A and then B.
    fake->setDescriptions({ battery("A", 40), Value("no description"), battery("B", 90) });
    provider->setDelegate(delegate);
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_TRUE(provider->connectedDevices().empty()) << "a new provider read or subscribed before start()";
    EXPECT_TRUE(delegate->levels.empty());

    provider->start();
    // Checked before the run loop runs again, which shows that the first update happens inside
    // start().
    ASSERT_EQ(delegate->levels.size(), 1u) << "start() did not update on the calling thread";
    EXPECT_EQ(delegate->levels[0], (std::vector<std::uint16_t> { 40, 90 }));
    auto devices = provider->connectedDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->identifier(), "A");
    EXPECT_TRUE(std::dynamic_pointer_cast<const MacDevice>(devices[1]));

    // One update from start() and one for each of the two posts make 3.
    fake->postChange();
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_EQ(delegate->levels.size(), 3u) << "identical readings are still reported each time";

    fake->setDescriptions({});
    fake->postChange();
    environment.runUntilIdle();
    ASSERT_EQ(delegate->levels.size(), 4u);
    EXPECT_TRUE(delegate->levels[3].empty()) << "an empty list is reported too";
    EXPECT_TRUE(delegate->onMainThread);
}

TEST_F(MacDeviceProvider, WorksWithoutADelegateAndStopsWhenDestroyed)
{
    fake->setDescriptions({ battery("A", 40) });
    provider->start();
    EXPECT_EQ(provider->connectedDevices().size(), 1u);
    provider->stop();
    // The delegate is set after start(), so that update is not recorded; the one row expected
    // below comes from the change posted after stop().
    provider->setDelegate(delegate);
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_EQ(delegate->levels.size(), 1u) << "stop() is not meant to end the notifications";

    // The change is posted before the provider is destroyed, so a notification already on its way
    // must find no provider and the count stays at 1.
    fake->postChange();
    provider = nullptr;
    environment.runUntilIdle();
    EXPECT_EQ(delegate->levels.size(), 1u);
}

TEST_F(MacDeviceProvider, ThePeriodicReReadOfTheSystemBatteryLeadsToAnUpdate)
{
    platform::TemporaryDirectory folder;
    const auto& root = folder.path();
    std::filesystem::create_directories(root / "BAT0");
    auto write = [&](const char* name, const char* contents) { std::ofstream(root / "BAT0" / name) << contents; };
    write("type", "Battery\n");
    write("status", "Discharging\n");
    write("capacity", "35\n");
    // Replaces the fixture's fake until the end of the test. It must be in place before start(),
    // which reads the backend and subscribes.
    platform::ScopedOverride sysfs(platform::PowerSources::backendOverride(), std::make_shared<platform::PowerSourcesSysfs>(root));

    provider->setDelegate(delegate);
    provider->start();
    // The capacity stays at 35 for these 60 seconds and must add no row; once the file says 34,
    // the next 30 seconds must bring exactly one.
    environment.advanceBy(platform::seconds(60));
    write("capacity", "34\n");
    environment.advanceBy(platform::seconds(30));

    EXPECT_EQ(delegate->levels, (std::vector<std::vector<std::uint16_t>> { { 35 }, { 34 } }));
}

TEST_F(MacDeviceProvider, TheExampleLaptopWorldDrainsPastTwentyPercentThenCharges)
{
    auto root = platform::readPlistFile(EXAMPLE_WORLDS_DIR "/laptop.plist");
    ASSERT_TRUE(root);
    auto world = platform::DeviceWorld::fromValue(*root);
    ASSERT_TRUE(world);
    platform::ScopedOverride simulated(platform::PowerSources::backendOverride(), platform::PowerSourcesSimulated::create(world->timeline("powerSources")));

    struct Reading {
        std::uint16_t level;
        bool charging;
        MacDevice::PowerSourceType type;
    };
    std::vector<Reading> readings;
    // ASSERT_EQ inside a lambda leaves only the lambda, so the number of readings is checked again
    // below before they are indexed.
    auto record = [&] {
        auto devices = provider->connectedDevices();
        ASSERT_EQ(devices.size(), 1u);
        const auto& mac = static_cast<const MacDevice&>(*devices[0]);
        readings.push_back({ mac.batteryPercentLevel(), mac.isCharging(), mac.powerSourceType() });
    };
    provider->start();
    record();
    // The readings fall at 0, 150, 300 and 900 seconds after start().
    environment.advanceBy(platform::seconds(150));
    record();
    environment.advanceBy(platform::seconds(150));
    record();
    environment.advanceBy(platform::seconds(600));
    record();

    ASSERT_EQ(readings.size(), 4u);
    EXPECT_EQ(readings[0].level, 35);
    EXPECT_EQ(readings[0].type, MacDevice::PowerSourceType::battery);
    EXPECT_EQ(readings[1].level, 20);
    EXPECT_FALSE(readings[1].charging);
    EXPECT_TRUE(readings[2].charging);
    EXPECT_EQ(readings[2].type, MacDevice::PowerSourceType::acPower);
    EXPECT_EQ(readings[3].level, 100);
}
