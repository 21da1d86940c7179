/*
 * Runs the AMDevice calls against a fake backend and checks what callers get back and what the
 * notification callback receives. The fixture installs a new backend for each test through the
 * override, so the global calls end up there. The callback is a plain function with no access to
 * the fixture, so it appends to a shared list, which SetUp() empties before each test.
 */
#include "platform/mobiledevice/FakeMobileDeviceBackend.h"
#include "platform/mobiledevice/MobileDeviceFramework.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the fields of a notification record, so that a test can check them after the callback has
// returned.
struct Delivery {
    AMDeviceRef device;
    AMDeviceNotificationMessage message;
    AMDeviceSubscriptionRef subscription;
};

std::vector<Delivery>& deliveries()
{
    static std::vector<Delivery> list;
    return list;
}

void recordNotification(AMDeviceNotification* record)
{
    deliveries().push_back({ record->device, record->message, record->subscription });
}

class MobileDeviceFramework : public testing::Test {
protected:
    void SetUp() override { deliveries().clear(); }

    AMDeviceSubscriptionRef subscribe()
    {
        AMDeviceSubscriptionRef subscription = nullptr;
        // EXPECT_EQ, because ASSERT_EQ cannot be used in a function that returns a value. After a
        // failed call the test goes on with whatever the subscription then holds.
        EXPECT_EQ(AMDeviceNotificationSubscribe(recordNotification, 0, 0, nullptr, &subscription), kAMStatusSuccess);
        return subscription;
    }

    // Must stay declared before the override, whose initializer reads it: members are initialized
    // in the order of their declaration.
    std::shared_ptr<platform::FakeMobileDeviceBackend> backend = std::make_shared<platform::FakeMobileDeviceBackend>();
    platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>> installed { platform::MobileDeviceBackend::backendOverride(), backend };
};

TEST_F(MobileDeviceFramework, SubscriptionsReportAttachedDevicesThenEveryEvent)
{
    auto early = backend->addDevice("EARLY");
    // Attached before anyone subscribes, so the one delivery expected below can only come from the
    // subscription itself.
    backend->attach(*early);
    AMDeviceSubscriptionRef first = subscribe();
    ASSERT_EQ(deliveries().size(), 1u);
    EXPECT_EQ(deliveries()[0].device, early.get());
    EXPECT_EQ(deliveries()[0].message, kAMDeviceNotificationMessageConnected);
    EXPECT_EQ(deliveries()[0].subscription, first);

    deliveries().clear();
    AMDeviceSubscriptionRef second = subscribe();
    ASSERT_EQ(deliveries().size(), 1u) << "a later subscription is told about the attached device";
    EXPECT_EQ(deliveries()[0].subscription, second);

    deliveries().clear();
    backend->detach(*early);
    backend->send(*early, 7);
    // Two events for two subscriptions make four deliveries: 0 and 1 are the disconnection for
    // first and second, 2 and 3 carry message 7. The number 7 shows that a message is passed on
    // unchanged, even for a device that is already detached.
    ASSERT_EQ(deliveries().size(), 4u);
    EXPECT_EQ(deliveries()[0].message, kAMDeviceNotificationMessageDisconnected);
    EXPECT_EQ(deliveries()[0].subscription, first);
    EXPECT_EQ(deliveries()[1].subscription, second);
    EXPECT_EQ(deliveries()[2].message, 7u);
}

TEST_F(MobileDeviceFramework, NullArgumentsFailWithoutCallingTheBackend)
{
    EXPECT_EQ(AMDeviceNotificationSubscribe(nullptr, 0, 0, nullptr, nullptr), kAMStatusInvalidArgument);
    EXPECT_EQ(AMDeviceCopyDeviceIdentifier(nullptr), std::nullopt);
    EXPECT_EQ(AMDeviceConnect(nullptr), kAMStatusInvalidArgument);
    EXPECT_EQ(AMDeviceStartSession(nullptr), kAMStatusInvalidArgument);
    EXPECT_TRUE(AMDeviceCopyValue(nullptr, std::nullopt, "DeviceName").isNone());
    EXPECT_EQ(AMDeviceStopSession(nullptr), kAMStatusInvalidArgument);
    EXPECT_EQ(AMDeviceDisconnect(nullptr), kAMStatusInvalidArgument);
    // Starts as an empty dictionary instead of nullopt, so that the last check proves that the
    // failing call resets it.
    std::optional<platform::Value::Dictionary> token = platform::Value::Dictionary {};
    EXPECT_EQ(AMDeviceCreateWakeupToken(nullptr, nullptr, &token), kAMStatusInvalidArgument);
    EXPECT_EQ(token, std::nullopt);
}

TEST_F(MobileDeviceFramework, DeviceCallsReachTheDeviceAndWakeUpsTheBackend)
{
    auto phone = backend->addDevice("UDID-1");
    phone->setReading("Phone", "iPhone12,1", 57, false, true);
    phone->setToken(platform::Value::Dictionary { { "k", 1 } });

    EXPECT_EQ(AMDeviceCopyDeviceIdentifier(phone.get()), "UDID-1");
    // The values are already set here, so a none answer shows that the missing session holds them
    // back.
    EXPECT_TRUE(AMDeviceCopyValue(phone.get(), std::nullopt, "DeviceName").isNone()) << "no session yet";
    ASSERT_EQ(AMDeviceConnect(phone.get()), kAMStatusSuccess);
    ASSERT_EQ(AMDeviceStartSession(phone.get()), kAMStatusSuccess);
    EXPECT_EQ(AMDeviceCopyValue(phone.get(), "com.apple.mobile.battery", "BatteryCurrentCapacity"), platform::Value(57));
    EXPECT_EQ(AMDeviceCopyValue(phone.get(), std::nullopt, "ProductType"), platform::Value("iPhone12,1"));
    EXPECT_EQ(AMDeviceStopSession(phone.get()), kAMStatusSuccess);
    EXPECT_EQ(AMDeviceDisconnect(phone.get()), kAMStatusSuccess);

    std::optional<platform::Value::Dictionary> token;
    EXPECT_EQ(AMDeviceCreateWakeupToken(phone.get(), nullptr, &token), kAMStatusSuccess);
    ASSERT_TRUE(token);
    // With a failing status the checks show two things: the caller gets the backend's own status
    // back, and the backend records the token even though the wake-up fails.
    backend->setWakeupStatus(0xE8000042);
    EXPECT_EQ(AMDeviceWakeupUsingToken(*token), 0xE8000042u);
    ASSERT_EQ(backend->wakeups().size(), 1u);
    EXPECT_EQ(backend->wakeups()[0], *token);
}

}
