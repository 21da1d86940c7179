/*
 * Feeds power source descriptions through a fake backend and checks what the observer publishes
 * and when. The backend must be in place before create(), which starts the provider at once; later
 * changes need postChange() and a run of the loop.
 */
#include "helper/menubar/MacDeviceObserver.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSources.h"

#include <gtest/gtest.h>

using platform::Value;

// The suite's fixture takes the type's name, so the type is always named in full here.
class MacDeviceObserver : public testing::Test {
protected:
    static Value battery(int level)
    {
        // With a maximum of 100 the capacity is also the percentage: 40 of 100 gives 40.
        return Value::Dictionary { { "Current Capacity", level }, { "Max Capacity", 100 }, { "Power Source State", "Battery Power" } };
    }

    platform::TestEnvironment environment;
    std::shared_ptr<platform::FakePowerSources> fake = std::make_shared<platform::FakePowerSources>();
    // Declared after `fake`, from which it is initialised.
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> backend { platform::PowerSources::backendOverride(), fake };
};

TEST_F(MacDeviceObserver, PublishesTheFirstPowerSourceOfEveryReport)
{
    fake->setDescriptions({ battery(40), battery(90) });
    auto observer = ampora::MacDeviceObserver::create();
    EXPECT_EQ(observer->device.get()->batteryPercentLevel(), 40);

    std::vector<int> announcedWhile;
    // Reads the device during the announcement, so the recorded value shows whether the assignment
    // has happened yet.
    platform::Subscription subscription = observer->objectWillChange().sink([&] { announcedWhile.push_back(observer->device.get()->batteryPercentLevel()); });
    fake->setDescriptions({ battery(55) });
    fake->postChange();
    environment.runUntilIdle();
    // One entry with the old level: a single announcement, made before 55 was assigned.
    EXPECT_EQ(announcedWhile, (std::vector<int> { 40 }));
    EXPECT_EQ(observer->device.get()->batteryPercentLevel(), 55);

    // A report without a power source keeps the last device.
    fake->setDescriptions({});
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_EQ(observer->device.get()->batteryPercentLevel(), 55);
    // The empty report assigns nothing and so announces nothing.
    EXPECT_EQ(announcedWhile.size(), 1u);
}

TEST_F(MacDeviceObserver, WithoutAPowerSourceTheDeviceHasTheDefaults)
{
    auto observer = ampora::MacDeviceObserver::create();
    EXPECT_EQ(observer->device.get()->batteryPercentLevel(), 0);
    EXPECT_EQ(observer->device.get()->powerSourceType(), ampora::MacDevice::PowerSourceType::unknown);
}
