/*
 * Exercises snapshots, change notifications and backend selection through the public PowerSources
 * interface. The fixture installs a FakePowerSources as the backend override, so a test sets
 * descriptions or posts changes on the fake and observes them through a snapshot or a run loop
 * source. Posted changes are delivered while the test environment runs until idle.
 */
#include "platform/iokit/PowerSources.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/iokit/FakePowerSources.h"
#include "platform/iokit/PowerSourcesSimulated.h"
#include "platform/testsupport/ScopedEnvironmentVariable.h"
#include "platform/testsupport/TemporaryDirectory.h"

#include <gtest/gtest.h>

using platform::FakePowerSources;
using platform::PlistFormat;
using platform::RunLoop;
using platform::TestEnvironment;
using platform::Value;

// The suite's fixture takes the type's name, so the type is always named in full here.
class PowerSources : public testing::Test {
protected:
    TestEnvironment environment;
    std::shared_ptr<FakePowerSources> fake = std::make_shared<FakePowerSources>();
    // Declared after `fake`, which its initializer uses. Members are destroyed in reverse, so the
    // override ends before the fixture lets go of the fake.
    platform::ScopedOverride<std::shared_ptr<platform::PowerSourcesBackend>> installed { platform::PowerSources::backendOverride(), fake };
};

TEST_F(PowerSources, SnapshotListsEveryEntryWithItsDescription)
{
    const Value battery = Value::Dictionary { { "Name", "BAT0" }, { "Current Capacity", 40 } };
    // The second value is no dictionary: it must still be listed, yet have no description.
    fake->setDescriptions({ battery, Value("not a dictionary") });
    auto snapshot = platform::PowerSources::copyInfo();
    // Emptying the fake after the copy shows that a snapshot keeps its own data; the fresh copy at
    // the end sees the empty list.
    fake->setDescriptions({});

    const auto entries = snapshot->list();
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(snapshot->description(entries[0]));
    EXPECT_EQ(Value(*snapshot->description(entries[0])), battery);
    EXPECT_EQ(snapshot->description(entries[1]), nullptr);
    EXPECT_EQ(snapshot->description(7), nullptr);
    EXPECT_TRUE(platform::PowerSources::copyInfo()->list().empty());
}

TEST_F(PowerSources, NotificationSourceCallsBackOnTheRunLoopItWasAddedTo)
{
    int calls = 0;
    // One call off the main thread turns this false for good. With no calls it stays true, so the
    // count is checked as well.
    bool onMainThread = true;
    auto source = platform::PowerSources::createRunLoopSource([&] {
        ++calls;
        onMainThread = onMainThread && RunLoop::isMainThread();
    });
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_EQ(calls, 0) << "delivered before it was added to a run loop";

    source->addToRunLoop(RunLoop::main());
    // Adding the source twice must not double the deliveries: two posts give 2 calls, not 4.
    source->addToRunLoop(RunLoop::main());
    fake->postChange();
    fake->postChange();
    environment.runUntilIdle();
    EXPECT_EQ(calls, 2) << "every posted change is delivered once";
    EXPECT_TRUE(onMainThread);

    fake->postChange();
    // The posted change is still pending when the source goes, so its call has to be dropped.
    source = nullptr;
    environment.runUntilIdle();
    EXPECT_EQ(calls, 2) << "delivered after the source was destroyed";
}

// Each test runs in a process of its own, so the device world is read here for the first time.
TEST_F(PowerSources, ADeviceWorldWithPowerSourcesSelectsTheSimulatedBackend)
{
    platform::TemporaryDirectory folder;
    const auto path = folder.path() / "world.plist";
    const Value battery = Value::Dictionary { { "Name", "BAT0" }, { "Current Capacity", 35 }, { "Max Capacity", 100 } };
    const Value world = Value::Dictionary {
        { "powerSources", Value::Array { Value::Dictionary { { "at", 0 }, { "state", Value::Array { battery } } } } },
    };
    ASSERT_TRUE(platform::writePlistFile(path, world, PlistFormat::xml));
    platform::ScopedEnvironmentVariable variable("DEVICE_WORLD_FILE", path.string());
    // Replaces the fixture's fake with null so that backend() makes its own choice. The world file
    // and the variable must be in place before that call.
    platform::ScopedOverride none(platform::PowerSources::backendOverride(), nullptr);
    auto backend = platform::PowerSources::backend();

    EXPECT_TRUE(std::dynamic_pointer_cast<platform::PowerSourcesSimulated>(backend));
    EXPECT_EQ(backend->descriptions(), std::vector<Value> { battery });
}
