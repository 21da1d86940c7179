#include "platform/mobiledevice/MobileDeviceBackendUsbmuxd.h"

#include "platform/log/LogCapture.h"

#include <libimobiledevice/libimobiledevice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

using Delivery = std::pair<AMDeviceRef, AMDeviceNotificationMessage>;

std::mutex deliveriesLock;
std::vector<std::pair<AMDeviceSubscriptionRef, Delivery>> deliveries;

void recordNotification(AMDeviceNotification* record)
{
    std::lock_guard lock(deliveriesLock);
    deliveries.emplace_back(record->subscription, Delivery(record->device, record->message));
}

// What reached `subscription` (every one when null) since the last call.
std::vector<Delivery> takeDeliveries(AMDeviceSubscriptionRef subscription = nullptr)
{
    std::lock_guard lock(deliveriesLock);
    std::vector<Delivery> taken;
    for (const auto& [to, delivery] : std::exchange(deliveries, {})) {
        if (!subscription || to == subscription)
            taken.push_back(delivery);
    }
    return taken;
}

// Subscriptions last for the process, so each test reads only what reached its own.
AMDeviceSubscriptionRef subscribe()
{
    AMDeviceSubscriptionRef subscription = nullptr;
    EXPECT_EQ(AMDeviceNotificationSubscribe(recordNotification, 0, 0, nullptr, &subscription), kAMStatusSuccess);
    return subscription;
}

// The backend subscribes to the library once per process, with the daemon's address of that moment:
// point it at a socket that does not exist, so that no daemon answers whatever the machine runs.
class MobileDeviceBackendUsbmuxd : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("USBMUXD_SOCKET_ADDRESS", "UNIX:/nonexistent/usbmuxd", 1);
    }
    void TearDown() override { takeDeliveries(); }

    platform::LogCapture capture;
    platform::ScopedOverride<std::shared_ptr<platform::MobileDeviceBackend>> installed { platform::MobileDeviceBackend::backendOverride(), platform::MobileDeviceBackendUsbmuxd::shared() };
};

TEST_F(MobileDeviceBackendUsbmuxd, WithoutDaemonReportsNoDeviceAndLogsOnce)
{
    subscribe();
    subscribe();

    EXPECT_EQ(capture.count("no usbmuxd at UNIX:/nonexistent/usbmuxd (No such file or directory)"), 1u);
    EXPECT_EQ(capture.count("cannot wait for the mux daemon's socket (cannot watch /nonexistent: No such file or directory)"), 1u);
    EXPECT_TRUE(takeDeliveries().empty());
    EXPECT_EQ(AMDeviceWakeupUsingToken({}), kAMStatusUnsupported);
}

TEST_F(MobileDeviceBackendUsbmuxd, EventsBecomeNotificationsOnOneReferencePerDevice)
{
    auto backend = platform::MobileDeviceBackendUsbmuxd::shared();
    AMDeviceSubscriptionRef subscription = subscribe();
    takeDeliveries();

    backend->handleEvent(IDEVICE_DEVICE_ADD, "PHONE", CONNECTION_USBMUXD);
    backend->handleEvent(IDEVICE_DEVICE_ADD, "PHONE", CONNECTION_NETWORK);
    backend->handleEvent(IDEVICE_DEVICE_REMOVE, "PHONE", CONNECTION_USBMUXD);
    backend->handleEvent(IDEVICE_DEVICE_PAIRED, "PHONE", CONNECTION_NETWORK);
    backend->handleEvent(99, "PHONE", CONNECTION_NETWORK);
    backend->handleEvent(IDEVICE_DEVICE_ADD, nullptr, CONNECTION_USBMUXD);
    auto events = takeDeliveries(subscription);
    ASSERT_EQ(events.size(), 4u);
    AMDeviceRef phone = events[0].first;
    const AMDeviceNotificationMessage expected[] = { 1, 1, 2, 1 };
    for (size_t index = 0; index < events.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(events[index].first, phone);
        EXPECT_EQ(events[index].second, expected[index]);
    }
    EXPECT_EQ(AMDeviceCopyDeviceIdentifier(phone), "PHONE");

    // Still on the network: a new subscription hears of it.
    AMDeviceSubscriptionRef later = subscribe();
    EXPECT_EQ(takeDeliveries(later), std::vector<Delivery> { Delivery(phone, 1) });

    // Without a daemon every call fails at once, and the reference stays usable after it left.
    backend->handleEvent(IDEVICE_DEVICE_REMOVE, "PHONE", CONNECTION_NETWORK);
    EXPECT_NE(AMDeviceConnect(phone), kAMStatusSuccess);
    EXPECT_EQ(AMDeviceStartSession(phone), kAMStatusNotConnected);
    EXPECT_TRUE(AMDeviceCopyValue(phone, std::nullopt, "DeviceName").isNone());
    EXPECT_EQ(AMDeviceStopSession(phone), kAMStatusNoSession);
    EXPECT_EQ(AMDeviceDisconnect(phone), kAMStatusNotConnected);
    std::optional<platform::Value::Dictionary> token;
    EXPECT_EQ(AMDeviceCreateWakeupToken(phone, nullptr, &token), kAMStatusUnsupported);
    EXPECT_EQ(token, std::nullopt);
}

}
