/*
 * Plays small device worlds and watches them through the AMDevice calls. play() installs the
 * backend and subscribes, which starts the world; the test then moves the environment's clock and
 * compares what was delivered. The callback stores its results in globals under deliveriesLock.
 * SetUp() empties the deliveries but not the references, so reference() is meaningful only after
 * the test's own world has reported the device.
 */
#include "platform/mobiledevice/SimulatedMobileDeviceBackend.h"

#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"
#include "platform/world/DeviceWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

using platform::Value;

struct Delivery {
    std::string identifier;
    AMDeviceNotificationMessage message;
    bool operator==(const Delivery&) const = default;
};

std::mutex deliveriesLock;
std::vector<Delivery> deliveries;
std::map<std::string, AMDeviceRef> references;

void recordNotification(AMDeviceNotification* record)
{
    std::lock_guard lock(deliveriesLock);
    std::string identifier = AMDeviceCopyDeviceIdentifier(record->device).value_or("?");
    deliveries.push_back({ identifier, record->message });
    references[identifier] = record->device;
}

AMDeviceRef reference(const std::string& identifier)
{
    std::lock_guard lock(deliveriesLock);
    // An identifier that was never reported gives a null reference, which is why tests check the
    // result before using it.
    return references[identifier];
}

std::vector<Delivery> takeDeliveries()
{
    std::lock_guard lock(deliveriesLock);
    // Hands over the list and empties it under one lock, so each check sees only what arrived
    // since the previous one.
    return std::exchange(deliveries, {});
}

// Spares the tests a braced list, which EXPECT_EQ cannot take as an argument.
std::vector<Delivery> deliveredOnce(const char* identifier, AMDeviceNotificationMessage message)
{
    return { Delivery { identifier, message } };
}

// The wake-up token contains the identifier, so each device has a different token and a wake-up
// can be tied to one of them.
Value phone(const char* identifier, int level, bool paired = true)
{
    return Value::Dictionary { { "UniqueDeviceID", identifier }, { "DeviceName", "Phone" }, { "ProductType", "iPhone12,1" },
        { "BatteryCurrentCapacity", level }, { "BatteryIsCharging", false }, { "ExternalConnected", true }, { "Paired", paired },
        { "WakeupToken", Value::Dictionary { { "id", identifier } } } };
}

Value step(double at, Value::Array devices)
{
    return Value::Dictionary { { "at", at }, { "state", Value(std::move(devices)) } };
}

class SimulatedMobileDeviceBackend : public testing::Test {
protected:
    void SetUp() override { takeDeliveries(); }

    void play(Value::Array steps)
    {
        auto world = platform::DeviceWorld::fromValue(Value::Dictionary { { "mobileDevices", Value(std::move(steps)) } });
        // The override must be in place before the subscription below, or the subscription would
        // go to another backend.
        installed.emplace(platform::MobileDeviceBackend::backendOverride(), platform::SimulatedMobileDeviceBackend::create(world->timeline("mobileDevices")));
        ASSERT_EQ(AMDeviceNotificationSubscribe(recordNotification, 0, 0, nullptr, nullptr), kAMStatusSuccess);
    }

    // Goes through a whole connection and session for one value and closes both afterwards. None
    // means either that the device refused or that it has no such value.
    static Value read(AMDeviceRef device, const std::optional<std::string>& domain, const std::string& key)
    {
        if (AMDeviceConnect(device) || AMDeviceStartSession(device))
            return Value();
        Value value = AMDeviceCopyValue(device, domain, key);
        AMDeviceStopSession(device);
        AMDeviceDisconnect(device);
        return value;
    }

    // Declared before the override, so it is destroyed after it: the backend is uninstalled while
    // the environment still exists.
    platform::TestEnvironment environment;
    platform::LogCapture capture;

    std::optional<platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>>> installed;
};

TEST_F(SimulatedMobileDeviceBackend, StepsAttachDetachAndChangeDevices)
{
    // A arrives at 0 seconds, B joins at 60 and A leaves at 120. The level of A drops from 50 to
    // 40 at 60 seconds, which must cause no notification.
    play({ step(0, { phone("A", 50) }), step(60, { phone("A", 40), phone("B", 90) }), step(120, { phone("B", 80) }) });
    environment.runUntilIdle();
    EXPECT_EQ(takeDeliveries(), deliveredOnce("A", 1));

    environment.advanceBy(platform::seconds(60));
    EXPECT_EQ(takeDeliveries(), deliveredOnce("B", 1)) << "A stays: only its values change";
    environment.advanceBy(platform::seconds(60));
    EXPECT_EQ(takeDeliveries(), deliveredOnce("A", 2));
}

TEST_F(SimulatedMobileDeviceBackend, DevicesAnswerWithTheirStepsValues)
{
    play({ step(0, { phone("A", 50), phone("UNPAIRED", 10, false) }), step(60, { phone("A", 40) }) });
    environment.runUntilIdle();
    AMDeviceRef device = reference("A");
    AMDeviceRef unpaired = reference("UNPAIRED");
    ASSERT_TRUE(device && unpaired);

    EXPECT_EQ(read(device, "com.apple.mobile.battery", "BatteryCurrentCapacity"), Value(50));
    EXPECT_EQ(read(device, std::nullopt, "ProductType"), Value("iPhone12,1"));
    EXPECT_TRUE(read(device, std::nullopt, "BatteryCurrentCapacity").isNone()) << "battery keys live in their domain";
    // The || yields true when either call fails. Here connecting works and the session is refused.
    EXPECT_NE(AMDeviceConnect(unpaired) || AMDeviceStartSession(unpaired), 0);
    EXPECT_EQ(AMDeviceWakeupUsingToken(Value::Dictionary { { "id", "A" } }), kAMStatusSuccess);
    EXPECT_NE(AMDeviceWakeupUsingToken(Value::Dictionary { { "id", "nobody" } }), kAMStatusSuccess);

    environment.advanceBy(platform::seconds(60));
    EXPECT_EQ(read(device, "com.apple.mobile.battery", "BatteryCurrentCapacity"), Value(40));
    // The second step no longer lists this device, so connecting itself fails now. The reference
    // can still be used because the backend keeps each device it has named.
    EXPECT_NE(AMDeviceConnect(unpaired), kAMStatusSuccess) << "a device that left cannot be reached";
}

TEST_F(SimulatedMobileDeviceBackend, MalformedEntriesAreDroppedAndLogged)
{
    // The string and the nameless dictionary give the two logged drops, and the second A gives the
    // log about a repeat. The step at 10 seconds is not reached, since the clock is not advanced,
    // so no disconnection is delivered.
    play({ step(0, { Value("not a device"), Value::Dictionary { { "DeviceName", "nameless" } }, phone("A", 5), phone("A", 6) }),
        step(10, {}) });
    environment.runUntilIdle();
    EXPECT_EQ(takeDeliveries(), deliveredOnce("A", 1));
    EXPECT_EQ(capture.count("dropped a mobile device without a UniqueDeviceID"), 2u);
    EXPECT_TRUE(capture.contains("dropped a second mobile device A"));
}

}
